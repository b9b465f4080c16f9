#pragma once

#include <QColor>
#include <QMainWindow>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/editing/node_editing.h"
#include "core/records/node.h"
#include "gl/common/command_context.h"

class QCloseEvent;
class QResizeEvent;

namespace solvane {

class AttributeCycleCommands;
class BasemapCommand;
class ChannelPlayback;
class CreatePanel;
class DisplayPanel;
class DrawCommands;
class EditCommands;
class ExportCommands;
class FileCommands;
class FindBar;
class GlyphTools;
class VideoCommands;
class GridCommands;
class HelpCommands;
class ImportCommands;
class ImportDataCommand;
class LayoutCommands;
class OpenMenus;
class RecentFiles;
class InspectorPanel;
class LinkCommands;
class MapLegend;
class MapPanel;
class ManipulateToolbar;
class MessagesDock;
class MediaCommands;
class NodeTableView;
class SceneDocument;
class SceneInfoPanel;
class SceneSettingsPanel;
class SelectByPanel;
class Selection;
class SelectionCommands;
class SelectionSaveCommand;
class Viewport;
class VisibilityCommands;
class CollapseCommands;
class WorldGridPanel;

// The application's one window: the composition root. It builds the scene document, the view,
// the node table with the selection it owns, and the units that run the menus, toolbars and
// panels, and wires them; the work lives in those units. The forwarders below keep the
// operation names that start-up and the tests use.
// How the window behaves towards its user.
struct WindowOptions {
    // Ask "Save changes to …?" before unsaved work is thrown away. The application's window
    // does; a screenshot run and tests do not.
    bool ask_before_discarding = false;
};

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(WindowOptions options = {});
    ~MainWindow() override;

  private:
    WindowOptions options_;

  public:
    [[nodiscard]] SceneDocument& document() const { return *document_; }
    [[nodiscard]] const CommandContext& context() const { return context_; }
    [[nodiscard]] Selection& selection() const { return *selection_; }
    // The document's list, which the view's scene is built over.
    [[nodiscard]] const std::shared_ptr<NodeList>& nodes() const;
    [[nodiscard]] Viewport* viewport() const { return viewport_; }
    [[nodiscard]] NodeTableView* node_table() const { return table_; }
    // The texture folder and the audio-track controls.
    [[nodiscard]] MediaCommands& media() const { return *media_; }
    // The channel animation and its Channels group.
    [[nodiscard]] ChannelPlayback& playback() const { return *playback_; }
    // "Fetch Basemap…" for the selected World Grid.
    [[nodiscard]] BasemapCommand& basemap() const { return *basemap_; }
    // Draw Mode's stamps, strokes and brushes.
    [[nodiscard]] DrawCommands& draw() const { return *draws_; }
    // The Tools menu's Glyph Composer and Hyperglyph Generator.
    [[nodiscard]] GlyphTools& glyph_tools() const { return *glyph_tools_; }
    // The Tools menu's Record Video.
    [[nodiscard]] VideoCommands& video() const { return *video_; }
    // Every status-bar message and console notice of the run.
    [[nodiscard]] MessagesDock& messages() const { return *messages_; }
    // The Help menu's bindings list and About box.
    [[nodiscard]] HelpCommands& help() const { return *help_; }
    // The World row's settings and their controls.
    [[nodiscard]] SceneSettingsPanel& scene_settings() const { return *settings_; }
    // Hide, show and isolate; attribute cycling; Select By; Link mode and opening links.
    [[nodiscard]] VisibilityCommands& visibility() const { return *visibility_; }
    [[nodiscard]] CollapseCommands& collapsing() const { return *collapsing_; }
    [[nodiscard]] AttributeCycleCommands& cycling() const { return *cycling_; }
    [[nodiscard]] SelectByPanel& select_by() const { return *select_by_; }
    [[nodiscard]] MapPanel& map_panel() const { return *map_; }
    [[nodiscard]] MapLegend& legend() const { return *legend_; }
    [[nodiscard]] FindBar& find_bar() const { return *find_; }
    [[nodiscard]] LinkCommands& links() const { return *links_; }
    // Drops, File > Import PDB File and Meshes > Import Mesh File.
    [[nodiscard]] ImportCommands& imports() const { return *imports_; }
    [[nodiscard]] ImportDataCommand& import_data() const { return *import_data_; }
    [[nodiscard]] LayoutCommands& layouts() const { return *layouts_; }
    [[nodiscard]] OpenMenus& open_menus() const { return *open_menus_; }
    // The File menu: open, merge, watch, reload, save.
    [[nodiscard]] FileCommands& files() const { return *files_; }
    // File > Export Scene and Export Image.
    [[nodiscard]] ExportCommands& exports() const { return *exports_; }
    // File > Save Selection As.
    [[nodiscard]] SelectionSaveCommand& selection_save() const { return *selection_save_; }
    [[nodiscard]] const NodeList& selected_nodes() const;
    [[nodiscard]] const std::optional<std::filesystem::path>& current_path() const;
    [[nodiscard]] const std::optional<std::filesystem::path>& current_tag_path() const;
    [[nodiscard]] bool path_is_stamped() const;
    [[nodiscard]] bool rates_paused() const;
    [[nodiscard]] bool watching() const;

