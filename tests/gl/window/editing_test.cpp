// Creating, deleting, copying, pasting and navigating nodes in the real window, driven through
// the viewport's key signals, the panel buttons and the Edit menu.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <sstream>

#include "core/editing/node_editing.h"
#include "core/spatial/scene.h"
#include "gl/view/viewport.h"
#include "gl/window/create_panel.h"
#include "gl/window/draw_commands.h"
#include "gl/window/draw_mode_controls.h"
#include "gl/window/edit_commands.h"
#include "gl/window/file_commands.h"
#include "gl/window/main_window.h"
#include "gl/window/new_object_choices.h"
#include "gl/window/node_table.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

using ::testing::ElementsAre;

// One CSV row; the last three columns are extras (a link's B-end, a record id, a channel input).
struct Row {
    // These four have no default, so each row spells them out; the rest are filled by position.
    // {4, G, 2, 1, 5} is node 4, a glyph under parent 2 at level 1 with x 5.
    std::int64_t id, type, parent, level;
    double x = 0, y = 0;
    std::int64_t topo = 0;
    // Written as is at the end of the line, so it must keep exactly two commas to fill three
    // columns. "3,," sets child_id to 3, ",3," sets record_id and ",,4" sets ch_input_id.
    std::string extras = ",,";
};

// One-letter names keep the scene tables below narrow enough to read as tables.
constexpr std::int64_t W = NODE_TYPE_WORLD, G = NODE_TYPE_GLYPH, L = NODE_TYPE_LINK;

class EditingTest : public WindowTest {
  protected:
    // Turns rows into a CSV file in the test's folder and returns its path. Columns that Row does
    // not carry get fixed values: scale 1, colour 9,9,9,255, geometry 3 and hide 0. Expected texts
    // such as "geo=3  topo=0" come from here.
    QString write(std::initializer_list<Row> rows, const std::string& name) {
        std::ostringstream csv;
        csv << "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,"
               "rotate_y,rotate_z,scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,"
               "geometry,hide,topo,child_id,record_id,ch_input_id\n";
        // The values must follow the header's order of 23 columns: six from the row, thirteen
        // fixed ones, topo, then the three in extras. A column added to the header needs a value
        // here too.
        for (const Row& r : rows)
            csv << r.id << ',' << r.type << ',' << r.parent << ',' << r.level << ',' << r.x << ','
                << r.y << ",0,0,0,0,1,1,1,9,9,9,255,3,0," << r.topo << ',' << r.extras << '\n';
        return QString::fromStdString(dir.write(name, csv.str()).string());
    }
    // Replaces the whole scene, so a test may call it several times. A failed ASSERT_TRUE leaves
    // only this helper and not the test that called it; the checks after it would then run on the
    // old scene.
    void open(std::initializer_list<Row> rows, const std::string& name = "scene_node.csv") {
        ASSERT_TRUE(window.units().files->_load_csv_path(write(rows, name))) << status();
    }
    // A World row, root 2 with children 3 and 4 and grandchild 5, root 6 with a link 7 whose
    // B-end is 3, and 8, a child of the World row.
    void open_tree() {
        // Nodes 4 and 6 sit at x 5 and everything else at 0. The paste test relies on both: 6
        // decides where the next root goes, and 4 shows that a child keeps its own offset.
        open({{1, W, 0, 0},
              {2, G, 0, 0},
              {3, G, 2, 1},
              {4, G, 2, 1, 5},
              {5, G, 3, 2},
              {6, G, 0, 0, 5},
              {7, L, 6, 1, 0, 0, 0, "3,,"},
              {8, G, 1, 1}});
    }
    // Lists the ids in the document's own order, unsorted, so the ElementsAre checks also pin
    // where new and surviving records stand.
    std::vector<std::int64_t> ids() const {
        std::vector<std::int64_t> list;
        for (const NodePtr& node : *window.document().shared_nodes()) list.push_back(node->id);
        return list;
    }
    NodePtr node(std::int64_t id) const { return find_node(window.document().nodes(), id); }
    // Selects through the node table, as a click on its rows would, so the tests also cover the
    // way from the table to the window's selection.
    void select(QSet<qint64> ids) { window.node_table()->select_by_ids(ids); }
    // Finds a spin box by object name. Qt returns null for an unknown name and callers use the
    // result at once, so a renamed control crashes the test instead of failing a check.
    QDoubleSpinBox* spin(const char* name) const { return window.findChild<QDoubleSpinBox*>(name); }
    Viewport* view() const { return window.viewport(); }
};

