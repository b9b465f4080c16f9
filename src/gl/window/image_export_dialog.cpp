/*
 * Shows the settings of an image export in a form and turns them back into a request. The
 * constructor fills the boxes from a starting request and then links the height to the text scale;
 * request() reads the boxes whenever it is called.
 */
#include "gl/window/image_export_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>
#include <algorithm>

namespace solvane {

ImageExportDialog::ImageExportDialog(const ImageRequest& start, int view_height, QWidget* parent)
    : QDialog(parent), start_(start) {
    setWindowTitle("Export Image");
    auto* form = new QFormLayout(this);
    auto side = [&](int value) {
        auto* box = new QSpinBox;
        // The range has to come before the value: a new QSpinBox stops at 99 and would cut 1920
        // down to that.
        box->setRange(1, MAX_IMAGE_SIDE);
        box->setSuffix(" px");
        box->setValue(value);
        return box;
    };
    width_ = side(start.width);
    height_ = side(start.height);
    form->addRow("Width:", width_);
    form->addRow("Height:", height_);
    dpi_ = new QDoubleSpinBox;
    dpi_->setRange(1.0, 10000.0);
    dpi_->setDecimals(0);
    dpi_->setValue(start.dpi.value_or(96.0));
    form->addRow("Resolution (DPI):", dpi_);
    text_scale_ = new QDoubleSpinBox;
    text_scale_->setRange(0.1, 100.0);
    text_scale_->setSingleStep(0.25);
    text_scale_->setValue(start.text_scale);
    form->addRow("Text scale:", text_scale_);
    transparent_ = new QCheckBox("Transparent background");
    transparent_->setChecked(start.transparent);
    form->addRow(transparent_);
    grid_ = new QCheckBox("Reference grid and axes");
    grid_->setChecked(start.grid_and_axes);
    form->addRow(grid_);
    // Labels keep their share of the picture as it grows, until the user sets a scale.
    connect(height_, &QSpinBox::valueChanged, this, [this, view_height](int height) {
        // With a view 800 high, a height of 2400 gives 3.0, while 400 gives 0.5 and is raised to
        // 1.0. The inner max avoids dividing by zero. Connecting after the boxes were filled lets
        // the starting text scale survive opening.
        text_scale_->setValue(std::max(1.0, double(height) / std::max(view_height, 1)));
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

ImageRequest ImageExportDialog::request() const {
    // Starting from the copy keeps the request's settings that have no box here.
    ImageRequest request = start_;
    request.width = width_->value();
    request.height = height_->value();
    request.dpi = dpi_->value();
    request.text_scale = text_scale_->value();
    request.transparent = transparent_->isChecked();
    request.grid_and_axes = grid_->isChecked();
    return request;
}

}  // namespace solvane
