// Cells of the node table edited through the document, and what a large table does per change.
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <string>
#include <vector>

#include "gl/document/selection.h"
#include "gl/window/node_table.h"
#include "support/window_fixture.h"

namespace solvane::test {
namespace {

// The fixture's scene with a numeric `bytes` and a text `kind` column of the data's own.
const std::string EXTRAS_SCENE =
    std::string(HEADER).insert(std::string(HEADER).size() - 1, ",bytes,kind") +
    "1,0,0,0,0,0,0,1,1,1,20,20,30,255,3,0,0,0,0,0,0,0,,\n"
    "2,5,0,0,0,0,0,1,1,1,255,0,0,255,3,0,0,0,0,0,0,0,100,dir\n"
    "3,5,2,1,5,0,0,1,1,1,0,255,0,255,7,0,0,0,0,0,0,0,2500,file\n"
    "4,5,0,0,-5,0,0,1,1,1,0,0,255,255,1,0,0,0,0,0,0,0,7,file\n";

// Tests name a cell by node id and header text, never by row or column number, so neither the
// table's sort order nor an added column disturbs them. The fatal assertion in SetUp keeps a test
// body from running when the scene does not load.
class NodeTableEditTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(open(write_scene("extras_node.csv", EXTRAS_SCENE)));
    }
    NodeTableModel& model() const { return *window.node_table()->table_model(); }
    // Both lookups give an optional that is dereferenced unchecked, so the id and the header text
    // must exist in the loaded scene.
    QModelIndex cell(std::int64_t id, const char* column) const {
        return model().index(*model().row_of_id(id), *model().column_named(column));
    }
    // The display role gives formatted text, not the stored number: an X of 5 comes back as
    // "5.000".
    QString shown(std::int64_t id, const char* column) const {
        return model().data(cell(id, column), Qt::DisplayRole).toString();
    }
    // The edit role is the one Qt's own cell editors write with. The result says whether the model
    // took the value: false for refused text as well as for a value the cell already has.
    bool type_into(std::int64_t id, const char* column, const char* text) {
        return model().setData(cell(id, column), QString(text), Qt::EditRole);
    }
    // Looks the record up at each call, so a check made after an edit or an undo reads the current
    // record.
    const Node& node(std::int64_t id) const { return *model().node_at(*model().row_of_id(id)); }
};

TEST_F(NodeTableEditTest, ACellEditIsOneUndoableEditOfTheDocument) {
    struct Case {
        const char* column;
        const char* typed;
        const char* before;
        const char* after;
    };
    // Each `before` is what node 3 has in the scene: X 5 shows as 5.000, RGB 0,255,0 as #00FF00.
    // The last two cases go through the same path for columns the record has no field for.
    const Case cases[] = {
        {"X", "2.5", "5.000", "2.500"},
        {"Label", "leaf three", "", "leaf three"},
        {"Color", "#102030", "#00FF00", "#102030"},
        {"Hide", "1", "0", "1"},
        {"Parent", "4", "2", "4"},
        {"bytes", "42", "2500", "42"},
        {"kind", "folder", "file", "folder"},
    };
    // Each case undoes its own edit, so the next one starts again from the values in the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        ASSERT_EQ(shown(3, c.column), c.before);
        ASSERT_TRUE(type_into(3, c.column, c.typed));
        EXPECT_EQ(shown(3, c.column), c.after);
        EXPECT_EQ(window.document().undo_text(), QString("Undo Edit ") + c.column);
        EXPECT_TRUE(window.document().is_modified());
        ASSERT_TRUE(window.document().undo());
        EXPECT_EQ(shown(3, c.column), c.before);
        // Nothing is left to undo after a single undo, which shows that a cell edit makes one
        // entry and not several.
        EXPECT_FALSE(window.document().can_undo());
    }
    // What the cells show is what the records hold.
    ASSERT_TRUE(type_into(3, "X", "-1.25"));
    ASSERT_TRUE(type_into(3, "bytes", "12.5"));
    ASSERT_TRUE(type_into(3, "Label", "leaf"));
    EXPECT_EQ(node(3).translate_x, -1.25);
    // The file had the whole number 2500 here; the column takes a fraction as well, and the record
    // then holds a real.
    EXPECT_EQ(node(3).extras.find("bytes"), ExtraValue(12.5));
    EXPECT_EQ(node(3).text, "leaf");
    // One entry per cell: undo takes back the last cell only.
    ASSERT_TRUE(window.document().undo());
    // The label was edited last, so its entry is on top: one undo empties the label and leaves X
    // and bytes as typed.
    EXPECT_EQ(node(3).text, "");
    EXPECT_EQ(node(3).extras.find("bytes"), ExtraValue(12.5));
    EXPECT_EQ(node(3).translate_x, -1.25);
    // Typing the value the cell already has changes nothing.
    EXPECT_FALSE(type_into(3, "X", "-1.25"));
    // The label's entry is already undone and the repeated X added none, so the entry for bytes is
    // on top.
    EXPECT_EQ(window.document().undo_text(), "Undo Edit bytes");
}

