/*
 * Checks how glyph recipes are counted, turned into nodes, and saved to and loaded from JSON. Each
 * node of one level becomes the parent of a full set of the next, and nodes come out depth first
 * with consecutive ids. Tests read the result by index, so changing a count or adding a link
 * shifts what they look at. The file tests work in the fixture's temporary folder and compare
 * whole recipes, the exact text or the full error message.
 */
#include "core/glyphs/glyph_recipe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

constexpr auto INT64_MAX_VALUE = std::numeric_limits<std::int64_t>::max();

// A fresh folder per test for the template files it writes.
class GlyphRecipeFiles : public ::testing::Test {
  protected:
    fs::path write(const std::string& name, const std::string& contents) const {
        return temp_.write(name, contents);
    }
    static std::string read(const fs::path& path) { return test::read_file(path); }
    // The message of the error loading `contents` raises.
    std::string load_error(const std::string& contents) const {
        // The fixed name keeps messages predictable, since the error quotes just "bad.json"; each
        // call writes its contents to the same path.
        const fs::path path = write("bad.json", contents);
        try {
            (void)load_recipe(path);
        } catch (const Error& error) {
            return error.what();
        }
        return "no error";
    }

    // dir_ takes its value from temp_, and members are built in declaration order, so temp_ has to
    // stay first.
    test::TempDir temp_;
    const fs::path& dir_ = temp_.path();
};

// Fields not set here keep the LevelSpec defaults, and the expected positions below rest on them:
// a step of 2.0, a radius of 3.0, three grid columns and a grid spacing of 2.0.
LevelSpec level(std::int64_t count, std::string mode) {
    LevelSpec spec;
    spec.count = count;
    spec.dist_mode = std::move(mode);
    return spec;
}

struct Xyz {
    double x, y, z;
};

void expect_positions(const NodeList& nodes, const std::vector<Xyz>& expected) {
    ASSERT_EQ(nodes.size(), expected.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "node " << i);
        EXPECT_NEAR(nodes[i]->translate_x, expected[i].x, 1e-12);
        EXPECT_NEAR(nodes[i]->translate_y, expected[i].y, 1e-12);
        EXPECT_NEAR(nodes[i]->translate_z, expected[i].z, 1e-12);
    }
}

TEST(GlyphRecipe, DefaultRecipeGeneratesRootAndRing) {
    const GlyphRecipe recipe = default_recipe();
    // One root and a ring of six. After the recipe, the next call passes the first id, the parent
    // of the root and the branch level to start at.
    EXPECT_EQ(recipe_node_count(recipe), 7);
    const NodeList nodes = generate_nodes(recipe, 10, 3, 2);
    ASSERT_EQ(nodes.size(), 7u);

    const Node& root = *nodes[0];
    EXPECT_EQ(root.id, 10);
    EXPECT_EQ(root.parent_id, 3);
    EXPECT_EQ(root.branch_level, 2);
    EXPECT_EQ(root.type, NODE_TYPE_GLYPH);
    EXPECT_EQ(root.geometry, GEO_SPHERE);
    EXPECT_EQ(root.topo, 2);
    EXPECT_EQ(root.topo_scale, 1.0);  // a sphere reads the ring's X as longitude
    EXPECT_EQ(root.ratio, 0.3);
    EXPECT_EQ((Rgba{int(root.color_r), int(root.color_g), int(root.color_b), int(root.color_a)}),
              (Rgba{140, 180, 220, 255}));

    for (std::size_t i = 1; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i]->id, static_cast<std::int64_t>(10 + i));
        EXPECT_EQ(nodes[i]->parent_id, 10);
        EXPECT_EQ(nodes[i]->branch_level, 3);
        // Six siblings share 360 degrees, so they stand 60 apart, and translate_x holds the angle
        // itself: 0, 60, up to 300.
        EXPECT_DOUBLE_EQ(nodes[i]->translate_x, 60.0 * static_cast<double>(i - 1));
        EXPECT_EQ(nodes[i]->scale_x, 0.5);
        EXPECT_EQ(nodes[i]->hide, 0);
        EXPECT_EQ(nodes[i]->rotation_mode, ROTATION_MODE_EULER_XYZ);
    }
    // The ramp runs from the start colour on the first sibling to the end colour on the last.
    EXPECT_EQ(nodes[1]->color_r, 220);
    EXPECT_EQ(nodes[6]->color_r, 80);
    EXPECT_EQ(nodes[6]->color_g, 200);
    EXPECT_EQ(nodes[3]->color_g, 164);  // 140 + 0.4 * 60
}

