#pragma once

#include <QToolBar>
#include <vector>

class QPushButton;

namespace solvane {

class CommandContext;
class Viewport;

// What Camera Mode (free flight) does, for the Fly button and the View menu entry.
[[nodiscard]] QString fly_mode_tip();

// The "Camera" toolbar: one button per saved camera, the active one checked, and Fly.
class CameraToolbar : public QToolBar {
    Q_OBJECT

  public:
    CameraToolbar(Viewport* viewport, const CommandContext& context, QWidget* parent = nullptr);

  private:
    void _on_camera_changed(int index);

    Viewport* viewport_;
    const CommandContext& context_;
    std::vector<QPushButton*> camera_buttons_;
    QPushButton* fly_button_ = nullptr;
};

}  // namespace solvane
