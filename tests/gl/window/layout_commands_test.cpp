// Edit > Lay Out Children and Lay Out Children (Force) through the real window: one undo entry
// each, which undo gives back exactly and redo makes again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <array>
#include <set>
#include <tuple>
#include <vector>

#include "core/layout/layout_command.h"
#include "gl/document/selection.h"
#include "gl/window/edit_commands.h"
#include "gl/window/layout_commands.h"
#include "support/window_fixture.h"

namespace solvane::test {
namespace {

// A sphere parent (id 2) with five children piled at its centre, one grandchild under id 3,
// and a root (id 9) beside it.
const std::string PILE = std::string(HEADER) +
                         "1,0,0,0,0,0,0,1,1,1,20,20,30,255,3,0,0,0,0,0,0,0\n"
                         "2,5,0,0,0,0,0,1,1,1,255,0,0,255,3,2,0,0,0,0,0,0\n"
                         "3,5,2,1,0,0,0,1,1,1,0,255,0,255,3,2,0,0,0,0,0,0\n"
                         "4,5,2,1,0,0,0,1,1,1,0,255,0,255,3,2,0,0,0,0,0,0\n"
                         "5,5,2,1,0,0,0,1,1,1,0,255,0,255,3,2,0,0,0,0,0,0\n"
                         "6,5,2,1,0,0,0,1,1,1,0,255,0,255,3,2,0,0,0,0,0,0\n"
                         "7,5,2,1,0,0,0,1,1,1,0,255,0,255,3,2,0,0,0,0,0,0\n"
                         "8,5,3,2,0,0,0,1,1,1,0,0,255,255,3,2,0,0,0,0,0,0\n"
                         "9,5,0,0,0,0,0,1,1,1,0,0,255,255,3,2,0,0,0,0,0,0\n";

using Placement =
    std::tuple<double, double, double, double, double, double, std::int64_t, std::int64_t, double>;

// Each helper reads the document's nodes anew on every call and returns plain values, so a
// snapshot taken before a command stays unchanged while the command, undo and redo rewrite the
// nodes.
class LayoutCommandsTest : public WindowTest {
  protected:
    // Copies position, scale, subspace, topo and topo scale in document order. Two snapshots are
    // compared with exact doubles and no tolerance, so undo has to restore the very same values,
    // and a change in node order would count as a difference too.
    std::vector<Placement> placements() const {
        std::vector<Placement> out;
        for (const NodePtr& n : *window.document().shared_nodes())
            out.emplace_back(n->translate_x, n->translate_y, n->translate_z, n->scale_x, n->scale_y,
                             n->scale_z, n->subspace, n->topo, n->topo_scale);
        return out;
    }
    // Counts different positions among direct children of node 2, which are ids 3 to 7. Node 8
    // hangs under 3 and is left out. The set merges equal triples, so the pile gives 1 and five
    // separated children give 5.
    std::size_t distinct_child_places() const {
        std::set<std::array<double, 3>> places;
        for (const NodePtr& n : *window.document().shared_nodes())
            if (n->parent_id == 2) places.insert({n->translate_x, n->translate_y, n->translate_z});
        return places.size();
    }
    void select(std::vector<std::int64_t> ids) { window.selection().select(ids); }
};

TEST_F(LayoutCommandsTest, EachKindIsOneUndoEntryThatUndoAndRedoReplay) {
    struct Case {
        const char* name;
        LayoutKind kind;
        std::vector<std::int64_t> selected;
    };
    // Both kinds run with node 2 selected and with an empty selection, because an empty selection
    // must still spread node 2's children.
    const std::vector<Case> cases = {
        {"tree, selected parent", LayoutKind::Tree, {2}},
        {"tree, nothing selected", LayoutKind::Tree, {}},
        {"force, selected parent", LayoutKind::Force, {2}},
        {"force, nothing selected", LayoutKind::Force, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open(write_scene("pile_node.csv", PILE)));
        select(c.selected);
        const std::vector<Placement> before = placements();
        // Without this starting point of one shared place, the count of 5 after the layout would
        // prove nothing.
        ASSERT_EQ(distinct_child_places(), 1u);

        ASSERT_TRUE(window.units().layouts->_lay_out(c.kind));
        const std::vector<Placement> after = placements();
        EXPECT_NE(after, before);
        // Shows that no two children coincide; it says nothing about how far apart they are.
        EXPECT_EQ(distinct_child_places(), 5u);
        EXPECT_EQ(window.document().undo_text(), QString("Undo ") + LAY_OUT_CHILDREN_LABEL);
        EXPECT_TRUE(window.isWindowModified());

        // A single undo must bring back the whole snapshot and clear the modified mark. Had the
        // layout recorded one entry per node, some nodes would still be displaced here.
        window.units().edits->_undo();
        EXPECT_EQ(placements(), before);
        EXPECT_FALSE(window.isWindowModified());
        window.units().edits->_redo();
        EXPECT_EQ(placements(), after);
    }
}

TEST_F(LayoutCommandsTest, MenuEntriesRunTheCommands) {
    ASSERT_TRUE(open(write_scene("pile_node.csv", PILE)));
    select({2});
    action(LAY_OUT_CHILDREN_LABEL)->trigger();
    EXPECT_EQ(distinct_child_places(), 5u);
    EXPECT_EQ(status(), "Lay Out Children: 5 node(s) placed.");
    // Puts the children back in the pile, so the count of 5 below comes from the force layout and
    // not from the tree layout before it.
    window.units().edits->_undo();
    action("Lay Out Children (Force)")->trigger();
    EXPECT_EQ(distinct_child_places(), 5u);
    // The force command shares the undo label of the plain one, without the "(Force)" suffix of
    // its menu entry.
    EXPECT_EQ(window.document().undo_text(), QString("Undo ") + LAY_OUT_CHILDREN_LABEL);
}

TEST_F(LayoutCommandsTest, ParentsWithoutChildrenMoveNothing) {
    ASSERT_TRUE(open(write_scene("pile_node.csv", PILE)));
    // Node 8 is a leaf. A selection without children must end in a refusal and must not fall back
    // to the whole scene, as an empty selection would.
    select({8});
    EXPECT_FALSE(window.units().layouts->_lay_out(LayoutKind::Tree));
    EXPECT_EQ(status(), "Lay Out Children: nothing to move.");
    EXPECT_FALSE(window.isWindowModified());
}

TEST_F(LayoutCommandsTest, CancelledForceLayoutMovesNothing) {
    // Enough glyphs that the force layout is still running when Cancel is pressed.
    std::string scene = std::string(HEADER) + "1,0,0,0,0,0,0,1,1,1,20,20,30,255,3,0,0,0,0,0,0,0\n";
    // The parent is id / 2, so 4 and 5 hang under 2, 6 and 7 under 3, and so on up to 2998 and
    // 2999 under 1499. Node 2 is made a root by hand.
    for (int id = 2; id < 3'000; ++id)
        scene += std::to_string(id) + ",5," + (id == 2 ? "0" : std::to_string(id / 2)) +
                 ",0,0,0,0,1,1,1,0,255,0,255,3,2,0,0,0,0,0,0\n";
    ASSERT_TRUE(open(write_scene("many_node.csv", scene)));
    const std::vector<Placement> before = placements();
    // With no delay the dialog can show at once, leaving something to cancel early in the run.
    window.units().layouts->set_progress_delay(std::chrono::milliseconds(0));
    bool cancelled = false;
    QTimer press;
    press.setInterval(5);
    // The layout call below does not return until it ends, so Cancel has to be pressed from a
    // timer firing inside it. The dialog is looked up among the top-level widgets, and the flag
    // makes sure it is cancelled only once.
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(top);
                progress != nullptr && progress->isVisible() && !cancelled) {
                cancelled = true;
                progress->cancel();
            }
    });
    press.start();
    EXPECT_FALSE(window.units().layouts->_lay_out(LayoutKind::Force));
    // Proves that the false result came with a real press of Cancel and not from a layout that
    // gave up for another reason.
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(placements(), before);
    EXPECT_EQ(status(), "Lay Out Children cancelled; nothing moved.");
    EXPECT_FALSE(window.isWindowModified());
}

}  // namespace
}  // namespace solvane::test
