/*
 * Writes the selected nodes to a node file of their own, with tag and channel companions named
 * after it. The interactive route asks for options, builds the export, and asks for a file name
 * only if there is something to write; the direct route takes its answers as arguments. Both end
 * in _write_selection, which writes nodes, then tags, then channels, and gathers the outcome of
 * each step into one status message. The channel step reads the open scene's channel files, so it
 * first checks that its outputs cannot land on them.
 */
#include "gl/window/selection_save_command.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <vector>

#include "core/base/ascii_case.h"
#include "core/channels/channel_engine.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "gl/common/command_context.h"
#include "gl/common/qt_paths.h"
#include "gl/dialogs/save_selection_dialog.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"

namespace solvane {

namespace fs = std::filesystem;

namespace {

const QString CSV_FILTER = "CSV Files (*.csv);;All Files (*)";

QString file_name(const fs::path& path) {
    return QString::fromStdString(path.filename().string());
}

// The result keeps its dot, so callers append it directly: "a_node.txt" gives ".txt" and "a_node"
// gives ".csv".
std::string extension_or_csv(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext.empty() ? ".csv" : ext;
}

// The markers may stand anywhere in the name, and "ch-track" also matches "ch-tracks", the
// spelling used for the output.
bool is_channel_file(const fs::path& path) {
    const std::string name = ascii_lower(path.filename().string());
    return path.extension() == ".csv" &&
           (name.find("ch-map") != std::string::npos || name.find("ch-track") != std::string::npos);
}

// The weakly canonical form also works for a path that does not exist yet, which an output often
// does not, and it makes different spellings of one location compare equal. An absent second path
// or a path that fails to resolve gives false.
bool same_file(const fs::path& a, const std::optional<fs::path>& b) {
    if (!b) return false;
    std::error_code ec;
    const fs::path left = fs::weakly_canonical(a, ec);
    if (ec) return false;
    const fs::path right = fs::weakly_canonical(*b, ec);
    return !ec && left == right;
}

// Writing the companions must never replace another scene's channels: the folder may hold no
// channel file but the two outputs, and neither output may be one the scene plays from.
bool channel_outputs_are_safe(const fs::path& out_map, const fs::path& out_tracks,
                              const ChannelFiles& source) {
    // Needed besides the folder scan, because the scan lets through any file that bears an
    // output's name, and a source file could bear one.
    for (const fs::path& out : {out_map, out_tracks})
        if (same_file(out, source.map) || same_file(out, source.tracks)) return false;
    std::error_code ec;
    // A bare file name has an empty parent path, which cannot be iterated, so it is read as the
    // current folder.
    const fs::path folder = out_map.parent_path().empty() ? fs::path(".") : out_map.parent_path();
    // The error code forms keep a folder that cannot be read from throwing; the error ends the
    // loop and makes the final result false.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        if (!is_channel_file(entry)) continue;
        // Files with the outputs' own names are allowed, so saving the same selection again under
        // the same name can replace its earlier companions.
        if (entry.filename() != out_map.filename() && entry.filename() != out_tracks.filename())
            return false;
    }
    return !ec;
}

}  // namespace

// The match is case-sensitive. A stem of just "node" gives an empty base, so its channel
// companions are named "ch-map" and "ch-tracks" with no prefix.
std::string selection_base(const fs::path& node_path) {
    const std::string stem = unstamped_stem(node_path);
    constexpr std::string_view NODE = "node";
    // The length test must come first: the sizes are unsigned, so for a two-letter stem the
    // subtraction would wrap and compare() would throw.
    if (stem.size() >= NODE.size() &&
        stem.compare(stem.size() - NODE.size(), NODE.size(), NODE) == 0)
        return stem.substr(0, stem.size() - NODE.size());
    return stem + "_";
}