TEST(GlyphRecipe, SiblingPositionsPerMode) {
    struct Case {
        const char* name;
        LevelSpec spec;
        std::vector<Xyz> expected;
    };
    // Linear siblings are centred on 0: node i sits at (i - (count - 1) / 2) * step, so three
    // nodes at step 2.0 give -2, 0 and 2.
    LevelSpec linear_y = level(3, "linear");
    linear_y.dist_axis = 1;
    LevelSpec linear_z = level(2, "linear");
    linear_z.dist_axis = 7;
    linear_z.dist_step = 3.0;
    // Angular siblings divide 360 by the count along X and share the tilt in Y and the offset in
    // Z, whereas circular ones get real coordinates on a circle of radius 3.
    LevelSpec angular = level(4, "angular");
    angular.dist_tilt = 15.0;
    angular.dist_tz = -2.0;
    LevelSpec circular = level(4, "circular");
    // Seven nodes in three columns need three rows. Centring uses the full width of the grid even
    // for the last row, so the seventh node lands in the first column at x = -2, not in the
    // middle.
    LevelSpec grid = level(7, "grid");
    LevelSpec grid_no_cols = level(2, "grid");
    grid_no_cols.dist_grid_cols = 0;
    LevelSpec grid_huge_cols = level(2, "grid");
    // With this many columns, rounding the row count up as (count + cols - 1) / cols would
    // overflow 64 bits. A spacing of 0 in X keeps the huge column count out of the expected
    // coordinates.
    grid_huge_cols.dist_grid_cols = std::numeric_limits<std::int64_t>::max();
    grid_huge_cols.dist_grid_sx = 0.0;
    const Case cases[] = {
        {"linear single node sits at 0", level(1, "linear"), {{0, 0, 0}}},
        {"linear on Y", linear_y, {{0, -2, 0}, {0, 0, 0}, {0, 2, 0}}},
        {"linear on any other axis is Z", linear_z, {{0, 0, -1.5}, {0, 0, 1.5}}},
        {"count 0 counts as 1", level(0, "linear"), {{0, 0, 0}}},
        {"angular", angular, {{0, 15, -2}, {90, 15, -2}, {180, 15, -2}, {270, 15, -2}}},
        {"circular", circular, {{3, 0, 0}, {0, 3, 0}, {-3, 0, 0}, {0, -3, 0}}},
        {"grid of 7 in 3 columns",
         grid,
         {{-2, -2, 0}, {0, -2, 0}, {2, -2, 0}, {-2, 0, 0}, {0, 0, 0}, {2, 0, 0}, {-2, 2, 0}}},
        {"grid with no columns uses one", grid_no_cols, {{0, -1, 0}, {0, 1, 0}}},
        {"grid with more columns than nodes", grid_huge_cols, {{0, 0, 0}, {0, 0, 0}}},
        {"unknown mode", level(2, "spiral"), {{0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GlyphRecipe recipe{.name = "t", .levels = {c.spec}};
        expect_positions(generate_nodes(recipe), c.expected);
    }
}

TEST(GlyphRecipe, ColourRampRoundsHalvesToEven) {
    // The middle of three siblings is halfway along the ramp, where 127.5 goes to 128 and 0.5 to
    // 0. Truncating would give 127 for the first, and rounding halves up would give 1 for the
    // second.
    LevelSpec spec = level(3, "linear");
    spec.color_start = {0, 0, 10, 255};
    spec.color_end = Rgba{255, 1, 10, 0};
    const NodeList three = generate_nodes(GlyphRecipe{.name = "t", .levels = {spec}});
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0]->color_r, 0);
    EXPECT_EQ(three[1]->color_r, 128);  // 127.5
    EXPECT_EQ(three[2]->color_r, 255);
    EXPECT_EQ(three[1]->color_g, 0);  // 0.5
    EXPECT_EQ(three[1]->color_a, 128);

    // A single sibling leaves no span to divide by: count - 1 is 0 in i / (count - 1), so this
    // case needs its own answer.
    spec.count = 0;  // one node, at the start of the ramp
    const NodeList one = generate_nodes(GlyphRecipe{.name = "t", .levels = {spec}});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]->color_r, 0);
}

