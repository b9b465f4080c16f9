#pragma once

#include <QObject>
#include <map>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QSlider;
class QWidget;

namespace solvane {

class CommandContext;
class Viewport;
enum class DisplayToggle;

// Rows that other units add to the Display group, in their places among its switches.
struct DisplayRows {
    QWidget* grid_color = nullptr;  // after "Show Grid"
    QWidget* tag_style = nullptr;   // after "Show Tag Labels of Selected"
    QWidget* media = nullptr;       // at the end
};

// How the scene is shown: the display switches of the View menu and their panel twins, Global
// Scale, stereo, camera smoothing, fly mode and follow. Each setter keeps the view, the menu
// entry and the panel control in step.
class DisplayPanel : public QObject {
    Q_OBJECT

  public:
    DisplayPanel(Viewport* viewport, const CommandContext& context, QObject* parent = nullptr);

    // The View menu's switches, from "Show Axes" to "Stereo 3D (Cross-Eye)".
    void build_menu(QMenu* view);
    // "Camera Mode (Free Flight)" and "Follow Selected Node".
    void build_camera_menu(QMenu* view);
    // The Display, Global Scale, Stereo and Camera groups of the Properties panel, in order.
    [[nodiscard]] std::vector<QGroupBox*> build_groups(const DisplayRows& rows);

    // Sets a switch of the view and its twins in the menu and the panel, where it has them.
    void set_display(DisplayToggle toggle, bool on);
    void set_scale_floor(bool on);
    // A panel check box kept in step with the switch's menu entry, in any group.
    QCheckBox* _twin_box(DisplayToggle toggle, const QString& text, bool on, QGroupBox* group);

  signals:
    // "Show Hidden Nodes" changed what the visible count covers.
    void hiddenShownChanged();

  private:
    QGroupBox* _build_display_group(const DisplayRows& rows);
    QGroupBox* _build_global_scale_group();
    QGroupBox* _build_stereo_group();
    QGroupBox* _build_camera_group();
    [[nodiscard]] std::pair<QAction*, QCheckBox*>* _twins(DisplayToggle toggle);
    void _update_scale(int value);
    void _update_stereo_separation(int value);
    void _update_camera_smoothing();
    void _on_fly_mode_changed(bool on);

    Viewport* viewport_;
    const CommandContext& context_;
    // Menu entry and panel check box of the switches that have both.
    std::map<DisplayToggle, std::pair<QAction*, QCheckBox*>> twins_;
    std::pair<QAction*, QCheckBox*> scale_floor_twins_{};
    QAction* fly_action_ = nullptr;
    QAction* follow_action_ = nullptr;
    QLabel* scale_label_ = nullptr;
    QLabel* separation_label_ = nullptr;
    QSlider* smoothing_slider_ = nullptr;
    QLabel* smoothing_label_ = nullptr;
    QComboBox* smoothing_scope_ = nullptr;
};

}  // namespace solvane
