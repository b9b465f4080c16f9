#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>

#include "core/channels/channel_loader.h"
#include "core/editing/selection_export.h"

class QAction;
class QMenu;

namespace solvane {

class CommandContext;
class SaveSelectionDialog;
class SceneDocument;
class Selection;

// File > Save Selection As: part of the scene written as a standalone scene with its tag and
// channel companions. The open scene, its path and its Save action are left as they were.
class SelectionSaveCommand : public QObject {
    Q_OBJECT

  public:
    // Shows the options dialog and says whether it was accepted; replaceable so that tests can
    // answer it.
    using OptionsRunner = std::function<bool(SaveSelectionDialog& dialog)>;
    // The chosen file, or an empty path when the file dialog was cancelled.
    using FileChooser = std::function<std::filesystem::path(const std::filesystem::path& start)>;

    SelectionSaveCommand(SceneDocument& document, Selection& selection,
                         const CommandContext& context, QObject* parent = nullptr);

    // "Save Selection As…", enabled exactly while something is selected.
    void build_menu_entry(QMenu* file);
    [[nodiscard]] QAction* action() const { return action_; }

    void _save_selection_as();
    // The command after its dialogs: builds the export and writes it to `path`.
    bool _save_selection_to(const std::filesystem::path& path, const ExportOptions& options,
                            bool include_channels);
    [[nodiscard]] std::filesystem::path _selection_default_name() const;

    OptionsRunner _run_options;
    FileChooser _choose_file;

  signals:
    // A selection was written to this node file.
    void saved(const QString& node_path);

  private:
    bool _write_selection(const SelectionExport& exported, const std::filesystem::path& path,
                          bool include_channels);
    [[nodiscard]] QString _write_selection_channels(const NodeList& nodes,
                                                    const std::filesystem::path& node_path,
                                                    const ChannelFiles& channels) const;
    [[nodiscard]] ChannelFiles _scene_channel_files() const;

    SceneDocument& document_;
    Selection& selection_;
    const CommandContext& context_;
    QAction* action_ = nullptr;
};

// The base of a selection's file names: the unstamped stem without its trailing "node", or
// followed by "_" when it has none ("storm_hl_node" -> "storm_hl_", "scene" -> "scene_").
[[nodiscard]] std::string selection_base(const std::filesystem::path& node_path);

// " — 2 re-rooted, 1 link(s) dropped.": what the export had to change; "." when nothing.
[[nodiscard]] std::string selection_save_notes(const SelectionExport& exported);

}  // namespace solvane
