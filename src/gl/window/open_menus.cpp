/*
 * Fills two submenus of the File menu, one with example scenes and one with recently used files,
 * and opens what is chosen from them. The document's signals feed its current path into
 * RecentFiles, whose own change signal then rebuilds the recent menu. Both fill methods do nothing
 * until build_menus has created the menus, so signals and set_example_folders may come earlier.
 * Opening asks about unsaved changes before handing the path to a loader.
 */
#include "gl/window/open_menus.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <cctype>
#include <string>
#include <system_error>

#include "core/base/ascii_case.h"
#include "gl/common/command_context.h"
#include "gl/common/qt_paths.h"
#include "gl/document/scene_document.h"
#include "gl/window/file_commands.h"
#include "gl/window/import_commands.h"
#include "gl/window/recent_files.h"

namespace solvane {

namespace {

QString as_text(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

bool is_pdb(const std::filesystem::path& path) {
    const std::string extension = lower_extension(path);
    return extension == ".pdb" || extension == ".ent";
}

}  // namespace

std::vector<std::filesystem::path> default_example_folders(const std::filesystem::path& app_dir) {
    std::error_code ec;
    // On Linux this link leads to the running executable, and canonical resolves symlinks, so a
    // program started through a link still finds the folder it is really installed in. If that
    // fails, ec is set and app_dir stands in.
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    std::vector<std::filesystem::path> development{app_dir / "examples"};
#ifdef SOLVANE_BINARY_DIR
    // The demo and the forest are written at build time into the build tree.
    development.push_back(std::filesystem::path(SOLVANE_BINARY_DIR) / "examples");
#endif
    return example_folders(ec ? app_dir : exe.parent_path(), development);
}

OpenMenus::OpenMenus(SceneDocument& document, FileCommands& files, ImportCommands& imports,
                     RecentFiles& recent, const CommandContext& context, QObject* parent)
    : QObject(parent),
      document_(document),
      files_(files),
      imports_(imports),
      recent_(recent),
      context_(context) {
    // Both signals can bring a new path. Remembering a file that is already listed only moves it
    // to the front, so hearing of it twice does no harm.
    connect(&document_, &SceneDocument::replaced, this,
            context_.guard("recent files", [this] { _remember_file(); }));
    connect(&document_, &SceneDocument::fileChanged, this,
            context_.guard("recent files", [this] { _remember_file(); }));
    // Queued: the list changes from inside the menu's own actions, which a rebuild deletes.
    connect(&recent_, &RecentFiles::changed, this,
            context_.guard("recent files", [this] { _fill_recent(); }), Qt::QueuedConnection);
}

void OpenMenus::build_menus(QMenu* file) {
    example_menu_ = file->addMenu("Open &Example");
    example_menu_->setToolTipsVisible(true);
    recent_menu_ = file->addMenu("Open &Recent");
    // Files can appear or vanish on disk without RecentFiles changing, so the list is checked
    // again each time the menu opens.
    connect(recent_menu_, &QMenu::aboutToShow, this,
            context_.guard("recent files", [this] { _fill_recent(); }));
    _fill_examples();
    _fill_recent();
}

void OpenMenus::set_example_folders(const std::vector<std::filesystem::path>& folders) {
    examples_ = example_scenes(folders);
    _fill_examples();
}

void OpenMenus::_fill_examples() {
    if (example_menu_ == nullptr) return;
    example_menu_->clear();
    for (const ExampleScene& example : examples_) {
        // The lambda holds its own copy of the example, since set_example_folders replaces
        // examples_ and a reference into it would dangle.
        QAction* action = context_.add_action(example_menu_, QString::fromStdString(example.name),
                                              [this, example] { (void)_open_example(example); });
        action->setToolTip(as_text(example.path));
    }
    if (examples_.empty()) example_menu_->addAction("(no examples installed)")->setEnabled(false);
}

void OpenMenus::_fill_recent() {
    if (recent_menu_ == nullptr) return;
    recent_menu_->clear();
    // Files that have gone since are not listed but stay remembered (a drive may come back).
    const QStringList files = recent_.existing_files();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        // The shortcut digits run from 1 to 9 and then 0: the tenth file has i = 9, and (9 + 1) %
        // 10 is 0. With at most ten files no digit repeats.
        QAction* action = context_.add_action(
            recent_menu_, QString("&%1 %2").arg((i + 1) % 10).arg(QFileInfo(path).fileName()),
            [this, path] { (void)_open_recent(path); });
        action->setToolTip(path);
        action->setData(path);
    }
    if (!files.isEmpty()) recent_menu_->addSeparator();
    QAction* clear = context_.add_action(recent_menu_, "Clear Recent", [this] {
        recent_.clear();
        context_.show("Open Recent cleared.");
    });
    // This asks files(), not the existing files shown above, so entries whose files are gone can
    // still be cleared when the menu lists nothing.
    clear->setEnabled(!recent_.files().isEmpty());
}

void OpenMenus::_remember_file() {
    // A scene without a file has no path and leaves the list alone.
    if (const auto& path = document_.file().path) recent_.add(as_text(*path));
}

bool OpenMenus::_open_example(const ExampleScene& example) {
    if (!files_.may_discard_changes()) return false;
    // PDB files go through the importer; every other extension is loaded as CSV.
    if (is_pdb(example.path)) return imports_._load_pdb_path(as_text(example.path));
    return files_._load_csv_path(as_text(example.path));
}

bool OpenMenus::_open_recent(const QString& path) {
    std::error_code ec;
    // Checked before the question about unsaved changes, so nobody is asked to give up work for a
    // file that can't be opened. With ec the call returns false on an error instead of throwing.
    if (!std::filesystem::is_regular_file(to_path(path), ec)) {
        recent_.remove(path);
        context_.show(QFileInfo(path).fileName() + " no longer exists; removed from Open Recent.");
        return false;
    }
    if (!files_.may_discard_changes()) return false;
    return files_._load_csv_path(path);
}

}  // namespace solvane
