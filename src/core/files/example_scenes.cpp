/*
 * Finds the example scenes present on disk by trying a fixed table of relative paths under a list
 * of folders. example_folders() builds that list, and its order sets the precedence in
 * example_scenes(), where the first folder holding a file wins. Both use the error_code forms of
 * std::filesystem, so a path that cannot be examined counts as absent instead of throwing.
 */
#include "core/files/example_scenes.h"

#include <array>
#include <system_error>

namespace solvane {

namespace {

struct CatalogueEntry {
    const char* name;
    const char* file;  // relative to an examples folder
};

constexpr std::array<CatalogueEntry, 7> CATALOGUE{{
    {"Demo", "demo/demo_node.csv"},
    {"Forest of Glyphs", "forest/forest_node.csv"},
    {"Graph with Links", "graph/graph_node.csv"},
    {"World Grid with a Basemap", "world_grid/world_grid_node.csv"},
    {"Channel Animation with Audio", "channels/channels_node.csv"},
    {"Protein (Alpha Helix)", "protein/helix.pdb"},
    {"Folder Tree Import", "folder_tree/folder_tree_node.csv"},
}};

bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

std::vector<std::filesystem::path> example_folders(
    const std::filesystem::path& program_folder,
    const std::vector<std::filesystem::path>& development_folders) {
    std::vector<std::filesystem::path> folders;
    // lexically_normal() folds the ".." as text, without following symbolic links: /opt/bin gives
    // /opt/share/solvane/examples.
    const auto installed =
        (program_folder / ".." / "share" / "solvane" / "examples").lexically_normal();
    if (is_folder(installed)) folders.push_back(installed);
    for (const auto& folder : development_folders)
        if (is_folder(folder)) folders.push_back(folder);
    return folders;
}

std::vector<ExampleScene> example_scenes(const std::vector<std::filesystem::path>& folders) {
    std::vector<ExampleScene> scenes;
    for (const CatalogueEntry& entry : CATALOGUE) {
        for (const auto& folder : folders) {
            const auto path = folder / entry.file;
            std::error_code ec;
            if (std::filesystem::is_regular_file(path, ec)) {
                scenes.push_back({entry.name, path});
                // Stops at the first hit, so a scene present in two folders is listed once.
                break;
            }
        }
    }
    return scenes;
}

}  // namespace solvane