TEST_F(EditingTest, NCreatesRootsAlongTheLatticeAndChildrenUnderChildLevelNodes) {
    // Emitting the signal stands in for the key press, so the test needs neither focus nor a shown
    // window.
    emit view()->createNode();
    ASSERT_THAT(ids(), ElementsAre(1));
    EXPECT_EQ(status(), "Created node 1  parent=0  level=0  geo=11  topo=7");
    EXPECT_THAT(selected_ids(), ElementsAre(1));
    // Compares the whole record. Every field not listed here, such as the position and parent_id,
    // must hold Node's own default.
    EXPECT_EQ(*node(1), (Node{.id = 1,
                              .type = NODE_TYPE_GLYPH,
                              .scale_x = 1,
                              .scale_y = 1,
                              .scale_z = 1,
                              .color_r = 200,
                              .color_g = 200,
                              .color_b = 200,
                              .color_a = 255,
                              .geometry = GEO_OCTA,
                              .topo = 7}));
    EXPECT_EQ(window.document().scene()->node_by_id(1), node(1));  // registered with the view
    EXPECT_EQ(window.node_table()->table_model()->rowCount(), 1);

    emit view()->createNode();  // a root is selected: another root
    // The first root stands at x 0 and the default step is 5, so the second lands at 0 + 5.
    EXPECT_EQ(node(2)->translate_x, 5.0);
    EXPECT_EQ(node(2)->branch_level, 0);
    EXPECT_THAT(selected_ids(), ElementsAre(2));
    EXPECT_NE(widget<QLabel>("Nodes: 2"), nullptr);

    // Loading replaces the two roots made above, so the next free id is 3 again.
    open({{1, G, 0, 0}, {2, G, 1, 1}});
    select({2});
    // The same command now makes a child, because the selected node is at level 1 and not a root.
    // The new node goes under 2, at level 1 + 1 = 2.
    widget<QPushButton>("New Node")->click();
    EXPECT_EQ(node(3)->parent_id, 2);
    EXPECT_EQ(node(3)->branch_level, 2);
    EXPECT_EQ(node(3)->translate_z, 5.0);  // Placement Z (child)
}

TEST_F(EditingTest, ShiftNAddsSiblingsWhileTheParentStaysSelected) {
    open({{1, G, 0, 0, 0, 0, 2}});
    select({1});
    // The selection stays on node 1 after each round, which is why three rounds give three
    // siblings. If the new node became selected, they would form a chain.
    for (int i = 0; i < 3; ++i) emit view()->createChildNode();
    std::vector<double> xs;
    for (std::int64_t id : {2, 3, 4}) {
        EXPECT_EQ(node(id)->parent_id, 1);
        EXPECT_EQ(node(id)->branch_level, 1);
        xs.push_back(node(id)->translate_x);
    }
    // The first child starts at the parent's origin, and each later one stands a step of 5 after
    // the sibling before it.
    EXPECT_THAT(xs, ElementsAre(0.0, 5.0, 10.0));
    EXPECT_THAT(selected_ids(), ElementsAre(1));
    EXPECT_EQ(status(), "Created node 4  parent=1  level=1  geo=11  topo=7");

    // None and two are the cases on either side of the one allowed count. Both must be refused
    // with the same message and leave the scene at four nodes.
    for (QSet<qint64> selection : {QSet<qint64>{}, QSet<qint64>{1, 2}}) {
        select(selection);
        widget<QPushButton>("New Child")->click();
        EXPECT_EQ(status(), "Select exactly one node to add a child.");
        EXPECT_EQ(ids().size(), 4u);
    }
}

