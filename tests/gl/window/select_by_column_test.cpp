// Select By over any column: every column listed with value completion, each operator selecting
// what it should, user-facing refusals, and "Show Only Matching" as one undoable hide edit that
// leaves the hide flag of the nodes it does not touch as stored.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/editing/node_editing.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/window/edit_commands.h"
#include "gl/window/select_by_panel.h"
#include "support/bulk_scene.h"

namespace solvane {
namespace {

using namespace test;

// The bulk scene with two extra columns per row: `kind` (text) and `bytes` (numbers, one empty).
std::string scene_with_columns() {
    // The first entry extends the header and the others follow the rows in order, ids 1 to 8. So
    // 2, 4 and 8 are "file", 3 is "dir" and 7 is "link" with no bytes; 1, 5 and 6 have neither
    // value.
    const std::vector<std::string> cells = {"kind,bytes", ",", "file,10", "dir,200", "file,3000",
                                            ",",          ",", "link,",   "file,45"};
    const std::string scene = bulk_scene();
    std::string out;
    std::size_t start = 0;
    // The bulk scene must end in a newline and have no more lines than there are cells. Without
    // the final newline, find returns npos, end + 1 wraps to 0 and the loop starts again until
    // at() throws.
    for (std::size_t row = 0; start < scene.size(); ++row) {
        const std::size_t end = scene.find('\n', start);
        out += scene.substr(start, end - start) + "," + cells.at(row) + "\n";
        start = end + 1;
    }
    return out;
}

class SelectByColumnTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window.show();
        ASSERT_TRUE(open(write_scene("columns.csv", scene_with_columns())));
    }
    SelectByPanel& panel() const { return *window.units().select_by; }
    void compare(const QString& column, const QString& op, const QString& value,
                 const QString& second = {}) {
        // On a combo box that is not editable, setCurrentText ignores a text it does not hold.
        // Without this check a misspelt column would silently test the one chosen before.
        ASSERT_GE(panel().column_combo()->findText(column), 0) << column.toStdString();
        panel().column_combo()->setCurrentText(column);
        panel().operator_combo()->setCurrentText(op);
        panel().filter_value_field()->setText(value);
        // Written even when empty, so that the second bound of an earlier comparison cannot leak
        // into this one.
        panel().filter_second_field()->setText(second);
    }
    std::vector<std::int64_t> hidden_ids() const {
        std::vector<std::int64_t> ids;
        for (const NodePtr& node : window.document().nodes())
            if (node->hide != 0) ids.push_back(node->id);
        return ids;
    }
};

TEST_F(SelectByColumnTest, ListsEveryColumnWithCompletions) {
    QStringList names;
    for (int i = 0; i < panel().column_combo()->count(); ++i)
        names << panel().column_combo()->itemText(i);
    for (const char* name : {"id", "scale_x", "geometry", "kind", "bytes", "depth", "child count",
                             "subtree size", "tag text length"})
        EXPECT_TRUE(names.contains(name)) << name;
    QStringList ops;
    for (int i = 0; i < panel().operator_combo()->count(); ++i)
        ops << panel().operator_combo()->itemText(i);
    // Operators are compared as an exact, ordered list, while the column check above accepts
    // further columns.
    EXPECT_EQ(ops, (QStringList{"=", "≠", "<", "≤", ">", "≥", "between", "contains", "matches"}));

    panel().column_combo()->setCurrentText("kind");
    // Text values appear once each and not alphabetically: file, dir, link is the order in which
    // rows 2, 3 and 7 bring them.
    EXPECT_EQ(panel().completions(), (QStringList{"file", "dir", "link"}));
    panel().column_combo()->setCurrentText("bytes");
    // Numbers are sorted by value; as text, 200 and 3000 would come before 45. Empty cells offer
    // no completion.
    EXPECT_EQ(panel().completions(), (QStringList{"10", "45", "200", "3000"}));

    // Values follow edits of the records.
    window.document().edit(
        {find_node(window.document().nodes(), 7)},
        [](Node& n) { n.extras.set("kind", std::string("pipe")); }, EditKind::Text, "Kind");
    // The column was "bytes", so this is a real change of column. Node 7 was the sole holder of
    // "link", which therefore disappears as "pipe" arrives.
    panel().column_combo()->setCurrentText("kind");
    EXPECT_EQ(panel().completions(), (QStringList{"file", "dir", "pipe"}));
}

