#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <vector>

#include "core/import/drop_router.h"

class QEvent;
class QMainWindow;
class QMenu;

namespace solvane {

class CommandContext;
class EditCommands;
class FileCommands;
class MediaCommands;
class SceneDocument;
class Selection;
class Viewport;

// The other ways data comes in: files, folders and zip archives dropped on the window (Shift
// merges), File > Import PDB File and Meshes > Import Mesh File. Each loader shows its own
// status message and returns whether it succeeded; none throws.
class ImportCommands : public QObject {
    Q_OBJECT

  public:
    ImportCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                   FileCommands& files, MediaCommands& media, EditCommands& edits,
                   const CommandContext& context, QMainWindow* window);
    // Folders extracted from dropped zips go, unless the scene or a save lies inside one.
    ~ImportCommands() override;

    void build_file_entries(QMenu* file);
    void build_mesh_menu(QMenu* meshes);

    DropPlan apply_drop(const std::vector<std::filesystem::path>& paths, bool merge = false);
    bool _load_pdb_path(const QString& path);
    bool _load_mesh_path(const QString& path);
    // A file saved this run: an extraction folder holding it is kept at exit.
    void note_saved(const std::filesystem::path& path) { scene_paths_.push_back(path); }

  signals:
    // A mesh joined the view's library: the geometry choosers offer it under `label`.
    void meshImported(std::int64_t mesh_id, const QString& label);

  protected:
    // Drag and drop on the window: accepted there, carried out on the next turn of the loop.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _import_pdb_file();
    void _import_mesh_file();
    void _note_scene_path();

    SceneDocument& document_;
    Selection& selection_;
    Viewport* viewport_;
    FileCommands& files_;
    MediaCommands& media_;
    EditCommands& edits_;
    const CommandContext& context_;
    std::vector<std::filesystem::path> temp_dirs_;
    std::vector<std::filesystem::path> scene_paths_;  // every file the scene had this run
};

}  // namespace solvane
