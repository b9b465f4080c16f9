#pragma once

#include <QDialog>

#include "gl/view/image_request.h"

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

namespace solvane {

// The choices of File > Export Image…: size, resolution, background, grid and text scale. The
// camera is the view's own.
class ImageExportDialog : public QDialog {
    Q_OBJECT

  public:
    // `view_height` is what text scales against when the height changes.
    ImageExportDialog(const ImageRequest& start, int view_height, QWidget* parent = nullptr);

    [[nodiscard]] ImageRequest request() const;

  private:
    ImageRequest start_;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QDoubleSpinBox* dpi_ = nullptr;
    QDoubleSpinBox* text_scale_ = nullptr;
    QCheckBox* transparent_ = nullptr;
    QCheckBox* grid_ = nullptr;
};

}  // namespace solvane
