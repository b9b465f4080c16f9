// Opening, merging, reloading and saving scenes.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <future>
#include <unordered_set>
#include <utility>

#include "core/base/error.h"
#include "core/channels/channel_loader.h"
#include "core/editing/scene_merge.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "gl/view/viewport.h"
#include "gl/window/main_window.h"
#include "gl/window/node_table.h"

namespace solvane {

namespace {

// Reads, merges, watches and saves the scene's CSV files. Reading goes through _read_nodes, which
// leaves the scene alone; opening and reloading then swap the list in _replace_scene, while
// merging appends to it. _busy keeps two reads from overlapping, also when a watch tick comes in
// while the first is waiting. _current_path, _current_tag_path and _path_is_stamped decide where
// Save writes, and _watch_mtime is the mark a file's time must pass to be reloaded. Merge, Save
// and Save As switch watching off, since a reload would throw away what is in memory.
const QString CSV_FILTER = "CSV Files (*.csv);;All Files (*)";
// Reads that take longer than this get a progress dialog.
constexpr auto PROGRESS_DELAY = std::chrono::milliseconds(500);

QString file_name(const std::filesystem::path& path) {
    return QString::fromStdString(path.filename().string());
}

std::filesystem::path to_path(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

QString error_text(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

std::optional<std::filesystem::file_time_type> modification_time(
    const std::filesystem::path& path) {
    // With an error code the call reports a missing file as no time instead of throwing, so a
    // watch tick can meet a file that is just being replaced.
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return time;
}

// The nine rate fields in snapshot order.
constexpr std::array<double Node::*, 9> RATE_FIELDS{
    &Node::translate_rate_x, &Node::translate_rate_y, &Node::translate_rate_z,
    &Node::rotate_rate_x,    &Node::rotate_rate_y,    &Node::rotate_rate_z,
    &Node::scale_rate_x,     &Node::scale_rate_y,     &Node::scale_rate_z,
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------------

// Reads off the GUI thread so that the window keeps painting; a read that outlasts
// PROGRESS_DELAY shows a progress dialog that blocks input until it ends. Throws what the reader
// throws; the scene is not touched.
NodeList MainWindow::_read_nodes(const std::filesystem::path& path) {
    // Checked before Restore exists, so a refused call does not clear the flag or the cursor of
    // the read still running. A second call can come in because the waiting loop below handles
    // events such as timers.
    if (_busy) throw Error("Another file is still loading.");
    _busy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Undoes cursor and flag on a normal return and on an exception alike. It is declared before
    // the future and so destroyed after it, and a std::async future waits for its thread when
    // destroyed: _busy falls once the read has really ended.
    struct Restore {
        bool& busy;
        ~Restore() {
            QApplication::restoreOverrideCursor();
            busy = false;
        }
    } restore{_busy};
    const QString loading = "Loading " + file_name(path) + "…";
    statusBar()->showMessage(loading);
    // Paints the message at once, because the wait below can hold this thread for half a second
    // without handling events.
    statusBar()->repaint();

    // launch::async is needed: a deferred task would not start until get, wait_for would not
    // report ready, and the loop below would not end. The path is copied so that the thread does
    // not depend on the caller's object.
    auto pending = std::async(std::launch::async, [path] { return load_node_csv(path); });
    if (pending.wait_for(PROGRESS_DELAY) != std::future_status::ready) {
        QProgressDialog progress(loading, QString(), 0, 0, this);
        progress.setWindowTitle("Solvane");
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.show();
        // Waits in slices of 15 ms and handles events in between, so painting and timers go on
        // while user input is held back.
        while (pending.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return pending.get();
}

// A scene replacement: the old records stay valid for whoever still holds them (the clipboard
// holds copies of its own), but nothing of the window refers to them any more. A pause ends, so
// that a later resume cannot write the old scene's rates into new nodes that happen to share their
// ids.
void MainWindow::_replace_scene(NodeList loaded) {
    _end_rate_pause();
    ++_scene_serial;
    // The new scene is numbered from its own nodes, not from ids handed out in the old one.
    _issued_id_high = 0;
    std::shared_ptr<NodeList> previous =
        std::exchange(nodes_, std::make_shared<NodeList>(std::move(loaded)));
    viewport_->set_nodes(nodes_);
    _table->set_nodes(*nodes_);
    _on_table_selection();
    // The old records go on the next turn of the event loop, after the new scene's first frame.
    QTimer::singleShot(0, this, [previous = std::move(previous)] {});
}

void MainWindow::_end_rate_pause() {
    // Drops the stored rates without writing them back, unlike resuming in _toggle_rates_paused.
    _paused_rate_snapshot.clear();
    _rates_paused = false;
    const QSignalBlocker block(pause_act_);
    pause_act_->setChecked(false);
}

// ---------------------------------------------------------------------------------------------
// Open, merge, watch and reload
// ---------------------------------------------------------------------------------------------

void MainWindow::_open_csv() {
    const QString path =
        QFileDialog::getOpenFileName(this, "Open Hollin Node CSV", QDir::homePath(), CSV_FILTER);
    if (!path.isEmpty()) (void)_load_csv_path(path);
}

bool MainWindow::_load_csv_path(const QString& path_text) {
    try {
        const std::filesystem::path path = to_path(path_text);
        // The read comes before the first change: if it throws, the scene, the paths and the watch
        // mark are as they were.
        NodeList loaded = _read_nodes(path);
        const std::size_t count = loaded.size();
        _replace_scene(std::move(loaded));
        _current_path = path;
        _current_tag_path.reset();
        // The first Save after opening finds false here and takes its paths from
        // _restamp_current_path instead of writing to the opened path directly.
        _path_is_stamped = false;
        _watch_mtime = modification_time(path);
        _save_act->setEnabled(true);
        _update_stats(file_name(path));
        statusBar()->showMessage(
            QString("Loaded %1 nodes from %2").arg(count).arg(file_name(path)));
        return true;
    } catch (const std::exception& e) {
        statusBar()->showMessage("Error: " + error_text(e));
        return false;
    }
}

void MainWindow::_merge_csv() {
    const QString start = _current_path
                              ? QString::fromStdString(_current_path->parent_path().string())
                              : QDir::homePath();
    const QString path =
        QFileDialog::getOpenFileName(this, "Merge Node CSV into Current Scene", start, CSV_FILTER);
    if (!path.isEmpty()) (void)_merge_csv_path(path);
}

bool MainWindow::_merge_csv_path(const QString& path_text) {
    const std::filesystem::path path = to_path(path_text);
    const QString name = file_name(path);
    try {
        const NodeList incoming = _read_nodes(path);
        if (incoming.empty()) {
            statusBar()->showMessage("Merge: " + name + " has no node rows.");
            return false;
        }
        // The merged block of ids must fit below the largest possible id.
        const std::int64_t first_id = next_node_id(*nodes_, _issued_id_high);
        // Subtracting avoids the overflow that first_id + size could cause. With first_id two
        // below the maximum, three nodes fit (2 < 2 is false) and four do not (2 < 3). The list is
        // not empty here, so size() - 1 cannot wrap. The check itself reserves nothing, so a
        // refusal uses up no ids.
        if (static_cast<std::uint64_t>(INT64_MAX - first_id) < incoming.size() - 1) {
            throw Error("Cannot merge " + std::to_string(incoming.size()) +
                        " node(s): their ids would pass the largest possible node id.");
        }
        // Reserves one id per incoming row, including rows the merge may skip, so some can stay
        // unused. merge_nodes gets the number before the block: 40 when the block starts at 41.
        const std::int64_t block = _next_id(static_cast<std::int64_t>(incoming.size()));
        const MergeResult result = merge_nodes(*nodes_, incoming, block - 1);
        if (result.nodes.empty()) {
            statusBar()->showMessage("Merge: nothing to add from " + name +
                                     " (only per-file World/Camera rows, already present here).");
            return false;
        }
        // From here on the scene differs from the file, and a reload would replace it and lose the
        // merged nodes.
        _stop_watching();
        // Appending copies pointers only: records already held elsewhere do not move.
        nodes_->insert(nodes_->end(), result.nodes.begin(), result.nodes.end());
        viewport_->register_nodes(result.nodes);
        _update_stats();
        _table->set_nodes(*nodes_);
        _on_table_selection();
        QSet<qint64> merged_ids;
        for (const NodePtr& node : result.nodes) merged_ids.insert(node->id);
        _table->select_by_ids(merged_ids);
        statusBar()->showMessage(QString("Merged %1 node(s) from %2 — %3 nodes total")
                                     .arg(result.nodes.size())
                                     .arg(name)
                                     .arg(nodes_->size()) +
                                 QString::fromStdString(_merge_notes(result, path)));
        return true;
    } catch (const std::exception& e) {
        statusBar()->showMessage("Merge failed: " + error_text(e));
        return false;
    }
}

std::string MainWindow::_merge_notes(const MergeResult& result,
                                     const std::filesystem::path& incoming) const {
    std::vector<std::string> notes;
    auto count_note = [&](int n, const char* before, const char* after) {
        if (n != 0) notes.push_back(before + std::to_string(n) + after);
    };
    count_note(result.skipped_global, "skipped ", " World/Camera row(s)");
    count_note(result.dropped_links, "dropped ", " link(s) with an outside B-end");
    count_note(result.rerooted, "re-rooted ", " orphan(s)");
    count_note(result.cleared_channels, "cleared channel bindings on ", " node(s)");
    // No texture folder is ever loaded yet, so textured incoming nodes always miss theirs.
    const std::filesystem::path folder = incoming.parent_path();
    std::error_code ec;
    const bool textured = std::any_of(result.nodes.begin(), result.nodes.end(),
                                      [](const NodePtr& n) { return n->texture_id != 0; });
    // The error code keeps a folder that cannot be examined from throwing: the nodes are already
    // in the scene by now, and the merge would be reported as failed.
    if (textured && std::filesystem::is_directory(folder / "media", ec))
        notes.push_back("textures not loaded from " + folder.filename().string() + "/media/");
    const ChannelFiles channels = find_channel_files(incoming);
    if (channels.map && channels.tracks) notes.emplace_back("Channels animation not merged");
    if (notes.empty()) return {};
    std::string joined = " | ";
    // Two skipped rows and one orphan give " | skipped 2 World/Camera row(s); re-rooted 1
    // orphan(s)", ready to follow the merge message.
    for (std::size_t i = 0; i < notes.size(); ++i) joined += (i > 0 ? "; " : "") + notes[i];
    return joined;
}

void MainWindow::_toggle_watch_reload(bool checked) {
    if (!checked) {
        _watch_timer.stop();
        statusBar()->showMessage("Watch and Reload off.");
        return;
    }
    if (!_current_path) {
        const QSignalBlocker block(_watch_act);
        _watch_act->setChecked(false);
        statusBar()->showMessage("Watch and Reload: open a node CSV first.");
        return;
    }
    // Counts from now: changes made before watching was switched on do not trigger a reload.
    _watch_mtime = modification_time(*_current_path);
    _watch_timer.start();
    statusBar()->showMessage("Watching " + file_name(*_current_path) +
                             " — the scene will reload whenever the file changes on disk.");
}

// Switches watching off the way the menu entry does, when it is on.
void MainWindow::_stop_watching() {
    // Without this check, a save or merge with watching off would still report it as switched off.
    if (!_watch_act->isChecked()) return;
    {
        const QSignalBlocker block(_watch_act);
        _watch_act->setChecked(false);
    }
    _toggle_watch_reload(false);
}

void MainWindow::_watch_tick() {
    // A read handles timer events while it waits, so a tick can arrive in the middle of one.
    if (!_current_path || _busy) return;
    // Taken before the reload: if the file changes while being read, its later time exceeds the
    // mark and the next tick reads again.
    const auto time = modification_time(*_current_path);
    if (!time) return;
    if (_watch_mtime && *time <= *_watch_mtime) return;
    // Only a successful reload moves the mark, so a failed one is retried on the next tick.
    if (_reload_current_csv()) _watch_mtime = time;
}

bool MainWindow::_reload_current_csv() {
    if (!_current_path) return false;
    NodeList loaded;
    try {
        // Has its own try block because nothing has changed yet at this point, and the message can
        // say that the scene is kept.
        loaded = _read_nodes(*_current_path);
    } catch (const std::exception& e) {
        statusBar()->showMessage("Watch: reload failed, keeping current scene (" + error_text(e) +
                                 ")");
        return false;
    }
    try {
        // Must be read before _replace_scene, since handing the viewport a list resets its
        // cameras. The selection is kept as ids because the reload brings new records.
        const CameraState camera = viewport_->camera_state();
        QSet<qint64> selected;
        for (const NodePtr& node : _selected_nodes) selected.insert(node->id);
        const std::size_t count = loaded.size();
        _replace_scene(std::move(loaded));
        _update_stats(file_name(*_current_path));
        viewport_->restore_camera_state(camera);
        _table->select_by_ids(selected);
        statusBar()->showMessage(QString("Reloaded %1 nodes from %2  [watching]")
                                     .arg(count)
                                     .arg(file_name(*_current_path)));
        return true;
    } catch (const std::exception& e) {
        statusBar()->showMessage("Error: " + error_text(e));
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------------------------

void MainWindow::_restamp_current_path() {
    // Needs _current_path to be set. Both paths change together so that the node and tag files
    // stay a pair; the tag path is empty when the node name does not allow one.
    const StampedPaths stamped = stamp_node_and_tag_paths(*_current_path);
    _current_path = stamped.node;
    _current_tag_path = stamped.tag;
    _path_is_stamped = true;
    _update_stats(file_name(stamped.node));
}

void MainWindow::_write_node_and_tag(const std::filesystem::path& node_path,
                                     const std::optional<std::filesystem::path>& tag_path) {
    // The node file goes first: if the tag file then fails, the nodes are already written and the
    // exception goes to the caller, which shows the error.
    save_node_csv(*nodes_, node_path);
    QString message = QString("Saved %1 nodes to %2").arg(nodes_->size()).arg(file_name(node_path));
    if (_cb_save_tag->isChecked()) {
        if (tag_path) {
            save_tag_csv(*nodes_, *tag_path);
            message += " (+ tags to " + file_name(*tag_path) + ")";
        } else {
            message += " (tag file skipped: name doesn't end in 'node')";
        }
    }
    statusBar()->showMessage(message);
}

void MainWindow::_save_csv() {
    if (!_current_path) {
        _save_csv_as();
        return;
    }
    try {
        // Watching would reload this very save over edits made after it.
        _stop_watching();
        // The first save after opening takes new names; later ones write to the same pair again.
        if (!_path_is_stamped) _restamp_current_path();
        _write_node_and_tag(*_current_path, _current_tag_path);
    } catch (const std::exception& e) {
        statusBar()->showMessage("Save error: " + error_text(e));
    }
}

void MainWindow::_save_csv_as() {
    const QString start = _current_path ? QString::fromStdString(_current_path->string())
                                        : QDir::home().filePath("hl_node.csv");
    const QString path = QFileDialog::getSaveFileName(this, "Save Node CSV", start, CSV_FILTER);
    if (!path.isEmpty()) (void)_save_csv_as_path(path);
}

bool MainWindow::_save_csv_as_path(const QString& path) {
    try {
        _stop_watching();
        _current_path = to_path(path);
        // Runs on each Save As, even when the old path was stamped, so the file written carries
        // the name from stamp_node_and_tag_paths and not the bare choice.
        _restamp_current_path();
        _save_act->setEnabled(true);
        _write_node_and_tag(*_current_path, _current_tag_path);
        return true;
    } catch (const std::exception& e) {
        statusBar()->showMessage("Save error: " + error_text(e));
        return false;
    }
}

void MainWindow::_quick_save() {
    try {
        // Leaves _current_path and watching alone: this is a side copy, and Save still goes to its
        // own file.
        const StampedPaths stamped = stamp_node_and_tag_paths(_app_dir / "hl_node.csv");
        std::filesystem::create_directories(_app_dir);
        save_node_csv(*nodes_, stamped.node);
        // The tag path can be dereferenced because the fixed name ends in 'node', the condition
        // for having one.
        save_tag_csv(*nodes_, *stamped.tag);
        statusBar()->showMessage(QString("Quick-saved %1 nodes to %2 (+ %3)")
                                     .arg(nodes_->size())
                                     .arg(file_name(stamped.node))
                                     .arg(file_name(*stamped.tag)));
    } catch (const std::exception& e) {
        statusBar()->showMessage("Quick-save error: " + error_text(e));
    }
}

void MainWindow::_save_scene_png() {
    QString start = QDir::home().filePath("scene.png");
    if (_current_path) {
        // Copied because replace_extension changes the path in place; hl_node.csv becomes
        // hl_node.png.
        std::filesystem::path png = *_current_path;
        start = QString::fromStdString(png.replace_extension(".png").string());
    }
    const QString path = QFileDialog::getSaveFileName(this, "Save Scene as PNG", start,
                                                      "PNG Files (*.png);;All Files (*)");
    if (!path.isEmpty()) (void)_save_scene_png_path(path);
}

bool MainWindow::_save_scene_png_path(const QString& path) {
    try {
        viewport_->save_screenshot(path);
        statusBar()->showMessage("Saved scene to " + file_name(to_path(path)));
        return true;
    } catch (const std::exception& e) {
        statusBar()->showMessage("Screenshot error: " + error_text(e));
        return false;
    }
}

void MainWindow::_toggle_rates_paused(bool checked) {
    if (checked) {
        _paused_rate_snapshot.clear();
        for (const NodePtr& node : *nodes_) {
            std::array<double, 9> rates{};
            bool moving = false;
            for (std::size_t i = 0; i < RATE_FIELDS.size(); ++i) {
                rates[i] = (*node).*RATE_FIELDS[i];
                moving = moving || rates[i] != 0.0;
            }
            // Nodes at rest are left out, so the snapshot's size in the message counts the frozen
            // ones.
            if (!moving) continue;
            _paused_rate_snapshot[node->id] = rates;
            // Zeroed in the records themselves, which is what makes a save during the pause write
            // a still scene.
            for (double Node::*field : RATE_FIELDS) (*node).*field = 0.0;
        }
        _rates_paused = true;
        statusBar()->showMessage(
            QString("Rate animation paused (%1 node(s) frozen) — Save now to write a static "
                    "snapshot.")
                .arg(_paused_rate_snapshot.size()));
    } else {
        for (const NodePtr& node : *nodes_) {
            const auto stored = _paused_rate_snapshot.find(node->id);
            // Nodes that were at rest or joined during the pause have no entry and keep the rates
            // they have.
            if (stored == _paused_rate_snapshot.end()) continue;
            for (std::size_t i = 0; i < RATE_FIELDS.size(); ++i)
                (*node).*RATE_FIELDS[i] = stored->second[i];
        }
        _paused_rate_snapshot.clear();
        _rates_paused = false;
        statusBar()->showMessage("Rate animation resumed.");
    }
    {
        // Keeps the entry in step when the call does not come from it, without setting off its
        // toggle signal again.
        const QSignalBlocker block(pause_act_);
        pause_act_->setChecked(checked);
    }
    viewport_->refresh_animation_state();
    viewport_->update();
}

}  // namespace solvane
