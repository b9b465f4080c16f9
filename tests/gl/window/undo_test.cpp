// Undo and redo through the real window: each kind of gesture undone and redone exactly, the
// selection it had, the unsaved-changes mark, and Ctrl+Z inside a text field.
#include <gtest/gtest.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/editing/node_editing.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/edit_commands.h"
#include "gl/window/file_commands.h"
#include "gl/window/main_window.h"
#include "gl/window/node_table.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

// Checks undo and redo against full copies of the node records, and against the bytes of a saved
// file, so that a change that is only nearly restored still fails. The fixture opens one scene and
// offers helpers that act as a user would: selecting, typing into the inspector and dragging in
// the view. A table of gestures goes through the same cycle of do, undo, redo, undo and save. The
// remaining tests cover the restored selection, what starts or stays out of the history, and
// keyboard undo inside a text field.
std::string file_text(const path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class UndoTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(open(write_scene("scene_node.csv", still_scene()))) << status();
        // Fixes the order of the table's rows, so that tests don't depend on its default sort.
        window.node_table()->sortByColumn(0, Qt::AscendingOrder);
    }

    void select(const QSet<qint64>& ids) { window.selection().select(ids); }
    QDoubleSpinBox* spin(const char* name) const { return window.findChild<QDoubleSpinBox*>(name); }
    // Looks the record up again on each call, so a test reads the current list after an undo or
    // redo and not a pointer it kept from before.
    NodePtr node(std::int64_t id) const { return find_node(window.document().nodes(), id); }

    // Every record equal to the snapshot, in the same order.
    void expect_nodes(const NodeList& expected) const {
        const NodeList& now = *window.document().shared_nodes();
        ASSERT_EQ(now.size(), expected.size());
        for (std::size_t row = 0; row < now.size(); ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            EXPECT_EQ(now[row]->id, expected[row]->id);
            // Compares the records themselves, not the pointers, since the snapshots are clones.
            EXPECT_TRUE(*now[row] == *expected[row]);
        }
    }

    // Typing into a box of the inspector, committed as Enter would.
    void type_into(QDoubleSpinBox* box, std::initializer_list<double> values) {
        // Several values followed by a single editingFinished imitate a value changing while it is
        // typed. The whole run must end up as one undo entry.
        for (double value : values) box->setValue(value);
        emit box->editingFinished();
    }

    // A drag of the view with the left button, as the mouse sends it.
    void drag_view(QPoint from, QPoint to) {
        Viewport* view = window.viewport();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        // Whole-pixel steps: from (200, 200) to (260, 240) each one is (15, 10). The release uses
        // step * 4 and not the end point, so it lands on the last move even when the division
        // rounds.
        const QPoint step = (to - from) / 4;
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(view, from + step * i);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from + step * 4);
    }
};

// The undo_text serves twice: as the expected name of the history entry and, with an ampersand in
// front, as the menu entry that is triggered.
struct Gesture {
    const char* name;
    const char* undo_text;
    std::function<void()> run;
};

