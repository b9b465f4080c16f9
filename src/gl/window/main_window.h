#pragma once

#include <QColor>
#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/editing/node_editing.h"
#include "core/records/node.h"

class QAction;
class QCheckBox;
class QColor;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;
class QResizeEvent;

namespace solvane {

class Viewport;
class NodeTableView;
enum class GizmoMode;
struct MergeResult;

// The application's one window: it owns the scene's node list together with the 3D view, and
// runs the file, display and camera commands of its menus, toolbars and panels. Every command
// reports success or failure in the status bar; none lets an exception reach the event loop.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    MainWindow();
    ~MainWindow() override;

    // The scene: the very list the viewport's scene is built over.
    [[nodiscard]] const std::shared_ptr<NodeList>& nodes() const { return nodes_; }
    [[nodiscard]] Viewport* viewport() const { return viewport_; }
    [[nodiscard]] NodeTableView* node_table() const { return _table; }
    [[nodiscard]] const NodeList& selected_nodes() const { return _selected_nodes; }
    [[nodiscard]] const std::optional<std::filesystem::path>& current_path() const {
        return _current_path;
    }
    [[nodiscard]] const std::optional<std::filesystem::path>& current_tag_path() const {
        return _current_tag_path;
    }
    [[nodiscard]] bool path_is_stamped() const { return _path_is_stamped; }
    [[nodiscard]] bool rates_paused() const { return _rates_paused; }
    [[nodiscard]] bool watching() const { return _watch_timer.isActive(); }

    // Where quick saves go; "next to the executable" (see default_app_dir).
    std::filesystem::path _app_dir;

    // Opening, merging and reloading. Each shows its own status message and returns whether it
    // succeeded; none throws.
    bool _load_csv_path(const QString& path);
    bool _merge_csv_path(const QString& path);
    bool _reload_current_csv();
    void _toggle_watch_reload(bool checked);
    void _watch_tick();

    // Saving: Save As and the PNG export past their file dialogs.
    void _save_csv();
    bool _save_csv_as_path(const QString& path);
    void _quick_save();
    bool _save_scene_png_path(const QString& path);
    void _toggle_rates_paused(bool checked);

    // Runs a command from a Qt entry point: a failure is logged with a bracketed prefix and
    // shown in the status bar, never rethrown.
    void _guarded(const char* what, const std::function<void()>& command) noexcept;
    // A slot that runs a handler of this window through _guarded.
    template <typename Handler>
    auto _guard(const char* what, Handler handler) {
        return [this, what, handler](auto... args) {
            _guarded(what, [&] { (this->*handler)(args...); });
        };
    }

    // Selection (main_window_selection.cpp). Every change goes through the node table.
    void _on_table_selection();
    void _update_status_message();
    void _on_table_double_click();
    void _on_viewport_manipulated(const QSet<qint64>& ids);
    void _on_viewport_pick(qint64 id);
    void _on_viewport_pick_additive(qint64 id);
    void _on_viewport_nodes_selected(const QSet<qint64>& ids);
    void _on_viewport_nodes_selected_additive(const QSet<qint64>& ids);
    [[nodiscard]] NodeList _selectable_nodes() const;
    void _on_select_all();
    void _on_deselect_all();
    void _on_invert_selection();
    void _on_select_all_toggle();

    // Creation, deletion, clipboard and navigation (main_window_editing.cpp).
    // The single way a node enters the scene; shows what was created.
    void _add_node_to_scene(const NodePtr& node, bool select = true);
    void _on_create_node();
    void _create_root_node();
    void _create_child_node();
    [[nodiscard]] std::unordered_set<std::int64_t> _descendants_of(
        const std::unordered_set<std::int64_t>& ids) const;
    void _delete_selected();
    void _copy_selected();
    void _paste_clipboard();
    [[nodiscard]] NodePtr _node_by_id(std::int64_t id) const;
    [[nodiscard]] NodeList _get_siblings(const Node& node) const;
    void _nav_parent();
    void _nav_child();
    void _nav_next_sibling();
    void _nav_prev_sibling();
    void _reset_camera();
    [[nodiscard]] static int _media_image_index(const QString& folder, const QString& name);
    // The first of `count` fresh ids; an id once handed out is never handed out again while
    // the scene lasts, even if its node was deleted.
    [[nodiscard]] std::int64_t _next_id(std::int64_t count = 1);
    [[nodiscard]] const NodeList& clipboard_nodes() const { return _clipboard_nodes; }

    // New-object defaults (main_window_create_panel.cpp).
    [[nodiscard]] NewObjectDefaults _new_object_defaults() const;
    [[nodiscard]] double _placement_step() const;
    [[nodiscard]] double _placement_z(bool is_child) const;
    [[nodiscard]] PlacementXY _next_root_pos() const;
    [[nodiscard]] PlacementXY _next_child_pos(const Node& parent) const;
    [[nodiscard]] const Rgba& new_obj_color() const { return _new_obj_color; }
    void _pick_new_obj_color();