TEST_F(EditingTest, DeleteTakesSubtreesAndLinksOfTheirAEndWithoutMovingOtherRecords) {
    open_tree();
    // Both pointers are taken before the deletion, so they can show afterwards that 6 was not
    // replaced by a copy and that 3 outlives its removal from the document.
    const NodePtr kept = node(6);
    const NodePtr removed = node(3);
    QPushButton* button = widget<QPushButton>("Delete Selected Objects");
    EXPECT_FALSE(button->isEnabled());
    select({2});
    EXPECT_TRUE(button->isEnabled());
    button->click();
    // The four are 2, its children 3 and 4, and grandchild 5. Link 7 belongs to root 6 and only
    // points at 3, so it is not counted.
    EXPECT_EQ(status(), "Deleted 4 node(s).");
    EXPECT_THAT(ids(), ElementsAre(1, 6, 7, 8));  // the link whose B-end went stays
    EXPECT_TRUE(window.selection().nodes().empty());
    // The viewport's settings hold a set of selected ids of their own. It must be emptied together
    // with the window's selection, or it would still name deleted nodes.
    EXPECT_TRUE(view()->settings().selected_node_ids.empty());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(window.node_table()->table_model()->rowCount(), 4);
    EXPECT_NE(widget<QLabel>("Nodes: 4"), nullptr);
    // Holders keep their records: the survivor is the same record, the removed one still valid.
    EXPECT_EQ(node(6), kept);
    EXPECT_EQ(removed->id, 3);

    select({6});
    QShortcut* backspace = nullptr;
    // The shortcut is looked up by its key sequence. Its signal is emitted directly, which leaves
    // out Qt's focus handling; the next test sends real key events.
    for (QShortcut* shortcut : window.findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence("Backspace")) backspace = shortcut;
    ASSERT_NE(backspace, nullptr);
    emit backspace->activated();
    // Link 7 has 6 as its parent, so it counts as part of that subtree: 6 and 7 make two.
    EXPECT_EQ(status(), "Deleted 2 node(s).");  // the link went with its A-end
    EXPECT_THAT(ids(), ElementsAre(1, 8));

    window.units().edits->_delete_selected();  // nothing selected: nothing happens
    EXPECT_THAT(ids(), ElementsAre(1, 8));
}

// The window's Delete and Backspace shortcuts must not take the editing keys of a text field.
TEST_F(EditingTest, EditingKeysInTextFieldsNeverDeleteNodes) {
    open_tree();
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);             // no window manager under Xvfb
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));  // window shortcuts need an active window
    select({2});
    // One field takes text and the other a number, and both need Backspace and Delete for editing.
    // Node 2 stays selected throughout, so a key that got through to the window would remove nodes
    // and change the list.
    for (const char* name : {"insp_text", "insp_pos_x"}) {
        SCOPED_TRACE(name);
        auto* field = window.findChild<QWidget*>(name);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Delete);
        EXPECT_THAT(ids(), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    }
    // The counterpart to the loop: a button has no use for Delete, so the key reaches the window's
    // shortcut and removes node 2 with its subtree. This proves that the shortcuts were live while
    // the fields had focus.
    QPushButton* button = widget<QPushButton>("New Child");
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Delete);
    EXPECT_EQ(status(), "Deleted 4 node(s).");
}

TEST_F(EditingTest, IdsOfDeletedNodesAreNotHandedOutAgainUntilTheSceneIsReplaced) {
    // Creates 1 to 5. After 5 is deleted the next node must get 6, although 5 is free, so the
    // highest id present is not enough to choose the next one.
    for (int i = 0; i < 5; ++i) emit view()->createNode();
    select({5});
    window.units().edits->_delete_selected();
    emit view()->createNode();
    EXPECT_THAT(ids(), ElementsAre(1, 2, 3, 4, 6));
    select({6});
    window.units().edits->_delete_selected();
    // The merged row calls itself 1, which is taken, and so gets a new id. That is 7 and not 6,
    // because 6 was handed out before it was deleted.
    ASSERT_TRUE(window.units().files->_merge_csv_path(write({{1, G, 0, 0}}, "more_node.csv")))
        << status();
    EXPECT_THAT(ids(), ElementsAre(1, 2, 3, 4, 7));  // merging draws from the same ids

    // Opening a scene starts the count afresh from its own rows: the largest id is 1, so the next
    // is 2.
    open({{1, G, 0, 0}});
    emit view()->createNode();
    EXPECT_THAT(ids(), ElementsAre(1, 2));

    // This is the largest signed 64-bit value, so adding one would overflow. Creation must refuse
    // with a message and add nothing.
    open({{9223372036854775807, G, 0, 0}});
    emit view()->createNode();
    EXPECT_EQ(status(),
              "Error: Cannot create a node: the scene already uses the largest possible node id "
              "(9223372036854775807).");
    EXPECT_EQ(ids().size(), 1u);
}

