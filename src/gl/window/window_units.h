#pragma once

namespace solvane {

class AttributeCycleCommands;
class BasemapCommand;
class ChannelPlayback;
class CollapseCommands;
class CreatePanel;
class DisplayPanel;
class DrawCommands;
class EditCommands;
class ExportCommands;
class FileCommands;
class FindBar;
class GlyphTools;
class GridCommands;
class HelpCommands;
class ImportCommands;
class ImportDataCommand;
class InspectorPanel;
class LayoutCommands;
class LinkCommands;
class ManipulateToolbar;
class MapLegend;
class MapPanel;
class MediaCommands;
class MessagesDock;
class NewObjectChoices;
class OpenMenus;
class RecentFiles;
class SceneInfoPanel;
class SceneSettingsPanel;
class SelectByPanel;
class SelectionCommands;
class SelectionSaveCommand;
class VideoCommands;
class VisibilityCommands;
class WorldGridPanel;

// The units the window built, each named after what it does: how start-up, tests and
// benchmarks reach a command without the window forwarding it. The window owns them all.
struct WindowUnits {
    // The File menu: open, merge, watch, reload, save; the rate pause.
    FileCommands* files = nullptr;
    // File > Export Scene and Export Image.
    ExportCommands* exports = nullptr;
    // File > Save Selection As.
    SelectionSaveCommand* selection_save = nullptr;
    // Drops, File > Import PDB File and Meshes > Import Mesh File.
    ImportCommands* imports = nullptr;
    ImportDataCommand* import_data = nullptr;
    OpenMenus* open_menus = nullptr;
    RecentFiles* recent = nullptr;
    // Undo, delete, copy and paste, new objects.
    EditCommands* edits = nullptr;
    // Select all, none, invert; the table's double click.
    SelectionCommands* selecting = nullptr;
    LayoutCommands* layouts = nullptr;
    FindBar* find_bar = nullptr;
    // The texture folder and the audio-track controls.
    MediaCommands* media = nullptr;
    // The channel animation and its Channels group.
    ChannelPlayback* playback = nullptr;
    // "Fetch Basemap…" for the selected World Grid.
    BasemapCommand* basemap = nullptr;
    GridCommands* grids = nullptr;
    // Draw Mode's stamps, strokes and brushes.
    DrawCommands* draw = nullptr;
    // The Tools menu's Glyph Composer and Hyperglyph Generator.
    GlyphTools* glyph_tools = nullptr;
    // The Tools menu's Record Video.
    VideoCommands* video = nullptr;
    // Hide, show and isolate; attribute cycling; Select By; Link mode and opening links.
    VisibilityCommands* visibility = nullptr;
    // Collapse and expand subtrees.
    CollapseCommands* collapsing = nullptr;
    AttributeCycleCommands* cycling = nullptr;
    SelectByPanel* select_by = nullptr;
    LinkCommands* links = nullptr;
    MapPanel* map_panel = nullptr;
    MapLegend* legend = nullptr;
    // The Properties panel's groups and the toolbars.
    DisplayPanel* display = nullptr;
    SceneSettingsPanel* scene_settings = nullptr;
    SceneInfoPanel* info = nullptr;
    CreatePanel* create = nullptr;
    // What the Create group chose for new objects, as the commands read it.
    NewObjectChoices* new_objects = nullptr;
    InspectorPanel* inspector = nullptr;
    WorldGridPanel* grid_panel = nullptr;
    ManipulateToolbar* manipulate = nullptr;
    // Every status-bar message and console notice of the run.
    MessagesDock* messages = nullptr;
    // The Help menu's bindings list and About box.
    HelpCommands* help = nullptr;
};

}  // namespace solvane
