/*
 * Lets the user choose what goes into a video, channel animation, a camera orbit or both, along
 * with its size and frame rate. The constructor picks starting values from what the scene offers,
 * and each toggle of a source runs `_sync_ok`, which keeps OK off while nothing would be recorded.
 * `choice` then turns the widgets' state into a `RecordChoice`.
 */
#include "gl/dialogs/record_video_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace solvane {

namespace {

constexpr int MAX_VIDEO_SIDE = 8192;

}  // namespace

// Exactly one source starts ticked, so OK is available at once: with 240 channel frames it is the
// channels, with 0 it is the orbit and the channel box is disabled.
RecordVideoDialog::RecordVideoDialog(std::size_t channel_frames, bool synced_to_audio,
                                     double channel_fps, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Record Video");
    auto* layout = new QVBoxLayout(this);

    channels_ = new QCheckBox(
        channel_frames == 0 ? QString("Channel animation (the scene has none)")
        : synced_to_audio
            ? QString("Channel animation (%1 frames, synced to its audio)").arg(channel_frames)
            : QString("Channel animation (%1 frames)").arg(channel_frames),
        this);
    channels_->setEnabled(channel_frames > 0);
    channels_->setChecked(channel_frames > 0);
    layout->addWidget(channels_);

    orbit_ = new QCheckBox("Orbit the camera", this);
    orbit_->setChecked(channel_frames == 0);
    layout->addWidget(orbit_);
    auto* orbit_form = new QFormLayout;
    degrees_ = new QDoubleSpinBox(this);
    // The range comes before the value here and below: a double spin box stops at 99.99 by
    // default, so 360 would be cut to that. Negative degrees are accepted.
    degrees_->setRange(-3600.0, 3600.0);
    degrees_->setValue(360.0);
    degrees_->setSuffix("°");
    seconds_ = new QDoubleSpinBox(this);
    seconds_->setRange(0.1, 3600.0);
    seconds_->setValue(10.0);
    seconds_->setSuffix(" s");
    orbit_form->addRow("Degrees:", degrees_);
    orbit_form->addRow("Seconds:", seconds_);
    layout->addLayout(orbit_form);

    auto* form = new QFormLayout;
    auto* size = new QHBoxLayout;
    width_ = new QSpinBox(this);
    width_->setRange(2, MAX_VIDEO_SIDE);
    width_->setValue(1280);
    height_ = new QSpinBox(this);
    height_->setRange(2, MAX_VIDEO_SIDE);
    height_->setValue(720);
    size->addWidget(width_);
    size->addWidget(new QLabel("×", this));
    size->addWidget(height_);
    form->addRow("Size:", size);
    fps_ = new QDoubleSpinBox(this);
    fps_->setRange(1.0, 240.0);
    // The channel rate is clamped to the range above, so 300 becomes 240.
    fps_->setValue(channel_fps);
    fps_->setSuffix(" fps");
    form->addRow("Frame rate:", fps_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(channels_, &QCheckBox::toggled, this, [this] { _sync_ok(); });
    connect(orbit_, &QCheckBox::toggled, this, [this] { _sync_ok(); });
    // The boxes were ticked before their signals were connected, so the first state has to be
    // applied by hand, once `ok_` exists.
    _sync_ok();
}

bool RecordVideoDialog::records_something() const {
    return (channels_->isEnabled() && channels_->isChecked()) || orbit_->isChecked();
}

void RecordVideoDialog::_sync_ok() {
    degrees_->setEnabled(orbit_->isChecked());
    seconds_->setEnabled(orbit_->isChecked());
    ok_->setEnabled(records_something());
}

RecordChoice RecordVideoDialog::choice() const {
    RecordChoice choice{.channels = channels_->isEnabled() && channels_->isChecked(),
                        .width = width_->value(),
                        .height = height_->value(),
                        .fps = fps_->value()};
    // With the orbit box off, `orbit` stays empty, whatever the disabled degree and second boxes
    // still hold.
    if (orbit_->isChecked()) choice.orbit = OrbitMotion{degrees_->value(), seconds_->value()};
    return choice;
}

}  // namespace solvane
