/*
 * Checks the generator of synthetic scenes by writing scenes and examining either the raw text or
 * the nodes the CSV reader gives back. Text is used where bytes matter, such as repeatability and
 * number format, and loaded nodes where structure matters, such as trees, links and grids. The
 * structural tests rely on a fixed layout: the World row is id 1, the two grids are ids 2 and 3,
 * and links fill the end of the file. In the checks, node type 0 is the World row, 5 a glyph, 6 a
 * grid and 7 a link.
 */
#include "core/records/synthetic_scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>

#include "core/base/error.h"
#include "core/files/csv_reader.h"
#include "core/records/node.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

using test::TempDir;

// Uses the stream overload, so the text can be compared byte for byte without a file in between.
std::string scene_text(const SyntheticSceneOptions& options) {
    std::ostringstream out;
    write_synthetic_scene(out, options);
    return out.str();
}

// Each call writes the same file name in the directory and replaces the scene before it. The
// returned list does not depend on the file, so a test can load two scenes in turn and compare
// them.
NodeList written_and_loaded(const TempDir& dir, const SyntheticSceneOptions& options) {
    const auto path = dir / "scene_node.csv";
    write_synthetic_scene(path, options);
    return load_node_csv(path);
}

TEST(SyntheticScene, WritesExactlyTheRowsAskedForAtEverySize) {
    TempDir dir;
    // Below, at and just above the fixed rows (World, two grids, 80 pins), and a forest.
    for (std::int64_t nodes : {1, 2, 3, 50, 83, 84, 100, 260, 2000}) {
        SCOPED_TRACE(std::to_string(nodes) + " nodes");
        // The counts reported by the writer and the rows read back are checked separately, so a
        // wrong report and a wrong file both show.
        const SyntheticSceneCounts counts =
            write_synthetic_scene(dir / "s_node.csv", {.nodes = nodes});
        EXPECT_EQ(counts.rows, nodes);
        const NodeList loaded = load_node_csv(dir / "s_node.csv");
        ASSERT_EQ(static_cast<std::int64_t>(loaded.size()), nodes);
        // Ids are the row number plus 1, without gaps, even when the scene is cut off inside the
        // fixed rows.
        for (std::size_t i = 0; i < loaded.size(); ++i)
            EXPECT_EQ(loaded[i]->id, static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(loaded[0]->type, 0) << "the first row is the World row";
    }
}

TEST(SyntheticScene, SameSeedSameBytesOtherSeedOtherScene) {
    const std::string first = scene_text({.nodes = 3000, .seed = 11});
    EXPECT_EQ(first, scene_text({.nodes = 3000, .seed = 11}));
    EXPECT_NE(first, scene_text({.nodes = 3000, .seed = 12}));
    // A smaller scene of the same seed is the start of the larger one, up to where links begin.
    const std::string small = scene_text({.nodes = 1000, .seed = 11});
    // Only the header and the first 200 characters are compared, a stretch that lies well before
    // the links of either scene.
    const auto header_end = first.find("\r\n");
    EXPECT_EQ(first.substr(0, header_end), small.substr(0, header_end));
    EXPECT_EQ(first.substr(0, 200), small.substr(0, 200));
}

TEST(SyntheticScene, TreesAreWellFormedAndUseEveryTopology) {
    TempDir dir;
    const NodeList nodes = written_and_loaded(dir, {.nodes = 20000});
    // Holds plain pointers into the records of the loaded list, which must outlive the map.
    std::unordered_map<std::int64_t, const Node*> by_id;
    std::map<std::int64_t, int> types;
    std::set<std::int64_t> topologies;
    std::set<std::int64_t> rotation_modes;
    std::set<std::int64_t> parents_with_children;
    int tagged = 0;
    for (const NodePtr& node : nodes) {
        // The map fills in file order while the rows are checked, so the parent lookup below fails
        // for a child written before its parent. Filling it in a separate pass first would lose
        // that check.
        by_id[node->id] = node.get();
        ++types[node->type];
        if (node->type == 5 && node->parent_id == 0) {
            EXPECT_EQ(node->branch_level, 0);
        }
        // Grid pins are glyphs with a parent too, so they pass through here and must sit one level
        // below their grid.
        if (node->type == 5 && node->parent_id != 0) {
            ASSERT_TRUE(by_id.contains(node->parent_id)) << "parents come before their children";
            EXPECT_EQ(node->branch_level, by_id[node->parent_id]->branch_level + 1);
            parents_with_children.insert(node->parent_id);
        }
        if (node->type == 5) {
            topologies.insert(node->topo);
            rotation_modes.insert(node->rotation_mode);
            EXPECT_GE(node->scale_x, 0.3);
            EXPECT_LE(node->scale_x, 2.0);
        }
        if (!node->text.empty()) ++tagged;
    }
    EXPECT_EQ(types[0], 1);
    EXPECT_EQ(types[6], 2);
    EXPECT_EQ(types[7], 400) << "the last 2% of the rows are links";
    // The four types must account for every row, so a row of another type fails here. With 1 World
    // row, 2 grids and 400 links, 19597 glyphs remain.
    EXPECT_EQ(types[0] + types[5] + types[6] + types[7], 20000);
    EXPECT_EQ(topologies,
              (std::set<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17}));
    EXPECT_EQ(rotation_modes, (std::set<std::int64_t>{0, 1}));
    // Plot and Surface parents get children for their overlays to connect.
    int plots = 0;
    // The comparisons below add 1 for each match, as a bool converts to 0 or 1.
    int surfaces = 0;
    for (std::int64_t parent : parents_with_children) {
        plots += by_id[parent]->topo == 16;
        surfaces += by_id[parent]->topo == 17;
    }
    EXPECT_GT(plots, 10);
    EXPECT_GT(surfaces, 10);
    // Tags are drawn at random, so the check allows a band, above 2.5% and below 7.5% of the 20000
    // rows, instead of one count.
    EXPECT_GT(tagged, 500);
    EXPECT_LT(tagged, 1500);
}

