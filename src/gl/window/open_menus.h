#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <vector>

#include "core/files/example_scenes.h"

class QMenu;

namespace solvane {

class CommandContext;
class FileCommands;
class ImportCommands;
class RecentFiles;
class SceneDocument;

// File > "Open Example" (the scenes that come with Solvane) and File > "Open Recent" (the last
// files opened or saved, kept in the user's settings). Every file the document takes on is
// remembered; a remembered file that has gone is dropped when chosen, with a message.
class OpenMenus : public QObject {
    Q_OBJECT

  public:
    OpenMenus(SceneDocument& document, FileCommands& files, ImportCommands& imports,
              RecentFiles& recent, const CommandContext& context, QObject* parent = nullptr);

    void build_menus(QMenu* file);
    // The folders the examples come from (the package's, then a development tree's); the menu
    // is rebuilt from them.
    void set_example_folders(const std::vector<std::filesystem::path>& folders);
    [[nodiscard]] const std::vector<ExampleScene>& examples() const { return examples_; }

    bool _open_example(const ExampleScene& example);
    bool _open_recent(const QString& path);

  private:
    void _fill_examples();
    void _fill_recent();
    void _remember_file();

    SceneDocument& document_;
    FileCommands& files_;
    ImportCommands& imports_;
    RecentFiles& recent_;
    const CommandContext& context_;
    std::vector<ExampleScene> examples_;
    QMenu* example_menu_ = nullptr;
    QMenu* recent_menu_ = nullptr;
};

// Where a program in this build or installation finds its examples: the package's data folder
// beside the executable, then the development tree's examples/ and the build tree's.
[[nodiscard]] std::vector<std::filesystem::path> default_example_folders(
    const std::filesystem::path& app_dir);

}  // namespace solvane