TEST_F(NodeTableEditTest, AValueThatDoesNotFitIsRefusedAndTheCellKeepsItsValue) {
    struct Case {
        const char* column;
        const char* typed;
        const char* message;
    };
    // Each message quotes the typed text and names the column by its header. What is accepted
    // depends on the column: 1.5 would do for X but not for Type, which takes whole numbers only.
    const Case cases[] = {
        {"X", "abc", "\"abc\" is not a number: X keeps its value."},
        {"Sx", "", "\"\" is not a number: Sx keeps its value."},
        {"Type", "1.5", "\"1.5\" is not a whole number: Type keeps its value."},
        {"Color", "bluish", "\"bluish\" is not a colour such as #FF8000: Color keeps its value."},
        {"bytes", "abc", "\"abc\" is not a number: bytes keeps its value."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const QString before = shown(3, c.column);
        EXPECT_FALSE(type_into(3, c.column, c.typed));
        EXPECT_EQ(status(), c.message);
        EXPECT_EQ(shown(3, c.column), before);
        // No case may succeed, so the document stays unmodified through the whole loop; one
        // accepted value would make the later cases fail here too.
        EXPECT_FALSE(window.document().can_undo());
        EXPECT_FALSE(window.document().is_modified());
    }
    // Ids tie the scene together: the column cannot be typed into at all.
    EXPECT_FALSE(model().flags(cell(3, "ID")) & Qt::ItemIsEditable);
    // X is the counterpart: it shows that the missing flag belongs to the ID column and not to a
    // table that is read-only throughout.
    EXPECT_TRUE(model().flags(cell(3, "X")) & Qt::ItemIsEditable);
    EXPECT_FALSE(type_into(3, "ID", "99"));
    EXPECT_EQ(node(3).id, 3);
}

// At 200,000 rows a selection change or a one-cell edit touches the rows it concerns: no model
// reset, no layout change, one selection change of few ranges, one row shown again.
using NodeTableLargeTest = WindowTest;

TEST_F(NodeTableLargeTest, SelectionChangesAndEditsDoNotRebuildIt) {
    constexpr std::int64_t COUNT = 200000;
    NodeList nodes = allocate_nodes(COUNT);
    for (std::int64_t i = 0; i < COUNT; ++i) {
        Node& n = *nodes[static_cast<std::size_t>(i)];
        n.id = i + 1;
        n.type = NODE_TYPE_GLYPH;
        // X takes the 97 values 0 to 96 in turn, so sorting by it gathers ids that lie 97 apart
        // into blocks of about 2,060 rows.
        n.translate_x = static_cast<double>(i % 97);
    }
    window.document().replace(nodes);
    NodeTableView& table = *window.node_table();
    NodeTableModel& model = *table.table_model();
    ASSERT_EQ(model.rowCount(), COUNT);
    table.sortByColumn(*model.column_named("X"), Qt::AscendingOrder);

    // The spies are attached after the fill and the first sort, whose own signals would otherwise
    // be counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy refreshed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy selections(table.selectionModel(), &QItemSelectionModel::selectionChanged);
    Selection& selection = window.selection();

    std::vector<std::int64_t> all;
    for (std::int64_t id = 1; id <= COUNT; ++id) all.push_back(id);
    selection.select(all);
    EXPECT_EQ(selection.size(), static_cast<std::size_t>(COUNT));
    // All rows are selected, so 200,000 ids come down to a single range.
    EXPECT_EQ(table.selectionModel()->selection().size(), 1);
    selection.clear();
    EXPECT_TRUE(selection.empty());
    // Ids 1..1000 lie on 97 runs of rows once sorted by X.
    std::vector<std::int64_t> first(all.begin(), all.begin() + 1000);
    selection.select(first, SelectMode::Add);
    EXPECT_EQ(selection.size(), 1000u);
    // Each X value occurs 10 or 11 times among the first 1000 ids, and the stable sort keeps those
    // rows together at one end of their block: one range per value.
    EXPECT_EQ(table.selectionModel()->selection().size(), 97);
    selection.select(first, SelectMode::Toggle);
    EXPECT_TRUE(selection.empty());
    selection.select_one(12345);
    EXPECT_EQ(selection.single()->id, 12345);
    // One signal for each call above: select all, clear, add, toggle and select_one.
    EXPECT_EQ(selections.count(), 5);

    // Y is not the column sorted by, so the edited row keeps its place.
    ASSERT_TRUE(model.setData(model.index(*model.row_of_id(12345), *model.column_named("Y")),
                              QString("3.5"), Qt::EditRole));
    ASSERT_EQ(refreshed.count(), 1);
    // The signal's two arguments are the top left and bottom right cells; equal rows mean that one
    // row is refreshed.
    EXPECT_EQ(refreshed[0][0].toModelIndex().row(), *model.row_of_id(12345));
    EXPECT_EQ(refreshed[0][1].toModelIndex().row(), *model.row_of_id(12345));
    ASSERT_TRUE(window.document().undo());
    EXPECT_EQ(refreshed.count(), 2);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(layouts.count(), 0);

    // Sorting again by X reads only the edited row's key, not the column.
    const std::size_t reads = model.key_column_reads();
    table.sortByColumn(*model.column_named("X"), Qt::DescendingOrder);
    EXPECT_EQ(model.key_column_reads(), reads);
    // 96 is the largest remainder of a division by 97, so it leads in descending order.
    EXPECT_EQ(model.node_at(0)->translate_x, 96.0);
}

}  // namespace
}  // namespace solvane::test
