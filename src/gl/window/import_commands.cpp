/*
 * Brings PDB structures, meshes and dropped items into the open scene. Menu entries and drops meet
 * in the same path loaders, which read on a background task, change the document only after a
 * complete read, and turn exceptions into a status message. A drop is first resolved into a plan
 * of actions, which is then carried out in order through this class, the file commands and the
 * media commands. Scene paths and extracted folders are collected during the run, so that the
 * destructor can tell which folders may be deleted.
 */
#include "gl/window/import_commands.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>

#include "core/import/isolated_mesh_loader.h"
#include "core/import/pdb_loader.h"
#include "gl/common/background_task.h"
#include "gl/common/command_context.h"
#include "gl/common/qt_paths.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/edit_commands.h"
#include "gl/window/file_commands.h"
#include "gl/window/media_commands.h"
#include "gl/window/mesh_combo_entry.h"

namespace solvane {

namespace fs = std::filesystem;

namespace {

const QString PDB_FILTER = "PDB Files (*.pdb);;All Files (*)";
const QString MESH_FILTER = "Mesh Files (*.obj *.stl *.ply *.glb *.gltf)";
const QString TARGET_MESSAGE = "Select exactly one node (or none) as the import target.";

QString file_name(const fs::path& path) {
    return QString::fromStdString(path.filename().string());
}

// Each URL's local file; a web link yields nothing.
std::vector<fs::path> dropped_paths(const QMimeData* data) {
    std::vector<fs::path> paths;
    // Qt may hand over no mime data, and a drag of plain text has no URLs; both count as nothing
    // dropped.
    if (data == nullptr || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        const QString local = url.toLocalFile();
        if (!local.isEmpty()) paths.push_back(to_path(local));
    }
    return paths;
}

QString joined(const std::vector<std::string>& parts) {
    QStringList list;
    for (const std::string& part : parts) list << QString::fromStdString(part);
    return list.join("; ");
}

// Compares whole path components, so /tmp/a/x.csv lies inside /tmp/a but /tmp/ab/x.csv does not,
// as a plain text prefix test would claim. Both sides are made canonical first, which resolves
// links and "..", and the weak form also accepts a file that no longer exists.
bool lies_inside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(file, ec);
    const fs::path b = fs::weakly_canonical(folder, ec);
    return std::mismatch(b.begin(), b.end(), a.begin(), a.end()).first == b.end();
}

}  // namespace

ImportCommands::ImportCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                               FileCommands& files, MediaCommands& media, EditCommands& edits,
                               const CommandContext& context, QMainWindow* window)
    : QObject(window),
      document_(document),
      selection_(selection),
      viewport_(viewport),
      files_(files),
      media_(media),
      edits_(edits),
      context_(context) {
    window->setAcceptDrops(true);
    // The filter lets this object handle the window's drag events without a window subclass having
    // to forward them.
    window->installEventFilter(this);
    // Both signals are needed because a scene can get its path by being replaced or by a change of
    // its file alone. Repeated paths do no harm, as the list is only searched.
    connect(&document_, &SceneDocument::replaced, this,
            context_.guard("import", [this] { _note_scene_path(); }));
    connect(&document_, &SceneDocument::fileChanged, this,
            context_.guard("import", [this] { _note_scene_path(); }));
}

