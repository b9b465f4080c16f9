/*
 * Checks the world transforms computed from a flat node list whose links are ids. Small scenes
 * come first, with results worked out by hand and compared within a tolerance; they pin down how
 * parents are resolved and how glyph, sphere and grid parents place and orient children. Larger
 * scenes follow, compared bit for bit with a plain per-node composition, or with a fresh full
 * computation after update_world_transform_rows has refreshed part of a state. The state's arrays
 * run parallel to the node list, so eff_parent holds row numbers, not ids, and a row's parent has
 * to be finished before the row itself.
 */
#include "core/spatial/world_transforms.h"

#include <gtest/gtest.h>

#include <numeric>

#include "core/base/error.h"
#include "support/random_scene.h"
#include "support/test_nodes.h"

namespace solvane {
namespace {

// Absolute bound per component, for expectations worked out by hand. It absorbs rounding such as
// the tiny cosine left by a 90 degree turn. The tests against another computation use exact
// equality instead.
constexpr double TOLERANCE = 1e-12;

// With the defaults this is a root-level or plain child node at the origin with no topology.
// Parent id 0 makes a root.
NodePtr glyph(std::int64_t id, std::int64_t parent_id, Vec3 translate = Vec3::Zero(),
              std::int64_t topo = TOPO_NONE) {
    NodePtr n = test::make_node(id, parent_id, translate);
    n->topo = topo;
    return n;
}

// The largest absolute component difference is tested, so one wrong coordinate fails even if the
// others match.
void expect_near(const Vec3& actual, const Vec3& expected) {
    EXPECT_LE((actual - expected).cwiseAbs().maxCoeff(), TOLERANCE)
        << "actual   " << actual.transpose() << "\nexpected " << expected.transpose();
}

// Callers wrap a matrix column in Vec3 before passing it, because an Eigen column expression could
// convert to either overload's argument.
void expect_near(const Mat3& actual, const Mat3& expected) {
    EXPECT_LE((actual - expected).cwiseAbs().maxCoeff(), TOLERANCE) << "actual\n"
                                                                    << actual << "\nexpected\n"
                                                                    << expected;
}

// The return type has to stay Mat3: asDiagonal() only refers to the temporary vector, so its
// result must be copied into a matrix before that vector dies.
Mat3 diagonal(double x, double y, double z) {
    return Vec3(x, y, z).asDiagonal();
}

TEST(ComputeWorldTransforms, EmptyListGivesEmptyState) {
    // An empty list is valid input even with a non-zero base scale, and yields no rows rather than
    // an error.
    const SceneTransforms state = compute_world_transforms({}, 3.0);
    EXPECT_EQ(state.size(), 0u);
    EXPECT_TRUE(state.row_of_id.empty());
}

TEST(ComputeWorldTransforms, BrokenHierarchiesResolveToAForest) {
    // The two expected lists have one entry per row of nodes. A parent of -1 marks a root, and
    // depth counts the steps up to that root.
    struct Case {
        const char* name;
        NodeList nodes;
        std::vector<std::int64_t> eff_parent, depth;
    };
    // The longest case, traced: rows 0 to 4 hold ids 9, 8, 5, 6, 7. Walking up from row 0 visits
    // 9, 8, 7, 6, 5 and then 7 again, so the link above 7 is cut and row 4 becomes the root. Ids 8
    // and 5 then sit at depth 1, and 9 and 6 at depth 2. Where a cycle is cut therefore depends on
    // the order of the list.
    const Case cases[] = {
        {"missing parent and parent 0 are roots",
         {glyph(1, 77), glyph(2, 0), glyph(3, 1)},
         {-1, -1, 0},
         {0, 0, 1}},
        {"own parent is a root", {glyph(5, 5), glyph(6, 5)}, {-1, 0}, {0, 1}},
        {"parent 0 is no parent even when a node has id 0",
         {glyph(0, 0), glyph(1, 0), glyph(2, 1)},
         {-1, -1, 1},
         {0, 0, 1}},
        {"a child hangs under the last node with an id",
         {glyph(1, 0), glyph(1, 0), glyph(2, 1)},
         {-1, -1, 1},
         {0, 0, 1}},
        {"two-node cycle is cut at the first row", {glyph(1, 2), glyph(2, 1)}, {-1, 0}, {0, 1}},
        {"walk from a node below a cycle cuts it where first reached",
         {glyph(3, 1), glyph(1, 2), glyph(2, 1)},
         {1, -1, 1},
         {1, 0, 1}},
        {"three-node cycle with a tail listed first",
         {glyph(9, 8), glyph(8, 7), glyph(5, 7), glyph(6, 5), glyph(7, 6)},
         {1, 4, 4, 2, -1},
         {2, 1, 1, 2, 0}},
        {"three-node cycle is cut at the first row",
         {glyph(1, 3), glyph(2, 1), glyph(3, 2)},
         {-1, 0, 1},
         {0, 1, 2}},
        {"children listed before their parents",
         {glyph(3, 2), glyph(2, 1), glyph(1, 0)},
         {1, 2, -1},
         {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneTransforms state = compute_world_transforms(c.nodes, 1.0);
        // Both sides are brought to the same vector type, so a wrong length fails as well as a
        // wrong value, and the whole list is printed.
        EXPECT_EQ(std::vector<std::int64_t>(state.eff_parent.begin(), state.eff_parent.end()),
                  c.eff_parent);
        EXPECT_EQ(std::vector<std::int64_t>(state.depth.begin(), state.depth.end()), c.depth);
    }
}

// Rows 0 and 1 share id 1. Looking up the id gives row 0, while the child hangs under row 1 and
// lands at 20 + 1 = 21; under the first row it would be at 11.
TEST(ComputeWorldTransforms, DuplicateIdLooksUpTheFirstButParentsTheLast) {
    const NodeList nodes = {glyph(1, 0, {10, 0, 0}), glyph(1, 0, {20, 0, 0}),
                            glyph(2, 1, {1, 0, 0})};
    const SceneTransforms state = compute_world_transforms(nodes, 1.0);
    EXPECT_EQ(state.row(1), 0u);
    // An id that no node has gives an empty optional, not an exception.
    EXPECT_EQ(state.row(3), std::nullopt);
    expect_near(state.world_pos[*state.row(1)], {10, 0, 0});
    expect_near(state.world_pos[*state.row(2)], {21, 0, 0});
}

// Covers three ways to be a root: parent 0, a parent id that is not in the list, and the node's
// own id. The base scale of 3 must not touch their positions.
TEST(ComputeWorldTransforms, RootsSitAtTheirTranslate) {
    const NodeList nodes = {glyph(1, 0, {1, 2, 3}), glyph(2, 42, {-4, 5, 6}),
                            glyph(3, 3, {7, 8, 9})};
    const SceneTransforms state = compute_world_transforms(nodes, 3.0);
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        SCOPED_TRACE(row);
        const Node& node = *nodes[row];
        expect_near(state.world_pos[row], {node.translate_x, node.translate_y, node.translate_z});
        expect_near(state.parent_basis(row), Mat3::Identity());
    }
}

TEST(ComputeWorldTransforms, DeepChainNeedsNoRecursion) {
    NodeList nodes;
    // Being constexpr lets DEPTH stand in the braced vector below, where a run-time int would be a
    // narrowing conversion to double.
    constexpr int DEPTH = 200000;
    // Ids are added from the deepest up, so a child always precedes its parent and the walk from
    // row 0 covers the whole chain. A call per level could exhaust the stack at this depth.
    for (int id = DEPTH; id >= 1; --id) nodes.push_back(glyph(id, id - 1, {1, 0, 0}));
    const SceneTransforms state = compute_world_transforms(nodes, 1.0);
    // Id 1 is the root at depth 0, which puts id 200000 at depth 199999. Its position is a sum of
    // 200000 unit steps, which doubles hold exactly.
    EXPECT_EQ(state.depth.front(), DEPTH - 1);
    expect_near(state.world_pos.front(), {DEPTH, 0, 0});
}

TEST(ComputeWorldTransforms, ParentScaleAndRotationCarryChildren) {
    NodeList nodes = {glyph(1, 0, Vec3::Zero(), TOPO_PLANE), glyph(2, 1, {1, 0, 0})};
    nodes[0]->scale_x = 2;
    SceneTransforms state = compute_world_transforms(nodes, 3.0);
    // The parent's scale of 2 stretches both the child's offset, from 1 to 2, and the child's own
    // axes.
    expect_near(state.world_pos[1], {2, 0, 0});
    expect_near(state.world_basis[1], diagonal(2, 1, 1));

    nodes[0]->rotate_z = 90;
    nodes[0]->rotation_mode = ROTATION_MODE_EULER_XYZ;
    state = compute_world_transforms(nodes, 3.0);
    // Scale acts before rotation: (1, 0, 0) becomes (2, 0, 0) and then turns to (0, 2, 0). The
    // reverse order would give (0, 1, 0).
    expect_near(state.world_pos[1], {0, 2, 0});
    // Multiplying by the transpose cancels any rotation applied before the stretch and leaves the
    // squared stretch in world axes. Here that is 2 * 2 = 4 along y, since the quarter turn
    // carried the parent's x axis there.
    const Mat3 stretch_along_y = state.world_basis[1] * state.world_basis[1].transpose();
    expect_near(stretch_along_y, diagonal(1, 4, 1));
}

TEST(ComputeWorldTransforms, SphereChildFacesOutwardAtTheParentRadius) {
    // Under a sphere the child's x is an angle in degrees and its z an altitude: 90 puts it on the
    // parent's +y side, half a unit above the surface.
    NodeList nodes = {glyph(1, 0, {1, 1, 1}, TOPO_SPHERE), glyph(2, 1, {90, 0, 0.5})};
    nodes[0]->scale_x = nodes[0]->scale_y = nodes[0]->scale_z = 2;
    const SceneTransforms state = compute_world_transforms(nodes, 3.0);
    // Radius base_scale plus altitude, stretched by the parent's raw scale.
    expect_near(state.world_pos[1], {1, 1 + 2 * 3.5, 1});
    // The child's z axis points away from the centre. child_local is a pure rotation, so the axis
    // has length 1 there, and length 2 in world_basis once the parent's scale is in.
    expect_near(Vec3(state.child_local[1].col(2)), {0, 1, 0});
    expect_near(Vec3(state.world_basis[1].col(2)), {0, 2, 0});
}

TEST(ComputeWorldTransforms, FlatGridStretchesPlacementButNotChildren) {
    NodePtr grid = std::make_shared<Node>(Node{.id = 1,
                                               .type = NODE_TYPE_GRID,
                                               .scale_x = 3,
                                               .scale_y = 3,
                                               .scale_z = 1,
                                               .geometry = GEO_GRID,
                                               .topo = TOPO_SPHERE});
    // The third node is placed on the corner (10, 5) of these extents. The grid's topo is a
    // sphere, yet its children are expected on a flat plane.
    set_grid_extents(*grid, -10, 10, -5, 5);
    NodeList nodes = {grid, glyph(2, 1), glyph(3, 1, {10, 5, 0})};
    nodes[2]->scale_x = 0.5;
    const SceneTransforms state = compute_world_transforms(nodes, 3.0);
    expect_near(state.world_pos[1], {0, 0, 0});
    // The grid's scale of 3 stretches the offset (10, 5, 0) to (30, 15, 0).
    expect_near(state.world_pos[2], {30, 15, 0});
    expect_near(state.world_basis[1], Mat3::Identity());
    // Only the child's own scale of 0.5 shows up; inheriting the grid's would give 1.5, 3, 1.
    expect_near(state.world_basis[2], diagonal(0.5, 1, 1));
    expect_near(state.parent_basis(2), Mat3::Identity());
}

TEST(ComputeWorldTransforms, GlobeGridChildOnTheSurfaceFacingOut) {
    NodePtr globe = std::make_shared<Node>(Node{.id = 1,
                                                .type = NODE_TYPE_GRID,
                                                .scale_x = 1,
                                                .scale_y = 1,
                                                .scale_z = 1,
                                                .geometry = GEO_SPHERE_WIRE});
    const NodeList nodes = {globe, glyph(2, 1)};
    const SceneTransforms state = compute_world_transforms(nodes, 3.0);
    // The distance from the centre does not come from the base scale passed in, which would put
    // the child at 3. EXPECT_DOUBLE_EQ compares in units of the last place, which suits a large
    // value but not the zeros below, so those use an absolute tolerance.
    EXPECT_DOUBLE_EQ(state.world_pos[1].x(), 57.29577951308232);
    EXPECT_NEAR(state.world_pos[1].y(), 0.0, TOLERANCE);
    EXPECT_NEAR(state.world_pos[1].z(), 0.0, TOLERANCE);
    expect_near(Vec3(state.world_basis[1].col(2)), {1, 0, 0});
}

TEST(ComputeWorldTransforms, GridRotationTurnsChildrenAndTheirPlacement) {
    NodePtr grid = std::make_shared<Node>(Node{.id = 1,
                                               .type = NODE_TYPE_GRID,
                                               .rotate_z = 90,
                                               .scale_x = 2,
                                               .scale_y = 2,
                                               .scale_z = 2,
                                               .geometry = GEO_GRID,
                                               .rotation_mode = ROTATION_MODE_EULER_XYZ});
    const NodeList nodes = {grid, glyph(2, 1, {10, 0, 0})};
    const SceneTransforms state = compute_world_transforms(nodes, 1.0);
    // The offset of 10 is doubled by the grid's scale, then turned from x to y.
    expect_near(state.world_pos[1], {0, 20, 0});
    // Children inherit the grid's rotation without its scale of 2.
    expect_near(state.world_basis[1], rotation_z(90));
}

TEST(ComputeWorldTransforms, OffsetBasesMustMatchTheList) {
    const NodeList nodes = {glyph(1, 0), glyph(2, 1)};
    const std::vector<Mat3> bases(1, Mat3::Identity());
    // A try block is used instead of EXPECT_THROW because the message, which must quote both
    // counts, is checked too.
    try {
        (void)compute_world_transforms(nodes, 1.0, bases);
        FAIL() << "expected an error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "Offset bases were given for 1 node(s) of a scene of 2 node(s).");
    }
}

// A small scene with every kind of parent, rotations, non-uniform scales and a grid.
NodeList mixed_scene() {
    NodeList nodes;
    NodePtr grid = std::make_shared<Node>(Node{.id = 1,
                                               .type = NODE_TYPE_GRID,
                                               .rotate_x = 15,
                                               .scale_x = 2,
                                               .scale_y = 0.5,
                                               .scale_z = 1,
                                               .geometry = GEO_GRID});
    set_grid_extents(*grid, -40, 40, -20, 20);
    nodes.push_back(grid);
    // Ids run on from the grid's 1 in list order, so id equals row + 1. Each topology adds a block
    // of seven rows: a parent at row 1 + 7 * topo, then three pairs of child and grandchild.
    // Changing this layout moves the row that MatchesAFullComputationExactly edits.
    std::int64_t id = 2;
    for (std::int64_t topo = 0; topo < TOPO_COUNT; ++topo) {
        NodePtr parent = glyph(id++, 1, {topo * 3.0, -topo * 1.5, 0.25}, topo);
        parent->rotate_x = 10.0 * topo;
        parent->rotate_y = 7.0 - topo;
        // Alternates between modes 0 and 1, so neighbouring topologies use different rotation
        // modes.
        parent->rotation_mode = topo % 2;
        parent->scale_x = 1.0 + topo * 0.1;
        parent->scale_z = 0.5;
        parent->topo_scale = topo % 3 == 0 ? TOPO_SCALE_ORTAVO : 1.0;
        parent->ratio = 0.2;
        nodes.push_back(parent);
        for (int k = 0; k < 3; ++k) {
            NodePtr child =
                glyph(id++, parent->id, {20.0 * k + 5, 10.0 * k - 15, 0.5 * k}, TOPO_ROD);
            // The three children use subspaces 0, 2 and 4, so the same parent places them under
            // different settings.
            child->subspace = k * 2;
            child->rotate_z = 33.0 * k;
            child->scale_y = 1.5;
            nodes.push_back(child);
            // The grandchild has a rod as its parent, which takes the tree to depth 3 and passes
            // rotated, non-uniform scales down one more level.
            nodes.push_back(glyph(id++, child->id, {90, 45, 1}));
        }
    }
    return nodes;
}

void expect_identical(const SceneTransforms& a, const SceneTransforms& b) {
    // An assertion, because the loop indexes both states by the same row.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t row = 0; row < a.size(); ++row) {
        SCOPED_TRACE(row);
        // Exact equality is intended here: a partial refresh has to repeat the same arithmetic as
        // a full computation, not merely come close.
        EXPECT_EQ(a.world_pos[row], b.world_pos[row]);
        EXPECT_EQ(a.world_basis[row], b.world_basis[row]);
        EXPECT_EQ(a.parent_basis(row), b.parent_basis(row));
        EXPECT_EQ(a.child_local[row], b.child_local[row]);
    }
}

TEST(UpdateWorldTransformRows, MatchesAFullComputationExactly) {
    const NodeList nodes = mixed_scene();
    SceneTransforms state = compute_world_transforms(nodes, 2.5);

    // Move one parent: refresh it and its subtree, given in scrambled order.
    const std::size_t moved = 8;  // the Cube parent
    // The list is const but holds shared pointers, so the nodes can still be edited. The state
    // keeps the old values until its rows are refreshed.
    nodes[moved]->translate_x += 12.5;
    nodes[moved]->rotate_z += 40;
    nodes[moved]->scale_y = 3;
    std::vector<std::size_t> rows;
    // Collects the moved node, its children by parent_id, and its grandchildren through their
    // parent's row. The check for a negative eff_parent keeps roots from being used as an index.
    for (std::size_t row = 0; row < nodes.size(); ++row)
        if (row == moved || nodes[row]->parent_id == nodes[moved]->id ||
            (state.eff_parent[row] >= 0 &&
             nodes[state.eff_parent[row]]->parent_id == nodes[moved]->id))
            rows.push_back(row);
    // One parent, three children and three grandchildren.
    ASSERT_EQ(rows.size(), 7u);
    // Puts descendants before their ancestors, so the update must sort out the order itself; a
    // child refreshed first would use its parent's old transform.
    std::reverse(rows.begin(), rows.end());
    rows.push_back(nodes.size() + 5);  // outside the state: ignored

    update_world_transform_rows(nodes, 2.5, state, rows);
    expect_identical(state, compute_world_transforms(nodes, 2.5));
}

TEST(UpdateWorldTransformRows, RefreshingEveryRowChangesNothing) {
    const NodeList nodes = mixed_scene();
    SceneTransforms state = compute_world_transforms(nodes, 1.0);
    std::vector<std::size_t> rows(nodes.size());
    std::iota(rows.begin(), rows.end(), 0);
    update_world_transform_rows(nodes, 1.0, state, rows);
    expect_identical(state, compute_world_transforms(nodes, 1.0));
    // An empty row list is allowed and leaves the state as it was.
    update_world_transform_rows(nodes, 1.0, state, {});
    expect_identical(state, compute_world_transforms(nodes, 1.0));
}

TEST(ComputeWorldBases, DoNotDependOnBaseScale) {
    const NodeList nodes = mixed_scene();
    const WorldBases bases = compute_world_bases(nodes);
    const SceneTransforms state = compute_world_transforms(nodes, 7.0);
    ASSERT_EQ(bases.world_basis.size(), nodes.size());
    // The bases are keyed by id and the state by row, so row_of_id links the two. The state uses a
    // base scale of 7 while the bases take none, yet the values must be equal to the last bit.
    for (const auto [id, row] : state.row_of_id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(bases.world_basis.at(id), state.world_basis[row]);
        EXPECT_EQ(bases.parent_basis.at(id), state.parent_basis(row));
        EXPECT_EQ(bases.child_local.at(id), state.child_local[row]);
    }
}

TEST(ComputeWorldPositions, GivenBasesCarryTheOffsets) {
    NodeList nodes = {glyph(1, 0, {1, 0, 0}), glyph(2, 1, {1, 0, 0}), glyph(3, 2, {0, 1, 0})};
    nodes[0]->scale_x = nodes[0]->scale_y = 5;
    nodes[1]->scale_x = nodes[1]->scale_y = 7;

    // Without bases every offset is carried by the identity: raw scales are ignored.
    auto positions = compute_world_positions(nodes, 3.0);
    // The offsets simply add up: 1, then 1 + 1 along x, then one step along y.
    expect_near(positions.at(1), {1, 0, 0});
    expect_near(positions.at(2), {2, 0, 0});
    expect_near(positions.at(3), {2, 1, 0});

    // Node 1 carries its children by a quarter turn; node 2 is missing and uses the identity.
    const std::unordered_map<std::int64_t, Mat3> bases = {{1, rotation_z(90)}};
    positions = compute_world_positions(nodes, 3.0, &bases);
    // Node 1's basis turns the offset (1, 0, 0) into (0, 1, 0). Node 3's offset is not turned,
    // because a basis applies to direct children only; passed further down, it would put node 3 at
    // (0, 1, 0).
    expect_near(positions.at(2), {1, 1, 0});
    expect_near(positions.at(3), {1, 2, 0});
}

// The per-node formulas, composed node by node down the resolved hierarchy: what the batched
// pass must reproduce bit for bit.
struct NodeByNode {
    // Indexed by row. Orientation is inherited through parent_basis, while child positions are
    // carried by the parent's world_basis; the two differ under a grid.
    std::vector<Mat3> world_basis, parent_basis, child_local;
    std::vector<Vec3> world_pos;
};

// Reads just depth and eff_parent from the hierarchy, so it checks the transform formulas and
// leaves parent resolution to the table of broken hierarchies above.
NodeByNode compose_node_by_node(const NodeList& nodes, double base_scale,
                                const SceneTransforms& hierarchy) {
    const std::size_t n = nodes.size();
    NodeByNode r{std::vector<Mat3>(n), std::vector<Mat3>(n), std::vector<Mat3>(n),
                 std::vector<Vec3>(n)};
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Sorting by depth guarantees that a parent's results exist before a child reads them, which
    // list order does not when children come first.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return hierarchy.depth[a] < hierarchy.depth[b];
    });
    for (std::size_t row : order) {
        const Node& node = *nodes[row];
        const std::int64_t p = hierarchy.eff_parent[row];
        const Node* parent = p < 0 ? nullptr : nodes[p].get();
        r.child_local[row] =
            child_base_rotation(parent, node.translate_x, node.translate_y, node.subspace) *
            local_rotation_matrix(node.rotate_x, node.rotate_y, node.rotate_z, node.rotation_mode);
        // Scale stands on the right so it acts before rotation. The grouping matters as well:
        // floating-point products are not associative, and the comparison is exact.
        const Mat3 scaled =
            r.child_local[row] * Vec3(node.scale_x, node.scale_y, node.scale_z).asDiagonal();
        if (parent == nullptr) {
            r.parent_basis[row] = Mat3::Identity();
            r.world_basis[row] = scaled;
            r.world_pos[row] = {node.translate_x, node.translate_y, node.translate_z};
            continue;
        }
        // A grid hands down its rotation without its own scale; other parents hand down their full
        // basis. The Mat3 wrapper evaluates the product and gives both branches the same type.
        r.parent_basis[row] = parent->type == NODE_TYPE_GRID
                                  ? Mat3(r.parent_basis[p] * r.child_local[p])
                                  : r.world_basis[p];
        r.world_basis[row] = r.parent_basis[row] * scaled;
        // Placement uses the parent's full world_basis, even for a grid. That is why a grid scaled
        // by 3 moves a child from 10 to 30 without enlarging it.
        r.world_pos[row] =
            r.world_pos[p] + r.world_basis[p] * placement_offset(parent, node.translate_x,
                                                                 node.translate_y, node.translate_z,
                                                                 base_scale, node.subspace);
    }
    return r;
}

