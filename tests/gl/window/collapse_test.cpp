// Collapsing and expanding subtrees from the View menu: what is hidden, the messages, the
// counts, and that none of it is an edit: no undo step, no unsaved change, nothing in the file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <sstream>

#include "core/editing/node_editing.h"
#include "core/mapping/collapsed_subtrees.h"
#include "core/mapping/tree_index.h"
#include "core/records/synthetic_scene.h"
#include "gl/dialogs/import_data_dialog.h"
#include "gl/dialogs/keyboard_mouse_dialog.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/collapse_commands.h"
#include "gl/window/edit_commands.h"
#include "gl/window/file_commands.h"
#include "gl/window/find_bar.h"
#include "gl/window/help_commands.h"
#include "gl/window/import_data_command.h"
#include "gl/window/visibility_commands.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

// World 1; glyph 2 with child 3 and grandchild 5; glyph 4 alone; glyph 6 below 3.
const std::string FAMILY = std::string(HEADER) +
                           "1,0,0,0,0,0,0,1,1,1,20,20,30,255,3,0,0,0,0,0,0,0\n"
                           "2,5,0,0,0,0,0,1,1,1,255,0,0,255,3,0,0,0,0,0,0,0\n"
                           "3,5,2,1,5,0,0,1,1,1,0,255,0,255,7,0,0,0,0,0,0,0\n"
                           "4,5,0,0,-5,0,0,1,1,1,0,0,255,255,1,0,0,0,0,0,0,0\n"
                           "5,5,3,2,5,0,0,1,1,1,0,0,255,255,1,0,0,0,0,0,0,0\n"
                           "6,5,3,2,0,5,0,1,1,1,0,0,255,255,1,0,0,0,0,0,0,0\n";

// Binary mode keeps the bytes as they are on disk, so two saves can be compared exactly, line
// endings included. A file that cannot be opened reads as an empty string.
std::string read_file(const path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// SetUp opens the six-row FAMILY scene, so a test that opens nothing else starts there with
// nothing collapsed. Commands go in through run(), as menu actions; hidden() and visible_label()
// then read the result from two sides, the flags on the nodes and the text the window shows.
class CollapseTest : public WindowTest {
  protected:
    // The base SetUp has to come first, since open() and write_scene() work on what the fixture
    // prepares. A fatal failure here makes gtest skip the test body, so no test runs on a scene
    // that did not open.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(open(write_scene("family_node.csv", FAMILY)));
    }
    // The text must carry the menu's ampersand, as in "C&ollapse Selected". The ASSERT leaves only
    // this function: when an action is missing the failure is recorded and the calling test goes
    // on with the scene unchanged.
    void run(const QString& text) {
        QAction* a = action(text);
        ASSERT_NE(a, nullptr);
        a->trigger();
    }
    // Ids the collapsed subtrees hide, ascending.
    std::vector<std::int64_t> hidden() const {
        // Reads under_collapsed and not hide: the two are separate flags, and a node hidden by an
        // edit does not show up here.
        std::vector<std::int64_t> ids;
        for (const NodePtr& node : window.document().nodes())
            if (node->under_collapsed) ids.push_back(node->id);
        // Sorted so that the expected lists can be written in ascending order whatever the order
        // of the nodes in the document.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The label is found by its prefix, as it is looked up among all the window's labels. With no
    // such label the result is an empty string, which matches none of the expected texts.
    QString visible_label() const {
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->text().startsWith("Visible: ")) return label->text();
        return {};
    }
};

