// The node table and the selection on the shared 100,000-node scene.
#include <benchmark/benchmark.h>

#include <QHeaderView>

#include "bench_app.h"
#include "bench_data.h"
#include "core/files/csv_reader.h"
#include "gl/window/main_window.h"
#include "gl/window/node_table.h"
#include "gl/window/selection_commands.h"

namespace solvane::bench {
namespace {

// A header click: the key sort of one column, in alternating directions so that every pass
// really reorders the rows.
void BM_table_sort_100k(benchmark::State& state) {
    ensure_application();
    NodeTableView table;
    table.set_nodes(load_node_csv(scene_path(100000)));
    const int column = static_cast<int>(state.range(0));
    bool ascending = true;
    for (auto _ : state) {
        table.sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
    state.SetLabel(table.table_model()
                       ->headerData(column, Qt::Horizontal, Qt::DisplayRole)
                       .toString()
                       .toStdString());
}
BENCHMARK(BM_table_sort_100k)
    ->Arg(0)
    ->Arg(8)
    ->Arg(NodeTableModel::COLOR_COLUMN)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Select All, from the command to the refilled inspector; deselecting in between is untimed.
void BM_select_all_100k(benchmark::State& state) {
    const SceneCopy scene;
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    for (auto _ : state) {
        window->units().selecting->_on_select_all();
        state.PauseTiming();
        // The timer may not be resumed once the run is skipped.
        if (window->selection().nodes().size() < 90000) {
            state.SkipWithError("not everything selected");
            break;
        }
        window->units().selecting->_on_deselect_all();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_select_all_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
