/*
 * Gathers the parts of the application's window in one QMainWindow subclass, keeping the settings
 * and the command context by value and everything else as pointers that start null. Construction
 * is divided into private steps for the units, menus, toolbars, docks and status bar, with a
 * separate step for connecting the document. Callers reach the document, selection, view and node
 * table through accessors that hand out references or plain pointers and pass no ownership.
 */
#pragma once

#include <QMainWindow>

#include "gl/common/command_context.h"
#include "gl/window/window_settings.h"
#include "gl/window/window_units.h"

class QCloseEvent;
class QMenu;
class QResizeEvent;

namespace solvane {

class NodeTableView;
class SceneDocument;
class Selection;
class Viewport;

// The application's one window: the composition root. It builds the scene document, the view,
// the node table with the selection it owns, and the units that run the menus, toolbars and
// panels, and wires them; the work lives in those units, which units() hands out.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(WindowSettings settings = {});
    ~MainWindow() override;

    // Dereferences the pointer without a check, so it may be called only once the document has
    // been built. The accessor is const but the document it returns is not: holding a const window
    // still allows edits to the scene.
    [[nodiscard]] SceneDocument& document() const { return *document_; }
    [[nodiscard]] const CommandContext& context() const { return context_; }
    [[nodiscard]] Selection& selection() const { return *selection_; }
    [[nodiscard]] Viewport* viewport() const { return viewport_; }
    [[nodiscard]] NodeTableView* node_table() const { return table_; }
    [[nodiscard]] WindowUnits units() const;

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

    WindowSettings window_settings_;
    // ManipulateToolbar stores the context it is given by reference, so a context handed to it has
    // to stay at one address for as long as the toolbar uses it.
    CommandContext context_;
    // This pointer and those below it are null until construction fills them in, so a build step
    // may use only what an earlier step has already set.
    SceneDocument* document_ = nullptr;
    Viewport* viewport_ = nullptr;
    NodeTableView* table_ = nullptr;
    Selection* selection_ = nullptr;
    SceneInfoPanel* info_ = nullptr;
    NewObjectChoices* new_objects_ = nullptr;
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

}  // namespace solvane