TEST(GlyphRecipe, LinksFollowTheirNodeAndPrecedeItsSubtree) {
    LevelSpec root = level(2, "linear");
    root.link_geo = GEO_CYLINDER;  // never linked: roots have no parent in the glyph
    LevelSpec middle = level(2, "angular");
    middle.link_geo = GEO_LINE;
    middle.link_ratio = 0.05;
    middle.color_start = {10, 20, 30, 40};
    LevelSpec leaf = level(2, "angular");
    leaf.link_geo = GEO_CYLINDER;
    leaf.color_start = {0, 0, 0, 255};
    leaf.link_color_start = Rgba{100, 0, 0, 255};
    leaf.link_color_end = Rgba{200, 0, 0, 255};
    const GlyphRecipe recipe{.name = "t", .levels = {root, middle, leaf}};

    const NodeList nodes = generate_nodes(recipe);
    ASSERT_EQ(static_cast<std::int64_t>(nodes.size()), recipe_node_count(recipe));
    // Two roots without links, then four middle nodes and eight leaves, both doubled by their
    // links: 2 + 8 + 16 = 26.
    ASSERT_EQ(nodes.size(), 2u + 2 * 2 * 2 + 2 * 4 * 2);

    // root, middle, its link, leaf, link, leaf, link, middle, link, ...
    const std::vector<std::int64_t> types = {5, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7, 5, 7};
    // A link hangs from its node's parent rather than from the node: the link with id 3 belongs to
    // node 2 but has parent 1. The lists cover the 13 nodes of the first root's tree.
    const std::vector<std::int64_t> parents = {0, 1, 1, 2, 2, 2, 2, 1, 1, 8, 8, 8, 8};
    for (std::size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i]->id, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(nodes[i]->type, types[i]);
        EXPECT_EQ(nodes[i]->parent_id, parents[i]);
    }

    const Node& link = *nodes[2];
    EXPECT_EQ(link.geometry, GEO_LINE);
    EXPECT_EQ(link.ratio, 0.05);
    EXPECT_EQ(link.branch_level, 1);
    EXPECT_EQ(link.translate_x, 0.0);
    EXPECT_EQ(link.scale_y, 1.0);
    EXPECT_EQ(link.topo, 0);
    // The node a link leads to is kept as an extra value, since parent_id names the other end.
    const std::optional<ExtraValue> child = link.extras.find("child_id");
    ASSERT_TRUE(child);
    EXPECT_EQ(child->as_id(), 2);
    EXPECT_EQ(link.color_r, 10);  // no link colour: the node's own
    EXPECT_EQ(link.color_a, 40);

    // Link colours ramp over the siblings as node colours do, from 100 to 200 across two leaves,
    // while the leaf between these links keeps its own black.
    EXPECT_EQ(nodes[4]->color_r, 100);  // first leaf link
    EXPECT_EQ(nodes[6]->color_r, 200);  // second leaf link, end of the ramp
    EXPECT_EQ(nodes[5]->color_r, 0);
}

TEST(GlyphRecipe, NodeCountMatchesGeneration) {
    LevelSpec linked = level(3, "angular");
    linked.link_geo = GEO_LINE;
    // Counts of 0 and below stand for one node, so the last recipe gives 1 + 1 + 3 * 2 = 8. An
    // empty level list gives none, unlike a default-built recipe, which has one level.
    const std::vector<GlyphRecipe> recipes = {
        {.name = "empty", .levels = {}},
        GlyphRecipe{},
        default_recipe(),
        {.name = "links", .levels = {level(2, "grid"), linked, linked}},
        {.name = "zero counts", .levels = {level(0, "linear"), level(-4, "angular"), linked}},
    };
    for (const GlyphRecipe& recipe : recipes) {
        SCOPED_TRACE(recipe.name);
        EXPECT_EQ(static_cast<std::int64_t>(generate_nodes(recipe).size()),
                  recipe_node_count(recipe));
    }
    EXPECT_EQ(recipe_node_count(recipes[0]), 0);
    ASSERT_EQ(recipes[1].levels.size(), 1u);  // a recipe made without arguments
    EXPECT_EQ(recipes[1].levels[0].dist_mode, "linear");
    EXPECT_EQ(recipe_node_count(recipes[1]), 5);
    EXPECT_EQ(recipe_node_count(recipes[3]), 2 + 6 * 2 + 18 * 2);
}

