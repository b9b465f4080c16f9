#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <string>

#include "core/records/node.h"

class QAction;
class QMenu;

namespace solvane {

class ChannelPlayback;
class CommandContext;
class MediaCommands;
class RecentFiles;
class SceneDocument;
class Selection;
class Viewport;
struct MergeResult;

// The File menu and the rate pause: opening, merging, watching and reloading node CSVs, the
// stamped saves, quick saves and PNG export. Each command shows its own status message and
// returns whether it succeeded; none throws.
class FileCommands : public QObject {
    Q_OBJECT

  public:
    FileCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                 MediaCommands& media, ChannelPlayback& playback, const CommandContext& context,
                 std::filesystem::path app_dir, QObject* parent = nullptr);

    // The File menu's entries up to (not including) Quit.
    void build_menu(QMenu* file);
    // The View menu's "Pause Rate Animation".
    void build_pause_action(QMenu* view);

    // Before a command throws the scene away (Open, a replacing drop, Import PDB, Quit): when
    // it has unsaved changes, asks "Save changes to {file name}?" with Save, Discard and Cancel.
    // Whether to go on: Save goes on only once the save succeeded. Asks only when told to (the
    // application's window does; screenshots and tests never ask).
    [[nodiscard]] bool may_discard_changes();
    void set_ask_before_discarding(bool on) { ask_before_discarding_ = on; }
    // Where the open dialogs start: the open file's folder, else the last one's.
    void set_recent_files(const RecentFiles* recent) { recent_ = recent; }
    [[nodiscard]] QString dialog_folder() const;

    bool _load_csv_path(const QString& path);
    bool _merge_csv_path(const QString& path);
    bool _reload_current_csv();
    void _toggle_watch_reload(bool checked);
    void _watch_tick();
    [[nodiscard]] bool watching() const { return watch_timer_.isActive(); }

    void _save_csv();
    bool _save_csv_as_path(const QString& path);
    void _quick_save();
    bool _save_scene_png_path(const QString& path);
    void _toggle_rates_paused(bool checked);

  private:
    void _open_csv();
    void _merge_csv();
    void _save_csv_as();
    void _save_scene_png();
    [[nodiscard]] NodeList _read_nodes(const std::filesystem::path& path);
    void _sync_pause_action();
    void _save_stamped(const std::filesystem::path& target);
    void _write_node_and_tag(const std::filesystem::path& node_path,
                             const std::optional<std::filesystem::path>& tag_path);
    void _stop_watching();
    [[nodiscard]] std::string _merge_notes(const MergeResult& result,
                                           const std::filesystem::path& incoming) const;

    SceneDocument& document_;
    Selection& selection_;
    Viewport* viewport_;
    MediaCommands& media_;
    ChannelPlayback& playback_;
    const CommandContext& context_;
    std::filesystem::path app_dir_;

    bool ask_before_discarding_ = false;
    const RecentFiles* recent_ = nullptr;
    QTimer watch_timer_;
    std::optional<std::filesystem::file_time_type> watch_mtime_;
    bool busy_ = false;   // a file is being read; the watch timer waits
    QString read_notes_;  // what the last read passed over, " | "-separated for the status bar
    QAction* save_action_ = nullptr;
    QAction* watch_action_ = nullptr;
    QAction* pause_action_ = nullptr;
};

}  // namespace solvane
