/*
 * Checks saving part of a scene as a fragment of its own. plan_selection decides which ids are
 * written, including descendants, ancestors, links and the World row, and describe_plan turns that
 * plan into a message. build_selection returns copies of those nodes, and a node whose parent
 * stays behind is cut loose either raw or with its world placement baked into its own fields.
 * Baking relies on decompose_basis, which splits a matrix into rotation, scale and shear, and on
 * euler_xyz_from_matrix for the angles, so both are also tested alone. Scenes are built by hand,
 * some with cycles, missing parents or unreadable link ends.
 */
#include "core/editing/selection_export.h"

#include <gtest/gtest.h>

#include <Eigen/LU>

#include <cmath>
#include <limits>

#include "support/test_nodes.h"

namespace solvane {
namespace {

using test::make_node;

// Used where values have gone through trigonometry or matrix products. Values that must be carried
// over unchanged are compared with EXPECT_EQ instead.
constexpr double TOLERANCE = 1e-9;
// Every scene here shares this scale, so draw matrices of an original and a reopened fragment can
// be compared directly.
constexpr double BASE_SCALE = 2.0;

// The A-end is the link's parent_id, so a link is also a child of that node. The B-end stays an
// ExtraValue so that tests can pass text or real numbers.
NodePtr make_link(std::int64_t id, std::int64_t a_end, ExtraValue b_end) {
    NodePtr link = make_node(id, a_end, Vec3::Zero(), NODE_TYPE_LINK);
    link->extras.set("child_id", std::move(b_end));
    return link;
}

Scene scene_of(NodeList nodes) {
    return Scene(std::make_shared<NodeList>(std::move(nodes)), BASE_SCALE);
}

std::vector<std::int64_t> ids_of(const NodeList& nodes) {
    std::vector<std::int64_t> ids;
    for (const NodePtr& node : nodes) ids.push_back(node->id);
    return ids;
}

void expect_near(const Mat4& actual, const Mat4& expected) {
    // Compares the largest difference of any single element, so one wrong entry cannot be averaged
    // away.
    EXPECT_LE((actual - expected).cwiseAbs().maxCoeff(), TOLERANCE) << "actual\n"
                                                                    << actual << "\nexpected\n"
                                                                    << expected;
}

void expect_near(const Mat3& actual, const Mat3& expected) {
    EXPECT_LE((actual - expected).cwiseAbs().maxCoeff(), TOLERANCE) << "actual\n"
                                                                    << actual << "\nexpected\n"
                                                                    << expected;
}

void expect_near(const Vec3& actual, const Vec3& expected) {
    EXPECT_LE((actual - expected).cwiseAbs().maxCoeff(), TOLERANCE)
        << "actual   " << actual.transpose() << "\nexpected " << expected.transpose();
}

// A World row, a rotated and stretched Sphere parent and a child on its surface with a child of
// its own.
NodeList sphere_scene() {
    NodePtr world = make_node(1, 0, Vec3::Zero(), NODE_TYPE_WORLD);
    NodePtr parent = make_node(2, 0, {10, -4, 3});
    parent->topo = TOPO_SPHERE;
    parent->rotate_z = 20;
    parent->scale_x = 1.5;
    parent->scale_y = 1.5;
    parent->scale_z = 1.5;
    NodePtr child = make_node(3, 2, {30, 45, 0.5});
    child->rotate_x = 10;
    child->rotation_mode = ROTATION_MODE_HEADING_TILT_ROLL;
    child->topo = TOPO_CUBE;
    NodePtr grandchild = make_node(4, 3, {0.2, 0.3, 0.1});
    grandchild->subspace = 2;
    return {world, parent, child, grandchild};
}

TEST(BuildSelection, BakedChildReopensWhereItWas) {
    Scene scene = scene_of(sphere_scene());
    // Taken from the original scene, as the baked node must hold exactly this position in its own
    // translate fields.
    const Vec3 world_pos = *scene.world_pos(3);
    const SelectionExport result = build_selection(scene, {3});

    // Node 4 comes along as a descendant and World row 1 as scene settings. Parent 2 stays behind,
    // which is why 3 is detached.
    EXPECT_EQ(ids_of(result.nodes), (std::vector<std::int64_t>{1, 3, 4}));
    EXPECT_EQ(result.detached_ids(), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(result.descendants_added(), 1u);
    EXPECT_TRUE(result.approximated_ids.empty());
    const Node& baked = *result.nodes[1];
    EXPECT_EQ(baked.parent_id, 0);
    // The source used another rotation mode. Baking writes its angles for this one, so the mode
    // has to change with them.
    EXPECT_EQ(baked.rotation_mode, ROTATION_MODE_EULER_XYZ);
    EXPECT_EQ(Vec3(baked.translate_x, baked.translate_y, baked.translate_z), world_pos);
    EXPECT_EQ(baked.topo, TOPO_CUBE);  // the frame it offers its own children is unchanged
    EXPECT_EQ(baked.branch_level, 0);
    EXPECT_EQ(result.nodes[2]->branch_level, 1);

    // Reopened at the same base scale, the fragment draws exactly where it did.
    Scene reopened = scene_of(result.nodes);
    // Node 4 keeps its parent, so it lands in the right place only if baked node 3 offers it the
    // same frame as before.
    for (std::int64_t id : {3, 4}) {
        SCOPED_TRACE(id);
        expect_near(reopened.node_draw_data(*reopened.node_by_id(id)).matrix,
                    scene.node_draw_data(*scene.node_by_id(id)).matrix);
    }
    // Exports copy: the scene is unchanged.
    EXPECT_EQ(scene.node_by_id(3)->parent_id, 2);
    EXPECT_EQ(scene.node_by_id(3)->translate_x, 30);
    EXPECT_NE(scene.node_by_id(3).get(), result.nodes[1].get());
}

TEST(BuildSelection, RawPolicyOnlyCutsTheParent) {
    Scene scene = scene_of(sphere_scene());
    const SelectionExport result =
        build_selection(scene, {3}, {.include_descendants = false, .detach = DETACH_RAW});
    ASSERT_EQ(ids_of(result.nodes), (std::vector<std::int64_t>{1, 3}));
    // Comparing whole nodes shows that raw detaching leaves translation, rotation and mode as they
    // were. These were relative to the sphere parent and are now read from the root.
    Node expected = *scene.node_by_id(3);
    expected.parent_id = 0;
    expected.branch_level = 0;
    EXPECT_EQ(*result.nodes[1], expected);
}

TEST(BuildSelection, AncestorsPolicyWritesTheParentChain) {
    Scene scene = scene_of(sphere_scene());
    const ExportOptions options{.detach = DETACH_ANCESTORS};
    const SelectionPlan plan = plan_selection(scene, {3}, options);
    // Parent 2 is written too, so node 3 keeps its parent and nothing has to be detached. The
    // fourth row in the message is the World row.
    EXPECT_EQ(plan.ids, (std::vector<std::int64_t>{2, 3, 4}));
    EXPECT_TRUE(plan.detached_ids.empty());
    EXPECT_EQ(plan.ancestors_added, 1u);
    EXPECT_EQ(describe_plan(plan, 1),
              "4 row(s) from 1 selected, +1 descendant(s), +1 parent(s), + scene settings.");
    const SelectionExport result = build_selection(scene, {3}, options);
    Node expected = *scene.node_by_id(3);  // untouched but for its level in the fragment
    // World row 1 does not count as a level: parent 2 is a root and node 3 is one below it.
    expected.branch_level = 1;
    EXPECT_EQ(*result.nodes[2], expected);
}

TEST(BuildSelection, ShearedBasisIsApproximated) {
    // Stretching x by 2 after a 45 degree turn gives the columns (1.41, 0.71) and (-1.41, 0.71).
    // They are no longer perpendicular: their dot product is -1.5 and each squared length is 2.5,
    // so the shear is 1.5 / 2.5 = 0.6. No rotation and scale can reproduce that.
    NodePtr parent = make_node(1, 0);
    parent->scale_x = 2;
    NodePtr turned = make_node(2, 1, {1, 0, 0});
    turned->rotate_z = 45;
    turned->rotation_mode = ROTATION_MODE_EULER_XYZ;
    NodePtr straight = make_node(3, 1, {0, 1, 0});
    Scene scene = scene_of({parent, turned, straight});

    const Mat3 basis = scene.basis_matrices(2)->world_basis;
    EXPECT_NEAR(decompose_basis(basis).shear, 0.6, 0.01);

    const SelectionExport result = build_selection(scene, {2, 3});
    EXPECT_EQ(result.approximated_ids, (std::vector<std::int64_t>{2}));
    // The scene has no World row, so index 1 is node 3. It is not turned, so the parent's stretch
    // runs along its own axes and becomes a plain scale of 2, 1, 1.
    const Node& exact = *result.nodes[1];
    EXPECT_EQ(Vec3(exact.scale_x, exact.scale_y, exact.scale_z), Vec3(2, 1, 1));
    expect_near(Vec3(exact.rotate_x, exact.rotate_y, exact.rotate_z), Vec3::Zero());
}

TEST(BuildSelection, MirroredParentGivesNegativeZScale) {
    NodePtr parent = make_node(1, 0);
    parent->scale_x = -1;
    NodePtr child = make_node(2, 1, {1, 2, 3});
    child->rotate_y = 30;
    Scene scene = scene_of({parent, child});
    const Mat3 basis = scene.basis_matrices(2)->world_basis;

    const SelectionExport result = build_selection(scene, {2});
    const Node& baked = *result.nodes[0];
    // A mirrored basis has a negative determinant, which no rotation has. The sign therefore goes
    // into one scale factor, z, and the rotation stays proper.
    EXPECT_LT(baked.scale_z, 0);
    EXPECT_TRUE(result.approximated_ids.empty());
    const Mat3 rotation =
        local_rotation_matrix(baked.rotate_x, baked.rotate_y, baked.rotate_z, baked.rotation_mode);
    EXPECT_NEAR(rotation.determinant(), 1.0, TOLERANCE);
    // Rotation times scale must give back the world basis, which shows that moving the sign to z
    // changed nothing in the result.
    expect_near(Mat3(rotation * Vec3(baked.scale_x, baked.scale_y, baked.scale_z).asDiagonal()),
                basis);
    // The parent's scale of -1 turns the child's x of 1 into -1; y and z pass through.
    EXPECT_EQ(Vec3(baked.translate_x, baked.translate_y, baked.translate_z), Vec3(-1, 2, 3));
}

TEST(BuildSelection, OnlyTranslateAndRotateRatesCountAsAnimated) {
    // The children are selected without this parent, so all three are detached. Of these, the one
    // with only a scale rate must not be reported.
    NodePtr parent = make_node(1, 0);
    NodePtr spinning = make_node(2, 1);
    spinning->rotate_rate_z = 5;
    NodePtr drifting = make_node(3, 1);
    drifting->translate_rate_x = -1;
    NodePtr growing = make_node(4, 1);
    growing->scale_rate_x = 2;
    Scene scene = scene_of({parent, spinning, drifting, growing});
    // The report depends on the nodes' rates and not on how they are detached, so both policies
    // must give the same ids.
    for (DetachPolicy policy : {DETACH_BAKE, DETACH_RAW}) {
        const SelectionExport result = build_selection(scene, {2, 3, 4}, {.detach = policy});
        EXPECT_EQ(result.animated_detached, (std::vector<std::int64_t>{2, 3}));
    }
}

TEST(BuildSelection, WorldRowComesFirstWithItsId) {
    // The scene holds two World rows, 9 before 7. One is written, row 7, and it goes ahead of the
    // glyph although its id is larger.
    NodeList nodes = {make_node(5, 0), make_node(9, 0, Vec3::Zero(), NODE_TYPE_WORLD),
                      make_node(7, 0, Vec3::Zero(), NODE_TYPE_WORLD)};
    Scene scene = scene_of(nodes);
    SelectionExport result = build_selection(scene, {5});
    EXPECT_EQ(ids_of(result.nodes), (std::vector<std::int64_t>{7, 5}));
    // The count includes the World row.
    EXPECT_EQ(result.count, 2u);
    EXPECT_TRUE(result.world_row());
    result = build_selection(scene, {5}, {.include_world_row = false});
    EXPECT_EQ(ids_of(result.nodes), (std::vector<std::int64_t>{5}));
}

TEST(BuildSelection, NothingSelectedGivesNoNodes) {
    Scene scene = scene_of(sphere_scene());
    // A World row cannot be selected as content. With nothing else to write it is not added as
    // settings either, so the plan stays empty.
    const SelectionPlan plan = plan_selection(scene, {1});  // only the World row
    EXPECT_EQ(plan.count, 0u);
    EXPECT_FALSE(plan.world_row);
    EXPECT_EQ(describe_plan(plan, 1), "Nothing to save — select one or more glyphs first.");
    // Id 99 names no node and is passed over without an error.
    const SelectionExport result = build_selection(scene, {1, 99});
    EXPECT_TRUE(result.nodes.empty());
    EXPECT_EQ(result.count, 0u);
    EXPECT_FALSE(result.world_row());
}

TEST(PlanSelection, LinksBetweenWrittenNodesComeAlong) {
    // Link 4 points at 77, which does not exist. Link 5 holds its B-end as text, which still reads
    // as id 1.
    Scene scene = scene_of({make_node(1, 0), make_node(2, 0), make_link(3, 1, 2),
                            make_link(4, 1, std::int64_t{77}), make_link(5, 2, "1")});
    // A link is a child of its A-end, so descendants bring links along by themselves.
    SelectionPlan plan = plan_selection(scene, {1, 2});
    EXPECT_EQ(plan.ids, (std::vector<std::int64_t>{1, 2, 3, 5}));
    // All three links are reached as children of 1 and 2 and counted here, even though link 4 is
    // then dropped for its missing end.
    EXPECT_EQ(plan.descendants_added, 3u);
    EXPECT_EQ(plan.links_added, 0u);
    EXPECT_EQ(plan.dropped_links, 1u);

    const ExportOptions only_selected{.include_descendants = false};
    // Without descendants, links 3 and 5 are found because both of their ends are written, and are
    // counted as links. Link 4 was selected by hand, but that does not save it.
    plan = plan_selection(scene, {1, 2, 4}, only_selected);
    EXPECT_EQ(plan.ids, (std::vector<std::int64_t>{1, 2, 3, 5}));
    EXPECT_EQ(plan.links_added, 2u);
    EXPECT_EQ(plan.dropped_links, 1u);
    EXPECT_FALSE(plan.world_row);
    EXPECT_EQ(describe_plan(plan, 3),
              "4 row(s) from 3 selected, +2 link(s).  1 link(s) dropped — the node at the other "
              "end is not in the selection.");

    // A selected link whose A-end stays behind is re-rooted like any node.
    plan = plan_selection(scene, {1, 5}, only_selected);
    EXPECT_EQ(plan.ids, (std::vector<std::int64_t>{1, 5}));
    EXPECT_EQ(plan.detached_ids, (std::vector<std::int64_t>{5}));
    // Here the A-end is selected and the B-end, node 1, is not. Such a link has nothing to point
    // at and is dropped, not re-rooted.
    plan = plan_selection(scene, {2, 5}, only_selected);
    EXPECT_EQ(plan.ids, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(plan.dropped_links, 1u);
}

TEST(PlanSelection, UnreadableLinkEndsNameNoNode) {
    // A node with id 0 must not catch link ends that read as 0.
    const ExtraValue unreadable[] = {std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(),
                                     1e30,
                                     -1e19,
                                     "abc",
                                     ExtraValue{}};
    for (const ExtraValue& b_end : unreadable) {
        SCOPED_TRACE(::testing::PrintToString(b_end.as_number()));
        Scene scene = scene_of({make_node(0, 0), make_node(1, 0), make_link(2, 1, b_end)});
        const SelectionPlan plan = plan_selection(scene, {0, 1, 2});
        EXPECT_EQ(plan.ids, (std::vector<std::int64_t>{0, 1}));
        EXPECT_EQ(plan.dropped_links, 1u);
    }
    // A real number is truncated.
    Scene scene = scene_of({make_node(1, 0), make_node(4, 0), make_link(2, 1, 4.75)});
    EXPECT_EQ(plan_selection(scene, {1, 4}, {.include_descendants = false}).links_added, 1u);
}

TEST(PlanSelection, ParentIdZeroIsNeverAParent) {
    // A file may hold a node with id 0; roots are still not its children.
    Scene scene = scene_of({make_node(0, 0), make_node(1, 0), make_node(2, 1), make_node(3, 2)});
    SelectionPlan plan = plan_selection(scene, {0});
    EXPECT_EQ(plan.ids, (std::vector<std::int64_t>{0}));
    EXPECT_EQ(plan.descendants_added, 0u);
    // The way up from node 2 adds node 1 and ends there, because that node's parent id is 0, even
    // though a node 0 exists. Node 3 is added as a descendant.
    plan = plan_selection(scene, {2}, {.detach = DETACH_ANCESTORS});
    EXPECT_EQ(plan.ids, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(plan.ancestors_added, 1u);
    plan = plan_selection(scene, {0, 1});
    // Node 1 has parent id 0 and so was a root already. It has no parent to be cut from.
    EXPECT_TRUE(plan.detached_ids.empty());
}

TEST(PlanSelection, DescendantsAncestorsAndBrokenHierarchies) {
    // One list holds a chain 2 to 5 below the World row, a two-node cycle and a node whose parent
    // does not exist, so the cases differ only in selection and options.
    NodeList nodes = {make_node(1, 0, Vec3::Zero(), NODE_TYPE_WORLD),
                      make_node(2, 1),  // under the World row
                      make_node(3, 2),
                      make_node(4, 3),
                      make_node(5, 4),
                      make_node(6, 7),  // 6 and 7 form a cycle
                      make_node(7, 6),
                      make_node(8, 99)};  // parent missing
    Scene scene = scene_of(nodes);
    struct Case {
        const char* name;
        std::unordered_set<std::int64_t> selected;
        ExportOptions options;
        std::vector<std::int64_t> ids, detached;
        std::size_t descendants, ancestors;
    };
    // Going up from 4 adds 3 and 2 and stops at the World row, so 2 is detached from it. In the
    // cycle the walk from 6 finds 7 and ends on meeting 6 again; both parents are written, so
    // neither node is detached. Node 8 asks for ancestors, but 99 does not exist, so it is
    // detached.
    const Case cases[] = {
        {"subtree", {3}, {}, {3, 4, 5}, {3}, 2, 0},
        {"without descendants", {3}, {.include_descendants = false}, {3}, {3}, 0, 0},
        {"ancestors stop below the World row",
         {4},
         {.include_descendants = false, .detach = DETACH_ANCESTORS},
         {2, 3, 4},
         {2},
         0,
         2},
        {"cycle", {6}, {}, {6, 7}, {}, 1, 0},
        {"cycle upward",
         {6},
         {.include_descendants = false, .detach = DETACH_ANCESTORS},
         {6, 7},
         {},
         0,
         1},
        {"missing parent", {8}, {.detach = DETACH_ANCESTORS}, {8}, {8}, 0, 0},
        {"unknown and non-visual ids", {1, 42}, {}, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SelectionPlan plan = plan_selection(scene, c.selected, c.options);
        EXPECT_EQ(plan.ids, c.ids);
        EXPECT_EQ(plan.detached_ids, c.detached);
        EXPECT_EQ(plan.descendants_added, c.descendants);
        EXPECT_EQ(plan.ancestors_added, c.ancestors);
        // The World row goes along only when something else is written, and then adds one to the
        // count.
        EXPECT_EQ(plan.world_id, c.ids.empty() ? std::nullopt : std::optional<std::int64_t>(1));
        EXPECT_EQ(plan.count, c.ids.size() + (c.ids.empty() ? 0 : 1));
    }
}

TEST(DescribePlan, Texts) {
    struct Case {
        const char* name;
        SelectionPlan plan;
        std::size_t selected;
        const char* text;
    };
    // A part whose counter is zero is left out of the text. In the last case the 6 rows are five
    // ids plus the World row, and the number of detached ids gives the re-rooted nodes. An empty
    // plan gives the hint to select something, even with 3 selected.
    const Case cases[] = {
        {"nothing", {}, 3, "Nothing to save — select one or more glyphs first."},
        {"plain", {.ids = {1, 2}, .count = 2}, 2, "2 row(s) from 2 selected."},
        {"everything",
         {.ids = {1, 2, 3, 4, 5},
          .detached_ids = {1, 2},
          .descendants_added = 1,
          .ancestors_added = 2,
          .links_added = 1,
          .dropped_links = 3,
          .world_id = 9,
          .count = 6,
          .world_row = true},
         1,
         "6 row(s) from 1 selected, +1 descendant(s), +2 parent(s), +1 link(s), + scene "
         "settings.  2 node(s) will be re-rooted.  3 link(s) dropped — the node at the other "
         "end is not in the selection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe_plan(c.plan, c.selected), c.text);
    }
}

TEST(DecomposeBasis, RotationScaleAndShear) {
    const Mat3 rotation = local_rotation_matrix(20, -35, 110, ROTATION_MODE_EULER_XYZ);
    struct Case {
        const char* name;
        Mat3 basis;
        Vec3 scale;
        bool exact;
    };
    // The reflection goes in with -2 on x and comes out as 2, 1, -1: turning half a circle about y
    // flips x and z together, which moves the sign to z. A collapsed axis is a zero column without
    // a direction, so the rotation needs a direction for it from elsewhere.
    const Case cases[] = {
        {"rotation and scale", Mat3(rotation * Vec3(2, 0.5, 3).asDiagonal()), {2, 0.5, 3}, true},
        {"reflection", Mat3(rotation * Vec3(-2, 1, 1).asDiagonal()), {2, 1, -1}, true},
        {"collapsed axis", Mat3(rotation * Vec3(2, 0, 3).asDiagonal()), {2, 0, 3}, true},
        {"two collapsed axes", Mat3(rotation * Vec3(0, 0, 3).asDiagonal()), {0, 0, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BasisDecomposition parts = decompose_basis(c.basis);
        expect_near(parts.scale, c.scale);
        EXPECT_LE(parts.shear, TOLERANCE);
        // Together with the next check this proves a proper rotation: perpendicular unit columns
        // and no mirroring, even where axes have collapsed.
        EXPECT_NEAR(parts.rotation.determinant(), 1.0, TOLERANCE);
        expect_near(Mat3(parts.rotation.transpose() * parts.rotation), Mat3::Identity());
        expect_near(Mat3(parts.rotation * parts.scale.asDiagonal()), c.basis);
    }

    Mat3 sheared = Mat3::Identity();
    // The columns are now (1, 0, 0) and (0.5, 1, 0). Their dot product is 0.5 and their lengths
    // are 1 and the root of 1.25, so the shear is the cosine between them, about 0.447.
    sheared(0, 1) = 0.5;
    const BasisDecomposition parts = decompose_basis(sheared);
    EXPECT_NEAR(parts.shear, 0.5 / std::sqrt(1.25), TOLERANCE);
    EXPECT_NEAR(parts.rotation.determinant(), 1.0, TOLERANCE);

    // A basis of NaNs must come out with a shear that compares as too large. A NaN shear would
    // fail this check, since NaN is not greater than anything.
    const BasisDecomposition broken = decompose_basis(Mat3::Constant(std::nan("")));
    EXPECT_GT(broken.shear, SHEAR_TOLERANCE);
}

TEST(EulerXyzFromMatrix, InvertsEulerXyz) {
    // The middle angle stays between -90 and 90 in each row. Within that range the three angles
    // are unique, so they can be compared directly and not only through their matrix.
    const Vec3 angles[] = {{0, 0, 0}, {10, 20, 30}, {-170, 45, 95}, {89, -60, -179}};
    for (const Vec3& a : angles) {
        SCOPED_TRACE(::testing::PrintToString(a.transpose()));
        expect_near(euler_xyz_from_matrix(
                        local_rotation_matrix(a.x(), a.y(), a.z(), ROTATION_MODE_EULER_XYZ)),
                    a);
    }
}

TEST(EulerXyzFromMatrix, GimbalLockPutsEverythingInX) {
    expect_near(euler_xyz_from_matrix(rotation_y(90)), {0, 90, 0});
    // At rotate_y = +-90 only rx + rz (or rx - rz) is seen; it all goes into rotate_x.
    for (const Vec3& a : {Vec3(30, 90, 20), Vec3(30, -90, 20)}) {
        SCOPED_TRACE(a.y());
        const Mat3 rotation = local_rotation_matrix(a.x(), a.y(), a.z(), ROTATION_MODE_EULER_XYZ);
        const Vec3 found = euler_xyz_from_matrix(rotation);
        // With x and z turning about the same axis, the split between them is a choice, and z is
        // set to exactly 0. The original angles cannot be expected back.
        EXPECT_EQ(found.z(), 0.0);
        EXPECT_NEAR(found.y(), a.y(), TOLERANCE);
        // Only the matrix is determined here, so the check rebuilds it from the found angles and
        // compares that.
        expect_near(local_rotation_matrix(found.x(), found.y(), found.z(), ROTATION_MODE_EULER_XYZ),
                    rotation);
    }
}

}  // namespace
}  // namespace solvane