TEST(SyntheticScene, LinksJoinTwoDifferentLeavesAndGridsCarryTheirWindows) {
    TempDir dir;
    const NodeList nodes = written_and_loaded(dir, {.nodes = 5000});
    std::unordered_map<std::int64_t, const Node*> by_id;
    std::set<std::int64_t> parents;
    for (const NodePtr& node : nodes) {
        by_id[node->id] = node.get();
        // Links are left out because a link names one of its ends as its parent. Counting them
        // would turn each such end into a parent and break the leaf check below.
        if (node->type != 7) parents.insert(node->parent_id);
    }
    int links = 0;
    for (const NodePtr& node : nodes) {
        if (node->type == 7) {
            ++links;
            // One end of a link is its parent_id, the other is in the child_id column, which the
            // reader keeps among the extras.
            const auto child = node->extras.find("child_id");
            ASSERT_TRUE(child && child->as_id());
            const std::int64_t b_end = *child->as_id();
            EXPECT_NE(b_end, node->parent_id);
            for (std::int64_t end : {node->parent_id, b_end}) {
                // The check must come before the lookup: indexing the map with an unknown id would
                // insert a null pointer, and the next line would read through it.
                ASSERT_TRUE(by_id.contains(end));
                EXPECT_EQ(by_id[end]->branch_level, 3);
                EXPECT_FALSE(parents.contains(end)) << "link ends are leaves";
            }
            EXPECT_TRUE(node->geometry == 27 || node->geometry == 28 || node->geometry == 19);
        }
        if (node->type == 6) {
            // Geometry 3 is the sphere, and a grid counts as a globe exactly when it has that
            // shape.
            EXPECT_EQ(grid_is_globe(*node), node->geometry == 3);
        }
    }
    // The last 2% of 5000 rows.
    EXPECT_EQ(links, 100);
    // The first grid stores a window of its own; the second must fall back to the default extents.
    EXPECT_EQ(grid_extents(*by_id[2]), (GridExtents{-30.0, 30.0, -20.0, 20.0}));
    EXPECT_EQ(grid_extents(*by_id[3]), GRID_DEFAULT_EXTENTS);
    int pins = 0;
    // Both grids together hold the pins, and the links do not disturb the count since their ends
    // are leaves on level 3.
    for (const NodePtr& node : nodes) pins += node->parent_id == 2 || node->parent_id == 3;
    EXPECT_EQ(pins, 80);
}

TEST(SyntheticScene, SpheresChangeOnlyTheGlyphsShapes) {
    TempDir dir;
    const NodeList mixed = written_and_loaded(dir, {.nodes = 3000});
    // Both scenes use the default seed, so rows can be compared pair by pair. The spheres option
    // must not change how many random numbers are drawn, or positions and topologies would drift
    // apart after the first glyph.
    const NodeList spheres = written_and_loaded(dir, {.nodes = 3000, .spheres = true});
    ASSERT_EQ(mixed.size(), spheres.size());
    std::set<std::int64_t> mixed_shapes;
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        const Node& a = *mixed[i];
        const Node& b = *spheres[i];
        if (a.type == 5) {
            mixed_shapes.insert(a.geometry);
            EXPECT_EQ(b.geometry, 3);
        } else {
            EXPECT_EQ(b.geometry, a.geometry);
        }
        EXPECT_EQ(b.translate_x, a.translate_x) << "the same draws place the same nodes";
        EXPECT_EQ(b.topo, a.topo);
    }
    EXPECT_GE(mixed_shapes.size(), 13u) << "every solid shape and the pins";
}