ImportCommands::~ImportCommands() {
    for (const fs::path& folder : temp_dirs_) {
        // The whole run's paths are checked, not just the current one, so a scene opened earlier
        // from an extracted folder also keeps that folder.
        const bool in_use = std::any_of(scene_paths_.begin(), scene_paths_.end(),
                                        [&](const fs::path& p) { return lies_inside(p, folder); });
        if (in_use) {
            std::fprintf(stderr, "Keeping %s: the scene or a save lies inside it.\n",
                         folder.string().c_str());
            continue;
        }
        // With an error code a failed removal is passed over; an exception leaving a destructor
        // would end the program.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
}

void ImportCommands::_note_scene_path() {
    // A scene that has no file, such as a fresh PDB import, adds nothing.
    if (const auto& path = document_.file().path) scene_paths_.push_back(*path);
}

void ImportCommands::build_file_entries(QMenu* file) {
    context_.add_action(file, "Import &PDB File…", [this] { _import_pdb_file(); });
}

void ImportCommands::build_mesh_menu(QMenu* meshes) {
    context_.add_action(meshes, "&Import Mesh File…", [this] { _import_mesh_file(); });
}

// ---------------------------------------------------------------------------------------------
// Drops
// ---------------------------------------------------------------------------------------------

bool ImportCommands::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            const std::vector<fs::path> paths = dropped_paths(drag->mimeData());
            // The full can_accept test is made once, on entry. Refusing here shows the user that
            // the drop would do nothing.
            if (!paths.empty() && can_accept(paths))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Moves arrive again and again while the pointer travels, so this repeats only the
            // cheap test for local files.
            if (!dropped_paths(drag->mimeData()).empty())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // The paths are copied out now because the mime data belongs to the drag and may be
            // gone when the delayed load runs.
            std::vector<fs::path> paths = dropped_paths(drop->mimeData());
            if (paths.empty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            // Shift is read from the event itself; by the time the timer fires the user may have
            // released it.
            const bool merge = drop->modifiers().testFlag(Qt::ShiftModifier);
            context_.show("Loading dropped item(s)…");
            // The drag source waits for the drop to return; loading may take long.
            QTimer::singleShot(0, this,
                               context_.guard("drop", [this, paths = std::move(paths), merge] {
                                   (void)apply_drop(paths, merge);
                               }));
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

DropPlan ImportCommands::apply_drop(const std::vector<fs::path>& paths, bool merge) {
    DropPlan plan = resolve_drop(paths, merge);
    // Recorded before the early returns below, so folders extracted for an empty or cancelled drop
    // are cleaned up at exit too.
    temp_dirs_.insert(temp_dirs_.end(), plan.temp_dirs.begin(), plan.temp_dirs.end());
    if (plan.is_empty()) {
        context_.show("Drop: " + (plan.errors.empty() ? QString("nothing loadable in that drop")
                                                      : joined(plan.errors)));
        return plan;
    }
    // Opening a CSV or a PDB throws the current scene away, so the user is asked once, before the
    // first action runs. Merges, meshes and textures add to the scene and need no question.
    const bool replaces = std::any_of(plan.actions.begin(), plan.actions.end(), [](const auto& a) {
        return a.kind == ACTION_OPEN_CSV || a.kind == ACTION_PDB;
    });
    if (replaces && !files_.may_discard_changes()) {
        context_.show("Drop: cancelled, the scene is kept");
        return plan;
    }
    // Results are ignored on purpose: a loader that fails has shown its message, and the actions
    // after it still run.
    for (const DropAction& action : plan.actions) {
        const QString path = QString::fromStdString(action.path.string());
        if (action.kind == ACTION_OPEN_CSV)
            (void)files_._load_csv_path(path);
        else if (action.kind == ACTION_MERGE_CSV)
            (void)files_._merge_csv_path(path);
        else if (action.kind == ACTION_PDB)
            (void)_load_pdb_path(path);
        else if (action.kind == ACTION_MESH)
            (void)_load_mesh_path(path);
        else if (action.kind == ACTION_TEXTURES)
            (void)media_._apply_texture_folder(action.path, true);
    }
    if (!plan.notes.empty() || !plan.errors.empty()) {
        std::vector<std::string> all = plan.notes;
        all.insert(all.end(), plan.errors.begin(), plan.errors.end());
        // Appends to the message the last loader left instead of overwriting it, as in "Imported
        // mesh … | drop: first note; second note".
        context_.show(context_.status_bar()->currentMessage() + " | drop: " + joined(all));
    }
    return plan;
}

// ---------------------------------------------------------------------------------------------
// PDB
// ---------------------------------------------------------------------------------------------

void ImportCommands::_import_pdb_file() {
    // _load_pdb_path does not ask about unsaved changes, so its callers must. Here the question
    // comes before the file dialog, and in apply_drop before the actions.
    if (!files_.may_discard_changes()) return;
    const QString path = QFileDialog::getOpenFileName(context_.dialog_parent(), "Import PDB File",
                                                      files_.dialog_folder(), PDB_FILTER);
    if (!path.isEmpty()) (void)_load_pdb_path(path);
}

// The protein replaces the scene as a scene without a file: a new history, no channels (the
// document's replacement drops the old scene's animation and audio), Save disabled.
bool ImportCommands::_load_pdb_path(const QString& path_text) {
    try {
        const fs::path path = to_path(path_text);
        // Read on a worker: a large structure shows its progress with Cancel, and the scene
        // stays as it is when cancelled.
        std::optional<PdbImportResult> read = run_in_background<PdbImportResult>(
            {.label = "Importing " + file_name(path) + "…", .parent = context_.dialog_parent()},
            [path](const TaskProgress& progress) { return load_pdb_file(path, progress); });
        if (!read) {
            context_.show("Import cancelled: the scene is kept");
            return false;
        }
        PdbImportResult imported = std::move(*read);
        // Only the nodes are moved out of the result, so its counts can still be read for the
        // message below.
        document_.replace(std::move(imported.nodes), DocumentFile{.source = file_name(path)});
        context_.show(QString("Imported %1 atoms, %2 bonds, %3 chain(s) from %4")
                          .arg(imported.atom_count)
                          .arg(imported.bond_count)
                          .arg(imported.chain_count)
                          .arg(file_name(path)));
        return true;
    } catch (const std::exception& e) {
        context_.show("PDB import failed: " + QString::fromUtf8(e.what()));
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Meshes
// ---------------------------------------------------------------------------------------------

void ImportCommands::_import_mesh_file() {
    // _load_mesh_path makes this check as well, for drops. Making it here first spares the user
    // choosing a file that would then be refused.
    if (selection_.size() > 1) {
        context_.show(TARGET_MESSAGE);
        return;
    }
    const QString path = QFileDialog::getOpenFileName(context_.dialog_parent(), "Import Mesh File",
                                                      files_.dialog_folder(), MESH_FILTER);
    if (!path.isEmpty()) (void)_load_mesh_path(path);
}

bool ImportCommands::_load_mesh_path(const QString& path_text) {
    if (selection_.size() > 1) {
        context_.show(TARGET_MESSAGE);
        return false;
    }
    try {
        // The worker process reads the file while the window answers; Cancel ends it.
        const fs::path path = to_path(path_text);
        std::optional<MeshData> read = run_in_background<MeshData>(
            {.label = "Reading " + file_name(path) + "…", .parent = context_.dialog_parent()},
            [path](const TaskProgress& progress) {
                // The lambda holds its own copy of the path, as it runs on the worker and not in
                // this function's thread.
                return load_mesh_isolated(path, default_mesh_worker(), progress);
            });
        if (!read) {
            context_.show("Import cancelled: the scene is kept");
            return false;
        }
        // The mesh enters the view's library first, because both branches below need its id.
        const std::int64_t mesh_id = viewport_->add_mesh(path, std::move(*read));
        const QString name = QString::fromStdString(viewport_->mesh_name(mesh_id));
        // Announced before a node refers to the mesh, so that listeners can have an entry for it
        // when the node changes.
        emit meshImported(mesh_id, mesh_combo_label(mesh_id, name));
        if (const NodePtr target = selection_.single()) {
            // Only the geometry and the mesh id change; the target keeps its position, scale and
            // colour. The edit carries its own label for undo.
            document_.edit(
                {target},
                [mesh_id](Node& node) {
                    node.geometry = GEO_MESH;
                    node.mesh_id = mesh_id;
                },
                EditKind::Placement, "Assign Mesh");
            context_.show(QString("Assigned mesh '%1' (id %2) to node %3.")
                              .arg(name)
                              .arg(mesh_id)
                              .arg(target->id));
            return true;
        }
        // Without a target the mesh gets a root node of its own, five times enlarged on each axis
        // and in opaque light grey.
        const NodePtr node = edits_.add_root_node([mesh_id](Node& added) {
            added.type = 5;
            added.scale_x = added.scale_y = added.scale_z = 5.0;
            added.color_r = added.color_g = added.color_b = 200;
            added.color_a = 255;
            added.geometry = GEO_MESH;
            added.mesh_id = mesh_id;
        });
        context_.show(QString("Imported mesh '%1' (id %2) as new node %3.")
                          .arg(name)
                          .arg(mesh_id)
                          .arg(node->id));
        return true;
    } catch (const std::exception& e) {
        context_.show("Mesh import failed: " + QString::fromUtf8(e.what()));
        return false;
    }
}

}  // namespace solvane
