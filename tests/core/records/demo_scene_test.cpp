/*
 * Fixes the demo scene as exact CSV text, then writes it to disk and loads it back through the CSV
 * reader. The written file is compared with the same text, so the node checks that follow rest on
 * known input. Both folders made here are removed at the end.
 */
#include "core/records/demo_scene.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/files/csv_reader.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

TEST(DemoScene, TextIsTheThirteenRowsUnderTheTwentyColumnHeader) {
    const std::string csv = demo_scene_csv();
    EXPECT_TRUE(csv.starts_with(
        "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,rotate_y,"
        "rotate_z,scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,geometry,hide,topo\n"
        "1,5,0,0,0.0,0.0,0.0,0,0,0,6.0,6.0,6.0,40,60,90,255,3,0,2\n"
        "2,5,1,1,0.0,0.0,0.0,0,0,0,1.0,1.0,1.0,220,70,70,255,7,0,0\n"));
    EXPECT_TRUE(
        csv.ends_with("13,5,1,1,330.0,-45.0,0.0,0,0,0,0.8,0.8,0.8,200,200,220,255,2,0,0\n"));
    // One header and thirteen rows make 14 newlines, so the last row ends with one too.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 14);
    EXPECT_EQ(csv.find('\r'), std::string::npos);
}

TEST(DemoScene, WritesAPrivateFolderAndReadsBackThroughTheLoader) {
    const std::filesystem::path path = write_demo_scene();
    const std::filesystem::path folder = path.parent_path();
    EXPECT_EQ(path.filename(), "demo_hl_node.csv");
    EXPECT_TRUE(folder.filename().string().starts_with("solvane-demo-"));
    // Masking with perms::all leaves only the permission bits, which must grant the owner
    // everything and group and others nothing.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(test::read_file(path), demo_scene_csv());

    const NodeList nodes = load_node_csv(path);
    // Stops the test here on a wrong count, because the checks below index up to 12.
    ASSERT_EQ(nodes.size(), 13u);
    for (const NodePtr& node : nodes) {
        EXPECT_EQ(node->rotation_mode, ROTATION_MODE_HEADING_TILT_ROLL) << node->id;
        EXPECT_EQ(node->type, NODE_TYPE_GLYPH) << node->id;
    }
    EXPECT_EQ(nodes[0]->geometry, GEO_SPHERE);
    EXPECT_EQ(nodes[10]->translate_x, 90.0);
    EXPECT_EQ(nodes[10]->translate_y, -45.0);
    // Index 12 is the thirteenth row, the one with id 13 whose text was checked above.
    EXPECT_EQ(nodes[12]->scale_z, 0.8);

    // A second demo gets a folder of its own.
    const std::filesystem::path second = write_demo_scene();
    EXPECT_NE(second.parent_path(), folder);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(second.parent_path());
}

}  // namespace
}  // namespace solvane
