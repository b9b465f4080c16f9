#pragma once

#include <QDialog>
#include <optional>

#include "core/export/record_plan.h"

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

namespace solvane {

// What "Record Video…" asks before the file name: the sources, the size and the rate.
struct RecordChoice {
    bool channels = false;
    std::optional<OrbitMotion> orbit{};
    int width = 1280, height = 720;
    double fps = 30.0;
};

class RecordVideoDialog : public QDialog {
    Q_OBJECT

  public:
    // `channel_frames` 0: the scene has no channel animation and only an orbit can be recorded.
    RecordVideoDialog(std::size_t channel_frames, bool synced_to_audio, double channel_fps,
                      QWidget* parent = nullptr);

    [[nodiscard]] RecordChoice choice() const;
    // Whether the choice records anything; OK is enabled only then.
    [[nodiscard]] bool records_something() const;

    QCheckBox* channels_box() const { return channels_; }
    QCheckBox* orbit_box() const { return orbit_; }

  private:
    void _sync_ok();

    QCheckBox* channels_ = nullptr;
    QCheckBox* orbit_ = nullptr;
    QDoubleSpinBox* degrees_ = nullptr;
    QDoubleSpinBox* seconds_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QDoubleSpinBox* fps_ = nullptr;
    QWidget* ok_ = nullptr;
};

}  // namespace solvane
