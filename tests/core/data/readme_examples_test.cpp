// The README's worked node files load and place their nodes where its text says.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/files/csv_reader.h"
#include "core/spatial/scene.h"
#include "core/spatial/world_transforms.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

// The ```csv blocks of the README's "Your data" section, in order.
std::vector<std::string> readme_examples() {
    const std::string readme =
        test::read_file(fs::path(SOLVANE_TEST_DATA) / ".." / ".." / "README.md");
    // The newlines on both sides make this match the whole heading line and not a mention within a
    // sentence. If the heading is renamed, the list comes back empty and both tests stop at their
    // size check.
    const std::size_t section = readme.find("\n## Your data\n");
    std::vector<std::string> blocks;
    if (section == std::string::npos) return blocks;
    for (std::size_t at = readme.find("```csv\n", section); at != std::string::npos;
         at = readme.find("```csv\n", at)) {
        // Skips the 7 characters of the opening fence, its newline included, so the block starts
        // with its CSV header.
        const std::size_t start = at + 7;
        const std::size_t end = readme.find("```", start);
        blocks.push_back(readme.substr(start, end - start));
        // Steps over the closing fence, so that the next search begins after this block.
        at = end + 3;
    }
    return blocks;
}

// Keeps the loaded nodes together with the transforms computed from them, and looks up a placement
// by node id instead of by row.
struct Placed {
    NodeList nodes;
    SceneTransforms transforms;
    // The id must be in the scene, because the row that is looked up is dereferenced without a
    // check.
    [[nodiscard]] Vec3 position(std::int64_t id) const {
        return transforms.world_pos[*transforms.row(id)];
    }
    [[nodiscard]] Mat3 basis(std::int64_t id) const {
        return transforms.world_basis[*transforms.row(id)];
    }
};

// Writes the example to a real file, so that it goes through the same loader as a user's file. The
// base scale used here is the one the expected distances are built from.
Placed load(const test::TempDir& dir, const std::string& csv) {
    Placed placed;
    placed.nodes = load_node_csv(dir.write("example_node.csv", csv));
    placed.transforms = compute_world_transforms(placed.nodes, DEFAULT_BASE_SCALE);
    return placed;
}

TEST(ReadmeExamples, TheSphereWithThreeToriOnItsSurface) {
    const std::vector<std::string> examples = readme_examples();
    ASSERT_EQ(examples.size(), 2u);
    test::TempDir dir;
    const Placed scene = load(dir, examples[0]);
    // The world node, the planet and its three tori.
    ASSERT_EQ(scene.nodes.size(), 5u);
    EXPECT_EQ(scene.nodes[0]->type, NODE_TYPE_WORLD);
    EXPECT_EQ(scene.nodes[1]->geometry, GEO_SPHERE);
    EXPECT_EQ(scene.nodes[1]->topo, TOPO_SPHERE);
    EXPECT_EQ(scene.nodes[1]->text, "planet");
    // On the surface, drawn base_scale wide at scale 1; the last one 1.5 above it.
    EXPECT_LT((scene.position(3) - Vec3(DEFAULT_BASE_SCALE, 0, 0)).norm(), 1e-9);
    EXPECT_NEAR(scene.position(4).norm(), DEFAULT_BASE_SCALE, 1e-9);
    EXPECT_GT(scene.position(4).z(), 0.0);  // latitude 45
    EXPECT_NEAR(scene.position(5).norm(), DEFAULT_BASE_SCALE + 1.5, 1e-9);
    EXPECT_LT(scene.position(5).z(), 0.0);  // latitude -45
    // In this example ids start at 1 and follow the row order, so id 3 is at index 2.
    for (std::int64_t id : {3, 4, 5})
        EXPECT_EQ(scene.nodes[std::size_t(id - 1)]->geometry, GEO_TORUS);
    // Scaling the planet by 2 moves the tori twice as far out and makes them twice as large.
    NodeList bigger = clone_nodes(scene.nodes);
    bigger[1]->scale_x = bigger[1]->scale_y = bigger[1]->scale_z = 2.0;
    const SceneTransforms scaled = compute_world_transforms(bigger, DEFAULT_BASE_SCALE);
    EXPECT_NEAR(scaled.world_pos[2].norm(), 2 * DEFAULT_BASE_SCALE, 1e-9);
    // Only the clone was scaled, so scene still gives the size before. The length of a basis
    // column is the scale along that axis.
    EXPECT_NEAR(scaled.world_basis[2].col(0).norm(), 2 * scene.basis(3).col(0).norm(), 1e-9);
}

TEST(ReadmeExamples, TheGridOfCubesAndTheirLink) {
    const std::vector<std::string> examples = readme_examples();
    ASSERT_EQ(examples.size(), 2u);
    test::TempDir dir;
    const Placed scene = load(dir, examples[1]);
    // The world node, the plate, four cubes with ids 3 to 6, and the link.
    ASSERT_EQ(scene.nodes.size(), 7u);
    EXPECT_EQ(scene.nodes[1]->geometry, GEO_GRID);
    EXPECT_EQ(scene.nodes[1]->topo, TOPO_PLANE);
    // Four units apart, 0.8 by 0.8 by 0.2 after the plate's scale.
    EXPECT_LT((scene.position(3) - Vec3(-2, -2, 0)).norm(), 1e-9);
    EXPECT_LT((scene.position(6) - Vec3(2, 2, 0)).norm(), 1e-9);
    EXPECT_NEAR((scene.position(4) - scene.position(3)).norm(), 4.0, 1e-9);
    // Column 0 gives the cube's width and column 2 its thickness, both with the plate's scale
    // included.
    EXPECT_NEAR(scene.basis(3).col(0).norm(), 0.8, 1e-9);
    EXPECT_NEAR(scene.basis(3).col(2).norm(), 0.2, 1e-9);
    const Node& link = *scene.nodes[6];
    EXPECT_EQ(link.type, NODE_TYPE_LINK);
    EXPECT_EQ(link.geometry, GEO_LINE);
    // A link stores one end as its parent and the other in the extra field child_id. This one runs
    // diagonally, from the cube at (-2, -2) to the one at (2, 2).
    EXPECT_EQ(link.parent_id, 3);
    EXPECT_EQ(link.extras.find("child_id")->as_id(), 6);
}

}  // namespace
}  // namespace solvane
