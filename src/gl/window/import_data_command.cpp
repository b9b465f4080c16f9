/*
 * Runs a data import from the dialog to the finished scene. The dialog yields options and a merge
 * choice, a background task builds the nodes, and the result then either replaces the document or
 * is appended to it. Nothing in the document changes until the task has returned a result, so a
 * cancelled or failed read leaves the scene as it was. Unsaved changes are asked about in the
 * dialog step, so a direct caller of _run_import gets no such question.
 */
#include "gl/window/import_data_command.h"

#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <exception>
#include <string>
#include <utility>

#include "core/editing/scene_merge.h"
#include "gl/common/background_task.h"
#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/dialogs/import_data_dialog.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/window/collapse_commands.h"
#include "gl/window/file_commands.h"

namespace solvane {

namespace {

QString file_name(const std::filesystem::path& path) {
    // A folder path with a trailing slash has an empty filename, so its parent is used:
    // "/data/set/" gives "set", while "/data/t.csv" gives "t.csv".
    const std::filesystem::path name = path.filename().empty() ? path.parent_path() : path;
    return QString::fromStdString(name.filename().string());
}

}  // namespace

ImportDataCommand::ImportDataCommand(SceneDocument& document, Selection& selection,
                                     FileCommands& files, const CommandContext& context,
                                     QObject* parent)
    : QObject(parent),
      document_(document),
      selection_(selection),
      files_(files),
      context_(context) {}

void ImportDataCommand::build_menu_entry(QMenu* file) {
    context_.add_action(
        file, "Import &Data…", [this] { _import_data(); }, "Ctrl+Shift+I",
        lines({"Make a scene of a table, a JSON, GraphML, GEXF, DOT or Newick file or a",
               "folder, laid out by each parent's topology. Hold Shift on Import to merge",
               "the data into the open scene.  [Ctrl+Shift+I]"}));
}

void ImportDataCommand::_import_data(const std::function<void(ImportDataDialog&)>& prepare) {
    const QString start = start_folder_ ? start_folder_() : QString();
    ImportDataDialog dialog(start, context_.dialog_parent());
    if (prepare) {
        QPointer<ImportDataDialog> open(&dialog);
        // exec() below blocks in its own event loop, and a zero timer fires inside that loop, when
        // the dialog is already up. Capturing prepare by reference works because this function
        // does not return before exec() does.
        QTimer::singleShot(0, &dialog, [open, &prepare] {
            if (open) prepare(*open);
        });
    }
    if (dialog.exec() != QDialog::Accepted) return;
    const bool merge = dialog.merge();
    // Merging keeps the open scene, so only a replacing import asks. Declining ends the command
    // before the import starts.
    if (!merge && !files_.may_discard_changes()) return;
    (void)_run_import(dialog.options(), merge);
}

bool ImportDataCommand::_run_import(const ImportOptions& options, bool merge) {
    const QString name = file_name(options.input);
    try {
        const QString label = "Importing " + name + "…";
        context_.show(label);
        std::optional<ImportResult> result = run_in_background<ImportResult>(
            {.label = label, .parent = context_.dialog_parent(), .dialog_delay = progress_delay_},
            [options](const TaskProgress& progress) { return import_data(options, progress); });
        // An empty result means the user cancelled; failures arrive as exceptions and are reported
        // below.
        if (!result) {
            context_.show("Import of " + name + " cancelled; the scene is unchanged.");
            return false;
        }
        // Merging only reads the result, while opening takes it over and moves its nodes into the
        // document.
        if (merge) return _merge_imported(*result, name);
        _open_imported(std::move(*result), name);
        return true;
    } catch (const std::exception& e) {
        context_.show("Import failed: " + QString::fromUtf8(e.what()));
        return false;
    }
}

// An import belongs to no file until it is saved: Save As gives it one.
void ImportDataCommand::_open_imported(ImportResult result, const QString& name) {
    const QString summary = _summary(result);
    document_.replace(std::move(result.nodes), DocumentFile{.source = name});
    (void)document_.collapse_if_large();
    // Asked after the replacement and the possible collapse, since it describes the document as it
    // now stands.
    const QString note = CollapseCommands::opened_collapsed_note(document_);
    context_.show("Imported " + summary + " from " + name + (note.isEmpty() ? "" : " | " + note));
}

bool ImportDataCommand::_merge_imported(const ImportResult& result, const QString& name) {
    const MergeResult merged =
        merge_nodes(document_.nodes(), result.nodes, document_.issued_high());
    // Returning here keeps an empty "Merge" step out of the document and leaves the selection
    // alone.
    if (merged.nodes.empty()) {
        context_.show("Merge: nothing to add from " + name + ".");
        return false;
    }
    document_.append(merged.nodes, "Merge");
    QSet<qint64> ids;
    // The ids come from the nodes that were really appended, not from the import's own list, so
    // the selection matches what the merge added.
    for (const NodePtr& node : merged.nodes) ids.insert(node->id);
    selection_.select(ids);
    context_.show(QString("Merged %1 node(s) imported from %2 — %3 nodes total")
                      .arg(merged.nodes.size())
                      .arg(name)
                      .arg(document_.nodes().size()));
    return true;
}

QString ImportDataCommand::_summary(const ImportResult& result) {
    // The format name is passed with its length because a string view need not end in a null
    // character. A result reads like "120 nodes, 119 edges (format)", with each note added after a
    // bar.
    QString text = QString("%1 nodes, %2 edges (%3)")
                       .arg(result.vertices)
                       .arg(result.edges)
                       .arg(QString::fromUtf8(format_name(result.format).data(),
                                              static_cast<int>(format_name(result.format).size())));
    for (const std::string& note : describe_notes(result.notes))
        text += " | " + QString::fromStdString(note);
    return text;
}

}  // namespace solvane