TEST(GlyphRecipe, SuggestedTopologyScale) {
    struct Case {
        const char* name;
        std::int64_t topo;
        const char* next_mode;
        bool automatic;
        double expected;
    };
    // The automatic scale is TOPO_SCALE_ORTAVO when the next level places its nodes by angle and
    // the parent's topology does not itself read X as an angle; otherwise it is 1.0. The
    // saved-layout test shows the constant as 0.005555555555555556, which is 1/180.
    const Case cases[] = {
        {"cube under an angular ring", 1, "angular", true, TOPO_SCALE_ORTAVO},
        {"none under an angular ring", 0, "angular", true, TOPO_SCALE_ORTAVO},
        {"unknown topology counts as linear", 42, "angular", true, TOPO_SCALE_ORTAVO},
        {"sphere reads X as an angle", 2, "angular", true, 1.0},
        {"spiral reads X as an angle", 14, "angular", true, 1.0},
        {"linear children", 1, "linear", true, 1.0},
        {"manual scale wins", 1, "angular", false, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelSpec parent = level(1, "linear");
        parent.topo = c.topo;
        parent.topo_scale_auto = c.automatic;
        // Set in the automatic cases too, where it has to be ignored: a result of 0.25 there would
        // mean the stored value was used.
        parent.topo_scale = 0.25;
        const GlyphRecipe recipe{.name = "t", .levels = {parent, level(4, c.next_mode)}};
        EXPECT_EQ(effective_topo_scale(recipe, 0), c.expected);
        EXPECT_EQ(generate_nodes(recipe)[0]->topo_scale, c.expected);
        EXPECT_EQ(suggested_topo_scale(recipe, 1), 1.0);  // the last level
    }
}

TEST(GlyphRecipe, HugeRecipesAreRefusedBeforeAllocating) {
    const GlyphRecipe huge{.name = "Huge",
                           .levels = std::vector<LevelSpec>(8, level(MAX_LEVEL_COUNT, "angular"))};
    // Eight multiplied levels go past 64 bits. The count stops at the largest value instead of
    // wrapping to something that could slip under the limit, and the message then gives no number.
    EXPECT_EQ(recipe_node_count(huge), INT64_MAX_VALUE);
    try {
        (void)generate_nodes(huge);
        FAIL() << "expected an error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "The glyph \"Huge\" would generate too many nodes; at most 1000000 can be "
                     "generated at once. Lower the per-level counts.");
    }

    // The total decides, not the size of one level: 1001 roots plus 1001 * 1000 children make
    // 1002001.
    const GlyphRecipe over{.name = "Over",
                           .levels = {level(1001, "linear"), level(1000, "angular")}};
    EXPECT_EQ(recipe_node_count(over), 1001 + 1001000);
    try {
        (void)generate_nodes(over);
        FAIL() << "expected an error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "The glyph \"Over\" would generate 1002001 nodes; at most 1000000 can be "
                     "generated at once. Lower the per-level counts.");
    }
}

