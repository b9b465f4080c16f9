#pragma once

#include <QToolBar>
#include <array>
#include <map>
#include <optional>

class QCheckBox;
class QPushButton;

namespace solvane {

class CommandContext;
class Selection;
class Viewport;
enum class GizmoMode;

// The "Manipulate" toolbar: the Move / Rotate / Size mode buttons, enabled exactly while
// something is selected, the Link button, and the X / Y / Z boxes that confine drags to some
// axes. Link mode itself belongs to the link commands; the toolbar shows it and reports clicks.
class ManipulateToolbar : public QToolBar {
    Q_OBJECT

  public:
    ManipulateToolbar(Selection& selection, Viewport* viewport, const CommandContext& context,
                      QWidget* parent = nullptr);

    [[nodiscard]] std::optional<GizmoMode> mode() const { return mode_; }
    void _set_gizmo_mode(std::optional<GizmoMode> mode);
    // Shows Link mode's state without reporting a click; armed, it disarms Move, Rotate and
    // Size.
    void show_link_mode(bool on);

  signals:
    void linkModeClicked();
    // Move, Rotate or Size was armed, which ends Link mode.
    void gizmoModeArmed();

  private:
    void _on_mode_button_clicked(GizmoMode mode);
    void _on_gizmo_axis_toggled();
    void _on_selection_changed();

    Selection& selection_;
    Viewport* viewport_;
    const CommandContext& context_;
    std::optional<GizmoMode> mode_;
    std::map<GizmoMode, QPushButton*> mode_buttons_;
    std::array<QCheckBox*, 3> axis_boxes_{};
    QPushButton* link_button_ = nullptr;
};

}  // namespace solvane