TEST_F(CollapseTest, CommandsHideAndShowSubtreesWithTheirMessages) {
    // The steps run in order on one scene, each from the state the step before it left, so moving
    // or removing one changes what the later ones should expect. The hidden list is the whole set
    // after the step, not what the step added.
    const struct {
        const char* name;
        std::vector<std::int64_t> select;
        const char* command;
        std::vector<std::int64_t> hidden;
        const char* message;
    } steps[] = {
        {"collapse nothing", {}, "C&ollapse Selected", {}, "No selection to collapse."},
        {"collapse a leaf",
         {4},
         "C&ollapse Selected",
         {},
         "Nothing to collapse: no selected node has children to hide."},
        {"collapse a parent",
         {3},
         "C&ollapse Selected",
         {5, 6},
         "Collapsed 1 node(s): 2 node(s) hidden."},
        {"collapse the root above it",
         {2, 4},
         "C&ollapse Selected",
         {3, 5, 6},
         "Collapsed 1 node(s): 3 node(s) hidden."},
        {"expand nothing", {}, "E&xpand Selected", {3, 5, 6}, "No selection to expand."},
        {"expand what is not collapsed",
         {4},
         "E&xpand Selected",
         {3, 5, 6},
         "Nothing to expand: no selected node is collapsed."},
        // The root opens; 3 stays collapsed below it.
        {"expand the root",
         {2},
         "E&xpand Selected",
         {5, 6},
         "Expanded 1 node(s): 2 node(s) still hidden."},
        {"expand all", {}, "Expand &All", {}, "Expanded all 1 collapsed node(s)."},
        {"expand all again", {}, "Expand &All", {}, "Nothing is collapsed."},
        {"depth 1", {}, "Depth &1", {5, 6}, "Collapsed to depth 1: 2 node(s) hidden."},
        {"depth 0 is no command; depth 2 hides nothing here",
         {},
         "Depth &2",
         {},
         "Collapsed to depth 2: 0 node(s) hidden."},
        // A node found while hidden (in the table) comes out with what hides it.
        {"collapse the root",
         {2},
         "C&ollapse Selected",
         {3, 5, 6},
         "Collapsed 1 node(s): 3 node(s) hidden."},
        {"expand a hidden node",
         {5},
         "E&xpand Selected",
         {},
         "Expanded 1 node(s): 0 node(s) still hidden."},
    };
    // Traced through the first collapses: 3 hides its children 5 and 6. Then 2 and 4 are selected,
    // but 4 is a leaf, so the message counts one collapsed node and three hidden ones: 3, 5 and 6.
    // Node 3 keeps its own collapse underneath, which is why expanding 2 later brings back only 3.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // An empty list clears the selection, which is what leads to the "No selection" messages.
        // The depth and expand-all steps also run with nothing selected, which shows that they act
        // on the whole scene.
        window.selection().select(step.select);
        run(step.command);
        EXPECT_EQ(hidden(), step.hidden);
        EXPECT_EQ(status(), step.message);
        EXPECT_EQ(selected_ids(), step.select);  // the selection stays
        // None of it is an edit.
        EXPECT_FALSE(window.document().can_undo());
        EXPECT_FALSE(window.document().is_modified());
    }
}

// Each command is checked in three places that could drift apart: the shortcut on the action, the
// row in the help table, and, for three of them, a real key press in the view.
TEST_F(CollapseTest, KeysAndHelpNameEveryCommand) {
    const struct {
        const char* command;
        const char* keys;
    } expected[] = {{"C&ollapse Selected", "Ctrl+["},
                    {"E&xpand Selected", "Ctrl+]"},
                    {"Expand &All", "Alt+0"},
                    {"Depth &1", "Alt+1"},
                    {"Depth &5", "Alt+5"},
                    {"Depth &9", "Alt+9"}};
    // The rows are fetched once, before the loop, and every expected command is searched for in
    // the same list.
    const std::vector<BindingRow> help = window.units().help->bindings();
    for (const auto& e : expected) {
        SCOPED_TRACE(e.command);
        QAction* a = action(e.command);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->shortcut().toString(), e.keys);
        EXPECT_FALSE(a->toolTip().isEmpty());
        // Help > Keyboard and Mouse lists it under its menu.
        const QString name = QString(e.command).remove('&');
        // One row has to match on all three fields. The name is compared without its mnemonic
        // mark, so "C&ollapse Selected" is looked up as "Collapse Selected", next to "Ctrl+[" and
        // a place that starts with "View".
        EXPECT_TRUE(std::any_of(help.begin(), help.end(), [&](const BindingRow& row) {
            return row.description == name && row.keys == e.keys && row.where.startsWith("View");
        }));
    }
    // The shortcut itself, from the view as a user presses it.
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);             // no window manager under Xvfb
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));  // window shortcuts need an active window
    window.selection().select(std::vector<std::int64_t>{2});
    window.viewport()->setFocus();
    // Node 2 is the selected one, so its child 3 goes, and with it the grandchildren 5 and 6.
    QTest::keyClick(window.viewport(), Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{3, 5, 6}));
    QTest::keyClick(window.viewport(), Qt::Key_0, Qt::AltModifier);
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{}));
    // Depth 1 keeps nodes 2 and 3 in view and hides what lies deeper. Node 2 is still selected,
    // but the result is the same as with no selection.
    QTest::keyClick(window.viewport(), Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{5, 6}));
}