    // Inspector (main_window_inspector.cpp). The fills never write to a node.
    void _refresh_inspector(const NodePtr& node);
    void _refresh_inspector_multi(const NodeList& nodes);
    // Suggests lowering topo_scale when a topology change flung children far away.
    void _hint_scattered_children(const NodeList& nodes);
    // The Geometry entry of a geometry id, or of an imported mesh (GEO_MESH with its mesh id);
    // -1 when there is none.
    [[nodiscard]] int _geo_combo_index(std::int64_t geometry, std::int64_t mesh_id) const;
    static constexpr double _TOPO_SCALE_HINT_RATIO = 20.0;
    static constexpr int _TOPO_SCALE_HINT_MS = 12000;
    // The colour dialogs ("Node Color", "New Object Color"); an invalid colour means cancelled.
    // Replaceable so that tests can answer them.
    std::function<QColor(const QColor& initial, const QString& title)> _pick_color;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Construction (main_window.cpp).
    void _build_viewport();
    void _build_menus();
    void _build_manipulate_toolbar();
    void _build_camera_toolbar();
    void _build_properties_dock();
    void _build_display_group(QVBoxLayout* panel);
    void _build_global_scale_group(QVBoxLayout* panel);
    void _build_stereo_group(QVBoxLayout* panel);
    void _build_camera_group(QVBoxLayout* panel);
    void _build_scene_info_group(QVBoxLayout* panel);
    void _build_create_group(QVBoxLayout* panel);
    void _build_delete_group(QVBoxLayout* panel);
    void _build_edit_menu();
    void _build_editing_connections();
    void _build_node_table_dock();
    void _build_selection_connections();
    void _build_status_bar();
    QAction* _add_action(QMenu* menu, const QString& text, std::function<void()> command,
                         const QString& shortcut = {}, const QString& tip = {});
    QAction* _add_toggle(QMenu* menu, const QString& text, bool on,
                         std::function<void(bool)> setter, const QString& shortcut = {},
                         const QString& tip = {});

    // Inspector building and edits (main_window_inspector_build.cpp, main_window_inspector.cpp).
    void _build_inspector_group(QVBoxLayout* panel);
    QWidget* _build_inspector_triple(std::size_t triple);
    QWidget* _build_topo_scale_row();
    void _connect_inspector();
    void _fill_inspector(const Node& primary, const NodeList& nodes);
    void _fill_palette_row(const Node& node);
    void _fill_topo_scale_row(const Node& node);
    void _fill_show_text(const NodeList& nodes);
    bool _edit_selection(const std::function<void(Node&)>& edit);
    void _on_insp_triple_changed(std::size_t triple, std::size_t axis);
    void _on_insp_lock_scale(bool on);
    void _on_insp_field_combo(QComboBox* combo, int index, std::int64_t Node::*field);
    void _on_insp_geometry_changed(int index);
    void _on_insp_topology_changed(int index);
    void _on_insp_topo_scale_changed(double value);
    void _on_insp_topo_slider_moved(int position);
    void _on_insp_topo_scale_preset(double value);
    void _on_insp_palette_changed(int index);
    void _on_insp_color_index_changed(int value);
    void _on_insp_color_clicked();
    void _on_insp_show_text_clicked();
    void _on_insp_text_changed(const QString& text);
    void _on_insp_link_changed(const QString& link);

    // Window handlers (main_window.cpp).
    void _update_stats(const std::optional<QString>& file_name = std::nullopt);
    void _on_fps_updated(float fps);
    void _on_draw_limit_changed(int visible, int total);
    void _on_camera_changed(int index);
    void _on_fly_mode_changed(bool on);
    void _on_tag_toggled(bool on);
    void _on_mode_button_clicked(GizmoMode mode);
    void _set_gizmo_mode(std::optional<GizmoMode> mode);
    void _on_gizmo_axis_toggled();

    // Display setters (main_window_display.cpp).
    void _set_axes(bool on);
    void _set_grid(bool on);
    void _set_hidden(bool on);
    void _set_tags(bool on);
    void _set_tags_selected_only(bool on);
    void _set_selection_box(bool on);
    void _set_gizmo_handles(bool on);
    void _set_scale_floor(bool on);
    void _set_stereo(bool on);
    void _set_follow(bool on);
    void _update_scale(int value);
    void _update_stereo_separation(int value);
    void _update_camera_smoothing();

    // Editing helpers (main_window_editing.cpp, main_window_create_panel.cpp).
    void _add_nodes_to_scene(const NodeList& added);
    void _nav_to(const NodePtr& target);
    void _on_default_scale_changed(std::size_t axis);
    void _on_placement_step_changed();
    void _update_placement_step_tip();