TEST(GlyphRecipe, IdsNeverPassTheLargestId) {
    const GlyphRecipe recipe = default_recipe();  // 7 nodes
    // Seven ids starting at the maximum minus 6 end exactly on the maximum; starting one higher,
    // as the first case below does, would need an id past it.
    const NodeList last_fit = generate_nodes(recipe, INT64_MAX_VALUE - 6);
    EXPECT_EQ(last_fit.back()->id, INT64_MAX_VALUE);

    struct Case {
        std::int64_t start;
        const char* message;
    };
    const Case cases[] = {
        {INT64_MAX_VALUE - 5,
         "Cannot generate 7 node(s) from id 9223372036854775802: the ids would pass the largest "
         "node id."},
        {0, "Cannot generate nodes from id 0: node ids start at 1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        try {
            (void)generate_nodes(recipe, c.start);
            FAIL() << "expected an error";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(GlyphRecipe, RandomLayoutRepeatsWithTheSeed) {
    LevelSpec scatter = level(50, "random");
    scatter.dist_bounds = 2.0;
    const GlyphRecipe recipe{.name = "t", .levels = {scatter, level(2, "random")}};
    // Separate generators with the same seed must give equal nodes, so the number and order of
    // draws may not vary between two runs of the same recipe.
    Random first(77);
    Random second(77);
    const NodeList a = generate_nodes(recipe, first);
    const NodeList b = generate_nodes(recipe, second);
    // 50 roots and 100 children. Each root is followed by its two children, so a[1] and a[4] are
    // the first children of the first two roots.
    ASSERT_EQ(a.size(), 150u);
    bool spread = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(*a[i], *b[i]);
        EXPECT_EQ(a[i]->translate_z, 0.0);
        if (a[i]->branch_level == 0) {
            EXPECT_LE(std::abs(a[i]->translate_x), 2.0);
            EXPECT_LE(std::abs(a[i]->translate_y), 2.0);
            // Turns true once some root differs from the first; a layout that put all roots on one
            // spot would otherwise pass the bounds checks.
            spread = spread || a[i]->translate_x != a[0]->translate_x;
        }
    }
    EXPECT_TRUE(spread);
    // Each group draws its own positions when it starts, so sibling groups differ.
    EXPECT_NE(a[1]->translate_x, a[4]->translate_x);
}

TEST(GlyphRecipe, DeepRecipesDoNotExhaustTheStack) {
    const GlyphRecipe deep{.name = "deep",
                           .levels = std::vector<LevelSpec>(100000, level(1, "linear"))};
    // One node on each of 100000 levels forms a single chain, so a generator that called itself
    // per level would need 100000 nested calls. Ids start at 1 and branch levels at 0, hence 99999
    // for both values below.
    const NodeList nodes = generate_nodes(deep);
    ASSERT_EQ(nodes.size(), 100000u);
    EXPECT_EQ(nodes.back()->parent_id, 99999);
    EXPECT_EQ(nodes.back()->branch_level, 99999);
}

TEST(GlyphRecipe, SnapshotFoldsTheFirstRotationOfEachLevel) {
    GlyphRecipe recipe = default_recipe();
    recipe.levels[1].link_geo = GEO_LINE;
    recipe.levels.push_back(level(1, "angular"));
    // Branch levels start at 4 here, so recipe levels have to be counted from the root's own
    // level. The order is root, child, its link, grandchild, second child, which fixes the indexes
    // used below.
    NodeList nodes = generate_nodes(recipe, 1, 0, 4);
    nodes[0]->rotate_x = -400.0;
    nodes[0]->rotate_y = -20.0;
    nodes[0]->rotate_z = 725.0;
    nodes[2]->rotate_x = 999.0;  // a link: ignored
    nodes[1]->rotate_y = 360.0;
    nodes[4]->rotate_y = 45.0;  // second node of level 1: ignored

    const GlyphRecipe snapshot = snapshot_level_rotations(recipe, nodes);
    EXPECT_EQ(snapshot.name, recipe.name);
    // Large angles move by whole turns: -400 + 720 = 320 and 725 - 720 = 5. Both -20 and 360 stay
    // as they are, where a plain modulo would give 340 and 0.
    EXPECT_EQ(snapshot.levels[0].rotate_x, 320.0);
    EXPECT_EQ(snapshot.levels[0].rotate_y, -20.0);
    EXPECT_EQ(snapshot.levels[0].rotate_z, 5.0);
    EXPECT_EQ(snapshot.levels[1].rotate_x, 0.0);
    EXPECT_EQ(snapshot.levels[1].rotate_y, 360.0);
    EXPECT_EQ(snapshot.levels[2], recipe.levels[2]);
    EXPECT_EQ(snapshot_level_rotations(recipe, {}), recipe);
}

TEST_F(GlyphRecipeFiles, SavedFileHasTheDocumentedLayout) {
    LevelSpec only;
    only.topo_scale = TOPO_SCALE_ORTAVO;
    only.link_geo = 27;
    only.color_end = Rgba{1, 2, 3, 4};
    const fs::path path = dir_ / "t.json";
    save_recipe(GlyphRecipe{.name = "Caf\u00e9", .levels = {only}}, path);
    const std::string expected = R"({
  "name": "Caf\u00e9",
  "levels": [
    {
      "count": 5,
      "geometry": 3,
      "topo": 2,
      "ratio": 0.3,
      "topo_scale": 0.005555555555555556,
      "topo_scale_auto": true,
      "dist_mode": "angular",
      "dist_step": 2.0,
      "dist_axis": 0,
      "dist_tilt": 0.0,
      "dist_tz": 0.0,
      "dist_radius": 3.0,
      "dist_grid_cols": 3,
      "dist_grid_sx": 2.0,
      "dist_grid_sy": 2.0,
      "dist_bounds": 5.0,
      "scale_x": 1.0,
      "scale_y": 1.0,
      "scale_z": 1.0,
      "rotate_x": 0.0,
      "rotate_y": 0.0,
      "rotate_z": 0.0,
      "color_start": [
        180,
        100,
        200,
        255
      ],
      "color_end": [
        1,
        2,
        3,
        4
      ],
      "link_geo": 27,
      "link_ratio": 0.15,
      "link_color_start": null,
      "link_color_end": null
    }
  ]
})";
    EXPECT_EQ(read(path), expected);
}