    // Where quick saves go; "next to the executable" (see default_app_dir).
    std::filesystem::path _app_dir;
    // The colour dialogs ("Node Color", "New Object Color"); an invalid colour means cancelled.
    // Replaceable so that tests can answer them.
    CommandContext::ColorPicker _pick_color;

    // Files.
    bool _load_csv_path(const QString& path);
    bool _merge_csv_path(const QString& path);
    bool _reload_current_csv();
    void _toggle_watch_reload(bool checked);
    void _watch_tick();
    void _save_csv();
    bool _save_csv_as_path(const QString& path);
    void _quick_save();
    bool _save_scene_png_path(const QString& path);
    void _toggle_rates_paused(bool checked);

    // Selection and editing.
    void _on_select_all();
    void _on_deselect_all();
    void _on_invert_selection();
    void _on_select_all_toggle();
    void _on_table_double_click();
    void _delete_selected();
    void _copy_selected();
    void _paste_clipboard();
    [[nodiscard]] const NodeList& clipboard_nodes() const;
    [[nodiscard]] NodePtr _node_by_id(std::int64_t id) const;
    void _undo();
    void _redo();

    // New-object defaults and the inspector.
    [[nodiscard]] NewObjectDefaults _new_object_defaults() const;
    [[nodiscard]] double _placement_step() const;
    [[nodiscard]] double _placement_z(bool is_child) const;
    [[nodiscard]] const Rgba& new_obj_color() const;
    [[nodiscard]] int _geo_combo_index(std::int64_t geometry, std::int64_t mesh_id) const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void _build_units();
    void _build_menus();
    void _build_toolbars();
    void _build_properties_dock();
    void _build_node_table_dock();
    void _build_status_bar();
    void _connect_document();
    void _update_title();

    CommandContext context_;
    SceneDocument* document_ = nullptr;
    Viewport* viewport_ = nullptr;
    NodeTableView* table_ = nullptr;
    Selection* selection_ = nullptr;
    SceneInfoPanel* info_ = nullptr;
    CreatePanel* create_ = nullptr;
    DisplayPanel* display_ = nullptr;
    SceneSettingsPanel* settings_ = nullptr;
    InspectorPanel* inspector_ = nullptr;
    ManipulateToolbar* manipulate_ = nullptr;
    FileCommands* files_ = nullptr;
    ExportCommands* exports_ = nullptr;
    MediaCommands* media_ = nullptr;
    ChannelPlayback* playback_ = nullptr;
    BasemapCommand* basemap_ = nullptr;
    EditCommands* edits_ = nullptr;
    SelectionCommands* selecting_ = nullptr;
    SelectionSaveCommand* selection_save_ = nullptr;
    ImportCommands* imports_ = nullptr;
    ImportDataCommand* import_data_ = nullptr;
    LayoutCommands* layouts_ = nullptr;
    RecentFiles* recent_ = nullptr;
    OpenMenus* open_menus_ = nullptr;
    GridCommands* grids_ = nullptr;
    DrawCommands* draws_ = nullptr;
    GlyphTools* glyph_tools_ = nullptr;
    VideoCommands* video_ = nullptr;
    WorldGridPanel* grid_panel_ = nullptr;
    MessagesDock* messages_ = nullptr;
    VisibilityCommands* visibility_ = nullptr;
    CollapseCommands* collapsing_ = nullptr;
    AttributeCycleCommands* cycling_ = nullptr;
    SelectByPanel* select_by_ = nullptr;
    MapLegend* legend_ = nullptr;
    MapPanel* map_ = nullptr;
    FindBar* find_ = nullptr;
    LinkCommands* links_ = nullptr;
    HelpCommands* help_ = nullptr;
    QMenu* view_menu_ = nullptr;
};

// The folder treated as "next to the executable": the source tree's top folder when running
// from a build inside it, else the executable's folder.
[[nodiscard]] std::filesystem::path default_app_dir();

}  // namespace solvane
