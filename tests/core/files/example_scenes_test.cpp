/*
 * Checks where example scenes are looked for, which of them are offered, and that the committed
 * ones load. The first two tests build small trees in a temporary folder, since only the presence
 * of files matters there. The other two read the examples folder of the source tree, and the last
 * passes its files to the node, channel, media and protein loaders. Its counts describe those
 * files, so a changed example needs changed numbers here.
 */
#include "core/files/example_scenes.h"

#include <gtest/gtest.h>

#include "core/channels/channel_loader.h"
#include "core/files/csv_reader.h"
#include "core/files/media_folder.h"
#include "core/import/pdb_loader.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

using test::TempDir;

TEST(ExampleFolders, InstalledFolderFirstThenDevelopmentOnesThatExist) {
    TempDir dir;
    const auto installed = dir / "usr/share/solvane/examples";
    std::filesystem::create_directories(installed);
    std::filesystem::create_directories(dir / "usr/bin");
    std::filesystem::create_directories(dir / "source/examples");
    // The installed folder is reached from the program's own: usr/bin leads to
    // usr/share/solvane/examples. Paths compare by their text, so the result must not contain
    // "..". The build folder was never created and is dropped.
    const auto folders = example_folders(
        dir / "usr/bin", {dir / "source/examples", dir / "build/examples-not-made"});
    EXPECT_EQ(folders, (std::vector<std::filesystem::path>{installed, dir / "source/examples"}));
    EXPECT_TRUE(example_folders(dir / "elsewhere/bin").empty());
}

TEST(ExampleScenes, CatalogueOrderFirstFolderWinsMissingOnesLeftOut) {
    TempDir dir;
    dir.write("a/graph/graph_node.csv", "id\n");
    dir.write("a/protein/helix.pdb", "END\n");
    dir.write("b/demo/demo_node.csv", "id\n");
    dir.write("b/graph/graph_node.csv", "id\n");
    dir.write("b/channels/channels_node.csv", "id\n");
    // A folder where a file should be is not an example.
    std::filesystem::create_directories(dir / "a/world_grid/world_grid_node.csv");
    // graph is in both folders and must come from a, the first one given. Demo is only in b and
    // still leads the list, because the order is the catalogue's and not that of the folders.
    const auto scenes = example_scenes({dir / "a", dir / "b"});
    const std::vector<ExampleScene> expected{
        {"Demo", dir / "b/demo/demo_node.csv"},
        {"Graph with Links", dir / "a/graph/graph_node.csv"},
        {"Channel Animation with Audio", dir / "b/channels/channels_node.csv"},
        {"Protein (Alpha Helix)", dir / "a/protein/helix.pdb"},
    };
    EXPECT_EQ(scenes, expected);
    EXPECT_TRUE(example_scenes({}).empty());
}

// The examples of this source tree: every one the catalogue names that is committed here is
// found, with the file it names.
TEST(ExampleScenes, TheRepositorysOwnExamplesAreFound) {
    // Two steps up from the data folder is the source root. A trailing slash on SOLVANE_TEST_DATA
    // would use up one of the steps.
    const std::filesystem::path source_examples =
        std::filesystem::path(SOLVANE_TEST_DATA).parent_path().parent_path() / "examples";
    const auto scenes = example_scenes({source_examples});
    std::vector<std::string> names;
    for (const ExampleScene& scene : scenes) names.push_back(scene.name);
    // The catalogue also knows a Demo, which is not in this folder and so must not be listed.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Graph with Links", "World Grid with a Basemap",
                                        "Channel Animation with Audio", "Protein (Alpha Helix)"}));
}

// What each committed example shows loads: its nodes, links, grid texture, channels and audio,
// and the protein's atoms and bonds.
TEST(ExampleScenes, TheRepositorysOwnExamplesLoad) {
    const std::filesystem::path examples =
        std::filesystem::path(SOLVANE_TEST_DATA).parent_path().parent_path() / "examples";

    const NodeList graph = load_node_csv(examples / "graph/graph_node.csv");
    int links = 0;
    // The comparison adds 1 for each link node and 0 for any other.
    for (const NodePtr& node : graph) links += node->type == NODE_TYPE_LINK;
    EXPECT_EQ(graph.size(), 76u);
    EXPECT_EQ(links, 21);

    const auto grid_csv = examples / "world_grid/world_grid_node.csv";
    const NodeList grid = load_node_csv(grid_csv);
    // Guards the fixed indexes 1 and 2 used below.
    ASSERT_GE(grid.size(), 3u);
    EXPECT_EQ(grid[1]->type, NODE_TYPE_GRID);
    EXPECT_EQ(grid[1]->texture_id, 1);
    EXPECT_TRUE(grid_is_globe(*grid[2]));
    // The grid's texture_id of 1 and the image's index must agree, or the grid would show another
    // picture.
    EXPECT_EQ(media_image_index(examples / "world_grid/media", "basemap.png"), 1);

    const auto channels_csv = examples / "channels/channels_node.csv";
    const NodeList bars = load_node_csv(channels_csv);
    EXPECT_EQ(bars.size(), 14u);
    const ChannelFiles files = find_channel_files(channels_csv);
    // Both optional paths are dereferenced below, so the test stops if either file was not found.
    ASSERT_TRUE(files.map && files.tracks);
    EXPECT_EQ(load_ch_map(*files.map).size(), 3u);
    const TrackTable tracks = load_ch_tracks(*files.tracks);
    EXPECT_EQ(tracks.frames, 240u);
    EXPECT_EQ(tracks.tracks, 4u);
    EXPECT_EQ(find_audio_file(channels_csv), examples / "channels/tone.wav");

    const PdbImportResult helix = load_pdb_file(examples / "protein/helix.pdb");
    EXPECT_EQ(helix.atom_count, 80);
    EXPECT_EQ(helix.chain_count, 1);
    // Joining 80 atoms into one connected piece takes at least 79 bonds.
    EXPECT_GE(helix.bond_count, 79) << "every residue bonded inside and to the next";
}

}  // namespace
}  // namespace solvane