// Five is the number of glyphs, 2 to 6; the World row 1 is not in the count. Collapsing 2 takes
// out 3, 5 and 6 and leaves 2 and 4.
TEST_F(CollapseTest, CountsDrawLimitAndUndoFollowWhatIsShown) {
    EXPECT_EQ(visible_label(), "Visible: 5");
    window.selection().select(std::vector<std::int64_t>{2});
    run("C&ollapse Selected");
    EXPECT_EQ(visible_label(), "Visible: 2");
    // The draw limit counts what is drawn: glyphs 2 and 4.
    window.viewport()->setFocus();
    // Halving starts from the two nodes still drawn, not from the five in the scene, so the limit
    // becomes 1 of 2.
    QTest::keyClick(window.viewport(), Qt::Key_Backslash);
    EXPECT_EQ(status(), "Draw limit: 1 / 2 nodes  (\\ halve · Shift+\\ double)");
    // Doubles the limit again, so that the steps below do not run with the halved one.
    QTest::keyClick(window.viewport(), Qt::Key_Backslash, Qt::ShiftModifier);

    // An edit and its undo leave what is collapsed alone.
    window.selection().select(std::vector<std::int64_t>{4});
    // Unlike a collapse this is an edit: it sets up an undo step. Undoing it has to bring back
    // glyph 4 and nothing else, so the count returns to 2 and not to 5.
    window.units().visibility->_hide_selected();
    EXPECT_EQ(visible_label(), "Visible: 1");
    EXPECT_EQ(window.document().undo_text(), "Undo Hide Selected");
    window.units().edits->_undo();
    EXPECT_EQ(visible_label(), "Visible: 2");
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{3, 5, 6}));
    // The only undo step was the one for Hide Selected. Had the collapse before it been recorded,
    // there would still be something to undo here.
    EXPECT_FALSE(window.document().can_undo());

    // A deleted subtree takes its hiding with it; undoing the delete brings both back.
    const std::unordered_set<std::int64_t> doomed{3};
    (void)window.document().remove_subtrees(doomed, [](std::size_t) { return QString("Delete"); });
    // Node 3 was the only child of 2, and 5 and 6 went with it. Node 2 is still in the scene but
    // has nothing left to hide, so it carries no badge.
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{}));
    EXPECT_EQ(window.document().collapsed().badges().size(), 0u);
    window.units().edits->_undo();
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{3, 5, 6}));
    ASSERT_EQ(window.document().collapsed().badges().size(), 1u);
    // The badge counts the whole subtree and not just direct children: 3, 5 and 6 below node 2.
    EXPECT_EQ(window.document().collapsed().badges()[0].hidden, 3);
}

TEST_F(CollapseTest, SavingWritesNoFlagAndOpeningStartsExpanded) {
    // Saves are stamped: the file written is the one the window names afterwards.
    ASSERT_TRUE(window.units().files->_save_csv_as_path(
        QString::fromStdString((dir / "plain_node.csv").string())));
    // Copied by value, because the second save gives the document a new path.
    const path plain = *window.document().file().path;
    window.selection().select(std::vector<std::int64_t>{2});
    run("C&ollapse Selected");
    ASSERT_TRUE(window.units().files->_save_csv_as_path(
        QString::fromStdString((dir / "collapsed_node.csv").string())));
    const path collapsed = *window.document().file().path;
    // The comparison below says nothing if both saves went to one file, so the two paths must
    // differ first.
    ASSERT_NE(plain, collapsed);
    // The same scene saved before and after the collapse gives the same bytes, so no column holds
    // a trace of it. The loop after this checks the hide column by itself, as that is where a
    // collapse could most easily be written by mistake.
    EXPECT_EQ(read_file(collapsed), read_file(plain));
    for (const NodePtr& node : load_node_csv(collapsed)) EXPECT_EQ(node->hide, 0) << node->id;

    // The file opened is the one saved while 2 was collapsed, and the window still has that
    // collapse when it opens. Both the file and the window could bring it back; all five glyphs
    // must be visible.
    ASSERT_TRUE(open(collapsed));
    EXPECT_TRUE(window.document().collapsed().empty());
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{}));
    EXPECT_EQ(visible_label(), "Visible: 5");
}

