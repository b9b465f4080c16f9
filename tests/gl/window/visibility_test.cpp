// Hide, show, isolate and show all: from the view's keys and the Visibility buttons, one undo
// step each, with the table, the view and the counts agreeing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/edit_commands.h"
#include "gl/window/node_table.h"
#include "support/bulk_scene.h"

namespace solvane {
namespace {

using namespace test;

// Opens the bulk scene in a shown window, so that the view can take keyboard focus. The helpers
// read the same hide flags from the document, the table and the count label.
class VisibilityTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window.show();
        ASSERT_TRUE(open(write_scene("bulk.csv", bulk_scene())));
    }
    // Ids whose hide flag is set, ascending.
    std::vector<std::int64_t> hidden() const {
        std::vector<std::int64_t> ids;
        for (const NodePtr& node : window.document().nodes())
            if (node->hide != 0) ids.push_back(node->id);
        // Sorted so that the expected lists do not depend on the order of nodes in the document.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Focus is set before each key, since clicking a button or selecting elsewhere may have
        // moved it.
        window.viewport()->setFocus();
        QTest::keyClick(window.viewport(), k, modifiers);
    }
    // The Hide cell of a node's row in the table, as shown.
    std::string table_hide(std::int64_t id) const {
        NodeTableModel* model = window.node_table()->table_model();
        int column = -1;
        // The column is found by its header text, so the test does not depend on the column order.
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == "Hide")
                column = c;
        const auto row = model->row_of_id(id);
        // "missing" matches no flag value, so an absent row or column fails the comparison instead
        // of reading an empty row.
        if (column < 0 || !row) return "missing";
        return model->data(model->index(*row, column), Qt::DisplayRole).toString().toStdString();
    }
    QString visible_label() const {
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->text().startsWith("Visible: ")) return label->text();
        return {};
    }
};

TEST_F(VisibilityTest, KeysHideIsolateAndShowAllWithTheirMessages) {
    // The steps run in order on one window, and hidden is the state after each. Step three hides 3
    // and 5. Isolating 2 and 5 then adds 4, 7 and 8, while 3 stays hidden. Row 5 is a grid, whose
    // flag isolate does not touch, so it stays hidden although selected. That leaves five rows for
    // Shift+H to unhide.
    const struct {
        const char* name;
        std::vector<std::int64_t> select;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::int64_t> hidden;
        const char* message;
    } steps[] = {
        {"H on nothing", {}, Qt::Key_H, Qt::NoModifier, {}, "No selection to hide."},
        {"I on nothing", {}, Qt::Key_I, Qt::NoModifier, {}, "No selection to isolate."},
        {"H hides the grid itself", {3, 5}, Qt::Key_H, Qt::NoModifier, {3, 5}, "2 node(s) hidden."},
        {"I leaves World, camera and grid rows",
         {2, 5},
         Qt::Key_I,
         Qt::NoModifier,
         {3, 4, 5, 7, 8},
         "Showing only the 2 selected node(s)."},
        {"Shift+H shows everything",
         {2},
         Qt::Key_H,
         Qt::ShiftModifier,
         {},
         "All nodes shown (5 unhidden)."},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Replaces the selection of the step before. An empty list clears it, which the two "on
        // nothing" steps rely on.
        window.selection().select(step.select);
        key(step.key, step.modifiers);
        EXPECT_EQ(hidden(), step.hidden);
        EXPECT_EQ(status(), step.message);
        EXPECT_EQ(selected_ids(), step.select);  // the selection stays
    }
}

TEST_F(VisibilityTest, ButtonsFollowTheSelectionAndEachCommandUndoesInOneStep) {
    QPushButton* hide = widget<QPushButton>("Hide Selected");
    QPushButton* show = widget<QPushButton>("Show Selected");
    QPushButton* only = widget<QPushButton>("Show Only Selected");
    // Nothing is selected yet, so the commands that act on a selection are off, while Show All
    // needs none.
    EXPECT_FALSE(hide->isEnabled());
    EXPECT_FALSE(only->isEnabled());
    EXPECT_TRUE(widget<QPushButton>("Show All")->isEnabled());

    window.selection().select(std::vector<std::int64_t>{2, 3});
    ASSERT_TRUE(hide->isEnabled());
    hide->click();
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(visible_label(), "Visible: 4");
    // The table shows the flags the view draws from.
    EXPECT_EQ(table_hide(2), "1");
    EXPECT_EQ(table_hide(4), "0");
    // The pointers are compared, not the values: the view must hold the document's own node
    // objects, or a flag changed in one could be stale in the other.
    EXPECT_EQ(window.viewport()->scene().nodes().front().get(),
              window.document().nodes().front().get());

    window.selection().select(std::vector<std::int64_t>{3});
    show->click();
    // Show Selected clears the flag of the selected row only, so 2 stays hidden.
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(status(), "1 node(s) shown.");

    only->click();
    // Row 3 is still selected. The other glyphs 4, 7 and 8 are hidden in addition to 2, and rows
    // 1, 5 and 6 keep their flags because they are the World, camera and grid rows.
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{2, 4, 7, 8}));
    EXPECT_EQ(window.document().undo_text(), "Undo Show Only Selected");
    // The three commands are undone in reverse order. Show Only Selected changed three rows, yet
    // one undo brings them all back.
    window.units().edits->_undo();
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{2}));
    window.units().edits->_undo();
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{2, 3}));
    window.units().edits->_undo();
    EXPECT_TRUE(hidden().empty());
}

TEST_F(VisibilityTest, ShowAllClearsHiddenWorldCameraAndGridRows) {
    // These are the rows that isolate passes over. Hide reaches them when they are selected, so
    // Show All has to reach them too, or they could stay hidden.
    window.selection().select(std::vector<std::int64_t>{1, 5, 6});
    key(Qt::Key_H);
    EXPECT_EQ(hidden(), (std::vector<std::int64_t>{1, 5, 6}));
    widget<QPushButton>("Show All")->click();
    EXPECT_TRUE(hidden().empty());
    EXPECT_EQ(status(), "All nodes shown (3 unhidden).");
}

}  // namespace
}  // namespace solvane