TEST_F(SelectByColumnTest, EachOperatorSelectsWhatItShould) {
    // The bytes are 10, 200, 3000 and 45 for nodes 2, 3, 4 and 8. "<" 200 finds 8 because 45 is
    // compared as a number, and "between" takes its bounds in either order and includes both.
    // "contains" ignores case, so "IL" finds "file". Nodes 1, 5 and 6 have an empty kind but are
    // still left out of "≠", as they are not glyphs.
    const struct {
        const char* column;
        const char* op;
        const char* value;
        const char* second;
        std::vector<std::int64_t> selected;
    } cases[] = {
        {"kind", "=", "file", "", {2, 4, 8}},
        {"kind", "≠", "file", "", {3, 7}},
        {"bytes", "<", "200", "", {2, 8}},
        {"bytes", "≤", "200", "", {2, 3, 8}},
        {"bytes", ">", "45", "", {3, 4}},
        {"bytes", "≥", "45", "", {3, 4, 8}},
        {"bytes", "between", "3000", "45", {3, 4, 8}},
        {"bytes", "≠", "10", "", {3, 4, 7, 8}},  // the missing cell passes "≠" only
        {"kind", "contains", "IL", "", {2, 4, 8}},
        {"kind", "matches", "^(dir|link)$", "", {3, 7}},
        {"translate_x", "<", "0", "", {4}},
        {"depth", "=", "1", "", {3, 7, 8}},
        {"kind", "=", "none", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.op + " " + c.value);
        // Starting from node 2 shows that a result replaces the selection: it must vanish where it
        // does not match, also when nothing matches.
        window.selection().select(std::vector<std::int64_t>{2});
        compare(c.column, QString::fromUtf8(c.op), c.value, c.second);
        widget<QPushButton>("Select Matching")->click();
        EXPECT_EQ(selected_ids(), c.selected);
    }
    // This reads the message left by the last case of the loop, so the "none" case has to stay
    // last.
    EXPECT_EQ(status(), "0 node(s) where kind = none.");
    compare("bytes", "between", "10", "45");
    widget<QPushButton>("Select Matching")->click();
    EXPECT_EQ(status(), "2 node(s) where bytes between 10 and 45.");
}

TEST_F(SelectByColumnTest, AddsWhenAskedAndRunsOnReturn) {
    window.selection().select(std::vector<std::int64_t>{7});
    panel().add_box()->setChecked(true);
    compare("kind", "=", "dir");
    panel().filter_value_field()->setFocus();
    QTest::keyClick(panel().filter_value_field(), Qt::Key_Return);
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{3, 7}));
    // The message counts the matches, here node 3 alone, not the two nodes selected after adding.
    EXPECT_EQ(status(), "1 node(s) where kind = dir.");
}

TEST_F(SelectByColumnTest, RefusesWithAMessage) {
    // The "between" case leaves the second value empty through the default of compare(). The
    // pattern case has no fixed message, because the rest of its text is not pinned down here.
    const struct {
        const char* column;
        const char* op;
        const char* value;
        const char* message;
    } cases[] = {
        {"bytes", ">", "big", "\"big\" is not a number; \"bytes\" holds numbers."},
        {"bytes", "between", "10", "\"between\" needs two values for \"bytes\"."},
        {"kind", "matches", "(", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        window.selection().select(std::vector<std::int64_t>{2});
        compare(c.column, c.op, c.value);
        widget<QPushButton>("Select Matching")->click();
        EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{2}));  // the selection stays
        // For the pattern, rfind with position 0 tests only whether the message starts with the
        // given prefix.
        if (c.message != nullptr)
            EXPECT_EQ(status(), c.message);
        else
            EXPECT_EQ(status().rfind("Invalid pattern \"(\": ", 0), 0u) << status();
        EXPECT_FALSE(window.document().can_undo());
    }
}

TEST_F(SelectByColumnTest, ShowOnlyMatchingIsOneUndoableHideEdit) {
    // Stored flags: 3 (no match) and 4 (a match) hidden before the filter.
    window.document().edit(
        {find_node(window.document().nodes(), 3), find_node(window.document().nodes(), 4)},
        [](Node& n) { n.hide = 1; }, EditKind::Look, "Hide");
    ASSERT_EQ(hidden_ids(), (std::vector<std::int64_t>{3, 4}));

    compare("kind", "=", "file");
    widget<QPushButton>("Show Only Matching")->click();
    EXPECT_EQ(hidden_ids(), (std::vector<std::int64_t>{3, 7}));  // 4 shown, 7 hidden, 3 kept
    // Three nodes match (2, 4 and 8), but only flags that change are counted: 7 becomes hidden and
    // 4 shown. Node 3 was hidden already, so it is not in the count.
    EXPECT_EQ(status(), "3 node(s) where kind = file: 1 hidden, 1 shown.");
    EXPECT_EQ(window.document().undo_text(), "Undo Show Only Matching");
    // The World row, the grid and the camera are not Select By's to hide.
    for (const std::int64_t id : {1, 5, 6})
        EXPECT_EQ(find_node(window.document().nodes(), id)->hide, 0) << id;

    // One undo must restore both changes, 4 to hidden and 7 to shown, and uncover the earlier
    // "Hide" entry.
    window.units().edits->_undo();
    EXPECT_EQ(hidden_ids(), (std::vector<std::int64_t>{3, 4}));
    EXPECT_EQ(window.document().undo_text(), "Undo Hide");
    window.units().edits->_redo();
    EXPECT_EQ(hidden_ids(), (std::vector<std::int64_t>{3, 7}));

    // Nothing left to change: no new undo entry.
    widget<QPushButton>("Show Only Matching")->click();
    EXPECT_EQ(status(), "3 node(s) where kind = file: 0 hidden, 0 shown.");
    // This undo proves that the second click added no entry: it takes back the first filter and
    // restores 3 and 4. An empty entry on top would have left 3 and 7 hidden.
    window.units().edits->_undo();
    EXPECT_EQ(hidden_ids(), (std::vector<std::int64_t>{3, 4}));
}

}  // namespace
}  // namespace solvane