// Turns what is only a state of the view into an edit: the nodes a collapse hides get their hide
// flag set, and the collapse itself is dropped. From then on it saves and undoes like other edits.
TEST_F(CollapseTest, HideCollapsedSubtreesMakesThemHiddenNodesThatSaveAndUndo) {
    // With nothing collapsed there is a message but no edit, so no empty undo step is left behind.
    run("&Hide Collapsed Subtrees");
    EXPECT_EQ(status(), "Nothing is collapsed.");
    EXPECT_FALSE(window.document().can_undo());

    window.selection().select(std::vector<std::int64_t>{3});
    run("C&ollapse Selected");
    run("&Hide Collapsed Subtrees");
    EXPECT_EQ(status(), "2 node(s) of collapsed subtrees hidden.");
    EXPECT_TRUE(window.document().collapsed().empty());
    // The nodes 5 and 6 are still out of sight, now through hide, so under_collapsed must be
    // clear. The visible count of 3 stands for 2, 3 and 4.
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{}));
    EXPECT_EQ(visible_label(), "Visible: 3");
    EXPECT_EQ(window.document().undo_text(), "Undo Hide Collapsed Subtrees");
    ASSERT_TRUE(window.units().files->_save_csv_as_path(
        QString::fromStdString((dir / "kept_node.csv").string())));
    std::vector<std::int64_t> flagged;
    // Read back from the saved file and not from the document, so this covers the writing of the
    // flag as well.
    for (const NodePtr& node : load_node_csv(*window.document().file().path))
        if (node->hide != 0) flagged.push_back(node->id);
    EXPECT_EQ(flagged, (std::vector<std::int64_t>{5, 6}));
    // Five and not three: undo clears the hide flags, and node 3 does not come back collapsed.
    window.units().edits->_undo();
    EXPECT_EQ(visible_label(), "Visible: 5");
}

TEST_F(CollapseTest, FindBringsAMatchOutOfItsCollapsedSubtree) {
    // Label 5 through the document, as an edit would.
    const NodeList five{find_node(window.document().nodes(), 5)};
    // The scene has no labels of its own, so one is set to give the search exactly one match, two
    // levels below the node that is collapsed next.
    window.document().edit(
        five, [](Node& n) { n.text = "needle"; }, EditKind::Text, "Label");
    window.selection().select(std::vector<std::int64_t>{2});
    run("C&ollapse Selected");
    // Makes sure the match is hidden before the search; otherwise the checks after it would pass
    // without anything being opened.
    ASSERT_TRUE(find_node(window.document().nodes(), 5)->under_collapsed);
    window.units().find_bar->field()->setText("needle");
    // Going to the match selects 5 and opens what hides it. Node 2 was the only collapsed node, so
    // 3 and 6 come into view too.
    window.units().find_bar->_on_next();
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{}));
    EXPECT_TRUE(window.document().collapsed().empty());
}

// A folder of its own, as solvane-import reads one: folders and files by name.
TEST_F(CollapseTest, CollapseToDepthTwoOnAFolderTreeImport) {
    const path root = dir.path() / "tree";
    for (const char* file : {"a/x.txt", "a/sub/deep1.txt", "a/sub/deep2.txt", "a/sub/subsub/d3.txt",
                             "b/y.txt", "c.txt"}) {
        // An ofstream does not create folders, so the parents of each file are made first. Folders
        // that exist already, such as a/ for the second file, are no error.
        std::filesystem::create_directories((root / file).parent_path());
        std::ofstream(root / file) << "data";
    }
    // The callback stands in for the user: it fills in the dialog and presses Import, which is
    // found by its text.
    window.units().import_data->_import_data([&](ImportDataDialog& dialog) {
        dialog.set_input(QString::fromStdString(root.string()));
        dialog.set_format(ImportFormat::Folder);
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "Import") button->click();
    });
    // Nodes are looked up by label. This works because no two folders or files in the tree share a
    // name; with a duplicate the later node would replace the earlier one.
    std::map<std::string, NodePtr> by_text;
    for (const NodePtr& node : window.document().nodes()) by_text[node->text] = node;
    ASSERT_TRUE(by_text.contains("sub")) << status();
    ASSERT_TRUE(by_text.contains("d3.txt"));

    run("Depth &2");
    // The folder "tree" is at depth 0, a, b and c.txt at 1, and x.txt, sub and y.txt at 2. Deeper
    // than that are deep1.txt, deep2.txt and subsub at 3 and d3.txt at 4, which makes four.
    EXPECT_EQ(status(), "Collapsed to depth 2: 4 node(s) hidden.");
    for (const char* name : {"deep1.txt", "deep2.txt", "subsub", "d3.txt"})
        EXPECT_TRUE(by_text.at(name)->under_collapsed) << name;
    for (const char* name : {"tree", "a", "b", "c.txt", "x.txt", "sub", "y.txt"})
        EXPECT_FALSE(by_text.at(name)->under_collapsed) << name;
    // Only sub has a badge. The folder subsub has a child too, but it is hidden itself, so d3.txt
    // counts towards sub.
    const std::vector<CollapseBadge>& badges = window.document().collapsed().badges();
    ASSERT_EQ(badges.size(), 1u);
    EXPECT_EQ(badges[0].id, by_text.at("sub")->id);
    EXPECT_EQ(badges[0].hidden, 4);
}

