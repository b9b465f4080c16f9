/*
 * Gives window benchmarks their common ground: one application per process, a window with a live
 * GL context, a scene opened in it and a temporary folder that vanishes afterwards. make_window
 * sets up the application itself, and open_or_skip needs the window it returns. A SceneCopy must
 * outlive the use of its file.
 */
#include "bench_app.h"

#include <QApplication>
#include <QStatusBar>
#include <random>
#include <string>

#include "app/application.h"
#include "bench_data.h"
#include "gl/view/viewport.h"
#include "gl/window/file_commands.h"
#include "gl/window/main_window.h"

namespace solvane::bench {

void ensure_application() {
    if (QCoreApplication::instance() != nullptr) return;
    // QApplication keeps references to argc and argv for its whole life, so they are static rather
    // than locals of this call.
    static int argc = 1;
    static char name[] = "solvane_bench";
    static char* argv[] = {name, nullptr};
    use_fixed_function_gl_format();
    new QApplication(argc, argv);
}

std::unique_ptr<MainWindow> make_window() {
    ensure_application();
    auto window = std::make_unique<MainWindow>();
    window->viewport()->setMinimumSize(1, 1);
    window->viewport()->resize(1280, 800);
    (void)window->viewport()->grabFramebuffer();
    return window;
}

bool open_or_skip(MainWindow& window, const QString& file, benchmark::State& state) {
    if (window.units().files->_load_csv_path(file)) return true;
    state.SkipWithError(window.statusBar()->currentMessage().toStdString().c_str());
    return false;
}

SceneCopy::SceneCopy(int nodes)
    : SceneCopy([nodes](const std::filesystem::path& file) {
          std::filesystem::copy_file(scene_path(nodes), file);
      }) {}

SceneCopy::SceneCopy(const std::function<void(const std::filesystem::path& file)>& write) {
    folder_ = std::filesystem::temp_directory_path() /
              ("solvane-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
    file_ = folder_ / "scene_node.csv";
    write(file_);
}

SceneCopy::~SceneCopy() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

}  // namespace solvane::bench