TEST_F(EditingTest, CopyAndPasteAsARootGiveFreshIdsAtTheNextRootPosition) {
    open_tree();
    // The clipboard is still empty here, so pasting must report that and do nothing else.
    action("&Paste")->trigger();
    EXPECT_EQ(status(), "Nothing to paste — copy a node first.");
    select({2, 6});
    action("&Copy")->trigger();
    EXPECT_EQ(status(), "Select exactly one node to copy.");

    select({2});
    action("&Copy")->trigger();
    // The three descendants are 3, 4 and 5. The clipboard holds the copied node as well, which
    // gives the size of 4 checked next.
    EXPECT_EQ(status(), "Copied node 2 and 3 descendant(s).");
    ASSERT_EQ(window.units().edits->clipboard_nodes().size(), 4u);
    EXPECT_NE(window.units().edits->clipboard_nodes()[0].get(), node(2).get());  // deep copies

    // With two nodes selected the target is ambiguous. The refusal must leave the clipboard as it
    // was, since the next paste uses it.
    select({3, 4});
    action("&Paste")->trigger();
    EXPECT_EQ(status(), "Select exactly one node (or none) as the paste target.");

    // Raw addresses are kept so that the loop below can tell a record left in place from an equal
    // copy at another address.
    std::vector<const Node*> records;
    for (const NodePtr& n : *window.document().shared_nodes()) records.push_back(n.get());
    // With no target selected the copy becomes a root, so its top node is placed like a newly
    // created root.
    select({});
    action("&Paste")->trigger();
    EXPECT_EQ(status(), "Pasted 4 node(s).");
    for (std::size_t i = 0; i < records.size(); ++i)  // appending moved no record
        EXPECT_EQ((*window.document().shared_nodes())[i].get(), records[i]);
    // The copies take ids in order after 8: 2 becomes 9, 3 becomes 10, 4 becomes 11 and 5 becomes
    // 12.
    EXPECT_THAT(ids(), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));
    EXPECT_THAT(selected_ids(), ElementsAre(9, 10, 11, 12));
    // One pasted node. Parents must name the new ids: 5 was under 3, so its copy 12 must be under
    // 10 and not under the original.
    struct Expected {
        std::int64_t id, parent, level;
        double x;
    };
    // After the newest root (6 at x 5); the others keep their own layout.
    for (const Expected& e : {Expected{9, 0, 0, 10}, Expected{10, 9, 1, 0}, Expected{11, 9, 1, 5},
                              Expected{12, 10, 2, 0}}) {
        SCOPED_TRACE(e.id);
        EXPECT_EQ(node(e.id)->parent_id, e.parent);
        EXPECT_EQ(node(e.id)->branch_level, e.level);
        EXPECT_EQ(node(e.id)->translate_x, e.x);
        EXPECT_EQ(window.document().scene()->node_by_id(e.id), node(e.id));
    }
    EXPECT_NE(widget<QLabel>("Nodes: 12"), nullptr);

    select({});
    action("&Paste")->trigger();  // the clipboard is not used up
    EXPECT_THAT(selected_ids(), ElementsAre(13, 14, 15, 16));
    // The newest root is now the first paste at x 10, so this one goes to 10 + 5.
    EXPECT_EQ(node(13)->translate_x, 15.0);
}