TEST(SyntheticScene, ExtraColumnsReachEveryRecord) {
    TempDir dir;
    // With 1000 rows all five categories are expected to turn up, and the World row, grids and
    // links must carry both columns as well as the glyphs.
    const NodeList nodes = written_and_loaded(dir, {.nodes = 1000, .extra_columns = true});
    std::set<std::string> categories;
    for (const NodePtr& node : nodes) {
        const auto weight = node->extras.find("weight");
        ASSERT_TRUE(weight && weight->is_real());
        EXPECT_GE(weight->real(), 0.0);
        EXPECT_LT(weight->real(), 100.0);
        const auto category = node->extras.find("category");
        ASSERT_TRUE(category && category->is_text());
        categories.insert(category->text());
    }
    EXPECT_EQ(categories.size(), 5u);
    const NodeList plain = written_and_loaded(dir, {.nodes = 1000});
    // Without the option the column is absent altogether, not merely empty.
    EXPECT_FALSE(plain[10]->extras.contains("weight"));
}

TEST(SyntheticScene, RealsKeepAPointAndSixDecimals) {
    // Two rows are enough: the World row, whose start is fixed and can be spelled out, and the
    // first grid.
    const std::string text = scene_text({.nodes = 2});
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,"
              "rotate_y,rotate_z,scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,"
              "geometry,hide,topo,ratio,topo_scale,facet,rotation_mode,child_id,trigger_lo_x,"
              "trigger_hi_x,trigger_lo_y,trigger_hi_y,text");
    // Skips the two characters of the CRLF that ends the header.
    const auto world_start = text.find("\r\n") + 2;
    const std::string world =
        text.substr(world_start, text.find("\r\n", world_start) - world_start);
    EXPECT_TRUE(
        world.starts_with("1,0,0,0,0.0,0.0,0.0,0.0,0.0,0.0,1.0,1.0,1.0,20,20,31,255,3,0,0,"
                          "0.1,1.0,1,"))
        << world;
    // Visits every point in the text and counts the digits after it. The size test in the inner
    // loop stops a number at the very end from reading past the text.
    for (std::size_t at = text.find('.'); at != std::string::npos; at = text.find('.', at + 1)) {
        std::size_t digits = 0;
        while (at + 1 + digits < text.size() && std::isdigit(text[at + 1 + digits])) ++digits;
        EXPECT_LE(digits, 6u);
    }
}

TEST(SyntheticScene, TreesAsDeepAsAsked) {
    TempDir dir;
    for (const int depth : {0, 3, 6}) {
        SCOPED_TRACE(depth);
        const NodeList nodes = written_and_loaded(dir, {.nodes = 5000, .tree_depth = depth});
        // The glyphs of the trees: roots and children of glyphs (grid pins hang below grids).
        std::unordered_map<std::int64_t, std::int64_t> type_of;
        // The types are collected in a pass of their own, so the lookup of a parent's type does
        // not depend on row order.
        for (const NodePtr& node : nodes) type_of[node->id] = node->type;
        // Starts below every valid level, so a scene without any tree glyph fails even for depth
        // 0, where the roots alone must give 0.
        std::int64_t deepest = -1;
        for (const NodePtr& node : nodes)
            if (node->type == 5 && (node->parent_id == 0 || type_of[node->parent_id] == 5))
                deepest = std::max(deepest, node->branch_level);
        EXPECT_EQ(deepest, depth);
    }
    // One step outside each end of the accepted range; the message gives that range as 0 to 12, so
    // the upper case asks for 13.
    for (const int depth : {-1, SYNTHETIC_TREE_DEPTH_MAX + 1}) {
        SCOPED_TRACE(depth);
        try {
            write_synthetic_scene(dir / "bad_node.csv", {.nodes = 10, .tree_depth = depth});
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "A synthetic scene's trees are from 0 to 12 levels deep below their roots, "
                      "not " +
                          std::to_string(depth) + ".");
        }
    }
}

TEST(SyntheticScene, RefusesSizesOutOfRangeAndUnwritableFiles) {
    TempDir dir;
    // The braces give every element the same type, which the deduced list in a range-based for
    // needs.
    for (std::int64_t nodes : {std::int64_t{0}, std::int64_t{-5}, SYNTHETIC_SCENE_MAX_NODES + 1}) {
        SCOPED_TRACE(nodes);
        try {
            write_synthetic_scene(dir / "bad_node.csv", {.nodes = nodes});
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "A synthetic scene has from 1 to 100000000 nodes, not " +
                          std::to_string(nodes) + ".");
        }
        // The size has to be checked before the file is opened, or a refused call would leave an
        // empty file behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "bad_node.csv")) << "nothing is written";
    }
    // The folder does not exist and the writer does not create it, so opening the file fails even
    // though the options are valid.
    const auto unwritable = dir / "missing-folder" / "scene_node.csv";
    try {
        write_synthetic_scene(unwritable, {.nodes = 10});
        ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write " + unwritable.string() + ": the file cannot be created.");
    }
}

}  // namespace
}  // namespace solvane
