// Opening, merging, reloading and saving scenes, and the rate pause.
#include "gl/window/file_commands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStatusBar>
#include <algorithm>
#include <chrono>
#include <utility>

#include "core/base/error.h"
#include "core/base/progress.h"
#include "core/channels/channel_loader.h"
#include "core/editing/scene_merge.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "gl/common/background_task.h"
#include "gl/common/command_context.h"
#include "gl/common/qt_paths.h"
#include "gl/common/text_lines.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/playback/channel_playback.h"
#include "gl/view/viewport.h"
#include "gl/window/collapse_commands.h"
#include "gl/window/media_commands.h"
#include "gl/window/recent_files.h"

namespace solvane {

namespace {

const QString CSV_FILTER = "CSV Files (*.csv);;All Files (*)";
// Reads that take longer than this get a progress dialog.
constexpr auto PROGRESS_DELAY = std::chrono::milliseconds(500);
// One tick a second; as long as the file is unchanged, a tick costs a single query of its
// modification time.
constexpr int WATCH_INTERVAL_MS = 1000;

QString file_name(const std::filesystem::path& path) {
    return QString::fromStdString(path.filename().string());
}

QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Uses the overload with an error code, so a missing or unreadable file gives an empty result
// instead of an exception; _watch_tick relies on this.
std::optional<std::filesystem::file_time_type> modification_time(
    const std::filesystem::path& path) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return time;
}

}  // namespace

FileCommands::FileCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                           MediaCommands& media, ChannelPlayback& playback,
                           const CommandContext& context, std::filesystem::path app_dir,
                           QObject* parent)
    : QObject(parent),
      document_(document),
      selection_(selection),
      viewport_(viewport),
      media_(media),
      playback_(playback),
      context_(context),
      app_dir_(std::move(app_dir)) {
    // Only sets the interval. The timer starts in _toggle_watch_reload, when the user switches
    // watching on.
    watch_timer_.setInterval(WATCH_INTERVAL_MS);
    connect(&watch_timer_, &QTimer::timeout, this,
            context_.guard("watch", [this] { _watch_tick(); }));
    connect(viewport_, &Viewport::quickSaveRequested, this,
            context_.guard("quick save", [this] { _quick_save(); }));
}

void FileCommands::build_menu(QMenu* file) {
    context_.add_action(
        file, "&Open Node CSV…", [this] { _open_csv(); }, "Ctrl+O");
    context_.add_action(
        file, "&Merge Node CSV…", [this] { _merge_csv(); }, "Ctrl+M",
        lines({"Load a second node CSV (and its companion tag file) INTO the",
               "current scene instead of replacing it. The merged nodes get fresh",
               "ids above the existing ones and keep their own coordinates, so the",
               "two scenes overlay in the same world space.  [Ctrl+M]"}));
    watch_action_ = context_.add_toggle(
        file, "Watch and &Reload", false, [this](bool on) { _toggle_watch_reload(on); }, "Ctrl+R",
        lines({"Watch the open node CSV on disk and hot-reload the scene",
               "whenever another program rewrites it (e.g. a data generator",
               "running with --watch). Camera, selection, and Channels playback",
               "survive each reload.  [Ctrl+R]"}));
    save_action_ = context_.add_action(
        file, "&Save", [this] { _save_csv(); }, "Ctrl+S");
    // There is no file to save to at first. Opening a file or a successful stamped save enables
    // the entry, and a replaced scene sets it according to whether it has a path.
    save_action_->setEnabled(false);
    // A scene that belongs to no file (an import) can be written only through Save As.
    connect(&document_, &SceneDocument::replaced, this, context_.guard("save", [this] {
        save_action_->setEnabled(document_.file().path.has_value());
    }));
    context_.add_action(
        file, "Save &As…", [this] { _save_csv_as(); }, "Ctrl+Shift+S");
    file->addSeparator();
    context_.add_action(
        file, "Save &Scene as PNG…", [this] { _save_scene_png(); }, "F12",
        "Save the current viewport as a PNG image  [F12]");
}

