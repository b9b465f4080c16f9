// The node table's label and extra columns: what they show, how they sort, which are shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "gl/window/node_table.h"

namespace solvane {
namespace {

struct Row {
    std::int64_t id;
    std::string label;
    std::optional<ExtraValue> bytes;  // absent: the record has no such column
    std::optional<ExtraValue> kind;
};

// Ids 1..5 with a numeric `bytes` column (one missing, one not-a-number) and a text `kind`
// column (one missing, one empty); the records hold the values themselves, as after an edit.
NodeList extras_scene() {
    const double nan = std::nan("");
    const Row rows[] = {
        {1, "beta", ExtraValue(std::int64_t{300}), ExtraValue("file")},
        {2, "Alpha", std::nullopt, ExtraValue("dir")},
        {3, "", ExtraValue(nan), std::nullopt},
        {4, "gamma", ExtraValue(12.5), ExtraValue("")},
        {5, "delta", ExtraValue(std::int64_t{-7}), ExtraValue("Dir")},
    };
    NodeList nodes;
    for (const Row& row : rows) {
        auto n = std::make_shared<Node>();
        n->id = row.id;
        n->type = NODE_TYPE_GLYPH;
        n->text = row.label;
        if (row.bytes) n->extras.set("bytes", *row.bytes);
        if (row.kind) n->extras.set("kind", *row.kind);
        nodes.push_back(n);
    }
    return nodes;
}

std::vector<std::int64_t> ids_in_rows(const NodeTableModel& model) {
    std::vector<std::int64_t> ids;
    for (int row = 0; row < model.rowCount(); ++row) ids.push_back(model.node_at(row)->id);
    return ids;
}

QString header(const NodeTableModel& model, int column) {
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

TEST(NodeTableColumns, ShowTheLabelAndEveryExtraColumnAfterTheFields) {
    NodeList nodes = extras_scene();
    // The World row's saved mapping is a setting, not a column of the data.
    auto world = std::make_shared<Node>();
    world->id = 9;
    world->extras.set("map_color", ExtraValue("{}"));
    nodes.push_back(world);
    NodeTableModel model;
    model.set_nodes(nodes);

    ASSERT_EQ(model.columnCount(), NodeTableModel::COLUMN_COUNT + 2);
    EXPECT_EQ(header(model, 0), "ID");
    EXPECT_EQ(header(model, NodeTableModel::COLOR_COLUMN), "Color");
    EXPECT_EQ(header(model, NodeTableModel::LABEL_COLUMN), "Label");
    EXPECT_EQ(header(model, 22), "bytes");
    EXPECT_EQ(header(model, 23), "kind");

    struct Case {
        int row;
        int column;
        const char* text;
    };
    const Case cases[] = {
        {0, 21, "beta"}, {0, 22, "300"},  {0, 23, "file"}, {1, 22, ""},
        {2, 22, ""},     {3, 22, "12.5"}, {3, 23, ""},     {4, 22, "-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(model.data(model.index(c.row, c.column), Qt::DisplayRole).toString(), c.text);
    }
    EXPECT_EQ(model.data(model.index(0, 22), Qt::UserRole).toLongLong(), 300);
    EXPECT_DOUBLE_EQ(model.data(model.index(3, 22), Qt::UserRole).toDouble(), 12.5);
    EXPECT_FALSE(model.data(model.index(1, 22), Qt::UserRole).isValid());
    EXPECT_EQ(model.data(model.index(0, 23), Qt::UserRole).toString(), "file");
    // Not editable without a document to edit through.
    EXPECT_FALSE(model.flags(model.index(0, 22)) & Qt::ItemIsEditable);
}

TEST(NodeTableColumns, AppendedNodesBringTheirNewColumns) {
    NodeTableModel model;
    model.set_nodes(extras_scene());
    QSignalSpy inserted(&model, &QAbstractItemModel::columnsInserted);
    auto n = std::make_shared<Node>();
    n->id = 6;
    n->extras.set("kind", ExtraValue("file"));
    n->extras.set("owner", ExtraValue("ana"));
    model.append_node(n);
    ASSERT_EQ(inserted.count(), 1);
    ASSERT_EQ(model.columnCount(), NodeTableModel::COLUMN_COUNT + 3);
    EXPECT_EQ(header(model, 24), "owner");
    EXPECT_EQ(model.data(model.index(5, 24), Qt::DisplayRole).toString(), "ana");
    EXPECT_EQ(model.data(model.index(0, 24), Qt::DisplayRole).toString(), "");
}

TEST(NodeTableColumns, SortNumbersAsNumbersAndTextAsTextWithMissingValuesLast) {
    struct Case {
        const char* column;
        Qt::SortOrder order;
        std::vector<std::int64_t> ids;
    };
    // bytes: 300, none, NaN, 12.5, -7. kind: file, dir, none, "", Dir (case folded, stable).
    // Label: beta, Alpha, "", gamma, delta.
    const Case cases[] = {
        {"bytes", Qt::AscendingOrder, {5, 4, 1, 2, 3}},
        {"bytes", Qt::DescendingOrder, {1, 4, 5, 2, 3}},
        {"kind", Qt::AscendingOrder, {2, 5, 1, 3, 4}},
        {"kind", Qt::DescendingOrder, {1, 2, 5, 3, 4}},
        {"Label", Qt::AscendingOrder, {2, 1, 5, 4, 3}},
        {"Label", Qt::DescendingOrder, {4, 5, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + (c.order == Qt::AscendingOrder ? " up" : " down"));
        NodeTableModel model;
        model.set_nodes(extras_scene());
        model.sort(*model.column_named(c.column), c.order);
        EXPECT_EQ(ids_in_rows(model), c.ids);
    }
}

TEST(NodeTableColumns, AColumnWithTextAmongNumbersSortsAsText) {
    NodeList nodes = extras_scene();
    nodes[3]->extras.set("bytes", ExtraValue("n/a"));  // 300, none, NaN, "n/a", -7
    NodeTableModel model;
    model.set_nodes(nodes);
    model.sort(*model.column_named("bytes"), Qt::AscendingOrder);
    // As text: "-7" < "300" < "n/a"; the record without the column and the NaN last.
    EXPECT_EQ(ids_in_rows(model), (std::vector<std::int64_t>{5, 1, 4, 2, 3}));
}

TEST(NodeTableColumns, SortingAgainReadsOnlyTheRowsEditedSince) {
    NodeTableModel model;
    model.set_nodes(extras_scene());
    const int bytes = *model.column_named("bytes");
    model.sort(bytes, Qt::AscendingOrder);
    model.sort(bytes, Qt::DescendingOrder);
    EXPECT_EQ(model.key_column_reads(), 1u);

    // Node 3's NaN becomes the largest value: the refresh marks its key, the sort reads it.
    model.node_at(*model.row_of_id(3))->extras.set("bytes", ExtraValue(1000.0));
    model.refresh_ids(std::vector<std::int64_t>{3});
    model.sort(bytes, Qt::DescendingOrder);
    EXPECT_EQ(model.key_column_reads(), 1u);
    EXPECT_EQ(ids_in_rows(model), (std::vector<std::int64_t>{3, 1, 4, 5, 2}));

    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(model.key_column_reads(), 2u);
    model.set_nodes(extras_scene());  // new records: nothing cached is valid
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(model.key_column_reads(), 3u);
}

TEST(NodeTableColumns, TheHeaderMenuPicksTheColumnsShownAndTheChoiceIsKept) {
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Solvane", "Solvane")
        .remove(NodeTableView::HIDDEN_COLUMNS_KEY);
    {
        NodeTableView view;
        view.set_nodes(extras_scene());
        QHeaderView* header = view.horizontalHeader();
        EXPECT_EQ(header->visualIndex(NodeTableModel::LABEL_COLUMN), 1);  // beside the id

        const std::unique_ptr<QMenu> menu = view.columns_menu();
        QStringList entries;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) entries.append(action->text());
        EXPECT_EQ(entries.mid(0, 3), (QStringList{"ID", "Label", "Type"}));
        EXPECT_EQ(entries.mid(22), (QStringList{"bytes", "kind", "Show All Columns"}));
        for (QAction* action : menu->actions())
            if (action->text() == "kind" || action->text() == "Y") {
                EXPECT_TRUE(action->isChecked());
                action->setChecked(false);  // as a click on the entry does
            }
        EXPECT_FALSE(view.column_shown("kind"));
        EXPECT_FALSE(view.column_shown("Y"));
        EXPECT_TRUE(header->isSectionHidden(*view.table_model()->column_named("kind")));
        EXPECT_TRUE(view.column_shown("bytes"));
    }
    {
        // Another table, another scene: the same columns stay hidden by name.
        NodeTableView view;
        view.set_nodes(extras_scene());
        EXPECT_FALSE(view.column_shown("kind"));
        EXPECT_FALSE(view.column_shown("Y"));
        EXPECT_TRUE(view.column_shown("X"));
        const std::unique_ptr<QMenu> menu = view.columns_menu();
        menu->actions().back()->trigger();  // "Show All Columns"
        EXPECT_TRUE(view.column_shown("kind"));
        EXPECT_TRUE(view.column_shown("Y"));
    }
    NodeTableView fresh;
    fresh.set_nodes(extras_scene());
    EXPECT_TRUE(fresh.column_shown("kind"));
    // Hiding every column leaves the last one shown, and its header to bring the rest back.
    for (int column = 0; column < fresh.table_model()->columnCount(); ++column)
        fresh.set_column_shown(fresh.table_model()->column_at(column).header(), false);
    EXPECT_TRUE(fresh.column_shown("kind"));
    EXPECT_FALSE(fresh.column_shown("bytes"));
    fresh.show_all_columns();
}

TEST(NodeTableColumns, TheSortFollowsItsColumnByNameIntoTheNextScene) {
    NodeTableView view;
    view.set_nodes(extras_scene());
    view.sortByColumn(*view.table_model()->column_named("kind"), Qt::AscendingOrder);
    // A scene with two more extra columns before `kind`.
    auto first = std::make_shared<Node>();
    first->id = 0;
    first->extras.set("aaa", ExtraValue("x"));
    first->extras.set("bbb", ExtraValue("y"));
    first->extras.set("kind", ExtraValue("zzz"));
    NodeList next{first};
    for (const NodePtr& n : extras_scene()) next.push_back(n);
    next[1]->extras.erase("kind");
    view.set_nodes(next);
    const int kind = *view.table_model()->column_named("kind");
    EXPECT_EQ(kind, NodeTableModel::COLUMN_COUNT + 2);
    EXPECT_EQ(view.horizontalHeader()->sortIndicatorSection(), kind);
    EXPECT_EQ(ids_in_rows(*view.table_model()), (std::vector<std::int64_t>{2, 5, 0, 1, 3, 4}));
}

}  // namespace
}  // namespace solvane
