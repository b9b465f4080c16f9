// Deleting a large subtree from a 100,000-node scene.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStatusBar>
#include <filesystem>
#include <random>

#include "bench_app.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "gl/window/main_window.h"
#include "gl/window/node_table.h"

namespace solvane::bench {
namespace {

constexpr int SUBTREE = 10000;
constexpr int OTHER_ROOTS = 900;
constexpr int CHILDREN_PER_OTHER_ROOT = 99;

// Root 1 heads a 10,000-node subtree (ten children a node, several levels deep); 900 other
// roots with 99 children each make up the rest of the 100,000 nodes.
std::filesystem::path write_scene(const std::filesystem::path& folder) {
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
    const std::filesystem::path file = folder / "subtree_node.csv";
    save_node_csv(nodes, file);
    return file;
}

// From the command to the refilled table and the empty selection; the scene is loaded again
// before each run, untimed.
void BM_delete_subtree_10k(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("solvane-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const QString file = QString::fromStdString(write_scene(folder).string());
    const auto window = make_window();
    for (auto _ : state) {
        state.PauseTiming();
        if (!open_or_skip(*window, file, state)) break;
        window->node_table()->select_by_id(1);
        QCoreApplication::processEvents();  // the previous scene is let go
        state.ResumeTiming();
        window->_delete_selected();
    }
    const std::string message = window->statusBar()->currentMessage().toStdString();
    if (message != "Deleted 10000 node(s).") state.SkipWithError(message.c_str());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_delete_subtree_10k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