// Each gesture is one undo entry that gives back the records exactly; redo makes it again; and
// a save after undoing writes what the untouched scene writes.
TEST_F(UndoTest, EveryGestureUndoesAndRedoesExactly) {
    // Both rows reuse ids 1 and 2, which the open scene already has, so the merge gesture has id
    // clashes to resolve and undo.
    const path merged =
        dir.write("other.csv", std::string(HEADER) +
                                   "1,5,0,0,1,1,0,1,1,1,1,2,3,255,3,0,0,0,0,0,0,0\n"
                                   "2,5,1,1,2,2,0,1,1,1,4,5,6,255,3,0,0,0,0,0,0,0\n");
    const std::vector<Gesture> gestures = {
        {"inspector box", "Undo Move",
         [this] {
             select({2});
             type_into(spin("insp_pos_x"), {1.0, 12.0, 123.5});
         }},
        {"inspector on several nodes", "Undo Scale",
         [this] {
             select({2, 3, 4});
             type_into(spin("insp_scale_y"), {4.0, 7.25});
         }},
        {"drag in the view", "Undo Move",
         [this] {
             window.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
             select({4});
             widget<QPushButton>("Move")->click();
             drag_view({200, 200}, {260, 240});
             EXPECT_NE(node(4)->translate_x, -5.0);
             // Earlier gestures were undone before this one, so the new entry takes the place of
             // their redo entries and the size is 1, not a running total.
             EXPECT_EQ(window.document().history().size(), 1u);  // one entry for the drag
         }},
        {"create", "Undo Create Node", [this] { emit window.viewport()->createNode(); }},
        {"delete a subtree", "Undo Delete 2 Nodes",
         [this] {
             select({2});
             // Only glyph 2 is selected, but its child 3 goes with it, hence the "2 Nodes" in the
             // undo text.
             window.units().edits->_delete_selected();
         }},
        {"paste", "Undo Paste",
         [this] {
             select({2});
             window.units().edits->_copy_selected();
             select({4});
             window.units().edits->_paste_clipboard();
         }},
        {"merge", "Undo Merge", [this, &merged] { ASSERT_TRUE(merge(merged)) << status(); }},
    };
    const path untouched = dir / "untouched_node.csv";
    // Written before the first gesture, as the reference for each later save.
    save_node_csv(*window.document().shared_nodes(), untouched);
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        // Cloned because the document's own records may change under the gesture; a shared list
        // would then change along with them and the comparison would prove nothing.
        const NodeList before = clone_nodes(*window.document().shared_nodes());
        gesture.run();
        const NodeList after = clone_nodes(*window.document().shared_nodes());
        EXPECT_EQ(window.document().undo_text(), gesture.undo_text);
        EXPECT_TRUE(window.isWindowModified());

        action("&" + QString(gesture.undo_text))->trigger();
        expect_nodes(before);
        // Undoing back to the state that was opened or last saved also clears the unsaved mark,
        // not just the records.
        EXPECT_FALSE(window.isWindowModified());

        window.units().edits->_redo();
        expect_nodes(after);
        // Undone once more so that the save below writes the original records and the next gesture
        // starts from them.
        window.units().edits->_undo();
        expect_nodes(before);

        ASSERT_TRUE(window.units().files->_save_csv_as_path(
            QString::fromStdString((dir / "saved_node.csv").string())));
        // Reads the path the document recorded for the save, and compares bytes so that
        // differences in formatting or row order show up too.
        EXPECT_EQ(file_text(*window.document().file().path), file_text(untouched));
        EXPECT_FALSE(window.isWindowModified());
        // Removed so that the next gesture saves to a name that isn't taken.
        std::filesystem::remove(*window.document().file().path);
    }
}

TEST_F(UndoTest, UndoGivesBackTheSelectionTheChangeHad) {
    select({2});
    type_into(spin("insp_pos_y"), {9.0});
    select({4});
    window.units().edits->_delete_selected();
    EXPECT_TRUE(selected_ids().empty());

    // The history holds the Move on node 2 and then the deletion of node 4, so two undos bring
    // back selection 4 and then 2. Each entry restores the selection its own change was made with.
    window.units().edits->_undo();
    EXPECT_EQ(selected_ids(), std::vector<std::int64_t>{4});
    window.units().edits->_undo();
    EXPECT_EQ(selected_ids(), std::vector<std::int64_t>{2});
    EXPECT_EQ(spin("insp_pos_y")->value(), 0.0);  // the inspector shows the undone value
    window.units().edits->_redo();
    EXPECT_EQ(node(2)->translate_y, 9.0);
    EXPECT_EQ(spin("insp_pos_y")->value(), 9.0);
}

TEST_F(UndoTest, OpeningAFileStartsANewHistory) {
    select({2});
    type_into(spin("insp_pos_x"), {3.0});
    // Makes sure there is an entry to lose; without it the checks after opening would pass on an
    // empty history.
    ASSERT_TRUE(window.document().can_undo());
    ASSERT_TRUE(open(write_scene("again.csv", SCENE)));
    EXPECT_FALSE(window.document().can_undo());
    EXPECT_FALSE(action("&Undo")->isEnabled());
    EXPECT_FALSE(window.isWindowModified());
}

TEST_F(UndoTest, RateAnimationAndThePauseAreNotEdits) {
    window.units().files->_toggle_rates_paused(true);
    window.units().files->_toggle_rates_paused(false);
    EXPECT_FALSE(window.document().can_undo());
    EXPECT_FALSE(window.isWindowModified());
}

// Ctrl+Z typed into a text field undoes the typing there, not the scene's last change.
TEST_F(UndoTest, CtrlZInATextFieldStaysWithTheField) {
    // The window has to be on screen before the text field can take focus and receive key events.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    select({2});
    // Gives the scene a Move that a misdirected Ctrl+Z could undo, which the last check would
    // notice.
    type_into(spin("insp_pos_x"), {42.0});
    auto* text = window.findChild<QLineEdit*>("insp_text");
    text->setFocus();
    // Selecting the old text makes the typing replace it, so the node's text becomes exactly
    // "abc".
    text->selectAll();
    QTest::keyClicks(text, "abc");
    ASSERT_EQ(node(2)->text, "abc");
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    // How much one Ctrl+Z removes is left to the field. The test asks only that the node's text
    // follows the field and is no longer "abc".
    EXPECT_EQ(text->text().toStdString(), node(2)->text);
    EXPECT_NE(node(2)->text, "abc");
    EXPECT_EQ(node(2)->translate_x, 42.0);  // the scene's Move is still there
}

}  // namespace
}  // namespace solvane
