/*
 * Checks the undoable form of the layout: lay_out_children_change edits the nodes at once and
 * returns a SceneChange that revert_change and apply_change play backwards and forwards. Three
 * outcomes are told apart: a change with one step, an empty change when there is nothing to place,
 * and no value when the progress callback refuses.
 */
#include "core/layout/layout_command.h"

#include <gtest/gtest.h>

#include "support/test_nodes.h"

namespace solvane {
namespace {

NodeList sample_scene() {
    NodeList nodes;
    NodePtr sphere = test::make_node(1, 0);
    sphere->topo = TOPO_SPHERE;
    nodes.push_back(sphere);
    NodePtr cube = test::make_node(2, 0, Vec3(20, 0, 0));
    cube->topo = TOPO_CUBE;
    nodes.push_back(cube);
    // Ids 3 to 7 go under the sphere and 8 to 12 under the cube, five each. Node 13 below 3 adds a
    // second level, and the link from 3 to 9 crosses the two families.
    for (std::int64_t id = 3; id <= 12; ++id) nodes.push_back(test::make_node(id, id <= 7 ? 1 : 2));
    nodes.push_back(test::make_node(13, 3));
    NodePtr l = test::make_node(14, 3, Vec3::Zero(), NODE_TYPE_LINK);
    l->extras.set("child_id", std::int64_t{9});
    nodes.push_back(l);
    return nodes;
}

TEST(LayOutChildrenChange, UndoRestoresAndRedoReappliesEveryKind) {
    for (const LayoutKind kind : {LayoutKind::Tree, LayoutKind::Force}) {
        SCOPED_TRACE(kind == LayoutKind::Tree ? "tree" : "force");
        NodeList nodes = sample_scene();
        // clone_nodes copies the nodes themselves; a copy of the list alone would share the
        // pointers and change along with it.
        const NodeList original = clone_nodes(nodes);
        LayoutOptions options;
        options.kind = kind;
        const std::vector<std::int64_t> parents{1, 2};
        const std::optional<SceneChange> change = lay_out_children_change(nodes, parents, options);
        ASSERT_TRUE(change.has_value());
        EXPECT_EQ(change->label, "Lay Out Children");
        ASSERT_EQ(change->steps.size(), 1u);
        const NodeList laid_out = clone_nodes(nodes);
        bool moved = false;
        for (std::size_t row = 0; row < nodes.size(); ++row)
            moved = moved || !(*laid_out[row] == *original[row]);
        // Without this check, a layout that did nothing would pass both undo and redo.
        EXPECT_TRUE(moved);

        revert_change(nodes, *change);
        for (std::size_t row = 0; row < nodes.size(); ++row)
            EXPECT_EQ(*nodes[row], *original[row]) << "undo, row " << row;
        apply_change(nodes, *change);
        for (std::size_t row = 0; row < nodes.size(); ++row)
            EXPECT_EQ(*nodes[row], *laid_out[row]) << "redo, row " << row;
    }
}

TEST(LayOutChildrenChange, CancelledGivesNothingAndChangesNothing) {
    NodeList nodes = sample_scene();
    const NodeList original = clone_nodes(nodes);
    const std::vector<std::int64_t> parents{1};
    EXPECT_FALSE(lay_out_children_change(nodes, parents, {}, [](double) { return false; }));
    for (std::size_t row = 0; row < nodes.size(); ++row) EXPECT_EQ(*nodes[row], *original[row]);
}

TEST(LayOutChildrenChange, NothingToLayOutIsAnEmptyChange) {
    NodeList nodes = sample_scene();
    const std::vector<std::int64_t> leaves{12};
    // Node 12 has no children, so there is no family to place.
    const std::optional<SceneChange> change = lay_out_children_change(nodes, leaves, {});
    ASSERT_TRUE(change.has_value());
    EXPECT_TRUE(change->empty());
}

}  // namespace
}  // namespace solvane