TEST_F(GlyphRecipeFiles, SaveAndLoadRoundTrip) {
    GlyphRecipe recipe = default_recipe();
    recipe.name = "R\u00f6und \"trip\"";
    recipe.levels[0].topo_scale = TOPO_SCALE_ORTAVO;
    recipe.levels[0].topo_scale_auto = false;
    recipe.levels[1].link_geo = GEO_CYLINDER;
    recipe.levels[1].link_color_start = Rgba{1, 2, 3, 4};
    recipe.levels[1].rotate_z = -0.1;
    // A count below 1 is saved and loaded as it is; it becomes one node only during generation.
    recipe.levels.push_back(level(-3, "grid"));
    const fs::path path = dir_ / "round.json";
    save_recipe(recipe, path);
    EXPECT_EQ(load_recipe(path), recipe);

    save_recipe(GlyphRecipe{.name = "none", .levels = {}}, path);  // replaces the file
    // An empty level list must load as empty, not as the one level of a default-built recipe.
    EXPECT_EQ(load_recipe(path), (GlyphRecipe{.name = "none", .levels = {}}));
}

TEST_F(GlyphRecipeFiles, SaveThatRunsOutOfSpaceKeepsThePreviousTemplate) {
    const fs::path path = dir_ / "kept.json";
    save_recipe(GlyphRecipe{.name = "old", .levels = {}}, path);
    GlyphRecipe bigger = default_recipe();
    for (int i = 0; i < 8; ++i) bigger.levels.push_back(level(2, "grid"));
    // One level alone takes more than 512 bytes in the saved layout, and this recipe has ten, so
    // the new file cannot fit.
    test::expect_failed_write_keeps_file(path, 512, [&] { save_recipe(bigger, path); });
    EXPECT_EQ(load_recipe(path), (GlyphRecipe{.name = "old", .levels = {}}));
}

TEST_F(GlyphRecipeFiles, MissingKeysTakeTheirDefaults) {
    EXPECT_EQ(load_recipe(write("a.json", "{}")), (GlyphRecipe{.name = "My Glyph", .levels = {}}));

    // Reals without a fraction pass as whole numbers, the unknown key "extra" is skipped, and null
    // for color_end means the same as leaving it out.
    const GlyphRecipe loaded = load_recipe(write("b.json", R"({"name": "x", "levels": [
        {},
        {"count": 2.0, "link_geo": 7.0, "color_end": null, "extra": [1, 2], "dist_mode": "grid",
         "color_start": [300, -5, 127.9, 255], "topo_scale_auto": false}]})"));
    ASSERT_EQ(loaded.levels.size(), 2u);
    EXPECT_EQ(loaded.levels[0], LevelSpec{});
    LevelSpec second;
    second.count = 2;
    second.link_geo = 7;
    second.dist_mode = "grid";
    // 127.9 becomes 127: fractions are cut off, not rounded.
    second.color_start = {255, 0, 127, 255};  // clamped into 0..255
    second.topo_scale_auto = false;
    EXPECT_EQ(loaded.levels[1], second);
}

