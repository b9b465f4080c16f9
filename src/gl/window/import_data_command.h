#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

#include "data_import/import_data.h"

class QMenu;

namespace solvane {

class CommandContext;
class FileCommands;
class ImportDataDialog;
class SceneDocument;
class Selection;

// File > Import Data…: the dialog's choices go to import_data on a worker thread (with progress
// and Cancel); the scene it makes replaces the open one, or joins it when Shift was held on
// Import. Shows its own status message; never throws.
class ImportDataCommand : public QObject {
    Q_OBJECT

  public:
    ImportDataCommand(SceneDocument& document, Selection& selection, FileCommands& files,
                      const CommandContext& context, QObject* parent = nullptr);

    void build_menu_entry(QMenu* file);
    // Where the dialog starts browsing; the open file's folder by default.
    void set_start_folder(std::function<QString()> folder) { start_folder_ = std::move(folder); }
    // How long an import runs before its progress dialog shows (tests show it at once).
    void set_progress_delay(std::chrono::milliseconds delay) { progress_delay_ = delay; }

    // Opens the dialog; `prepare` (tests) fills it in once it is up, before it runs.
    void _import_data(const std::function<void(ImportDataDialog&)>& prepare = {});
    // Imports as chosen; whether the scene changed.
    bool _run_import(const ImportOptions& options, bool merge);

  private:
    void _open_imported(ImportResult result, const QString& name);
    bool _merge_imported(const ImportResult& result, const QString& name);
    [[nodiscard]] static QString _summary(const ImportResult& result);

    SceneDocument& document_;
    Selection& selection_;
    FileCommands& files_;
    const CommandContext& context_;
    std::function<QString()> start_folder_;
    std::chrono::milliseconds progress_delay_{400};
};

}  // namespace solvane
