/*
 * Checks the node table with no document behind it, from the merging of rows into runs, through
 * the model's cells and sorting, to the view's selection, refresh and painting. The tests build
 * nodes in memory, hand them to a model or a view with set_nodes, and read ids back in row order.
 * Row numbers depend on the sort: a fresh view lists by descending id, so a test that wants row =
 * id - 1 first sorts column 0 ascending. Counts of signals and of selection ranges stand in for
 * speed, since they show how much work a change causes.
 */
#include "gl/window/node_table.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <cmath>
#include <limits>

namespace solvane {
namespace {

// Fields other than the id and X keep the record's defaults; X serves as the sort key in several
// tests.
NodePtr node(std::int64_t id, double x = 0.0) {
    auto n = std::make_shared<Node>();
    n->id = id;
    n->translate_x = x;
    return n;
}

// Ids run upwards from 1, the opposite of a fresh view's order, so a reordering by the view is
// visible.
NodeList nodes_with_ids(std::int64_t count) {
    NodeList list;
    for (std::int64_t id = 1; id <= count; ++id) list.push_back(node(id));
    return list;
}

// Walks the rows as they are sorted now, not in the order in which the list was handed over.
std::vector<std::int64_t> ids_in_rows(const NodeTableModel& model) {
    std::vector<std::int64_t> ids;
    for (int row = 0; row < model.rowCount(); ++row) ids.push_back(model.node_at(row)->id);
    return ids;
}

// Keeps the list's own order, so with selected_nodes it also checks that the nodes come in row
// order.
std::vector<std::int64_t> ids_of(const NodeList& list) {
    std::vector<std::int64_t> ids;
    for (const NodePtr& n : list) ids.push_back(n->id);
    return ids;
}

TEST(MergeRuns, JoinsConsecutiveRows) {
    using Runs = std::vector<std::pair<int, int>>;
    // A run is a pair of first and last row, both included. Rows 2, 3, 4 become {2, 4}; 7 has no
    // neighbour and becomes {7, 7}; 9 and 10 become {9, 10}.
    EXPECT_EQ(_merge_runs({2, 3, 4, 7, 9, 10}), (Runs{{2, 4}, {7, 7}, {9, 10}}));
    EXPECT_EQ(_merge_runs({5}), (Runs{{5, 5}}));
    EXPECT_TRUE(_merge_runs({}).empty());
}

TEST(NodeTableModel, ShowsEveryColumnInItsForm) {
    auto n = node(42, 1.23456);
    n->type = 5;
    n->parent_id = 7;
    n->branch_level = 2;
    n->geometry = 11;
    n->rotate_z = -90.0;
    n->scale_x = 0.5;
    n->topo_scale = 1.0 / 180.0;
    n->color_r = 255;
    n->color_g = 10;
    n->color_b = 1;
    n->color_a = 128;
    NodeTableModel model;
    model.set_nodes({n});

    struct Case {
        int column;
        const char* header;
        const char* text;
    };
    // Column numbers are fixed here, so moving a column means changing this table. Most reals have
    // three decimals, 1.23456 giving 1.235, but TopoScl has six significant digits: three decimals
    // would turn 1/180 into 0.006. The colour is two hex digits each for 255, 10 and 1; its alpha
    // is left out.
    const Case cases[] = {
        {0, "ID", "42"},          {1, "Type", "5"},    {2, "Parent", "7"},
        {3, "Level", "2"},        {4, "Geo", "11"},    {8, "X", "1.235"},
        {13, "Rz", "-90.000"},    {15, "Sx", "0.500"}, {19, "TopoScl", "0.00555556"},
        {20, "Color", "#FF0A01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(model.headerData(c.column, Qt::Horizontal, Qt::DisplayRole).toString(), c.header);
        EXPECT_EQ(model.data(model.index(0, c.column), Qt::DisplayRole).toString(), c.text);
    }
    // The node is changed after set_nodes and the cell shows the new value: the model shares the
    // record and reads it when asked, keeping no copy of the text.
    n->topo_scale = 1.0;
    EXPECT_EQ(model.data(model.index(0, 19), Qt::DisplayRole).toString(), "1");

    // The user role gives the value behind the text: X unrounded, and the colour packed as red *
    // 65536 + green * 256 + blue, here 16714241. Alpha appears only in the decoration colour.
    EXPECT_EQ(model.data(model.index(0, 0), Qt::UserRole).toLongLong(), 42);
    EXPECT_DOUBLE_EQ(model.data(model.index(0, 8), Qt::UserRole).toDouble(), 1.23456);
    EXPECT_EQ(model.data(model.index(0, 20), Qt::UserRole).toLongLong(),
              255 * 65536 + 10 * 256 + 1);
    EXPECT_EQ(model.data(model.index(0, 20), Qt::DecorationRole).value<QColor>(),
              QColor(255, 10, 1, 128));
    EXPECT_FALSE(model.data(model.index(0, 3), Qt::DecorationRole).isValid());
    EXPECT_FALSE(model.data(model.index(0, 3), Qt::ToolTipRole).isValid());
    // The model has one row, so row 1 is past the end and yields an invalid value.
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    EXPECT_EQ(model.columnCount(), 22);  // the 21 fields and the label
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

TEST(NodeTableModel, LaterRowWinsASharedId) {
    NodeTableModel model;
    // Both nodes with id 3 keep a row, which is why id 4 is on row 2; only the lookup by id has to
    // choose, and the later row overwrites the earlier.
    model.set_nodes({node(3, 1.0), node(3, 2.0), node(4)});
    EXPECT_EQ(model.row_of_id(3), 1);
    EXPECT_EQ(model.row_of_id(4), 2);
    EXPECT_FALSE(model.row_of_id(5));
}

TEST(NodeTableModel, SortIsStableAndPutsNotANumberLast) {
    // Keys 2, NaN, 1, 2, NaN on ids 1..5.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN compares false with every number, so it cannot take part in an ordinary less-than
    // ordering and needs a place of its own.
    NodeList list;
    const double xs[] = {2.0, nan, 1.0, 2.0, nan};
    for (int i = 0; i < 5; ++i) list.push_back(node(i + 1, xs[i]));
    NodeTableModel model;
    model.set_nodes(list);

    model.sort(8, Qt::AscendingOrder);
    EXPECT_EQ(ids_in_rows(model), (std::vector<std::int64_t>{3, 1, 4, 2, 5}));
    // Descending is not ascending read backwards: ids 1 and 4 share the key 2 and stay in that
    // order, and the NaN rows 2 and 5 stay at the end.
    model.sort(8, Qt::DescendingOrder);
    EXPECT_EQ(ids_in_rows(model), (std::vector<std::int64_t>{1, 4, 3, 2, 5}));
    // The lookup by id follows the sort: id 3 was on row 0 before and is now on row 2.
    EXPECT_EQ(model.row_of_id(3), 2);

    model.sort(-1, Qt::AscendingOrder);  // ignored
    // Column 21 is the label, the last of the 22, so a valid column can still be one that does not
    // sort.
    model.sort(21, Qt::AscendingOrder);  // ignored
    EXPECT_EQ(ids_in_rows(model), (std::vector<std::int64_t>{1, 4, 3, 2, 5}));
}

TEST(NodeTableModel, ColorSortIgnoresAlphaAndKeepsOrder) {
    NodeList list;
    for (std::int64_t id : {1, 2, 3}) list.push_back(node(id));
    list[0]->color_r = 9;  // largest packed value
    list[1]->color_a = 10;
    list[2]->color_a = 200;  // same RGB as id 2
    NodeTableModel model;
    model.set_nodes(list);
    // Ids 2 and 3 differ in alpha alone, so their keys are equal and they keep their order in both
    // directions, while id 1 moves from last to first.
    model.sort(NodeTableModel::COLOR_COLUMN, Qt::AscendingOrder);
    EXPECT_EQ(ids_in_rows(model), (std::vector<std::int64_t>{2, 3, 1}));
    model.sort(NodeTableModel::COLOR_COLUMN, Qt::DescendingOrder);
    EXPECT_EQ(ids_in_rows(model), (std::vector<std::int64_t>{1, 2, 3}));
}

class NodeTableViewTest : public ::testing::Test {
  protected:
    NodeTableView view;
    // Declared after the view because members are initialised in order and the spy needs the
    // view's selection model. It counts from the start of each test.
    QSignalSpy selection_changes{view.selectionModel(), &QItemSelectionModel::selectionChanged};

    NodeTableModel& model() { return *view.table_model(); }
    // Counts blocks of adjacent rows, not rows: three neighbouring selected rows are one range.
    int ranges() const { return static_cast<int>(view.selectionModel()->selection().size()); }
};

TEST_F(NodeTableViewTest, FreshTableListsByDescendingIdUntilAHeaderClick) {
    view.set_nodes(nodes_with_ids(4));
    EXPECT_EQ(ids_in_rows(model()), (std::vector<std::int64_t>{4, 3, 2, 1}));
    // The header's arrow has to agree with the order of the rows even though nobody has clicked
    // yet.
    EXPECT_EQ(view.horizontalHeader()->sortIndicatorSection(), 0);
    EXPECT_EQ(view.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    view.sortByColumn(0, Qt::AscendingOrder);  // what a click on "ID" asks for
    EXPECT_EQ(ids_in_rows(model()), (std::vector<std::int64_t>{1, 2, 3, 4}));
}

TEST_F(NodeTableViewTest, SortKeepsTheSelectionOnTheSameNodes) {
    NodeList list = nodes_with_ids(6);
    for (const NodePtr& n : list) n->translate_x = double(n->id % 3);  // 1 2 0 1 2 0
    view.set_nodes(list);
    view.select_by_ids({2, 3});
    view.sortByColumn(8, Qt::AscendingOrder);
    // The rows were 6 5 4 3 2 1 before, and ties keep that order: 6 and 3 have X 0, 4 and 1 have
    // 1, 5 and 2 have 2. The selected nodes move from rows 3 and 4 to rows 1 and 5.
    EXPECT_EQ(ids_in_rows(model()), (std::vector<std::int64_t>{6, 3, 4, 1, 5, 2}));
    EXPECT_EQ(ids_of(view.selected_nodes()), (std::vector<std::int64_t>{3, 2}));
}

TEST_F(NodeTableViewTest, AppendedNodeStaysLastUntilTheNextRefill) {
    NodeList list = nodes_with_ids(3);
    view.set_nodes(list);  // 3 2 1
    list.push_back(node(9));
    // Appending does not sort: id 9 would come first in descending order but goes to the end, and
    // only the next set_nodes puts it in place.
    view.append_node(list.back());
    EXPECT_EQ(ids_in_rows(model()), (std::vector<std::int64_t>{3, 2, 1, 9}));
    EXPECT_EQ(model().row_of_id(9), 3);
    view.set_nodes(list);
    EXPECT_EQ(ids_in_rows(model()), (std::vector<std::int64_t>{9, 3, 2, 1}));
}

TEST_F(NodeTableViewTest, SelectionOperations) {
    view.set_nodes(nodes_with_ids(50));
    view.sortByColumn(0, Qt::AscendingOrder);  // row = id - 1

    // Rows 4 to 6 and row 40 make two ranges; 999 belongs to no node and is passed over.
    view.select_by_ids({5, 6, 7, 41, 999});
    EXPECT_EQ(selection_changes.count(), 1);
    EXPECT_EQ(ranges(), 2);
    EXPECT_EQ(ids_of(view.selected_nodes()), (std::vector<std::int64_t>{5, 6, 7, 41}));

    view.select_add_ids({});
    // Adding nothing sends no signal, so listeners do no work for it.
    EXPECT_EQ(selection_changes.count(), 1);
    view.select_add_ids({8, 1});
    EXPECT_EQ(selection_changes.count(), 2);
    EXPECT_EQ(ids_of(view.selected_nodes()), (std::vector<std::int64_t>{1, 5, 6, 7, 8, 41}));
    // With several nodes selected, the single one reported is that on the topmost row, not the one
    // added last.
    EXPECT_EQ(view.selected_node()->id, 1);

    // Id 5 is selected and goes out; id 30 is not and comes in.
    view.select_toggle_id(5);
    view.select_toggle_id(30);
    EXPECT_EQ(ids_of(view.selected_nodes()), (std::vector<std::int64_t>{1, 6, 7, 8, 30, 41}));

    view.select_by_id(20);
    view.select_by_id(12345);  // unknown: nothing happens
    EXPECT_EQ(ids_of(view.selected_nodes()), (std::vector<std::int64_t>{20}));

    const int before = selection_changes.count();
    // Unlike an unknown id, which leaves the selection alone, an empty set clears it.
    view.select_by_ids({});
    EXPECT_EQ(selection_changes.count(), before + 1);
    EXPECT_TRUE(view.selected_nodes().empty());
    EXPECT_EQ(view.selected_node(), nullptr);
}

TEST_F(NodeTableViewTest, TopmostRowIsTheSelectedNodeWhateverTheOrderOfSelecting) {
    view.set_nodes(nodes_with_ids(10));  // 10 9 ... 1
    view.select_by_id(2);                // row 8
    view.select_toggle_id(9);            // row 1
    // Id 9 was added second but is on row 1, above id 2 on row 8.
    EXPECT_EQ(view.selected_node()->id, 9);
    EXPECT_EQ(ids_of(view.selected_nodes()), (std::vector<std::int64_t>{9, 2}));
}

TEST_F(NodeTableViewTest, RefreshSendsAtMostSixtyFourSignals) {
    view.set_nodes(nodes_with_ids(300));
    view.sortByColumn(0, Qt::AscendingOrder);
    QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);

    std::vector<std::int64_t> every_other;
    for (std::int64_t id = 1; id <= 129; id += 2) every_other.push_back(id);  // 65 runs
    view.refresh_nodes(every_other);
    // With 65 runs the view gives up on separate signals and sends one from the first row to the
    // last, 0 to 128, which also covers the rows in between that nobody asked for.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changes[0][1].toModelIndex().row(), 128);
    EXPECT_EQ(changes[0][1].toModelIndex().column(), NodeTableModel::COLUMN_COUNT - 1);

    changes.clear();
    every_other.pop_back();  // 64 runs
    view.refresh_nodes(every_other);
    // 64 is the last count at which each run still gets its own signal.
    EXPECT_EQ(changes.count(), 64);

    changes.clear();
    // The repeated 4 and the unknown 777 add nothing: rows 2, 3 and 4 form one run.
    view.refresh_nodes(std::vector<std::int64_t>{3, 4, 5, 4, 777});
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(changes[0][1].toModelIndex().row(), 4);
}

TEST_F(NodeTableViewTest, HundredThousandRowsSelectAndSortAsRanges) {
    NodeList list = nodes_with_ids(100000);
    for (const NodePtr& n : list) n->translate_y = double(n->id % 7);
    view.set_nodes(list);
    view.sortByColumn(0, Qt::AscendingOrder);

    // A QSet gives its ids in no particular order, so the single range below shows that the rows
    // are put in order before they are merged.
    QSet<qint64> half;
    for (qint64 id = 25001; id <= 75000; ++id) half.insert(id);
    view.select_by_ids(half);
    EXPECT_EQ(selection_changes.count(), 1);
    EXPECT_EQ(ranges(), 1);
    EXPECT_EQ(view.selected_nodes().size(), 50000u);

    view.sortByColumn(9, Qt::DescendingOrder);
    const NodeList selected = view.selected_nodes();
    ASSERT_EQ(selected.size(), 50000u);
    for (const NodePtr& n : selected) ASSERT_TRUE(n->id > 25000 && n->id <= 75000);
    // Y is id % 7, so 6 is the largest value and leads in descending order.
    EXPECT_EQ(model().node_at(0)->translate_y, 6.0);
}

TEST_F(NodeTableViewTest, SortKeepsALargeScatteredSelectionWithoutAChange) {
    NodeList list = nodes_with_ids(20000);
    for (const NodePtr& n : list) n->translate_x = double(n->id % 10);
    view.set_nodes(list);
    view.sortByColumn(0, Qt::AscendingOrder);
    view.select_where([](const Node& n) { return n.id % 3 == 0; });
    ASSERT_EQ(selection_changes.count(), 1);
    // 20000 / 3 gives 6666 multiples of three, and in id order no two are neighbours, so each is a
    // range of its own.
    EXPECT_EQ(ranges(), 6666);

    view.sortByColumn(8, Qt::DescendingOrder);
    EXPECT_EQ(selection_changes.count(), 1);  // the same nodes: nobody is told
    EXPECT_EQ(model().node_at(0)->translate_x, 9.0);
    const NodeList selected = view.selected_nodes();
    ASSERT_EQ(selected.size(), 6666u);
    for (const NodePtr& n : selected) ASSERT_EQ(n->id % 3, 0) << n->id;
    // Asks Qt's selection model about every row, so that rows which should not be selected are
    // checked as well.
    for (int row = 0; row < model().rowCount(); ++row)
        ASSERT_EQ(view.selectionModel()->isRowSelected(row), model().node_at(row)->id % 3 == 0)
            << row;
}

TEST_F(NodeTableViewTest, ReplacingManyRangesByManyOthersIsOneChange) {
    view.set_nodes(nodes_with_ids(20000));
    view.sortByColumn(0, Qt::AscendingOrder);
    view.select_where([](const Node& n) { return n.id % 2 == 0; });
    EXPECT_EQ(ranges(), 10000);
    view.select_where([](const Node& n) { return n.id % 3 == 0; });
    // Dropping the 10,000 old ranges and taking the 6666 new ones reaches listeners as one signal,
    // with no empty selection in between.
    EXPECT_EQ(selection_changes.count(), 2);
    EXPECT_EQ(ranges(), 6666);
    const NodeList selected = view.selected_nodes();
    ASSERT_EQ(selected.size(), 6666u);
    for (const NodePtr& n : selected) ASSERT_EQ(n->id % 3, 0) << n->id;
    // Adding to and toggling in many ranges: each one change, each the set it should be.
    QSet<qint64> fives;
    for (qint64 id = 5; id <= 20000; id += 5) fives.insert(id);
    view.select_add_ids(fives);
    EXPECT_EQ(selection_changes.count(), 3);
    for (const NodePtr& n : view.selected_nodes())
        ASSERT_TRUE(n->id % 3 == 0 || n->id % 5 == 0) << n->id;
    // There are 4000 multiples of five, of which 1333 are multiples of fifteen and already
    // selected, leaving 9333.
    EXPECT_EQ(view.selected_nodes().size(), 6666u + 4000u - 1333u);
    view.select_toggle_ids(fives);
    EXPECT_EQ(selection_changes.count(), 4);
    for (const NodePtr& n : view.selected_nodes())
        ASSERT_TRUE(n->id % 3 == 0 && n->id % 5 != 0) << n->id;
    // All multiples of five are selected by now, so the toggle only removes: 6666 multiples of
    // three less the 1333 shared ones are 5333.
    EXPECT_EQ(view.selected_nodes().size(), 6666u - 1333u);

    view.select_by_ids({5});
    EXPECT_EQ(selection_changes.count(), 5);
    EXPECT_EQ(ids_of(view.selected_nodes()), (std::vector<std::int64_t>{5}));
}

// A selection of many ranges is painted from its runs of rows rather than by the selection
// model cell by cell: the picture is the same.
TEST(NodeTablePainting, ManyRangesLookAsFewDo) {
    const NodeList list = nodes_with_ids(2000);
    const auto paint = [&](std::int64_t selected_up_to, int expected_ranges) {
        NodeTableView view;
        view.set_nodes(list);
        view.sortByColumn(0, Qt::AscendingOrder);
        // Only odd ids are selected, so no two selected rows touch and each makes its own range:
        // 20 up to id 40, 1000 up to id 2000.
        view.select_where([&](const Node& n) { return n.id % 2 == 1 && n.id <= selected_up_to; });
        EXPECT_EQ(view.selectionModel()->selection().size(), expected_ranges);
        view.resize(900, 300);  // about a dozen rows: ids 1 to 14 or so
        return view.grab().toImage();
    };
    // The rows in sight all have ids well below 40, so both selections look alike there and differ
    // only in how many ranges lie out of sight.
    const QImage few = paint(40, 20);
    const QImage many = paint(2000, 1000);
    // Two null images would compare equal, so the picture has to exist before the comparison means
    // anything.
    ASSERT_FALSE(few.isNull());
    EXPECT_EQ(few, many);
    EXPECT_NE(paint(0, 0), many);  // and the selection shows
}

}  // namespace
}  // namespace solvane