TEST_F(GlyphRecipeFiles, BadTemplatesNameTheLevelAndKey) {
    std::string many_levels = R"({"levels": [)";
    for (int i = 0; i < 100000; ++i) many_levels += "{},";
    many_levels += "{}]}";
    std::string many_keys = R"({"levels": [{"count": 2)";
    // Together with "count" this makes 1001 keys, one over the limit.
    for (int i = 0; i < 1000; ++i) many_keys += ", \"k" + std::to_string(i) + "\": 1";
    many_keys += "}]}";
    struct Case {
        const char* name;
        std::string contents;
        std::string message;  // after "Cannot load glyph template <path>: "
    };
    // Levels are numbered from 0 in these messages. 200 nested lists stay under the depth limit of
    // 256 and fail on the value's type, so level and key can be named; deeper nesting is refused
    // without them. 18446744073709551615 is 2^64 - 1 and must not wrap to -1. The truncated text
    // has 36 characters, so its error points at column 37. The binary case passes its length
    // because it contains zero bytes, where a C string would end.
    const Case cases[] = {
        {"an object of very many keys", many_keys, "an object holds more than 1000 keys"},
        {"text for a number", R"({"levels": [{}, {"count": "five"}]})",
         R"(level 1, key "count": expected a whole number, found "five")"},
        {"fraction for a whole number", R"({"levels": [{"geometry": 2.5}]})",
         R"(level 0, key "geometry": expected a whole number, found 2.5)"},
        {"whole number too large", R"({"levels": [{"topo": 1e300}]})",
         R"(level 0, key "topo": expected a whole number, found 1e+300)"},
        {"integer beyond 64 bits", R"({"levels": [{"link_geo": 18446744073709551615}]})",
         R"(level 0, key "link_geo": expected a whole number, found 18446744073709551615)"},
        {"text for a real", R"({"levels": [{"ratio": "thin"}]})",
         R"(level 0, key "ratio": expected a number, found "thin")"},
        {"boolean as number", R"({"levels": [{"dist_step": true}]})",
         R"(level 0, key "dist_step": expected a number, found true)"},
        {"null for a number", R"({"levels": [{"count": null}]})",
         R"(level 0, key "count": expected a whole number, found null)"},
        {"three colour values", R"({"levels": [{"color_start": [1, 2, 3]}]})",
         R"(level 0, key "color_start": expected a list of four numbers from 0 to 255, found a list)"},
        {"colour text", R"({"levels": [{}, {}, {"link_color_end": [1, 2, 3, "x"]}]})",
         R"(level 2, key "link_color_end": expected a list of four numbers from 0 to 255, found a list)"},
        {"mode not text", R"({"levels": [{"dist_mode": 3}]})",
         R"(level 0, key "dist_mode": expected text, found 3)"},
        {"auto not boolean", R"({"levels": [{"topo_scale_auto": "yes"}]})",
         R"(level 0, key "topo_scale_auto": expected true or false, found "yes")"},
        {"count too large", R"({"levels": [{"count": 20000}]})",
         R"(level 0, key "count": 20000 is more than the 10000 nodes per parent a template may hold)"},
        {"level not an object", R"({"levels": [{}, 5]})",
         "level 1: expected an object of level settings, found 5"},
        {"levels not a list", R"({"levels": {"count": 1}})",
         R"(key "levels": expected a list of levels, found an object)"},
        {"name not text", R"({"name": ["x"]})", R"(key "name": expected text, found a list)"},
        {"top level not an object", "[1, 2]", "the file does not hold a JSON object"},
        {"too many levels", many_levels,
         R"(key "levels": the template has 100001 levels; at most 100000 are supported)"},
        {"nested value",
         R"({"levels": [{"count": )" + std::string(200, '[') + std::string(200, ']') + "}]}",
         R"(level 0, key "count": expected a whole number, found a list)"},
        {"deeply nested value",
         R"({"levels": [{"count": )" + std::string(100000, '[') + std::string(100000, ']') + "}]}",
         "values are nested more than 256 levels deep"},
        // Copying the nested value into the object with the key after it overflowed the stack.
        {"deeply nested value before another key",
         R"({"levels": [{"count": )" + std::string(10000, '[') + std::string(10000, ']') +
             R"(, "topo": 1}]})",
         "values are nested more than 256 levels deep"},
        {"truncated file", R"({"name": "x", "levels": [{"count": 2)",
         "parse error at line 1, column 37: syntax error while parsing object - unexpected "
         "end of input; expected '}'"},
        {"empty file", " \n", "the file is empty"},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0", 10),
         "parse error at line 1, column 1: syntax error while parsing value - invalid literal; "
         "last read: '?'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the whole text also makes sure that just the file name appears, without its
        // folder.
        EXPECT_EQ(load_error(c.contents), "Cannot load glyph template bad.json: " + c.message);
    }
}

TEST_F(GlyphRecipeFiles, UnreadableFilesAreReported) {
    const fs::path missing = dir_ / "missing.json";
    try {
        (void)load_recipe(missing);
        FAIL() << "expected an error";
    } catch (const Error& error) {
        // The system's own reason follows the file name, so a missing file reads differently from
        // a malformed one.
        EXPECT_STREQ(error.what(),
                     "Cannot read glyph template missing.json: No such file or directory.");
    }
}

}  // namespace
}  // namespace solvane