// The text is appended straight to the save message, so it brings its own leading space and dash,
// and closes the sentence even when there is nothing to tell.
std::string selection_save_notes(const SelectionExport& exported) {
    std::vector<std::string> notes;
    // Zero counts are left out, so the notes list only what really changed.
    auto note = [&](std::size_t n, const char* text) {
        if (n != 0) notes.push_back(std::to_string(n) + text);
    };
    note(exported.detached_ids().size(), " re-rooted");
    note(exported.dropped_links(), " link(s) dropped");
    note(exported.approximated_ids.size(),
         " approximated (stretched parent — shape can't be carried exactly)");
    note(exported.animated_detached.size(), " with motion rates now moving in world space");
    if (notes.empty()) return ".";
    std::string joined = " — ";
    for (std::size_t i = 0; i < notes.size(); ++i) joined += (i > 0 ? ", " : "") + notes[i];
    return joined + ".";
}

SelectionSaveCommand::SelectionSaveCommand(SceneDocument& document, Selection& selection,
                                           const CommandContext& context, QObject* parent)
    : QObject(parent), document_(document), selection_(selection), context_(context) {
    // Both dialogs sit behind replaceable functions, so _save_selection_as runs the same steps
    // whether a person or a test answers.
    _run_options = [](SaveSelectionDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    _choose_file = [this](const fs::path& start) {
        const QString chosen =
            QFileDialog::getSaveFileName(context_.dialog_parent(), "Save Selection",
                                         QString::fromStdString(start.string()), CSV_FILTER);
        return to_path(chosen);
    };
}

void SelectionSaveCommand::build_menu_entry(QMenu* file) {
    action_ = context_.add_action(
        file, "Save Se&lection As…", [this] { _save_selection_as(); }, "Ctrl+Alt+S");
    // Set once by hand, because the signal connected next reports later changes only.
    action_->setEnabled(!selection_.empty());
    connect(&selection_, &Selection::changed, this,
            context_.guard("selection", [this] { action_->setEnabled(!selection_.empty()); }));
}

ChannelFiles SelectionSaveCommand::_scene_channel_files() const {
    const auto& current = document_.file().path;
    // A scene that has no file yet has no folder to search. The empty result has neither a map nor
    // tracks, which turns the channel step off.
    if (!current) return {};
    return find_channel_files(*current);
}

// For "storm_hl_node.csv" the suggestion is "storm_hl_selection_node.csv" in the same folder. The
// ending "node" matters, as tags are skipped for a name without it.
fs::path SelectionSaveCommand::_selection_default_name() const {
    const auto& current = document_.file().path;
    if (!current) return to_path(QDir::homePath()) / "hl_selection_node.csv";
    return current->parent_path() /
           (selection_base(*current) + "selection_node" + extension_or_csv(*current));
}

void SelectionSaveCommand::_save_selection_as() {
    if (selection_.empty()) {
        context_.show("Select one or more nodes first.");
        return;
    }
    // Looked up before the options dialog, which is told whether the scene has both channel files;
    // one without the other counts as none.
    const ChannelFiles channels = _scene_channel_files();
    const std::vector<std::int64_t> ids = selection_.ids();
    SaveSelectionDialog dialog(*document_.scene(), {ids.begin(), ids.end()},
                               context_.dialog_parent(), channels.map && channels.tracks);
    if (!_run_options(dialog)) return;
    // Built before a file name is asked for, so a selection with nothing to export stops without a
    // second dialog.
    const SelectionExport exported =
        build_selection(*document_.scene(), {ids.begin(), ids.end()}, dialog.options());
    if (exported.nodes.empty()) {
        context_.show("Nothing to save — the selection holds no exportable nodes.");
        return;
    }
    const fs::path path = _choose_file(_selection_default_name());
    if (path.empty()) return;
    (void)_write_selection(exported, path, dialog.include_channels());
}

bool SelectionSaveCommand::_save_selection_to(const fs::path& path, const ExportOptions& options,
                                              bool include_channels) {
    const std::vector<std::int64_t> ids = selection_.ids();
    // This runs outside the try block of _write_selection, so an exception thrown while building
    // reaches the caller instead of the status bar.
    const SelectionExport exported =
        build_selection(*document_.scene(), {ids.begin(), ids.end()}, options);
    if (exported.nodes.empty()) {
        context_.show("Nothing to save — the selection holds no exportable nodes.");
        return false;
    }
    return _write_selection(exported, path, include_channels);
}

// The signal is emitted and true returned only after every step has passed. An exception in a
// later step gives false, but files written before it stay on disk.
bool SelectionSaveCommand::_write_selection(const SelectionExport& exported, const fs::path& path,
                                            bool include_channels) {
    try {
        save_node_csv(exported.nodes, path);
        QString message =
            QString("Saved %1 node(s) to %2").arg(exported.nodes.size()).arg(file_name(path));
        // One node with text or a link is enough to call for a tag file.
        const bool has_tags = std::any_of(
            exported.nodes.begin(), exported.nodes.end(),
            [](const NodePtr& node) { return !node->text.empty() || !node->link.empty(); });
        // The file dialog's one replace question covers the companions too, as it does the
        // channel files: a tag file left from an earlier save would put its tags back on reopen
        // (the node file has no text column for the reader to prefer), so it is always replaced.
        const auto tag_path = companion_tag_path(path);
        // With an error code, a failed existence check reads as "not there" and does not throw out
        // of the save.
        std::error_code ec;
        if (has_tags) {
            if (tag_path) {
                save_tag_csv(exported.nodes, *tag_path);
                message += " (+ tags to " + file_name(*tag_path) + ")";
            } else {
                message += " (tags skipped: name doesn't end in 'node')";
            }
        } else if (tag_path && fs::exists(*tag_path, ec)) {
            save_tag_csv(exported.nodes, *tag_path);
            message += " (no tags: emptied " + file_name(*tag_path) + ")";
        }
        // The source channels come from the open scene's folder, not from the folder being written
        // to.
        if (include_channels)
            message += _write_selection_channels(exported.nodes, path, _scene_channel_files());
        context_.show(message + QString::fromStdString(selection_save_notes(exported)));
        emit saved(QString::fromStdString(path.string()));
        return true;
    } catch (const std::exception& e) {
        context_.show("Save Selection error: " + QString::fromUtf8(e.what()));
        return false;
    }
}

QString SelectionSaveCommand::_write_selection_channels(const NodeList& nodes,
                                                        const fs::path& node_path,
                                                        const ChannelFiles& channels) const {
    if (!channels.map || !channels.tracks) return {};
    const std::set<std::int64_t> channel_ids = channel_ids_for_nodes(nodes);
    // Each early return gives an empty string, which adds nothing to the message.
    if (channel_ids.empty()) return {};
    const std::string base = selection_base(node_path);
    const std::string ext = extension_or_csv(node_path);
    // "storm_hl_selection_node.csv" leads to "storm_hl_selection_ch-map.csv" and
    // "storm_hl_selection_ch-tracks.csv" beside it.
    const fs::path out_map = node_path.parent_path() / (base + "ch-map" + ext);
    const fs::path out_tracks = node_path.parent_path() / (base + "ch-tracks" + ext);
    // Has to precede the export, which writes to both paths. A refusal skips only the channels;
    // the node and tag files are already saved.
    if (!channel_outputs_are_safe(out_map, out_tracks, channels))
        return " (channels not written: folder already has channel files — save the selection "
               "into its own folder)";
    const ChannelSubsetCounts counts =
        export_channel_subset(*channels.map, *channels.tracks, channel_ids, out_map, out_tracks);
    if (counts.channels == 0) return {};
    return QString(" (+ %1 channel(s), %2 track(s))").arg(counts.channels).arg(counts.tracks);
}

}  // namespace solvane
