/*
 * Checks how a Scene turns node records into world positions, bases and draw matrices, and when it
 * computes them again. The scene shares its node list and records with the caller, so a test edits
 * a record directly and then tells the scene through touch, invalidate, register_nodes or
 * refresh_rows. Computed transforms are kept until one of these calls or a change of the list
 * makes them stale, and the next query brings them up to date. The later tests compare refreshed
 * rows with a scene built anew, measure how far children lie from their parents, and load scenes
 * from files.
 */
#include "core/spatial/scene.h"

#include <gtest/gtest.h>

#include <numeric>

#include "core/base/error.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "support/random_scene.h"
#include "support/temp_dir.h"

#include "support/test_nodes.h"

namespace solvane {
namespace {

using test::make_node;

// Allows for rounding in each matrix element where the expected value is worked out by hand. Tests
// that compare a refreshed scene with a new one use exact equality instead.
constexpr double TOLERANCE = 1e-12;

// The list is moved into shared ownership, but it holds pointers, so the scene works on the
// caller's own records. Tests rely on this when they edit a node after building the scene.
Scene scene_of(NodeList nodes, double base_scale = 1.0, double floor = NO_SCALE_FLOOR) {
    return Scene(std::make_shared<NodeList>(std::move(nodes)), base_scale, floor);
}

void expect_near(const Mat4& actual, const Mat4& expected) {
    EXPECT_LE((actual - expected).cwiseAbs().maxCoeff(), TOLERANCE) << "actual\n"
                                                                    << actual << "\nexpected\n"
                                                                    << expected;
}

// Builds an unrotated matrix: the axis scales on the diagonal and the translation in the last
// column.
Mat4 placement(Vec3 diagonal, Vec3 translation) {
    Mat4 m = Mat4::Identity();
    m.topLeftCorner<3, 3>() = diagonal.asDiagonal();
    m.topRightCorner<3, 1>() = translation;
    return m;
}

TEST(NodeDrawData, DrawnSizes) {
    auto rod = [] {
        NodePtr node = make_node(1, 0);
        node->topo = TOPO_ROD;
        return node;
    };
    // Changes the node it is given and hands the same record back, so it can wrap a call inside
    // the table.
    auto scaled = [](NodePtr node, double x, double y, double z) {
        node->scale_x = x, node->scale_y = y, node->scale_z = z;
        return node;
    };
    auto flat_grid = [] {
        NodePtr node = make_node(1, 0, Vec3::Zero(), NODE_TYPE_GRID);
        node->geometry = GEO_GRID;
        node->topo = TOPO_ROD;  // a grid is never drawn as a rod
        return node;
    };
    auto globe = [] {
        NodePtr node = make_node(1, 0, Vec3::Zero(), NODE_TYPE_GRID);
        node->geometry = GEO_SPHERE;
        return node;
    };
    struct Case {
        const char* name;
        NodePtr node;
        double base_scale, floor;
        Mat4 expected;
    };
    // The order of steps shows in the numbers. A rod has the factors 0.25, 0.25 and 5 and is moved
    // up by its z scale. With all scales 0 the floor first raises them to 0.2, giving 0.05, 0.05
    // and 1; applying the floor last would give 0.2 on every axis. The floor also turns a scale of
    // -1 into 0.2, not 1. The base scale multiplies sizes but leaves the node's translation as it
    // is.
    const Case cases[] = {
        {"rod stands on its position", rod(), 1, NO_SCALE_FLOOR,
         placement({0.25, 0.25, 5}, {0, 0, 5})},
        {"base scale multiplies raw scale", scaled(make_node(1, 0, {1, 2, 3}), 1, 2, 3), 2,
         NO_SCALE_FLOOR, placement({2, 4, 6}, {1, 2, 3})},
        {"mirrored while the floor is off", scaled(make_node(1, 0), -1, 1, 1), 1, NO_SCALE_FLOOR,
         placement({-1, 1, 1}, Vec3::Zero())},
        {"floor raises a mirrored axis", scaled(make_node(1, 0), -1, 1, 1), 1, DEFAULT_SCALE_FLOOR,
         placement({0.2, 1, 1}, Vec3::Zero())},
        {"floor before rod factors", scaled(rod(), 0, 0, 0), 1, DEFAULT_SCALE_FLOOR,
         placement({0.05, 0.05, 1}, {0, 0, 1})},
        {"flat grid ignores base scale and floor", flat_grid(), 7, DEFAULT_SCALE_FLOOR,
         placement({180, 90, 1}, Vec3::Zero())},
        {"globe at its radius", scaled(globe(), 2, 2, 2), 7, DEFAULT_SCALE_FLOOR,
         placement(Vec3::Constant(2 * GRID_GLOBE_RADIUS), Vec3::Zero())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = scene_of({c.node}, c.base_scale, c.floor);
        const DrawData data = scene.node_draw_data(*c.node);
        expect_near(data.matrix, c.expected);
        // The expected matrices are all diagonal, so the largest absolute entry is the longest
        // axis. For the unit rod that is 5.
        const double largest_axis = c.expected.topLeftCorner<3, 3>().cwiseAbs().maxCoeff();
        EXPECT_DOUBLE_EQ(data.radius, largest_axis);
        // gl_matrix holds the same numbers as floats, column by column as OpenGL reads them, so
        // the translation sits at indices 12 to 14.
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row)
                EXPECT_EQ(data.gl_matrix[col * 4 + row], static_cast<float>(data.matrix(row, col)));
    }
}

TEST(NodeDrawData, ComposesOntoTheParentBasis) {
    // The child's offset (1, 0, 0) is stretched to 2 by the parent's x scale, turned onto the y
    // axis by the 90 degrees and added to (10, 0, 0), which gives (10, 2, 0). The base scale of 3
    // enlarges the child's axes but not this offset.
    NodePtr parent = make_node(1, 0, {10, 0, 0});
    parent->rotate_z = 90;
    parent->rotation_mode = ROTATION_MODE_EULER_XYZ;
    parent->scale_x = 2;
    NodePtr child = make_node(2, 1, {1, 0, 0});
    Scene scene = scene_of({parent, child}, 3.0);
    Mat4 expected = Mat4::Identity();
    // Scale comes first and rotation second; the other order would stretch the wrong axis.
    expected.topLeftCorner<3, 3>() = rotation_z(90) * Vec3(2, 1, 1).asDiagonal() * 3.0;
    expected.topRightCorner<3, 1>() = Vec3(10, 2, 0);
    expect_near(scene.node_draw_data(*child).matrix, expected);
    expect_near(node_world_matrix(*child, scene), expected);
}

TEST(NodeDrawData, NodeOutsideTheListUsesItsOwnFields) {
    Scene scene = scene_of({make_node(1, 0)}, 2.0);
    Node loose = *make_node(1, 0, {4, 5, 6});  // same id as a listed node, but not in the list
    // The expected matrix stays unturned although rotate_z is 45. The sizes are the base scale of
    // 2 times the node's own scales, so z becomes 2 * 3 = 6.
    loose.rotate_z = 45;
    loose.scale_z = 3;
    expect_near(scene.node_draw_data(loose).matrix, placement({2, 2, 6}, {4, 5, 6}));
}

TEST(NodeDrawData, DuplicateIdsKeepTheirOwnRows) {
    NodePtr first = make_node(7, 0, {1, 0, 0});
    NodePtr second = make_node(7, 0, {2, 0, 0});
    // Rows are found by the record itself, not by its id, so two nodes that share an id still get
    // their own matrices.
    Scene scene = scene_of({first, second});
    EXPECT_EQ(scene.node_draw_data(*first).matrix(0, 3), 1.0);
    EXPECT_EQ(scene.node_draw_data(*second).matrix(0, 3), 2.0);
    EXPECT_EQ(scene.row_of(*second), 1u);
    EXPECT_EQ(scene.world_pos(7), Vec3(1, 0, 0));  // lookups by id give the first
    EXPECT_EQ(scene.node_by_id(7), second);        // the id map keeps the last
}

TEST(Scene, TouchKeepsTransformsAndInvalidateRecomputes) {
    NodePtr node = make_node(1, 0, {1, 0, 0});
    Scene scene = scene_of({node});
    EXPECT_EQ(scene.revision(), 0u);
    EXPECT_EQ(scene.world_pos(1), Vec3(1, 0, 0));

    // An edit to a record is not noticed by itself. touch raises the revision but keeps the
    // computed transforms, so the old position is still returned until invalidate drops them.
    node->translate_x = 5;
    scene.touch();
    EXPECT_EQ(scene.revision(), 1u);
    EXPECT_EQ(scene.world_pos(1), Vec3(1, 0, 0));

    scene.invalidate();
    EXPECT_EQ(scene.revision(), 2u);
    EXPECT_EQ(scene.world_pos(1), Vec3(5, 0, 0));
    EXPECT_EQ(scene.node_draw_data(*node).matrix(0, 3), 5.0);
}

TEST(Scene, SettingBaseScaleOrFloorInvalidates) {
    NodePtr node = make_node(1, 0);
    Scene scene = scene_of({node}, 1.0);
    EXPECT_EQ(scene.node_draw_data(*node).radius, 1.0);
    scene.set_base_scale(2.5);
    EXPECT_EQ(scene.node_draw_data(*node).radius, 2.5);
    // No invalidate call is needed for this edit, because setting the floor drops the computed
    // transforms as well.
    node->scale_x = node->scale_y = node->scale_z = 0;
    scene.set_scale_floor(DEFAULT_SCALE_FLOOR);
    // The floor applies after the base scale: 0 * 2.5 = 0 is raised to 0.2. Applied before it, the
    // result would be 0.2 * 2.5 = 0.5.
    EXPECT_EQ(scene.node_draw_data(*node).radius, 0.2);
    // Each setter raises the revision once, and the queries in between do not raise it.
    EXPECT_EQ(scene.revision(), 2u);
}

TEST(Scene, RegisterAndRemoveNodes) {
    Scene scene = scene_of({make_node(1, 0, {1, 0, 0})});
    // The query makes the scene compute its transforms, so the registration that follows has to
    // extend existing results.
    EXPECT_EQ(scene.transforms().size(), 1u);

    NodePtr child = make_node(2, 1, {1, 0, 0});
    // A new node goes into the list first and is registered afterwards; register_nodes does not
    // add it to the list.
    scene.nodes().push_back(child);
    scene.register_nodes({child});
    EXPECT_EQ(scene.revision(), 1u);
    EXPECT_EQ(scene.node_by_id(2), child);
    EXPECT_EQ(scene.world_pos(2), Vec3(2, 0, 0));

    NodeList batch = {make_node(3, 2, {1, 0, 0}), make_node(4, 3, {1, 0, 0})};
    scene.nodes().insert(scene.nodes().end(), batch.begin(), batch.end());
    // A batch raises the revision once, however many nodes it holds. Node 4 hangs below 3, 3 below
    // 2 and 2 below 1, each one unit along x, so it lands at 4.
    scene.register_nodes(batch);
    EXPECT_EQ(scene.revision(), 2u);
    EXPECT_EQ(scene.world_pos(4), Vec3(4, 0, 0));
    EXPECT_EQ(scene.draw_data().size(), 4u);

    // A registered node replaces an earlier one with its id in the lookup.
    NodePtr replacement = make_node(2, 0);
    scene.nodes().push_back(replacement);
    scene.register_nodes({replacement});
    EXPECT_EQ(scene.node_by_id(2), replacement);

    // Removal edits the list in place; invalidating is enough to forget the removed records.
    std::erase_if(scene.nodes(), [](const NodePtr& n) { return n->id == 2 || n->id == 4; });
    scene.invalidate();
    EXPECT_EQ(scene.node_by_id(2), nullptr);
    EXPECT_EQ(scene.world_pos(4), std::nullopt);
    EXPECT_EQ(scene.world_pos(3), Vec3(1, 0, 0));  // its parent is gone: a root now
    // Both records with id 2 were removed along with 4, which leaves 1 and 3.
    EXPECT_EQ(scene.draw_data().size(), 2u);
}

TEST(Scene, ListChangedWithoutRegistrationIsRecomputed) {
    Scene scene = scene_of({make_node(1, 0, {1, 0, 0})});
    EXPECT_EQ(scene.transforms().size(), 1u);
    scene.nodes().push_back(make_node(2, 1, {1, 0, 0}));
    // The query sees that the list has grown and computes the transforms again, without any call
    // to register or invalidate.
    EXPECT_EQ(scene.world_pos(2), Vec3(2, 0, 0));
    const std::size_t rows[] = {0, 1};
    scene.nodes().pop_back();
    // Row 1 no longer exists after the removal. The refresh reports false instead of touching it,
    // and the next query works from the shorter list.
    EXPECT_FALSE(scene.refresh_rows(rows));
    EXPECT_EQ(scene.draw_data().size(), 1u);
}

TEST(Scene, RefreshRowsMovesOnlyTheGivenRowsWithoutRevision) {
    NodeList nodes;
    // Makes two chains of three: 1 and 4 are roots, 2 and 3 follow 1, and 5 and 6 follow 4.
    for (std::int64_t id = 1; id <= 6; ++id)
        nodes.push_back(make_node(id, id % 3 == 1 ? 0 : id - 1, {1, 0, 0}));
    nodes[1]->topo = TOPO_SPHERE;
    Scene scene = scene_of(nodes, 2.0);

    EXPECT_FALSE(scene.refresh_rows(std::vector<std::size_t>{0}));  // stale: full computation
    const std::uint64_t revision = scene.revision();

    nodes[4]->translate_y = 3;
    nodes[4]->rotate_x = 30;
    // Node 6 hangs below 5 and moves with it, so both are passed; refresh_rows computes only the
    // rows it is given. The unknown id 99 is dropped.
    const std::vector<std::size_t> rows = scene.rows_for_ids({5, 6, 99});
    EXPECT_EQ(rows, (std::vector<std::size_t>{4, 5}));
    EXPECT_TRUE(scene.refresh_rows(rows));
    // A refresh does not raise the revision, so code that watches the revision does not learn of
    // it.
    EXPECT_EQ(scene.revision(), revision);

    // The new scene shares the edited records and computes everything from the start. Exact
    // equality also shows that the rows not refreshed were left correct.
    Scene fresh = scene_of(nodes, 2.0);
    const auto refreshed = scene.draw_data();
    const auto expected = fresh.draw_data();
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(refreshed[row].matrix, expected[row].matrix);
        EXPECT_EQ(refreshed[row].gl_matrix, expected[row].gl_matrix);
    }
}

TEST(Scene, RefreshRowsOnAStaleSceneStillLeavesDrawDataCurrent) {
    NodePtr node = make_node(1, 0, {1, 0, 0});
    Scene scene = scene_of({node});
    EXPECT_EQ(scene.draw_data()[0].matrix(0, 3), 1.0);
    node->translate_x = 9;
    scene.invalidate();
    // False means the rows could not be updated on their own. The caller needs no further step,
    // since the next draw_data call gives current values.
    EXPECT_FALSE(scene.refresh_rows(std::vector<std::size_t>{0}));
    EXPECT_EQ(scene.draw_data()[0].matrix(0, 3), 9.0);
}

TEST(Scene, QueriesByIdGiveCopies) {
    NodePtr parent = make_node(1, 0);
    parent->scale_x = 3;
    parent->scale_y = 4;
    Scene scene = scene_of({parent, make_node(2, 1, {1, 0, 0})});
    // The child's own scale is 1 on every axis, so its world scale is the one it inherits from the
    // parent.
    EXPECT_EQ(scene.world_scale(2), Vec3(3, 4, 1));
    EXPECT_EQ(scene.world_scale(9), std::nullopt);
    EXPECT_EQ(scene.basis_matrices(9).has_value(), false);

    auto bases = scene.basis_matrices(2);
    ASSERT_TRUE(bases.has_value());
    EXPECT_EQ(bases->parent_basis, Mat3(Vec3(3, 4, 1).asDiagonal()));
    // Clearing the returned bases must not reach the scene's own data, which the next line reads
    // again.
    bases->world_basis.setZero();
    EXPECT_EQ(scene.basis_matrices(2)->world_basis, Mat3(Vec3(3, 4, 1).asDiagonal()));
}

TEST(Scene, NodeKinds) {
    const NodeList nodes = {
        make_node(9, 0, {}, NODE_TYPE_WORLD),  make_node(2, 0, {}, NODE_TYPE_GRID),
        make_node(3, 0, {}, NODE_TYPE_CAMERA), make_node(4, 0, {}, NODE_TYPE_WORLD),
        make_node(5, 2, {}, NODE_TYPE_LINK),   make_node(6, 2, {}, 42)};
    Scene scene = scene_of(nodes);
    EXPECT_EQ(scene.node_by_id(3), nodes[2]);
    EXPECT_EQ(scene.node_by_id(8), nullptr);
    // Of the two World rows, 9 and 4, the one with the lower id is chosen, not the first in the
    // list.
    EXPECT_EQ(scene.world_node(), nodes[3]);

    // Reused while the revision stands; looked up again after any change.
    nodes[0]->id = 1;
    EXPECT_EQ(scene.world_node(), nodes[3]);
    // touch is enough here: the World row is looked up again for each new revision, with no need
    // to recompute transforms.
    scene.touch();
    EXPECT_EQ(scene.world_node(), nodes[0]);
    EXPECT_EQ(scene_of({}).world_node(), nullptr);
}

TEST(WorstChildPlacementRatio, MeasuresInParentRadii) {
    NodePtr near_parent = make_node(1, 0);
    NodePtr far_parent = make_node(2, 0, {100, 0, 0});
    NodePtr hidden = make_node(10, 1, {6, 0, 0});
    hidden->hide = 1;
    NodePtr world = make_node(11, 1, {50, 0, 0}, NODE_TYPE_WORLD);
    NodePtr camera = make_node(12, 2, {90, 0, 0}, NODE_TYPE_CAMERA);
    NodePtr tie = make_node(13, 2, {6, 0, 0});  // the same ratio as `hidden`, later in the list
    // Radius 0 would divide by zero; the base scale stands in. Its children collapse onto it.
    NodePtr flat = make_node(3, 0, {0, 0, 0});
    flat->scale_x = flat->scale_y = flat->scale_z = 0;
    NodePtr flat_child = make_node(14, 3, {0, 0, 8});
    const NodeList nodes = {near_parent, far_parent, hidden, world, camera, tie, flat, flat_child};
    // The record is shared with the list above, so the change still counts. The parent's radius
    // becomes 2 * 2 = 4 with the base scale used below.
    far_parent->scale_x = 2;

    struct Case {
        const char* name;
        std::unordered_set<std::int64_t> parents;
        PlacementRatio expected;
    };
    // Each result is the largest ratio and the id of the parent it belongs to, or -1 when no child
    // counts. The hidden child lies 6 from a parent of radius 2, so 3; the tie lies 6 * 2 = 12
    // from a parent of radius 4, also 3. The World and camera rows would give 25 and 45 if they
    // counted.
    const Case cases[] = {
        {"no parents", {}, {0.0, -1}},
        {"unknown parent", {77}, {0.0, -1}},
        {"hidden children count, World rows do not", {1}, {3.0, 1}},
        {"camera rows do not count", {2}, {3.0, 2}},
        {"first of equal ratios wins", {1, 2}, {3.0, 1}},
        {"zero radius falls back to the base scale", {3}, {0.0, 3}},
        {"largest across parents", {1, 3}, {3.0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene = scene_of(nodes, 2.0);
        EXPECT_EQ(scene.worst_child_placement_ratio(c.parents), c.expected);
    }
}

TEST(WorstChildPlacementRatio, ChildOnItsParentCountsAsZero) {
    Scene scene = scene_of({make_node(1, 0), make_node(2, 1)});
    // A ratio of 0 with a parent id differs from 0 with -1: here a child was measured and lies
    // exactly on its parent.
    EXPECT_EQ(scene.worst_child_placement_ratio({1}), (PlacementRatio{0.0, 1}));
}

TEST(WorstChildPlacementRatio, ParentIdZeroIsNoParent) {
    // A file may hold a node with id 0; roots are still not its children.
    Scene scene =
        scene_of({make_node(0, 0), make_node(1, 0, {50, 0, 0}), make_node(2, 0, {0, 9, 0})});
    EXPECT_EQ(scene.worst_child_placement_ratio({0}), (PlacementRatio{0.0, -1}));
}

// The list, the scene's id lookup and every other holder share the records themselves.
TEST(Scene, HoldersShareRecordsThroughEditsOfTheList) {
    auto nodes = std::make_shared<NodeList>(allocate_nodes(3));
    for (std::int64_t i = 0; i < 3; ++i) (*nodes)[i]->id = i + 1;
    // The scene takes the same list object, not a copy, so edits through either name are seen by
    // both.
    Scene scene(nodes);
    EXPECT_EQ(&scene.nodes(), nodes.get());
    const NodePtr selected = scene.node_by_id(2);
    EXPECT_EQ(selected, (*nodes)[1]);

    // Appending reallocates the list but never moves a record.
    NodeList added;
    // Ids 4 to 999 in order, so the node with id n is at index n - 4; id 500 is added[496], as
    // used further down.
    for (std::int64_t id = 4; id < 1000; ++id) added.push_back(make_node(id, 2));
    nodes->insert(nodes->end(), added.begin(), added.end());
    scene.register_nodes(added);
    EXPECT_EQ(scene.node_by_id(2), selected);
    EXPECT_EQ(scene.node_by_id(999), added.back());
    EXPECT_EQ(scene.world_pos(999), Vec3::Zero());

    // Deleting leaves every other holder on its own record, and the removed record alive.
    const NodePtr third = scene.node_by_id(3);
    std::erase_if(*nodes, [](const NodePtr& node) { return node->id == 2; });
    scene.invalidate();
    EXPECT_EQ(scene.node_by_id(3), third);
    EXPECT_EQ(scene.node_by_id(2), nullptr);
    EXPECT_EQ(scene.node_by_id(500), added[496]);
    EXPECT_EQ(selected->id, 2);
    selected->translate_x = 4;  // still a valid record for whoever holds it
    // The removed record has no row any more, yet it can still be measured: as with any node
    // outside the list, its own fields are used, hence the 4.
    EXPECT_EQ(scene.row_of(*selected), std::nullopt);
    EXPECT_EQ(scene.node_draw_data(*selected).matrix(0, 3), 4.0);

    // A record of a block outlives the list and the scene.
    const NodePtr first = (*nodes)[0];
    nodes->clear();
    scene.invalidate();
    EXPECT_EQ(first->id, 1);
}

TEST(Scene, RefreshedDrawDataEqualsAFreshBakeAfterRandomEdits) {
    // The fixed seed makes every run edit the same scene in the same way, so a failure can be
    // repeated.
    Random rng(17);
    const NodeList nodes = test::random_scene(rng, 1500, true);
    for (const double floor : {NO_SCALE_FLOOR, DEFAULT_SCALE_FLOOR}) {
        SCOPED_TRACE(floor);
        // Both scenes work on the same records, so the edits add up over the rounds and carry over
        // from the first floor to the second.
        Scene scene = scene_of(nodes, 1.5, floor);
        (void)scene.draw_data();
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            std::vector<std::size_t> edited;
            for (int k = 0; k < 5; ++k) {
                const auto row = static_cast<std::size_t>(
                    rng.uniform_int(0, static_cast<std::int64_t>(nodes.size()) - 1));
                test::randomize_placement(rng, *nodes[row]);
                edited.push_back(row);
            }
            // A moved node moves everything below it, so the edited rows are widened to their
            // descendants before the refresh. The assertion makes sure the partial path was taken;
            // a false here would leave the full computation to be compared with itself.
            ASSERT_TRUE(scene.refresh_rows(test::with_descendants(scene.transforms(), edited)));
            Scene fresh = scene_of(nodes, 1.5, floor);
            const DrawArrays& refreshed = scene.draw_data();
            const DrawArrays& expected = fresh.draw_data();
            for (std::size_t row = 0; row < nodes.size(); ++row) {
                SCOPED_TRACE(row);
                // The comparison is exact, so the partial refresh and the full computation must
                // carry out the same arithmetic in the same order. A rewrite of one that only
                // changes rounding fails here.
                ASSERT_EQ(refreshed.matrix[row], expected.matrix[row]);
                ASSERT_EQ(refreshed.radius[row], expected.radius[row]);
                // One node on its own gives the same numbers as the baked rows.
                ASSERT_EQ(node_world_matrix(*nodes[row], scene), to_mat4(expected.matrix[row]));
            }
        }
    }
}

TEST(SceneLoad, ReadsANodeFileWithDefaults) {
    const test::TempDir dir;
    NodePtr parent = make_node(1, 0, {1, 2, 3});
    parent->topo = TOPO_SPHERE;
    // Under a sphere topology the child's translation is not a plain offset: 90 in x acts as an
    // angle and puts the child on the parent's y axis.
    const NodeList saved = {parent, make_node(2, 1, {90, 0, 0})};
    const auto path = dir / "scene_node.csv";
    save_node_csv(saved, path);

    Scene scene = Scene::load(path);
    EXPECT_EQ(scene.base_scale(), DEFAULT_BASE_SCALE);
    EXPECT_EQ(scene.scale_floor(), NO_SCALE_FLOOR);
    ASSERT_EQ(scene.nodes().size(), 2u);
    const Vec3 child = *scene.world_pos(2);
    // The child ends up one parent radius from the parent's centre along y. The parent's scale is
    // 1, so that radius is the default base scale.
    EXPECT_NEAR((child - Vec3(1, 2 + DEFAULT_BASE_SCALE, 3)).norm(), 0.0, TOLERANCE);
}

TEST(SceneLoad, ReportsTheFileThatFailed) {
    const test::TempDir dir;
    // A file without even a header cannot be read as nodes.
    const auto path = dir.write("empty_node.csv", "");
    try {
        (void)Scene::load(path, 1.0, DEFAULT_SCALE_FLOOR);
        FAIL() << "expected an error";
    } catch (const Error& error) {
        // Only the file name is looked for, so the rest of the message can change without breaking
        // the test.
        EXPECT_NE(std::string(error.what()).find("empty_node.csv"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace solvane