TEST_F(EditingTest, PasteOntoANodeShiftsLevelsAndRewritesRecordIds) {
    // Subtree 3 is what gets copied. Nodes 3 and 4 carry their own id as record_id, link 5 ends
    // inside the subtree at 4, and link 6 ends outside it at 1.
    open({{1, G, 0, 0},
          {2, G, 1, 1},
          {3, G, 2, 2, 0, 0, 0, ",3,"},
          {4, G, 3, 3, 0, 0, 0, ",4,"},
          {5, L, 3, 3, 0, 0, 0, "4,,"},
          {6, L, 3, 3, 0, 0, 0, "1,,"},
          {7, G, 0, 0}});
    select({3});
    window.units().edits->_copy_selected();
    select({7});
    window.units().edits->_paste_clipboard();
    // 8, 9 and the link 10 to the copy of 4; the link to 1 (outside) took 11 but is not pasted.
    EXPECT_EQ(status(), "Pasted 3 node(s).");
    EXPECT_THAT(selected_ids(), ElementsAre(8, 9, 10));
    EXPECT_EQ(node(8)->parent_id, 7);
    // Levels move by the same amount throughout the copy. Node 3 goes from level 2 to 1 under root
    // 7, so its child goes from 3 to 2.
    EXPECT_EQ(node(8)->branch_level, 1);
    EXPECT_EQ(node(8)->translate_z, 5.0);  // Placement Z (child)
    EXPECT_EQ(node(9)->branch_level, 2);
    EXPECT_EQ(node(10)->parent_id, 8);
    // Link 5 pointed at 4, whose copy is 9, so the copied link must point at 9 and not back at the
    // original.
    EXPECT_EQ(*node(10)->extras.find("child_id"), ExtraValue(std::int64_t{9}));
    // A record_id equal to the node's own id follows the copy to its new id: 3 becomes 8 here and
    // 4 becomes 9 below.
    EXPECT_EQ(*node(8)->extras.find("record_id"), ExtraValue(std::int64_t{8}));
    EXPECT_EQ(*node(9)->extras.find("record_id"), ExtraValue(std::int64_t{9}));

    emit view()->createNode();
    EXPECT_EQ(ids().back(), 12);  // 11 was used by the link left out

    // Copied alone, this link always has its B-end outside the copy. The copy succeeds, but the
    // paste has nothing it can add and leaves the selection empty.
    select({6});
    window.units().edits->_copy_selected();
    EXPECT_EQ(status(), "Copied node 6 and 0 descendant(s).");
    window.units().edits->_paste_clipboard();
    EXPECT_EQ(status(), "Pasted 0 node(s).");
    EXPECT_TRUE(window.selection().nodes().empty());
}

TEST_F(EditingTest, PasteIntoAnotherSceneClearsChannelBindings) {
    open({{1, G, 0, 0, 0, 0, 0, ",,4"}});
    select({1});
    window.units().edits->_copy_selected();
    window.units().edits->_paste_clipboard();
    // Within one scene the channel input 4 still means the same thing, so the copy keeps it.
    EXPECT_EQ(node(2)->extras.find("ch_input_id")->as_id(), 4);

    // The clipboard outlives the change of scene. The new scene binds its own node to 7, so the
    // checks can tell a cleared binding on the copy from one wiped on the existing node.
    open({{1, G, 0, 0, 0, 0, 0, ",,7"}}, "other_node.csv");
    window.units().edits->_paste_clipboard();
    EXPECT_EQ(node(2)->extras.find("ch_input_id")->as_id(), 0);
    EXPECT_EQ(node(1)->extras.find("ch_input_id")->as_id(), 7);
}

