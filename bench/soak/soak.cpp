// The window in long use, through its real commands. The default run repeats open, merge, edit,
// save and reload on the shared 10,000-node scene, requires every save to load back equal to the
// scene that was saved, and compares resident memory at rounds 10 and 200: it may grow by 5% at
// most. `--million` makes one pass of open, select all, an inspector move, save and reload on
// 1,000,000 nodes and reports the time of each step and the peak memory.
#include <QApplication>
#include <QDoubleSpinBox>
#include <QStatusBar>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_app.h"
#include "bench_data.h"
#include "core/base/path_text.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/main_window.h"

namespace solvane::bench {
namespace {

constexpr int SOAK_SCENE_NODES = 10000;
constexpr int MERGED_SCENE_NODES = 1000;
constexpr int MILLION = 1000000;
constexpr int DEFAULT_ROUNDS = 200;
constexpr int FIRST_MEASURED_ROUND = 10;
constexpr double ALLOWED_GROWTH = 0.05;

// A field of /proc/self/status ("VmRSS", "VmHWM") in MiB.
double status_mib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0.0;
}

[[noreturn]] void fail(const MainWindow& window, const std::string& what) {
    std::cerr << "soak: FAILED: " << what
              << " (status: " << window.statusBar()->currentMessage().toStdString() << ")\n";
    std::exit(1);
}

void require(bool ok, const MainWindow& window, const std::string& what) {
    if (!ok) fail(window, what);
}

QString qpath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Runs one step and, when `report` is on, prints how long it took.
void step(bool report, const char* name, const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    QCoreApplication::processEvents();
    if (!report) return;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("  %-22s %9.3f s\n", name, took.count());
    std::fflush(stdout);
}

// One pass of the window's commands. `merged` is merged in after the open when given; the edit
// moves every node by one unit along x through the inspector, as a typed value committed with
// Enter would; the save goes through File > Save; the reload reads the saved file back, which
// must hold exactly the scene that was saved.
void run_pass(MainWindow& window, const std::filesystem::path& scene,
              const std::optional<std::filesystem::path>& merged, bool report) {
    step(report, "open",
         [&] { require(window._load_csv_path(qpath(scene)), window, "open " + scene.string()); });
    step(report, "first frame", [&] { (void)window.viewport()->grabFramebuffer(); });
    if (merged) {
        step(report, "merge", [&] {
            const std::size_t before = window.nodes()->size();
            require(window._merge_csv_path(qpath(*merged)) && window.nodes()->size() > before,
                    window, "merge " + merged->string());
        });
    }
    step(report, "select all", [&] {
        window._on_select_all();
        require(window.selection().size() > 0, window, "select all selects the scene's nodes");
    });
    step(report, "inspector move", [&] {
        auto* x = window.findChild<QDoubleSpinBox*>("insp_pos_x");
        require(x != nullptr, window, "the inspector has its x box");
        std::vector<double> before;
        before.reserve(window.nodes()->size());
        for (const NodePtr& node : *window.nodes()) before.push_back(node->translate_x);
        x->setValue(x->value() + 1.0);
        emit x->editingFinished();
        std::size_t moved = 0;
        for (std::size_t row = 0; row < before.size(); ++row)
            moved += (*window.nodes())[row]->translate_x != before[row] ? 1 : 0;
        require(moved == window.selection().size() && window.isWindowModified(), window,
                "the inspector moved every selected node, " + std::to_string(moved) + " moved");
    });
    step(report, "save", [&] {
        window._save_csv();
        require(!window.isWindowModified() && window.path_is_stamped(), window, "save");
    });
    std::vector<Node> saved;
    saved.reserve(window.nodes()->size());
    for (const NodePtr& node : *window.nodes()) saved.push_back(*node);
    step(report, "reload", [&] { require(window._reload_current_csv(), window, "reload"); });
    step(report, "compare", [&] {
        const NodeList& back = *window.nodes();
        require(back.size() == saved.size(), window,
                "the saved file holds " + std::to_string(back.size()) + " nodes, the scene had " +
                    std::to_string(saved.size()));
        for (std::size_t row = 0; row < saved.size(); ++row)
            require(*back[row] == saved[row], window,
                    "node " + std::to_string(saved[row].id) + " came back different");
    });
    // The stamped pair: each pass saves anew, so that the folder does not fill up.
    const std::filesystem::path node_file = *window.current_path();
    std::error_code ec;
    std::filesystem::remove(node_file, ec);
    if (const auto& tag = window.document().file().tag_path) std::filesystem::remove(*tag, ec);
}

int soak(int rounds) {
    const SceneCopy scene(SOAK_SCENE_NODES);
    const std::filesystem::path merged = scene_path(MERGED_SCENE_NODES);
    const auto window = make_window();
    std::printf("soak: %d rounds of open, merge, inspector move, save, reload on %d nodes\n",
                rounds, SOAK_SCENE_NODES);
    double measured_from = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 1; round <= rounds; ++round) {
        run_pass(*window, path_from_utf8(scene.file().toStdString()), merged, false);
        const double rss = status_mib("VmRSS");
        if (round == FIRST_MEASURED_ROUND) measured_from = rss;
        if (round == 1 || round % FIRST_MEASURED_ROUND == 0) {
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            std::printf("round %3d: VmRSS %8.1f MiB  (%.1f s)\n", round, rss, took.count());
            std::fflush(stdout);
        }
    }
    const double last = status_mib("VmRSS");
    if (rounds < FIRST_MEASURED_ROUND) return 0;
    const double growth = (last - measured_from) / measured_from;
    std::printf("VmRSS round %d: %.1f MiB, round %d: %.1f MiB, growth %+.2f%% (limit %+.0f%%)\n",
                FIRST_MEASURED_ROUND, measured_from, rounds, last, growth * 100.0,
                ALLOWED_GROWTH * 100.0);
    if (growth > ALLOWED_GROWTH) {
        std::cerr << "soak: FAILED: resident memory grew past the limit\n";
        return 1;
    }
    return 0;
}

int million() {
    const SceneCopy scene(MILLION);
    const auto window = make_window();
    std::printf("million: one pass on %d nodes\n", MILLION);
    run_pass(*window, path_from_utf8(scene.file().toStdString()), std::nullopt, true);
    std::printf("VmHWM (peak resident memory): %.1f MiB\n", status_mib("VmHWM"));
    return 0;
}

}  // namespace
}  // namespace solvane::bench

int main(int argc, char** argv) {
    int rounds = solvane::bench::DEFAULT_ROUNDS;
    bool million = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--million") {
            million = true;
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else {
            std::cerr << "usage: solvane_soak [--rounds N] [--million]\n";
            return 2;
        }
    }
    solvane::bench::ensure_application();
    return million ? solvane::bench::million() : solvane::bench::soak(rounds);
}
