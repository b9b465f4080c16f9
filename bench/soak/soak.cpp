// The window in long use, through its real commands. The default run repeats open, merge, edit,
// save and reload on the shared 10,000-node scene, requires every save to load back equal to the
// scene that was saved, and compares resident memory at rounds 10 and 200: it may grow by 5% at
// most. `--million` makes one pass of open, select all, an inspector move, save and reload on
// 1,000,000 nodes and reports the time of each step and the peak memory.
#include <malloc.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QStatusBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_app.h"
#include "bench_data.h"
#include "core/base/path_text.h"
#include "core/files/csv_writer.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/file_commands.h"
#include "gl/window/main_window.h"
#include "gl/window/selection_commands.h"

namespace solvane::bench {
namespace {

constexpr int SOAK_SCENE_NODES = 10000;
constexpr int MERGED_SCENE_NODES = 1000;
constexpr int MILLION = 1000000;
constexpr int DEFAULT_ROUNDS = 200;
constexpr int FIRST_MEASURED_ROUND = 10;
constexpr double ALLOWED_GROWTH = 0.05;

double mib(long bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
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

std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool same_files(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (std::filesystem::file_size(a) != std::filesystem::file_size(b)) return false;
    std::ifstream in_a(a, std::ios::binary), in_b(b, std::ios::binary);
    std::vector<char> chunk_a(1 << 20), chunk_b(1 << 20);
    while (in_a && in_b) {
        in_a.read(chunk_a.data(), static_cast<std::streamsize>(chunk_a.size()));
        in_b.read(chunk_b.data(), static_cast<std::streamsize>(chunk_b.size()));
        if (in_a.gcount() != in_b.gcount() ||
            !std::equal(chunk_a.begin(), chunk_a.begin() + in_a.gcount(), chunk_b.begin()))
            return false;
    }
    return true;
}

// The first line where two texts differ, both ways, to show what came back different.
std::string first_difference(const std::string& saved, const std::string& again) {
    const auto at = std::mismatch(saved.begin(), saved.end(), again.begin(), again.end());
    const std::size_t start = saved.rfind('\n', static_cast<std::size_t>(at.first - saved.begin()));
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return "\n  saved:   " + saved.substr(from, saved.find('\n', from) - from) +
           "\n  written: " + again.substr(from, again.find('\n', from) - from);
}

// The scene the window holds, written as Save writes it, must be the saved file byte for byte:
// every column the file keeps came back as it was written, at the precision the file holds.
void require_writes_back(const MainWindow& window, const std::filesystem::path& saved_file,
                         const std::optional<std::filesystem::path>& saved_tags) {
    const std::filesystem::path again =
        std::filesystem::temp_directory_path() / "solvane_soak_again.csv";
    const auto check = [&](const std::filesystem::path& saved, auto write, const char* what) {
        write(*window.document().shared_nodes(), again);
        // Whole texts only to show a difference: holding both would add to the peak measured.
        if (!same_files(saved, again)) {
            const std::string saved_text = file_text(saved), again_text = file_text(again);
            std::filesystem::remove(again);
            fail(window, std::string("the reloaded scene's ") + what +
                             " differs from the saved one" +
                             first_difference(saved_text, again_text));
        }
        std::filesystem::remove(again);
    };
    check(saved_file, save_node_csv, "node file");
    if (saved_tags) check(*saved_tags, save_tag_csv, "tag file");
}

// Runs one step and, when `report` is on, prints how long it took, the resident memory it left
// and the peak so far: a peak that rises at a step is that step's.
void step(bool report, const char* name, const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    QCoreApplication::processEvents();
    if (!report) return;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("  %-22s %9.3f s   VmRSS %7.1f MiB   peak %7.1f MiB\n", name, took.count(),
                mib(resident_bytes()), mib(peak_rss_bytes()));
    std::fflush(stdout);
}

// One pass of the window's commands. `merged` is merged in after the open when given; the edit
// moves every node by one unit along x through the inspector, as a typed value committed with
// Enter would; the save goes through File > Save; the reload reads the saved file back, which
// must hold exactly the scene that was saved.
void run_pass(MainWindow& window, const std::filesystem::path& scene,
              const std::optional<std::filesystem::path>& merged, bool report) {
    step(report, "open", [&] {
        require(window.units().files->_load_csv_path(qpath(scene)), window,
                "open " + scene.string());
    });
    step(report, "first frame", [&] { (void)window.viewport()->grabFramebuffer(); });
    if (merged) {
        step(report, "merge", [&] {
            const std::size_t before = window.document().shared_nodes()->size();
            require(window.units().files->_merge_csv_path(qpath(*merged)) &&
                        window.document().shared_nodes()->size() > before,
                    window, "merge " + merged->string());
        });
    }
    step(report, "select all", [&] {
        window.units().selecting->_on_select_all();
        require(window.selection().size() > 0, window, "select all selects the scene's nodes");
    });
    step(report, "inspector move", [&] {
        auto* x = window.findChild<QDoubleSpinBox*>("insp_pos_x");
        require(x != nullptr, window, "the inspector has its x box");
        std::vector<double> before;
        before.reserve(window.document().shared_nodes()->size());
        for (const NodePtr& node : *window.document().shared_nodes())
            before.push_back(node->translate_x);
        x->setValue(x->value() + 1.0);
        emit x->editingFinished();
        std::size_t moved = 0;
        for (std::size_t row = 0; row < before.size(); ++row)
            moved += (*window.document().shared_nodes())[row]->translate_x != before[row] ? 1 : 0;
        require(moved == window.selection().size() && window.isWindowModified(), window,
                "the inspector moved every selected node, " + std::to_string(moved) + " moved");
    });
    step(report, "save", [&] {
        window.units().files->_save_csv();
        require(!window.isWindowModified() && window.document().file().stamped, window, "save");
    });
    const std::size_t saved_count = window.document().shared_nodes()->size();
    step(report, "reload",
         [&] { require(window.units().files->_reload_current_csv(), window, "reload"); });
    step(report, "compare", [&] {
        require(window.document().shared_nodes()->size() == saved_count, window,
                "the saved file holds " + std::to_string(window.document().shared_nodes()->size()) +
                    " nodes, the scene had " + std::to_string(saved_count));
        require_writes_back(window, *window.document().file().path,
                            window.document().file().tag_path);
    });
    // The stamped pair: each pass saves anew, so that the folder does not fill up.
    const std::filesystem::path node_file = *window.document().file().path;
    std::error_code ec;
    std::filesystem::remove(node_file, ec);
    if (const auto& tag = window.document().file().tag_path) std::filesystem::remove(*tag, ec);
}

// Memory after a round. glibc keeps freed heap memory for reuse, which shows in VmRSS as steps
// that no leak causes; after malloc_trim has handed the free pages back, resident memory and the
// heap's bytes in use are what a leak would grow.
struct Memory {
    double rss = 0.0;          // VmRSS as the round left it, MiB
    double trimmed_rss = 0.0;  // VmRSS once the free heap pages are returned, MiB
    double heap_in_use = 0.0;  // allocated heap bytes, MiB
};

Memory measure_memory() {
    Memory memory;
    memory.rss = mib(resident_bytes());
    malloc_trim(0);
    memory.trimmed_rss = mib(resident_bytes());
    memory.heap_in_use = mib(static_cast<long>(mallinfo2().uordblks));
    return memory;
}

double growth(double from, double to) {
    return (to - from) / from;
}

int soak(int rounds) {
    const SceneCopy scene(SOAK_SCENE_NODES);
    const std::filesystem::path merged = scene_path(MERGED_SCENE_NODES);
    const auto window = make_window();
    std::printf("soak: %d rounds of open, merge, inspector move, save, reload on %d nodes\n",
                rounds, SOAK_SCENE_NODES);
    Memory first;
    Memory last;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 1; round <= rounds; ++round) {
        run_pass(*window, path_from_utf8(scene.file().toStdString()), merged, false);
        if (round != 1 && round != rounds && round % FIRST_MEASURED_ROUND != 0) continue;
        last = measure_memory();
        if (round == FIRST_MEASURED_ROUND) first = last;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf(
            "round %3d: VmRSS %7.1f MiB, trimmed %7.1f MiB, heap in use %7.1f MiB  (%.1f s)\n",
            round, last.rss, last.trimmed_rss, last.heap_in_use, took.count());
        std::fflush(stdout);
    }
    if (rounds <= FIRST_MEASURED_ROUND) return 0;
    std::printf(
        "round %d -> %d: VmRSS %+.2f%%, trimmed VmRSS %+.2f%%, heap in use %+.2f%% "
        "(limit %+.0f%% on the last two)\n",
        FIRST_MEASURED_ROUND, rounds, growth(first.rss, last.rss) * 100.0,
        growth(first.trimmed_rss, last.trimmed_rss) * 100.0,
        growth(first.heap_in_use, last.heap_in_use) * 100.0, ALLOWED_GROWTH * 100.0);
    if (growth(first.trimmed_rss, last.trimmed_rss) > ALLOWED_GROWTH ||
        growth(first.heap_in_use, last.heap_in_use) > ALLOWED_GROWTH) {
        std::cerr << "soak: FAILED: memory grew past the limit\n";
        return 1;
    }
    return 0;
}

int million() {
    const SceneCopy scene(MILLION);
    const auto window = make_window();
    std::printf("million: one pass on %d nodes\n", MILLION);
    run_pass(*window, path_from_utf8(scene.file().toStdString()), std::nullopt, true);
    std::printf("VmHWM (peak resident memory): %.1f MiB\n", mib(peak_rss_bytes()));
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