    // Files (main_window_files.cpp).
    void _open_csv();
    void _merge_csv();
    void _save_csv_as();
    void _save_scene_png();
    [[nodiscard]] NodeList _read_nodes(const std::filesystem::path& path);
    void _replace_scene(NodeList loaded);
    void _end_rate_pause();
    void _restamp_current_path();
    void _write_node_and_tag(const std::filesystem::path& node_path,
                             const std::optional<std::filesystem::path>& tag_path);
    void _stop_watching();
    [[nodiscard]] std::string _merge_notes(const MergeResult& result,
                                           const std::filesystem::path& incoming) const;

    std::shared_ptr<NodeList> nodes_;
    Viewport* viewport_ = nullptr;

    std::optional<std::filesystem::path> _current_path;
    std::optional<std::filesystem::path> _current_tag_path;
    bool _path_is_stamped = false;
    NodeTableView* _table = nullptr;
    NodeList _selected_nodes;
    NodePtr _status_current_node;  // the single selected node the status bar describes
    // Enabled exactly while the selection is not empty.
    std::vector<QWidget*> _selection_widgets;
    std::vector<QAction*> _selection_actions;
    QTimer _watch_timer;
    std::optional<std::filesystem::file_time_type> _watch_mtime;
    std::optional<GizmoMode> _gizmo_mode;
    bool _rates_paused = false;
    std::unordered_map<std::int64_t, std::array<double, 9>> _paused_rate_snapshot;
    bool _busy = false;  // a file is being read; the watch timer waits
    // Bumped whenever the scene is replaced: tells a paste whether the clipboard came from
    // another scene, whose channel map its bindings name.
    std::uint64_t _scene_serial = 0;
    std::int64_t _issued_id_high = 0;  // the largest id handed out since the scene was loaded
    NodeList _clipboard_nodes;         // deep copies, in node-list order
    std::int64_t _clipboard_root_id = 0;
    std::uint64_t _clipboard_scene = 0;
    Rgba _new_obj_color{NewObjectDefaults{}.color};

    QMenu* view_menu_ = nullptr;
    QAction* _save_act = nullptr;
    QAction* _watch_act = nullptr;
    QAction* pause_act_ = nullptr;
    QAction* fly_act_ = nullptr;
    QAction* follow_act_ = nullptr;
    std::map<std::string, std::pair<QAction*, QCheckBox*>> display_twins_;
    std::map<GizmoMode, QPushButton*> _mode_buttons;
    std::array<QCheckBox*, 3> axis_boxes_{};
    std::vector<QPushButton*> _camera_buttons;
    QPushButton* fly_button_ = nullptr;
    QLabel* scale_label_ = nullptr;
    QLabel* separation_label_ = nullptr;
    QSlider* smoothing_slider_ = nullptr;
    QLabel* smoothing_label_ = nullptr;
    QComboBox* smoothing_scope_ = nullptr;
    QLabel* file_label_ = nullptr;
    QLabel* nodes_label_ = nullptr;
    QLabel* visible_label_ = nullptr;
    QCheckBox* _cb_save_tag = nullptr;
    QLabel* fps_label_ = nullptr;

    // Inspector widgets and state.
    QGroupBox* _insp_group = nullptr;
    QLabel* _insp_id = nullptr;
    QLabel* _insp_type = nullptr;
    QLabel* _insp_parent = nullptr;
    std::array<std::array<QDoubleSpinBox*, 3>, 6> _insp_triples{};  // as INSPECTOR_TRIPLES
    QCheckBox* _insp_lock_scale = nullptr;
    QComboBox* _insp_rotation_mode = nullptr;
    QComboBox* _insp_geometry = nullptr;
    QComboBox* _insp_topology = nullptr;
    QDoubleSpinBox* _insp_topo_scale = nullptr;
    QSlider* _insp_topo_slider = nullptr;
    QComboBox* _insp_facet = nullptr;
    QDoubleSpinBox* _insp_ratio = nullptr;
    QDoubleSpinBox* _insp_texture = nullptr;
    QComboBox* _insp_palette = nullptr;
    QSpinBox* _insp_color_index = nullptr;
    QPushButton* _insp_color = nullptr;
    QLineEdit* _insp_text = nullptr;
    QCheckBox* _insp_show_text = nullptr;
    QLineEdit* _insp_link = nullptr;
    // What the position and rotation boxes showed at the last fill, advanced by each
    // multi-selection edit: the origin of the deltas that move several nodes together.
    std::array<double, 3> _anchor_pos{};
    std::array<double, 3> _anchor_rot{};
    QComboBox* _default_geo = nullptr;
    QComboBox* _default_topo = nullptr;
    std::array<QDoubleSpinBox*, 3> _default_scale{};
    QCheckBox* _default_scale_lock = nullptr;
    QPushButton* _new_obj_color_btn = nullptr;
    QDoubleSpinBox* _placement_step_box = nullptr;
    QDoubleSpinBox* _placement_z_root = nullptr;
    QDoubleSpinBox* _placement_z_child = nullptr;
};

// The folder treated as "next to the executable": the source tree's top folder when running
// from a build inside it, else the executable's folder.
[[nodiscard]] std::filesystem::path default_app_dir();

}  // namespace solvane