void FileCommands::build_pause_action(QMenu* view) {
    pause_action_ = context_.add_toggle(
        view, "&Pause Rate Animation", false, [this](bool on) { _toggle_rates_paused(on); }, "P",
        lines({"Freeze all translate_rate/rotate_rate/scale_rate animation in place",
               "(e.g. to Save a static snapshot mid-evolution of a Hyperglyph),",
               "then resume with the original rates unchanged.  [P]"}));
    // A new scene ends a pause.
    connect(&document_, &SceneDocument::replaced, this,
            context_.guard("pause", [this] { _sync_pause_action(); }));
}

void FileCommands::_sync_pause_action() {
    // Without the blocker, setChecked would emit the toggle and run _toggle_rates_paused again.
    // The document holds the true state; the check mark only follows it.
    const QSignalBlocker block(pause_action_);
    pause_action_->setChecked(document_.rates_paused());
}

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

// Reads off the GUI thread so that the window keeps painting; a read that outlasts
// PROGRESS_DELAY shows a progress dialog with Cancel (LoadCancelled is thrown then). Throws what
// the reader throws; the scene is not touched.
NodeList FileCommands::_read_nodes(const std::filesystem::path& path) {
    // Events are still handled while a read runs, so a second command can arrive here in the
    // middle of the first. It is refused before the flag and the cursor are touched, and so cannot
    // clear them for the read still under way.
    if (busy_) throw Error("Another file is still loading.");
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts back the cursor and the flag on every way out: a normal return, a cancel or an
    // exception from the reader. A flag left set would refuse every later read and silence the
    // watch.
    struct Restore {
        bool& busy;
        ~Restore() {
            QApplication::restoreOverrideCursor();
            busy = false;
        }
    } restore{busy_};
    const QString loading = "Loading " + file_name(path) + "…";
    context_.show(loading);
    // Paints the message at once instead of waiting for the event loop to get to it.
    context_.status_bar()->repaint();

    // Holds the notes of the latest read only. Callers append it to their own message, so notes
    // from an earlier file must not linger.
    read_notes_.clear();
    // The read runs on a worker; a slow one shows its progress with a Cancel that keeps the
    // scene as it is.
    std::optional<NodeFileRead> read_or_cancelled = run_in_background<NodeFileRead>(
        {.label = loading, .parent = context_.dialog_parent(), .dialog_delay = PROGRESS_DELAY},
        [path](const TaskProgress& progress) {
            NodeReadOptions options;
            options.progress = progress;
            return read_node_file(path, options);
        });
    // An empty result means the user cancelled. It becomes an exception so that callers cannot
    // mistake it for an empty file.
    if (!read_or_cancelled) throw LoadCancelled();
    NodeFileRead read = std::move(*read_or_cancelled);
    // Each note carries its own " | " in front, so the string can be appended to a message as it
    // stands, also when it is empty.
    for (const std::string& note : read.notes) read_notes_ += " | " + QString::fromStdString(note);
    // A member of a local is not moved on return by itself; without the explicit move the whole
    // node list would be copied.
    return std::move(read.nodes);
}

// ---------------------------------------------------------------------------------------------
// Open, merge, watch and reload
// ---------------------------------------------------------------------------------------------

