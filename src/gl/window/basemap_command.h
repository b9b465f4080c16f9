#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/import/basemap_plan.h"
#include "core/records/node.h"

namespace solvane {

class CommandContext;
class MediaCommands;
class SceneDocument;
class Selection;
class Viewport;

// What a Fetch Basemap dialog wrote, once accepted.
struct FetchedBasemap {
    std::filesystem::path path;
    BBox bbox;
    QString attribution;
};

// "Fetch Basemap…": a web map for the selected flat World Grid, written beside the scene and
// applied to the grid as its texture with the grid's window set to the map's, in one undoable
// step.
class BasemapCommand : public QObject {
    Q_OBJECT

  public:
    // Runs the dialog for a grid; nothing when it was cancelled or wrote nothing.
    using DialogRunner = std::function<std::optional<FetchedBasemap>(
        const Node& grid, const NodeList& nodes, const std::filesystem::path& output)>;

    BasemapCommand(SceneDocument& document, Selection& selection, MediaCommands& media,
                   Viewport* viewport, const CommandContext& context, QObject* parent = nullptr);

    void _on_fetch_basemap();

    // The modal dialog by default; tests drive a dialog of their own.
    DialogRunner _run_dialog;

  private:
    void _apply(const NodePtr& grid, const FetchedBasemap& fetched, bool file_was_new);

    SceneDocument& document_;
    Selection& selection_;
    MediaCommands& media_;
    Viewport* viewport_;
    const CommandContext& context_;
};

}  // namespace solvane