TEST_F(EditingTest, NavigationWalksTheHierarchyAndSkipsWorldRows) {
    // The World row comes first, so "the first glyph" must skip it. Node 0 is there on purpose: a
    // parent_id of 0 marks a root, and must not be taken for a link to that node.
    open({{1, W, 0, 0}, {0, G, 0, 0}, {2, G, 0, 0}, {3, G, 2, 1}, {4, G, 2, 1}, {5, G, 1, 1}});
    // The two directions differ when nothing is selected: previous does nothing, while next gives
    // keyboard users a place to start.
    emit view()->navPrevSibling();  // nothing selected: nothing
    EXPECT_TRUE(window.selection().nodes().empty());
    emit view()->navNextSibling();  // nothing selected: the first glyph
    EXPECT_THAT(selected_ids(), ElementsAre(0));

    // Holds the starting node, the viewport signal to emit and the node that must be selected
    // afterwards. Where from and to are equal, the key must change nothing.
    struct Case {
        const char* name;
        std::int64_t from;
        void (Viewport::*key)();
        std::int64_t to;
    };
    // The glyph roots are 0 and 2, so Tab goes from one to the other and back. Node 2 has
    // parent_id 0, yet Up from 2 must not select node 0 and Down from 0 must not select 2.
    const Case cases[] = {
        {"Tab to the next root", 0, &Viewport::navNextSibling, 2},
        {"Tab from the last root wraps", 2, &Viewport::navNextSibling, 0},
        {"Shift+Tab from the first child wraps", 3, &Viewport::navPrevSibling, 4},
        {"Up to the parent", 4, &Viewport::navParent, 2},
        {"Down to the first child", 2, &Viewport::navChild, 3},
        {"Up on a root does nothing, though a node 0 exists", 2, &Viewport::navParent, 2},
        {"Down on node 0 does not reach the roots", 0, &Viewport::navChild, 0},
        {"Up on a child of the World row does nothing", 5, &Viewport::navParent, 5},
        {"the World row is not among its siblings", 1, &Viewport::navNextSibling, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own start, so none depends on where the one before it ended.
        select({c.from});
        (view()->*c.key)();
        EXPECT_THAT(selected_ids(), ElementsAre(c.to));
    }
    select({4});
    emit view()->navParent();
    EXPECT_EQ(status(), "Nav → Node 2  level=0  parent=0  geo=3  topo=0");
    // Navigation needs a single starting point, so with two nodes selected the key leaves the
    // selection alone.
    select({2, 3});
    emit view()->navNextSibling();
    EXPECT_THAT(selected_ids(), ElementsAre(2, 3));
}

TEST_F(EditingTest, ResetCameraReframesAndReturnsToMain) {
    open({{1, G, 0, 0}, {2, G, 0, 0, 40, 10}});
    // A copy of the camera as loading framed it, taken before it is moved, to compare with after
    // the reset.
    const CameraRig framed = view()->camera();
    view()->set_camera(120.0, 10.0, 9.0, Point3{50, 50, 50});
    view()->select_camera(1);
    // Makes sure that camera 1 really took over; otherwise the check on the Main button after the
    // reset would prove nothing.
    ASSERT_FALSE(widget<QPushButton>("Main")->isChecked());
    action("Reset &Camera")->trigger();
    EXPECT_EQ(view()->active_camera_index(), 0);
    EXPECT_TRUE(widget<QPushButton>("Main")->isChecked());
    // Framed on the scene again; the view keeps looking from where it was.
    EXPECT_EQ(view()->camera().target, framed.target);
    EXPECT_EQ(view()->camera().distance, framed.distance);
    // Compares addresses: after the reset the viewport must still draw the document's own list and
    // not a copy.
    EXPECT_EQ(&view()->nodes(), window.document().shared_nodes().get());
}

TEST_F(EditingTest, NewObjectDefaultsStartLockAndFeedCreation) {
    const NewObjectDefaults start = window.units().create->_new_object_defaults();
    EXPECT_EQ(start.geometry, GEO_OCTA);
    EXPECT_EQ(start.topo, 7);
    EXPECT_EQ((std::array{start.scale_x, start.scale_y, start.scale_z}),
              (std::array{1.0, 1.0, 1.0}));
    EXPECT_EQ(start.color, (Rgba{200, 200, 200, 255}));
    EXPECT_EQ(window.units().create->_placement_step(), 5.0);
    EXPECT_EQ(window.units().create->_placement_z(false), 0.0);
    EXPECT_EQ(window.units().create->_placement_z(true), 5.0);
    // The button shows its colour as text and is found by it: C8 is 200 in hexadecimal.
    QPushButton* swatch = widget<QPushButton>("#C8C8C8");
    EXPECT_EQ(swatch->styleSheet(),
              "background-color: rgba(200,200,200,255); border: 1px solid #666;");
    EXPECT_EQ(swatch->minimumHeight(), 24);
    EXPECT_EQ(swatch->maximumHeight(), 24);

    const std::array scale{spin("defaultScaleX"), spin("defaultScaleY"), spin("defaultScaleZ")};
    // The lock is on at the start, so a change to Y is copied to X and Z. Once it is off, the 3.0
    // set below stays on Y alone.
    scale[1]->setValue(2.0);
    EXPECT_EQ((std::array{scale[0]->value(), scale[2]->value()}), (std::array{2.0, 2.0}));
    window.findChild<QCheckBox*>("defaultScaleLock")->setChecked(false);
    scale[1]->setValue(3.0);
    EXPECT_EQ((std::array{scale[0]->value(), scale[1]->value(), scale[2]->value()}),
              (std::array{2.0, 3.0, 2.0}));

    // A row holds the positions below 360: 0, 7, 14 and so on up to 357, which is 51 steps and so
    // 52 objects.
    spin("placementStep")->setValue(7.0);
    EXPECT_EQ(status(),
              "Placement Step 7 — 52 object(s) per row, then translate_y steps to the next row.");
    EXPECT_TRUE(
        spin("placementStep")
            ->toolTip()
            .endsWith(
                "translate_x steps by this much; when it would reach 360,\nit restarts at 0 and "
                "translate_y takes the step instead — so\nobjects array into a grid on a Cartesian "
                "parent, and start a new\nring instead of overlapping on a Sphere/Torus/Cylinder "
                "parent.\nAt 7, a row holds 52 object(s) before wrapping."))
        << spin("placementStep")->toolTip().toStdString();
    spin("placementZRoot")->setValue(2.5);
    emit view()->createNode();
    emit view()->createNode();
    // Node 1 takes x 0 and node 2 follows one step of 7 later. Both are roots, so they use the
    // root height of 2.5.
    EXPECT_EQ(node(2)->translate_x, 7.0);
    EXPECT_EQ(node(2)->translate_z, 2.5);
    EXPECT_EQ((std::array{node(2)->scale_x, node(2)->scale_y}), (std::array{2.0, 3.0}));

    spin("placementStep")->setValue(0.0);
    EXPECT_EQ(status(), "Placement Step 0 — new objects will stack at the parent's origin.");
    EXPECT_TRUE(
        spin("placementStep")->toolTip().endsWith("\n0 stacks every new object at the same spot."));
    emit view()->createNode();
    // A step of 0 adds nothing to the last root's x, so the third node lands on the second one's
    // 7.
    EXPECT_EQ(node(3)->translate_x, 7.0);
}

// The form writes what it chose into the choices the commands read: every control, each change
// announced once, and a locked scale with all three axes.
TEST_F(EditingTest, TheCreateFormWritesTheChoicesTheCommandsRead) {
    const NewObjectChoices& choices = *window.units().new_objects;
    // Draw Mode's controls are DrawCommands' own, shown at the end of the Create group.
    EXPECT_EQ(window.units().draw->controls()->parentWidget(), window.units().create);
    // The spy starts before the first edit, so its count covers everything the form announces.
    QSignalSpy changes(&choices, &NewObjectChoices::changed);
    auto* geometry = window.units().create->geometry_combo();
    // The entry is found by the geometry value stored with it, so the test does not depend on the
    // order of the list.
    geometry->setCurrentIndex(geometry->findData(static_cast<int>(GEO_CUBE)));
    spin("defaultScaleZ")->setValue(4.0);  // locked: X and Y follow
    spin("placementStep")->setValue(9.0);
    spin("placementZChild")->setValue(1.5);
    // Replaces the colour dialog with a fixed answer, so the click returns without waiting for a
    // user.
    pick_color = [](const QColor&, const QString&, bool) { return QColor(1, 2, 3, 4); };
    widget<QPushButton>("#C8C8C8")->click();
    // One each for geometry, scale, step, child height and colour. The locked scale moves three
    // spin boxes but must count once.
    EXPECT_EQ(changes.count(), 5);

    const NewObjectChoices::Values& values = choices.values();
    EXPECT_EQ(values.look.geometry, GEO_CUBE);
    EXPECT_EQ((std::array{values.look.scale_x, values.look.scale_y, values.look.scale_z}),
              (std::array{4.0, 4.0, 4.0}));
    EXPECT_EQ(values.look.color, (Rgba{1, 2, 3, 4}));
    EXPECT_EQ(values.placement_step, 9.0);
    EXPECT_EQ(values.z_child, 1.5);
    // Only the child height was edited; this shows that the two heights are kept apart.
    EXPECT_EQ(values.z_root, 0.0);

    open({{1, W, 0, 0}, {2, G, 0, 0}});
    // The form's choices must survive the loading above, and node 2 must be the one selected node
    // for a child to be allowed.
    window.selection().select_one(2);
    widget<QPushButton>("New Child")->click();
    const NodePtr child = node(3);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent_id, 2);
    EXPECT_EQ(child->geometry, GEO_CUBE);
    EXPECT_EQ(child->scale_y, 4.0);
    EXPECT_EQ(child->translate_z, 1.5);
    EXPECT_EQ(child->color_b, 3);
}

