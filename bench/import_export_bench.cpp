// Save Selection and PDB import through the window.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStatusBar>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_app.h"
#include "core/files/csv_writer.h"
#include "core/import/pdb_loader.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/file_commands.h"
#include "gl/window/import_commands.h"
#include "gl/window/main_window.h"
#include "gl/window/selection_save_command.h"

namespace solvane::bench {
namespace {

namespace fs = std::filesystem;

// 10,000 nodes of the shared 100,000-node scene, re-rooted by baking, written with their tags.
void BM_save_selection_10k_of_100k(benchmark::State& state) {
    const SceneCopy scene;
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    std::vector<std::int64_t> ids;
    for (const NodePtr& node : window->document().nodes()) {
        if (node->type > 1) ids.push_back(node->id);
        if (ids.size() == 10000) break;
    }
    window->selection().select(ids);
    const fs::path target = fs::temp_directory_path() / "solvane_bench_selection" / "part_node.csv";
    fs::create_directories(target.parent_path());
    const ExportOptions options{.include_descendants = false, .detach = DETACH_BAKE};
    for (auto _ : state)
        if (!window->units().selection_save->_save_selection_to(target, options, false)) break;
    const std::string message = window->statusBar()->currentMessage().toStdString();
    if (!message.starts_with("Saved ")) state.SkipWithError(message.c_str());
    std::error_code ec;
    fs::remove_all(target.parent_path(), ec);
}
BENCHMARK(BM_save_selection_10k_of_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 100 × 100 sheet of carbon atoms 1.4 Å apart: 10,000 atoms bonded to their neighbours.
fs::path write_sheet_pdb(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path file = folder / "sheet.pdb";
    std::ofstream out(file);
    out << "HEADER    BENCHMARK SHEET\n";
    int serial = 1;
    for (int row = 0; row < 100; ++row) {
        for (int col = 0; col < 100; ++col, ++serial) {
            char line[96];
            // One atom a residue, so that no two atoms share a name in a residue (the loader
            // keeps one of such twins); two chains keep the residue numbers within their field.
            std::snprintf(line, sizeof line,
                          "ATOM  %5d  C   ALA %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f           C\n",
                          serial % 100000, 'A' + (serial - 1) / 5000, (serial - 1) % 5000 + 1,
                          col * 1.4, row * 1.4, 0.0, 1.0, 20.0);
            out << line;
        }
    }
    out << "END\n";
    return file;
}

// Times `load` up to the first frame of what it loaded (a grab: the frame plus its readback);
// a failed load skips the benchmark with the window's message.
void time_to_first_frame(benchmark::State& state, MainWindow& window,
                         const std::function<bool()>& load) {
    for (auto _ : state) {
        if (!load()) {
            state.SkipWithError(window.statusBar()->currentMessage().toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(window.viewport()->grabFramebuffer());
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(window.document().nodes().size());
}

// From the menu's load to the protein's first frame.
void BM_import_pdb_10k_to_frame(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / "solvane_bench_pdb";
    const fs::path pdb = write_sheet_pdb(folder);
    const auto window = make_window();
    time_to_first_frame(state, *window, [&] {
        return window->units().imports->_load_pdb_path(QString::fromStdString(pdb.string()));
    });
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_import_pdb_10k_to_frame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same scene opened from a node CSV to its first frame: what the import is measured against.
void BM_open_pdb_sized_scene_to_frame(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / "solvane_bench_pdb_scene";
    const PdbImportResult imported = load_pdb_file(write_sheet_pdb(folder));
    const fs::path scene = folder / "sheet_node.csv";
    save_node_csv(imported.nodes, scene);
    const auto window = make_window();
    time_to_first_frame(state, *window, [&] {
        return window->units().files->_load_csv_path(QString::fromStdString(scene.string()));
    });
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_open_pdb_sized_scene_to_frame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