bool FileCommands::may_discard_changes() {
    // True means that the caller may go on and replace the scene. An unmodified document, or one
    // with the question switched off, passes without a dialog.
    if (!ask_before_discarding_ || !document_.is_modified()) return true;
    const auto& path = document_.file().path;
    const QString name = path ? file_name(*path) : QString("Untitled");
    const auto answer = QMessageBox::question(
        context_.dialog_parent(), "Solvane", QString("Save changes to %1?").arg(name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Discard) return true;
    // Closing the box with Escape counts as Cancel and ends up here too.
    if (answer != QMessageBox::Save) return false;
    _save_csv();
    // A failed or cancelled save keeps the scene, as Cancel does.
    return !document_.is_modified();
}

QString FileCommands::dialog_folder() const {
    const auto& current = document_.file().path;
    const QString file = current ? QString::fromStdString(current->string()) : QString();
    // The list of recent files, when there is one, decides the folder. Otherwise it is the folder
    // of the open file, or the home folder for a scene without a file.
    if (recent_ != nullptr) return recent_->dialog_folder(file);
    return current ? QString::fromStdString(current->parent_path().string()) : QDir::homePath();
}

void FileCommands::_open_csv() {
    // Asked before the file dialog, so that a Cancel here spares the user from choosing a file in
    // vain.
    if (!may_discard_changes()) return;
    const QString path = QFileDialog::getOpenFileName(
        context_.dialog_parent(), "Open Hollin Node CSV", dialog_folder(), CSV_FILTER);
    if (!path.isEmpty()) (void)_load_csv_path(path);
}

bool FileCommands::_load_csv_path(const QString& path_text) {
    // The old scene's animated fields go back to their file values first.
    playback_._ch_stop();
    try {
        const std::filesystem::path path = to_path(path_text);
        // The read is complete before the document is touched, so a broken file or a cancel leaves
        // the scene in place.
        NodeList loaded = _read_nodes(path);
        // Taken now because the list is moved into the document on the next line and cannot be
        // counted afterwards.
        const std::size_t count = loaded.size();
        // The file is entered as not stamped and without a tag path, so the first Save goes
        // through _save_stamped instead of writing to the opened path directly.
        document_.replace(std::move(loaded), DocumentFile{path, std::nullopt, false});
        (void)document_.collapse_if_large();
        // Moves the mark of a running watch to the new file. Left at the old file's time, the next
        // tick could take the new one for changed and load it again.
        watch_mtime_ = modification_time(path);
        save_action_->setEnabled(true);
        QString message = QString("Loaded %1 nodes from %2").arg(count).arg(file_name(path));
        if (const QString note = CollapseCommands::opened_collapsed_note(document_);
            !note.isEmpty())
            message += " | " + note;
        // The scene's own media folder; without one, the textures loaded before stay.
        const std::filesystem::path media = path.parent_path() / "media";
        // With an error code a missing or unreadable folder simply counts as none. An exception
        // here would report a failed open although the scene has already been replaced.
        std::error_code ec;
        if (std::filesystem::is_directory(media, ec) && media_._apply_texture_folder(media, true)) {
            message += QString(" | textures: %1 from …/media/").arg(viewport_->texture_count());
            if (const std::string& note = viewport_->media().budget_note(); !note.empty())
                message += " (" + QString::fromStdString(note) + ")";
        }
        // Comes after the replacement, because the channels animate the nodes that were just put
        // in place.
        if (const std::optional<QString> channels = playback_._ch_load_from_csv(path))
            message += " | " + *channels;
        context_.show(message + read_notes_);
        return true;
    } catch (const LoadCancelled&) {
        // A cancel is reported as a choice rather than an error. The nodes are kept, but playback
        // was already stopped at the top of this method.
        context_.show("Open cancelled: the scene is kept");
        return false;
    } catch (const std::exception& e) {
        context_.show("Error: " + error_text(e));
        return false;
    }
}

void FileCommands::_merge_csv() {
    const QString path = QFileDialog::getOpenFileName(
        context_.dialog_parent(), "Merge Node CSV into Current Scene", dialog_folder(), CSV_FILTER);
    if (!path.isEmpty()) (void)_merge_csv_path(path);
}

bool FileCommands::_merge_csv_path(const QString& path_text) {
    const std::filesystem::path path = to_path(path_text);
    const QString name = file_name(path);
    try {
        const NodeList incoming = _read_nodes(path);
        // Must come before the id check: with no rows, size() - 1 would wrap round to a huge
        // number.
        if (incoming.empty()) {
            context_.show("Merge: " + name + " has no node rows.");
            return false;
        }
        // The merged block of ids must fit below the largest possible id.
        const std::int64_t first_id = next_node_id(document_.nodes(), document_.issued_high());
        // The last id used would be first_id + size - 1. Comparing the remaining room instead
        // avoids overflowing that sum: for 3 nodes, a first_id of INT64_MAX - 2 just fits (2 < 2
        // is false), while INT64_MAX - 1 is refused (1 < 2).
        if (static_cast<std::uint64_t>(INT64_MAX - first_id) < incoming.size() - 1) {
            throw Error("Cannot merge " + std::to_string(incoming.size()) +
                        " node(s): their ids would pass the largest possible node id.");
        }
        // Ids are taken only by what is really added, when it is added.
        const MergeResult result =
            merge_nodes(document_.nodes(), incoming, document_.issued_high());
        // A file may hold only rows that are not taken over. Returning here avoids an undo step
        // that adds nothing and keeps the present selection.
        if (result.nodes.empty()) {
            context_.show("Merge: nothing to add from " + name +
                          " (only per-file World/Camera rows, already present here).");
            return false;
        }
        // A reload would replace the merged scene with the content of the watched file alone.
        // Placed after the checks, so a merge that adds nothing leaves the watch running.
        _stop_watching();
        document_.append(result.nodes, "Merge");
        // Selects exactly the added nodes, so the merged part can be moved or deleted as a whole
        // straight away.
        QSet<qint64> merged_ids;
        for (const NodePtr& node : result.nodes) merged_ids.insert(node->id);
        selection_.select(merged_ids);
        context_.show(QString("Merged %1 node(s) from %2 — %3 nodes total")
                          .arg(result.nodes.size())
                          .arg(name)
                          .arg(document_.nodes().size()) +
                      QString::fromStdString(_merge_notes(result, path)) + read_notes_);
        return true;
    } catch (const LoadCancelled&) {
        context_.show("Merge cancelled: the scene is kept");
        return false;
    } catch (const std::exception& e) {
        context_.show("Merge failed: " + error_text(e));
        return false;
    }
}

std::string FileCommands::_merge_notes(const MergeResult& result,
                                       const std::filesystem::path& incoming) const {
    std::vector<std::string> notes;
    // Counts of zero are left out, so the message mentions only what was really changed or
    // skipped.
    auto count_note = [&](int n, const char* before, const char* after) {
        if (n != 0) notes.push_back(before + std::to_string(n) + after);
    };
    count_note(result.skipped_global, "skipped ", " World/Camera row(s)");
    count_note(result.dropped_links, "dropped ", " link(s) with an outside B-end");
    count_note(result.rerooted, "re-rooted ", " orphan(s)");
    count_note(result.cleared_channels, "cleared channel bindings on ", " node(s)");
    // The incoming file's media are not loaded: say so when its textured nodes need them.
    const std::filesystem::path folder = incoming.parent_path();
    std::error_code ec;
    // Nodes with texture id 0 need no image, so a merge without textured nodes gives no texture
    // note.
    const bool textured = std::any_of(result.nodes.begin(), result.nodes.end(),
                                      [](const NodePtr& n) { return n->texture_id != 0; });
    const auto& loaded = viewport_->texture_folder();
    // The note is needed only when the incoming file has a media folder that differs from the
    // loaded one. Two files from the same folder share their images and raise no note.
    if (textured && std::filesystem::is_directory(folder / "media", ec) &&
        (!loaded || *loaded != folder / "media"))
        notes.push_back("textures not loaded from " + folder.filename().string() + "/media/");
    // Only a complete pair of map and tracks makes an animation worth mentioning.
    const ChannelFiles channels = find_channel_files(incoming);
    if (channels.map && channels.tracks) notes.emplace_back("Channels animation not merged");
    if (notes.empty()) return {};
    // The result is ready to append, for example " | skipped 2 World/Camera row(s); re-rooted 1
    // orphan(s)", or empty when there is nothing to tell.
    std::string joined = " | ";
    for (std::size_t i = 0; i < notes.size(); ++i) joined += (i > 0 ? "; " : "") + notes[i];
    return joined;
}

void FileCommands::_toggle_watch_reload(bool checked) {
    if (!checked) {
        watch_timer_.stop();
        context_.show("Watch and Reload off.");
        return;
    }
    const auto& current = document_.file().path;
    if (!current) {
        // Takes the check mark back without a signal; otherwise this method would run again for
        // "off", and its message would be replaced by the one that follows only by chance of
        // order.
        const QSignalBlocker block(watch_action_);
        watch_action_->setChecked(false);
        context_.show("Watch and Reload: open a node CSV first.");
        return;
    }
    // Sets the mark to the present state of the file, so only a change made after this moment
    // causes a reload.
    watch_mtime_ = modification_time(*current);
    watch_timer_.start();
    context_.show("Watching " + file_name(*current) +
                  " — the scene will reload whenever the file changes on disk.");
}

// Switches watching off the way the menu entry does, when it is on.
void FileCommands::_stop_watching() {
    // Saving and merging call this whether or not a watch is running; returning early spares them
    // the "off" message. The action comes from build_menu, which must have run before.
    if (!watch_action_->isChecked()) return;
    {
        // The inner scope ends the blocking before the call below, which then stops the timer once
        // and directly instead of through the signal.
        const QSignalBlocker block(watch_action_);
        watch_action_->setChecked(false);
    }
    _toggle_watch_reload(false);
}

void FileCommands::_watch_tick() {
    const auto& current = document_.file().path;
    // A tick can arrive while a read is handling events; it is skipped, and the next one looks
    // again.
    if (!current || busy_) return;
    // Taken before the reload and stored after it. If the file is written again during the read,
    // its time is later than the mark and the next tick loads it once more.
    const auto time = modification_time(*current);
    // A file that is gone for a moment, as when another program replaces it, is no error: the next
    // tick tries again.
    if (!time) return;
    // Without a mark, because the time could not be read when watching began, the first readable
    // time counts as a change.
    if (watch_mtime_ && *time <= *watch_mtime_) return;
    // Only a successful reload moves the mark, so a failed one is retried on the next tick.
    if (_reload_current_csv()) watch_mtime_ = time;
}

bool FileCommands::_reload_current_csv() {
    if (!document_.file().path) return false;
    NodeList loaded;
    try {
        // Has a try block of its own because nothing has been altered at this point: on failure
        // the scene, the camera and the playback go on as they were.
        loaded = _read_nodes(*document_.file().path);
    } catch (const std::exception& e) {
        context_.show("Watch: reload failed, keeping current scene (" + error_text(e) + ")");
        return false;
    }
    try {
        // Camera, selection and playback position are noted before playback stops and the nodes
        // are replaced, and put back once the new nodes and channels are in place.
        const CameraState camera = viewport_->camera_state();
        const QSet<qint64> selected = selection_.id_set();
        const bool was_playing = playback_.playing();
        const std::int64_t frame = playback_.frame();
        playback_._ch_stop();
        const std::size_t count = loaded.size();
        // Passes the present file entry on, so the tag path and the stamped flag survive a reload,
        // unlike in a fresh open.
        document_.replace(std::move(loaded), document_.file());
        (void)document_.collapse_if_large();
        const std::optional<QString> channels = playback_._ch_load_from_csv(*document_.file().path);
        viewport_->restore_camera_state(camera);
        selection_.select(selected);
        // The rewritten file may come without frames. Then there is nothing to resume, and the
        // limit below would be -1.
        if (was_playing && playback_.frame_count() > 0) {
            // The new tracks can be shorter than the old ones: frame 120 of a file that now has
            // 100 frames becomes frame 99.
            playback_._ch_apply_and_show_frame(std::min<std::int64_t>(
                frame, static_cast<std::int64_t>(playback_.frame_count()) - 1));
            // Playback was stopped above, so the toggle starts it again.
            playback_._ch_toggle_play();
        }
        context_.show(
            QString("Reloaded %1 nodes from %2").arg(count).arg(file_name(*document_.file().path)) +
            (channels ? " | " + *channels : QString()) + read_notes_ + "  [watching]");
        return true;
    } catch (const std::exception& e) {
        context_.show("Error: " + error_text(e));
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------------------------

// A fresh save stamp on `target`; the stamped pair becomes the scene's file once written.
void FileCommands::_save_stamped(const std::filesystem::path& target) {
    const StampedPaths stamped = stamp_node_and_tag_paths(target);
    _write_node_and_tag(stamped.node, stamped.tag);
    // The flag true makes the next Save write over this same pair instead of stamping another one.
    // A failed write throws before this line, and the document keeps its former file.
    document_.set_file(DocumentFile{stamped.node, stamped.tag, true});
    save_action_->setEnabled(true);
}

void FileCommands::_write_node_and_tag(const std::filesystem::path& node_path,
                                       const std::optional<std::filesystem::path>& tag_path) {
    const NodeList& nodes = document_.nodes();
    save_node_csv(nodes, node_path);
    QString message = QString("Saved %1 nodes to %2").arg(nodes.size()).arg(file_name(node_path));
    if (document_.save_options().tag_file) {
        // There is no tag path when the name does not end in "node"; the message then says that
        // the tags were left out.
        if (tag_path) {
            save_tag_csv(nodes, *tag_path);
            message += " (+ tags to " + file_name(*tag_path) + ")";
        } else {
            message += " (tag file skipped: name doesn't end in 'node')";
        }
    }
    // Reached only when no write has thrown. After a failure the document stays modified, which is
    // how may_discard_changes recognises a save that did not succeed.
    document_.mark_saved();
    context_.show(message);
}

void FileCommands::_save_csv() {
    if (!document_.file().path) {
        _save_csv_as();
        return;
    }
    try {
        // Watching would reload this very save over edits made after it.
        _stop_watching();
        const DocumentFile& file = document_.file();
        // A file that was only opened is not stamped, so its first Save creates a stamped pair,
        // which becomes the scene's file. Saves after that overwrite the pair.
        if (file.stamped)
            _write_node_and_tag(*file.path, file.tag_path);
        else
            _save_stamped(*file.path);
    } catch (const std::exception& e) {
        context_.show("Save error: " + error_text(e));
    }
}

void FileCommands::_save_csv_as() {
    const auto& current = document_.file().path;
    const QString start =
        current ? QString::fromStdString(current->string()) : QDir::home().filePath("hl_node.csv");
    const QString path =
        QFileDialog::getSaveFileName(context_.dialog_parent(), "Save Node CSV", start, CSV_FILTER);
    if (!path.isEmpty()) (void)_save_csv_as_path(path);
}

bool FileCommands::_save_csv_as_path(const QString& path) {
    try {
        // Stopped before writing, for the same reason as in _save_csv. The watch stays off even
        // when the write fails.
        _stop_watching();
        _save_stamped(to_path(path));
        return true;
    } catch (const std::exception& e) {
        context_.show("Save error: " + error_text(e));
        return false;
    }
}

void FileCommands::_quick_save() {
    try {
        // The base name ends in "node", so the stamped paths include a tag path; the code below
        // uses it without a check.
        const StampedPaths stamped = stamp_node_and_tag_paths(app_dir_ / "hl_node.csv");
        std::filesystem::create_directories(app_dir_);
        const NodeList& nodes = document_.nodes();
        // Writes a copy on the side: neither the document's file nor its modified state changes,
        // so a later Save still goes to the scene's own file. The tag file is written whatever the
        // save options say.
        save_node_csv(nodes, stamped.node);
        save_tag_csv(nodes, *stamped.tag);
        context_.show(QString("Quick-saved %1 nodes to %2 (+ %3) in %4")
                          .arg(nodes.size())
                          .arg(file_name(stamped.node))
                          .arg(file_name(*stamped.tag))
                          .arg(to_qstring(app_dir_)));
    } catch (const std::exception& e) {
        context_.show("Quick-save error: " + error_text(e));
    }
}

void FileCommands::_save_scene_png() {
    QString start = QDir::home().filePath("scene.png");
    if (const auto& current = document_.file().path) {
        // A copy, because replace_extension works in place and the document's path must keep its
        // ending.
        std::filesystem::path png = *current;
        start = QString::fromStdString(png.replace_extension(".png").string());
    }
    const QString path = QFileDialog::getSaveFileName(context_.dialog_parent(), "Save Scene as PNG",
                                                      start, "PNG Files (*.png);;All Files (*)");
    if (!path.isEmpty()) (void)_save_scene_png_path(path);
}

bool FileCommands::_save_scene_png_path(const QString& path) {
    try {
        // Nothing is returned here, so the success message depends on a failed write arriving as
        // an exception.
        viewport_->save_screenshot(path);
        context_.show("Saved scene to " + file_name(to_path(path)));
        return true;
    } catch (const std::exception& e) {
        context_.show("Screenshot error: " + error_text(e));
        return false;
    }
}

void FileCommands::_toggle_rates_paused(bool checked) {
    if (checked) {
        const std::size_t frozen = document_.pause_rates();
        context_.show(
            QString("Rate animation paused (%1 node(s) frozen) — Save now to write a static "
                    "snapshot.")
                .arg(frozen));
    } else {
        document_.resume_rates();
        context_.show("Rate animation resumed.");
    }
    // Reads the state back from the document, so the check mark is right also when this method was
    // not called through the menu entry.
    _sync_pause_action();
}

}  // namespace solvane