TEST_F(EditingTest, NewObjectColorDialogSetsTheColourUnlessCancelled) {
    QString asked_title;
    // A default QColor is invalid, which is also what Qt's colour dialog returns on cancel. The
    // lambda returns this variable, so the first click must leave colour and text unchanged.
    QColor answer;  // invalid: cancelled
    pick_color = [&](const QColor& initial, const QString& title, bool) {
        asked_title = title;
        EXPECT_EQ(initial, QColor(200, 200, 200, 255));
        return answer;
    };
    QPushButton* swatch = widget<QPushButton>("#C8C8C8");
    swatch->click();
    EXPECT_EQ(asked_title, "New Object Color");
    EXPECT_EQ(window.units().create->new_obj_color(), (Rgba{200, 200, 200, 255}));
    EXPECT_EQ(swatch->text(), "#C8C8C8");

    // 10, 171 and 255 are 0A, AB and FF. The button text leaves out the alpha of 128, but the
    // style sheet and the created node must carry it.
    answer = QColor(10, 171, 255, 128);
    pick_color = [&](const QColor&, const QString&, bool) { return answer; };
    swatch->click();
    EXPECT_EQ(window.units().create->new_obj_color(), (Rgba{10, 171, 255, 128}));
    EXPECT_EQ(swatch->text(), "#0AABFF");
    EXPECT_EQ(swatch->styleSheet(),
              "background-color: rgba(10,171,255,128); border: 1px solid #666;");
    emit view()->createNode();
    EXPECT_EQ((std::array{node(1)->color_r, node(1)->color_b, node(1)->color_a}),
              (std::array<std::int64_t, 3>{10, 255, 128}));
}

