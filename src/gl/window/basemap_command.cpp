/*
 * Fetches a web map for the single selected flat grid and applies it to that grid.
 * `_on_fetch_basemap` checks the selection, the grid's shape and the scene's path, gets a map
 * through `_run_dialog` and hands it to `_apply`. There the document edits go under one label and
 * gesture, and the media commands then reread the folder. The constructor also listens for
 * document changes, so a map file moved into or out of the folder in use leads to the same reread.
 */
#include "gl/window/basemap_command.h"

#include <system_error>

#include "core/files/media_folder.h"
#include "gl/common/command_context.h"
#include "gl/dialogs/basemap_fetch_dialog.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/media_commands.h"

namespace solvane {

namespace {

// Compares resolved paths, so two spellings of one folder, such as media and media/../media,
// match. An absent first path or an error in resolving either one counts as a different folder.
bool same_folder(const std::optional<std::filesystem::path>& a, const std::filesystem::path& b) {
    if (!a) return false;
    std::error_code ec_a, ec_b;
    const auto canonical_a = std::filesystem::weakly_canonical(*a, ec_a);
    const auto canonical_b = std::filesystem::weakly_canonical(b, ec_b);
    return !ec_a && !ec_b && canonical_a == canonical_b;
}

}  // namespace

BasemapCommand::BasemapCommand(SceneDocument& document, Selection& selection, MediaCommands& media,
                               Viewport* viewport, const CommandContext& context, QObject* parent)
    : QObject(parent),
      document_(document),
      selection_(selection),
      media_(media),
      viewport_(viewport),
      context_(context) {
    // Undo parks a fetched map and redo brings it back: the folder's numbering changed under the
    // loaded textures, so they are read again.
    connect(&document_, &SceneDocument::changed, this,
            context_.guard("basemap files", [this](const DocumentChange& change) {
                // One reread covers the whole folder, so the first match ends the loop; files
                // moved in other folders cause none.
                for (const std::filesystem::path& file : change.moved_files) {
                    if (same_folder(viewport_->media().folder(), file.parent_path())) {
                        (void)media_._apply_texture_folder(file.parent_path(), true);
                        return;
                    }
                }
            }));
    _run_dialog = [this](const Node& grid, const NodeList& nodes,
                         const std::filesystem::path& output) -> std::optional<FetchedBasemap> {
        BasemapFetchDialog dialog(grid, nodes, output, default_cache_dir(),
                                  context_.dialog_parent());
        // An accepted dialog without a result path is treated like a cancelled one, which leaves
        // the caller a single empty case.
        if (dialog.exec() != QDialog::Accepted || !dialog.result_path()) return std::nullopt;
        return FetchedBasemap{*dialog.result_path(), dialog.result_bbox(),
                              dialog.result_attribution()};
    };
}

void BasemapCommand::_on_fetch_basemap() {
    const NodePtr grid = selection_.single();
    if (!grid || grid->type != NODE_TYPE_GRID) return;
    if (grid_is_globe(*grid)) {
        context_.show(
            "Fetch Basemap needs the flat form — a regional map can't wrap a globe. Switch Shape "
            "to Flat Rectangle first.");
        return;
    }
    const auto& scene_path = document_.file().path;
    if (!scene_path) {
        context_.show(
            "Open or save the scene as a CSV first — the basemap image is stored in a media/ "
            "folder beside it.");
        return;
    }
    const std::filesystem::path output = basemap_output_path(*scene_path, grid->id);
    std::error_code ec;
    // Asked before the dialog runs, because the dialog may write to this path and a replaced map
    // could then not be told from a new one. Replacing a file adds none to the folder, so `_apply`
    // shifts no texture ids for it.
    const bool file_was_new = !std::filesystem::exists(output, ec);
    const std::optional<FetchedBasemap> fetched = _run_dialog(*grid, document_.nodes(), output);
    if (!fetched || !std::filesystem::exists(fetched->path, ec)) return;
    _apply(grid, *fetched, file_was_new);
}

void BasemapCommand::_apply(const NodePtr& grid, const FetchedBasemap& fetched, bool file_was_new) {
    const std::filesystem::path folder = fetched.path.parent_path();
    // An index of 0 means no usable texture number here: both the shift and the grid's own texture
    // assignment are skipped for it.
    const int texture = media_image_index(folder, fetched.path.filename());
    const QString label = "Fetch Basemap";
    const QString gesture = "fetch basemap";
    // A new image takes its place in the folder's numbering: the files after it move up one,
    // so nodes showing them keep their pictures. Only when the scene's textures come from that
    // folder; ids of another folder mean other files.
    if (file_was_new && texture != 0 && same_folder(viewport_->media().folder(), folder)) {
        // If the new image is number 3, nodes showing 3 and 4 go to 4 and 5, and a node showing 2
        // stays. This must come before the grid gets its texture, or the grid's fresh 3 would be
        // raised to 4 as well.
        NodeList shifted;
        for (const NodePtr& node : document_.nodes())
            if (node->texture_id >= texture) shifted.push_back(node);
        document_.edit(
            shifted, [](Node& node) { ++node.texture_id; }, EditKind::Look, label, gesture);
    }
    const BBox& box = fetched.bbox;
    document_.edit(
        {grid},
        [&](Node& node) {
            set_grid_extents(node, box.lon_min, box.lon_max, box.lat_min, box.lat_max);
            if (texture != 0) node.texture_id = texture;
            if (node.geometry == GEO_GRID_WIRE) node.geometry = GEO_GRID;
        },
        EditKind::Placement, label, gesture);
    // The file is part of the step: undo takes it out of the folder, so the numbering the ids
    // were shifted back to is the folder's again.
    if (file_was_new) document_.add_written_file(fetched.path, label, gesture);
    // Closed only after the last edit, so that shift, grid change and file stay one step and a
    // later fetch under the same gesture name starts its own.
    document_.end_gesture();
    (void)media_._apply_texture_folder(folder, true);
    context_.show(QString("Basemap applied to World Grid %1: %2 (texture %3), extents lon "
                          "%4..%5, lat %6..%7. %8")
                      .arg(grid->id)
                      .arg(QString::fromStdString(fetched.path.filename().string()))
                      .arg(texture)
                      .arg(box.lon_min, 0, 'f', 3)
                      .arg(box.lon_max, 0, 'f', 3)
                      .arg(box.lat_min, 0, 'f', 3)
                      .arg(box.lat_max, 0, 'f', 3)
                      .arg(fetched.attribution));
}

}  // namespace solvane
