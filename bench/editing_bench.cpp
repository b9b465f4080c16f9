// Editing through the window on 100,000-node scenes: deleting a large subtree, undoing and
// redoing that deletion, and undoing an inspector move of every node.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QStatusBar>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_app.h"
#include "core/files/csv_writer.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/window/edit_commands.h"
#include "gl/window/main_window.h"
#include "gl/window/node_table.h"
#include "gl/window/selection_commands.h"

namespace solvane::bench {
namespace {

constexpr std::size_t SCENE_NODES = 100000;
constexpr int SUBTREE = 10000;
constexpr int OTHER_ROOTS = 900;
constexpr int CHILDREN_PER_OTHER_ROOT = 99;
constexpr std::size_t NODES_LEFT = SCENE_NODES - SUBTREE;

// Root 1 heads a 10,000-node subtree (ten children a node, several levels deep); 900 other
// roots with 99 children each make up the rest of the 100,000 nodes.
void write_subtree_scene(const std::filesystem::path& file) {
    NodeList nodes;
    auto add = [&nodes](std::int64_t id, std::int64_t parent, std::int64_t level) {
        nodes.push_back(std::make_shared<Node>(Node{.id = id,
                                                    .type = NODE_TYPE_GLYPH,
                                                    .parent_id = parent,
                                                    .branch_level = level,
                                                    .translate_x = static_cast<double>(id % 360),
                                                    .scale_x = 1,
                                                    .scale_y = 1,
                                                    .scale_z = 1,
                                                    .color_a = 255,
                                                    .geometry = GEO_CUBE}));
    };
    std::vector<std::int64_t> level_of(SUBTREE + 1, 0);
    add(1, 0, 0);
    for (std::int64_t id = 2; id <= SUBTREE; ++id) {
        const std::int64_t parent = (id - 2) / 10 + 1;
        level_of[id] = level_of[parent] + 1;
        add(id, parent, level_of[id]);
    }
    std::int64_t id = SUBTREE;
    for (int root = 0; root < OTHER_ROOTS; ++root) {
        const std::int64_t root_id = ++id;
        add(root_id, 0, 0);
        for (int child = 0; child < CHILDREN_PER_OTHER_ROOT; ++child) add(++id, root_id, 1);
    }
    save_node_csv(nodes, file);
}

// Times `command` alone: `prepare` before it and `check` after it run with the timer paused.
// Either one failing has skipped the benchmark with its reason, so that a broken run reports no
// time.
void time_command(benchmark::State& state, const std::function<bool()>& prepare,
                  const std::function<void()>& command, const std::function<bool()>& check) {
    for (auto _ : state) {
        state.PauseTiming();
        if (!prepare()) break;
        state.ResumeTiming();
        command();
        state.PauseTiming();
        if (!check()) break;
        state.ResumeTiming();
    }
}

// A wrong outcome skips the benchmark with what the window shows instead.
bool expect(benchmark::State& state, const MainWindow& window, bool ok, const std::string& what) {
    if (ok) return true;
    const std::string message =
        what + " expected; " + std::to_string(window.document().shared_nodes()->size()) +
        " nodes and " + std::to_string(window.selection().size()) + " selected after \"" +
        window.statusBar()->currentMessage().toStdString() + "\"";
    state.SkipWithError(message.c_str());
    return false;
}

// The subtree's root alone selected, on a scene with the whole subtree.
bool subtree_present(benchmark::State& state, const MainWindow& window) {
    return expect(state, window,
                  window.document().shared_nodes()->size() == SCENE_NODES &&
                      window.selection().ids() == std::vector<std::int64_t>{1},
                  "the whole scene with node 1 selected");
}

// Nothing selected, on a scene without the subtree.
bool subtree_gone(benchmark::State& state, const MainWindow& window) {
    return expect(
        state, window,
        window.document().shared_nodes()->size() == NODES_LEFT && window.selection().empty(),
        "the scene less the subtree with nothing selected");
}

// Every run starts from the scene opened again (a new history, the previous scene let go by the
// event loop) with the subtree's root selected.
bool open_with_subtree_selected(benchmark::State& state, MainWindow& window, const QString& file) {
    if (!open_or_skip(window, file, state)) return false;
    window.node_table()->select_by_id(1);
    QCoreApplication::processEvents();
    return subtree_present(state, window);
}

bool open_and_delete_subtree(benchmark::State& state, MainWindow& window, const QString& file) {
    if (!open_with_subtree_selected(state, window, file)) return false;
    window.units().edits->_delete_selected();
    return subtree_gone(state, window);
}

// From the command to the refilled table and the empty selection.
void BM_delete_subtree_10k(benchmark::State& state) {
    const SceneCopy scene(write_subtree_scene);
    const auto window = make_window();
    time_command(
        state, [&] { return open_with_subtree_selected(state, *window, scene.file()); },
        [&] { window->units().edits->_delete_selected(); },
        [&] { return subtree_gone(state, *window); });
}
BENCHMARK(BM_delete_subtree_10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the command to the 10,000 records back, the table refilled and node 1 selected again.
void BM_undo_delete_subtree_10k(benchmark::State& state) {
    const SceneCopy scene(write_subtree_scene);
    const auto window = make_window();
    time_command(
        state, [&] { return open_and_delete_subtree(state, *window, scene.file()); },
        [&] { window->units().edits->_undo(); }, [&] { return subtree_present(state, *window); });
}
BENCHMARK(BM_undo_delete_subtree_10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the command to the subtree removed again and the empty selection the deletion ended with.
void BM_redo_delete_subtree_10k(benchmark::State& state) {
    const SceneCopy scene(write_subtree_scene);
    const auto window = make_window();
    time_command(
        state,
        [&] {
            if (!open_and_delete_subtree(state, *window, scene.file())) return false;
            window->units().edits->_undo();
            return subtree_present(state, *window);
        },
        [&] { window->units().edits->_redo(); }, [&] { return subtree_gone(state, *window); });
}
BENCHMARK(BM_redo_delete_subtree_10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every node of the shared scene moved along x by the inspector, one entry committed as Enter
// would; the command timed is the undo, back to every position and the whole selection. Each
// run's move replaces the entry the previous run undid, so the history holds one entry whenever
// it is measured.
void BM_undo_move_100k(benchmark::State& state) {
    const SceneCopy scene;
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    window->units().selecting->_on_select_all();
    const std::size_t edited = window->selection().size();
    auto* box = window->findChild<QDoubleSpinBox*>("insp_pos_x");
    if (box == nullptr) {
        state.SkipWithError("no insp_pos_x box");
        return;
    }
    std::vector<double> before;
    for (const NodePtr& node : *window->document().shared_nodes())
        before.push_back(node->translate_x);
    // How many nodes sit where they were before any move.
    auto unmoved = [&] {
        std::size_t count = 0;
        for (std::size_t row = 0; row < before.size(); ++row)
            count += (*window->document().shared_nodes())[row]->translate_x == before[row] ? 1 : 0;
        return count;
    };
    std::size_t history_bytes = 0;
    time_command(
        state,
        [&] {
            box->setValue(box->value() + 1.0);
            emit box->editingFinished();
            history_bytes = window->document().history().memory_bytes();
            return expect(
                state, *window,
                window->document().undo_text() == "Undo Move" && unmoved() == SCENE_NODES - edited,
                "every selected node moved, as one entry");
        },
        [&] { window->units().edits->_undo(); },
        [&] {
            return expect(state, *window,
                          unmoved() == SCENE_NODES && window->selection().size() == edited,
                          "every node back where it was and still selected");
        });
    if (state.error_occurred()) return;
    state.counters["nodes_edited"] = static_cast<double>(edited);
    state.counters["history_bytes_per_node"] =
        static_cast<double>(history_bytes) / static_cast<double>(edited);
}
BENCHMARK(BM_undo_move_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