TEST_F(EditingTest, EditMenuFollowsFile) {
    QStringList menus;
    for (QAction* menu : window.menuBar()->actions()) menus << menu->text();
    EXPECT_EQ(menus,
              QStringList({"&File", "&Edit", "&Textures", "&Meshes", "&Tools", "&View", "&Help"}));
    QStringList entries;
    // Edit is the second menu, as the list above has just checked. Separators are recorded as "-"
    // so that the grouping is compared too.
    for (QAction* entry : window.menuBar()->actions()[1]->menu()->actions())
        entries << (entry->isSeparator() ? "-" : entry->text());
    EXPECT_EQ(entries,
              QStringList({"&Undo", "&Redo", "-", "&Copy", "&Paste", "-", "Lay Out Children",
                           "Lay Out Children (Force)", "-", "&Invert Selection", "-", "&Find…",
                           "Find &Next", "Find &Previous"}));
    EXPECT_EQ(action("&Copy")->shortcut(), QKeySequence("Ctrl+C"));
    EXPECT_EQ(action("&Paste")->shortcut(), QKeySequence("Ctrl+V"));
    EXPECT_EQ(action("&Invert Selection")->shortcut(), QKeySequence("Ctrl+I"));
    EXPECT_EQ(action("Lay Out Children")->shortcut(), QKeySequence("Ctrl+Shift+L"));

    const QList<QAction*> view_entries = window.menuBar()->actions()[5]->menu()->actions();
    const auto follow =
        std::find(view_entries.begin(), view_entries.end(), action("&Follow Selected Node"));
    // Must stop the test here: the next line reads the entry after this one, which does not exist
    // if the search failed.
    ASSERT_NE(follow, view_entries.end());
    EXPECT_EQ((*(follow + 1))->text(), "Reset &Camera");
}

}  // namespace
}  // namespace solvane
