// The node table at a million rows: sorting by the data's own numeric column, and one cell edit
// through the document until the table shows it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <algorithm>
#include <cstdint>
#include <memory>

#include "bench_app.h"
#include "bench_data.h"
#include "core/records/extras.h"
#include "gl/document/scene_document.h"
#include "gl/window/main_window.h"
#include "gl/window/node_table.h"

namespace solvane::bench {
namespace {

constexpr std::size_t NODES = 1000000;

// A million glyphs sharing one extras table, as a loaded file's records do, with a `bytes`
// column of spread-out reals.
NodeList nodes_with_bytes() {
    auto table = std::make_shared<ExtrasTable>();
    ExtrasTable::Cells<double> bytes;
    bytes.reserve(NODES);
    std::uint64_t state = 88172645463325252ull;
    for (std::size_t i = 0; i < NODES; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes.push_back(static_cast<double>(state % 100000000) / 7.0);
    }
    table->columns.push_back({ExtraKey("bytes"), std::move(bytes)});
    table->index_columns();
    NodeList nodes = allocate_nodes(NODES);
    for (std::size_t i = 0; i < NODES; ++i) {
        Node& n = *nodes[i];
        n.id = static_cast<std::int64_t>(i) + 1;
        n.type = NODE_TYPE_GLYPH;
        n.extras = Extras(table, i);
    }
    return nodes;
}

// A header click on `bytes`, in alternating directions so that every pass reorders the rows.
// Arg 0: the key column cached by the sort before; arg 1: read afresh each time, as after an
// edit of most rows; arg 2: cached keys, with every other node selected, which the selection
// keeps.
void BM_table_sort_1M(benchmark::State& state) {
    ensure_application();
    NodeTableView table;
    table.set_nodes(nodes_with_bytes());
    NodeTableModel& model = *table.table_model();
    const int column = *model.column_named("bytes");
    const bool read_keys = state.range(0) == 1;
    table.sortByColumn(column, Qt::AscendingOrder);
    if (state.range(0) == 2) table.select_where([](const Node& node) { return node.id % 2 == 0; });
    bool ascending = false;
    for (auto _ : state) {
        if (read_keys) model.refresh_all();
        table.sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
    state.SetLabel(state.range(0) == 2 ? "cached keys, half selected"
                   : read_keys         ? "keys read"
                                       : "cached keys");
    if (model.rowCount() != static_cast<int>(NODES)) state.SkipWithError("rows missing");
    if (state.range(0) == 2 && table.selected_nodes().size() != NODES / 2)
        state.SkipWithError("the selection was lost");
}
BENCHMARK(BM_table_sort_1M)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The table refilled after a structural edit: the records listed, their columns found and the
// rows sorted again as the header shows (by ID, descending, at first).
void BM_table_refill_1M(benchmark::State& state) {
    ensure_application();
    NodeTableView table;
    const NodeList nodes = nodes_with_bytes();
    for (auto _ : state) table.set_nodes(nodes);
    if (table.table_model()->rowCount() != static_cast<int>(NODES))
        state.SkipWithError("rows missing");
}
BENCHMARK(BM_table_refill_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The table painted, 1200 × 400 pixels, with a selection of `range(0)` runs of rows spread
// over a million rows: the selection model answers each cell by a walk of its ranges.
void BM_table_paint_selected_1M(benchmark::State& state) {
    ensure_application();
    NodeTableView table;
    table.set_nodes(nodes_with_bytes());
    table.sortByColumn(0, Qt::AscendingOrder);
    const auto runs = static_cast<std::int64_t>(state.range(0));
    const std::int64_t stride = static_cast<std::int64_t>(NODES) / std::max<std::int64_t>(runs, 1);
    // Every stride-th row, the first of them on screen.
    table.select_where([&](const Node& node) { return runs > 0 && (node.id - 1) % stride == 0; });
    table.resize(1200, 400);
    table.scrollToTop();
    for (auto _ : state) benchmark::DoNotOptimize(table.grab());
    state.counters["ranges"] = static_cast<double>(table.selectionModel()->selection().size());
}
BENCHMARK(BM_table_paint_selected_1M)
    ->Arg(0)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A selection of 100,000 scattered runs replaced by another of as many (a Select By after
// another): Qt compares an old and a new selection range by range.
void BM_table_reselect_scattered_1M(benchmark::State& state) {
    ensure_application();
    NodeTableView table;
    table.set_nodes(nodes_with_bytes());
    table.sortByColumn(0, Qt::AscendingOrder);
    std::int64_t shift = 0;
    for (auto _ : state) {
        table.select_where([&](const Node& node) { return (node.id + shift) % 10 == 0; });
        shift = (shift + 1) % 10;
    }
    state.counters["ranges"] = static_cast<double>(table.selectionModel()->selection().size());
}
BENCHMARK(BM_table_reselect_scattered_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// One cell typed into on the shared million-node scene, sorted by X: the document's edit and
// undo entry, the scene's refresh, and the table's refresh of that row, with the events they
// post.
void BM_table_refresh_after_edit_1M(benchmark::State& state) {
    const SceneCopy scene(static_cast<int>(NODES));
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    NodeTableView& table = *window->node_table();
    NodeTableModel& model = *table.table_model();
    table.sortByColumn(*model.column_named("X"), Qt::AscendingOrder);
    QCoreApplication::processEvents();
    const QModelIndex cell = model.index(model.rowCount() / 2, *model.column_named("Y"));
    double value = 1.0;
    for (auto _ : state) {
        value += 0.5;
        if (!model.setData(cell, QString::number(value), Qt::EditRole)) {
            state.SkipWithError("the edit was refused");
            break;
        }
        QCoreApplication::processEvents();
    }
    if (model.data(cell, Qt::EditRole).toDouble() != value) state.SkipWithError("not shown");
}
BENCHMARK(BM_table_refresh_after_edit_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
