// The selection through the node table: the fan-out, the viewport's picks and select all.
#include <gtest/gtest.h>

#include <QPushButton>

#include "gl/view/viewport.h"
#include "gl/window/node_table.h"
#include "gl/window/selection_commands.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

// Emits the viewport's pick signals by hand and checks that the node table's selection, the
// viewport's highlighted ids, the mode buttons and the status line all follow. Other tests start
// from the selection commands or a merge instead. Each test begins with the same five-node scene,
// whose World row and World Grid are there to show which operations skip them.
class SelectionTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window.show();  // the status bar elides to its laid-out width
        // A World row, three glyphs and a World Grid.
        ASSERT_TRUE(open(write_scene(
            "grid_scene.csv", SCENE + "5,6,0,0,0,0,0,1,1,1,50,50,50,255,21,8,0,0,0,0,0,0\n")));
    }
    // Sorted so that the result can be compared with a plain list, whatever order the viewport's
    // container yields.
    std::vector<std::int64_t> viewport_ids() const {
        const auto& ids = window.viewport()->settings().selected_node_ids;
        std::vector<std::int64_t> sorted(ids.begin(), ids.end());
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    QPushButton* mode_button(const QString& text) const { return widget<QPushButton>(text); }
};

TEST_F(SelectionTest, FanOutReportsAndEnablesBySelectionSize) {
    EXPECT_FALSE(mode_button("Move")->isEnabled());
    emit window.viewport()->nodeClicked(3);
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(viewport_ids(), (std::vector<std::int64_t>{3}));
    EXPECT_TRUE(mode_button("Move")->isEnabled());
    EXPECT_EQ(status(), "Node 3  type=5  pos=(5.00, 0.00, 0.00)  geo=7  topo=0");

    emit window.viewport()->nodeClickedAdditive(4);
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{3, 4}));
    EXPECT_EQ(status(), "2 nodes selected.");

    mode_button("Rotate")->click();
    EXPECT_TRUE(window.viewport()->settings().gizmo_mode.has_value());
    // An empty pick clears the selection. It must also leave the active gizmo mode, or the
    // viewport would keep a Rotate gizmo with no node to act on.
    emit window.viewport()->nodesSelected({});
    EXPECT_TRUE(selected_ids().empty());
    EXPECT_EQ(status(), "No selection.");
    EXPECT_FALSE(mode_button("Rotate")->isEnabled());
    EXPECT_FALSE(mode_button("Rotate")->isChecked());
    EXPECT_FALSE(window.viewport()->settings().gizmo_mode.has_value());
}

TEST_F(SelectionTest, PicksReplaceToggleAndAdd) {
    // No node has id 99, so it is dropped and the rest of the pick still applies.
    emit window.viewport()->nodesSelected({2, 4, 99});
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{2, 4}));
    emit window.viewport()->nodesSelectedAdditive({3});
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{2, 3, 4}));
    emit window.viewport()->nodeClickedAdditive(2);
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{3, 4}));
    emit window.viewport()->nodeClicked(1);  // the World row, one by one, is selectable
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{1}));
}

TEST_F(SelectionTest, SelectAllTogglesOverGlyphsOnly) {
    window.units().selecting->_on_select_all_toggle();
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{2, 3, 4}));
    window.units().selecting->_on_select_all_toggle();
    EXPECT_TRUE(selected_ids().empty());

    // Inverting covers glyphs only. Of glyphs 2, 3 and 4 just 3 was selected, so 2 and 4 result,
    // while nodes 1 and 5 lose their selection without counting.
    emit window.viewport()->nodesSelected({1, 3, 5});
    window.units().selecting->_on_invert_selection();
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{2, 4}));
}

TEST_F(SelectionTest, ReloadedTableKeepsItsSortAndTheSelectionFollowsMerges) {
    window.node_table()->sortByColumn(0, Qt::AscendingOrder);
    emit window.viewport()->nodeClicked(2);
    // The merged row arrives with id 1, which is taken. The scene uses 1 to 5, so it becomes 6,
    // and the selection moves from node 2 to it.
    ASSERT_TRUE(merge(write_scene(
        "more.csv", std::string(HEADER) + "1,5,0,0,9,0,0,1,1,1,1,2,3,255,3,0,0,0,0,0,0,0\n")));
    const NodeTableModel& model = *window.node_table()->table_model();
    ASSERT_EQ(model.rowCount(), 6);
    EXPECT_EQ(model.node_at(0)->id, 1);
    EXPECT_EQ(model.node_at(5)->id, 6);  // the merged node, renumbered, sorted into place
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{6}));
}

TEST_F(SelectionTest, DoubleClickInTheTableFocusesTheTopmostSelectedNode) {
    emit window.viewport()->nodesSelected({3, 4});
    window.units().selecting->_on_table_double_click();
    // Node 4 sits at x = -5 and lists above node 3 (descending ids).
    EXPECT_EQ(window.viewport()->camera_goal().target, (Point3{-5, 0, 0}));
}

}  // namespace
}  // namespace solvane