TEST(ComputeWorldTransforms, EqualsThePerNodeFormulasExactly) {
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken hierarchies" : "parents first");
        Random rng(broken ? 7 : 3);
        // Large enough to be shared out between threads.
        const NodeList nodes = test::random_scene(rng, 20000, broken);
        const SceneTransforms state = compute_world_transforms(nodes, 1.75);
        const NodeByNode expected = compose_node_by_node(nodes, 1.75, state);
        for (std::size_t row = 0; row < nodes.size(); ++row) {
            SCOPED_TRACE(row);
            // The checks follow the order of computation, so the first failure points to the
            // earliest wrong stage. Assertions stop there instead of reporting thousands of rows.
            ASSERT_EQ(state.child_local[row], expected.child_local[row]);
            ASSERT_EQ(state.parent_basis(row), expected.parent_basis[row]);
            ASSERT_EQ(state.world_basis[row], expected.world_basis[row]);
            ASSERT_EQ(state.world_pos[row], expected.world_pos[row]);
        }
    }
}

TEST(UpdateWorldTransformRows, EqualsAFullComputationAfterRandomEdits) {
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken hierarchies" : "parents first");
        Random rng(broken ? 11 : 5);
        const NodeList nodes = test::random_scene(rng, 2000, broken);
        // This state is carried through all 40 rounds and is never rebuilt, so a row missed in one
        // round can still show up in a later one.
        SceneTransforms state = compute_world_transforms(nodes, 3.0);
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(round);
            std::vector<std::size_t> edited;
            const std::int64_t edits = rng.uniform_int(1, 12);
            for (std::int64_t k = 0; k < edits; ++k) {
                const auto row = static_cast<std::size_t>(
                    rng.uniform_int(0, static_cast<std::int64_t>(nodes.size()) - 1));
                // Type changes too: a parent that becomes a World Grid places its children anew.
                if (rng.uniform01() < 0.1)
                    nodes[row]->type =
                        nodes[row]->type == NODE_TYPE_GRID ? NODE_TYPE_GLYPH : NODE_TYPE_GRID;
                test::randomize_placement(rng, *nodes[row]);
                edited.push_back(row);
            }
            // Descendants are needed because their transforms derive from the edited rows. The
            // same row may have been picked more than once.
            std::vector<std::size_t> rows = test::with_descendants(state, edited);
            // Any order, with repeats.
            std::reverse(rows.begin(), rows.end());
            rows.insert(rows.end(), edited.begin(), edited.end());
            update_world_transform_rows(nodes, 3.0, state, rows);
            expect_identical(state, compute_world_transforms(nodes, 3.0));
            // Once the state is wrong, later rounds would mostly repeat the same failure.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace solvane