TEST_F(CollapseTest, AMillionNodeSceneOpensCollapsedBelowLevelThree) {
    // Trees five levels deep, so that most of the rows lie below level 3.
    const path large = dir.path() / "million_node.csv";
    (void)write_synthetic_scene(large, {.nodes = 1'000'000, .tree_depth = 5});
    ASSERT_TRUE(open(large));
    const NodeList& nodes = window.document().nodes();
    // The scene has exactly as many nodes as the limit, so this also checks that the limit itself
    // already counts as too large.
    ASSERT_EQ(nodes.size(), COLLAPSE_ON_OPEN_NODES);
    // Depths come from an index built here, so the flags are compared with the tree and not with
    // the collapse's own bookkeeping.
    const TreeIndex tree(nodes);
    std::size_t deeper = 0, wrong = 0;
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        const bool below = tree.depth(row) > COLLAPSE_ON_OPEN_DEPTH;
        deeper += below ? 1 : 0;
        // Counts a node that should be hidden and is not, as well as the reverse. Mismatches are
        // added up and checked once, because an expectation for each row could print a million
        // failures.
        wrong += below != nodes[row]->under_collapsed ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u);
    // Guards against a scene too shallow to test anything: with few nodes below the limit the
    // comparison would hold almost by itself.
    EXPECT_GT(deeper, 900'000u);
    EXPECT_EQ(window.document().collapsed().hidden_count(), deeper);
    // The level is written out as 3 in this text, while the loop uses COLLAPSE_ON_OPEN_DEPTH. A
    // change to that constant needs a change here too.
    EXPECT_EQ(status(), QString("Loaded 1000000 nodes from million_node.csv | too large to draw "
                                "at once: collapsed below level 3, %1 node(s) hidden (Ctrl+] "
                                "expands the selection, Alt+0 expands all)")
                            .arg(deeper)
                            .toStdString());
    EXPECT_FALSE(window.document().is_modified());

    // Collapsing to depth 2 from there, then everything open again.
    run("Depth &2");
    // Uses the list and the index from before the command, which relies on a collapse changing
    // flags only and neither replacing nor reordering the nodes.
    std::size_t below_two = 0;
    for (std::size_t row = 0; row < nodes.size(); ++row) below_two += tree.depth(row) > 2;
    EXPECT_EQ(window.document().collapsed().hidden_count(), below_two);
    run("Expand &All");
    EXPECT_EQ(window.document().collapsed().hidden_count(), 0u);
    // The count could be reset while flags stay set, so the nodes are checked as well.
    EXPECT_TRUE(std::none_of(nodes.begin(), nodes.end(),
                             [](const NodePtr& node) { return node->under_collapsed; }));
}

// The counterpart to the large scene: the six rows from SetUp are far below the limit, so nothing
// is collapsed, the status does not speak of it and the note is empty.
TEST_F(CollapseTest, ASmallSceneOpensAsItIs) {
    EXPECT_TRUE(window.document().collapsed().empty());
    EXPECT_EQ(status().find("collapsed"), std::string::npos) << status();
    EXPECT_EQ(CollapseCommands::opened_collapsed_note(window.document()), QString());
}

}  // namespace
}  // namespace solvane
