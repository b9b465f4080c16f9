#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

namespace solvane {
class MainWindow;
}

namespace solvane::bench {

// The one QApplication of the benchmark process, with the view's OpenGL 2.1 format.
void ensure_application();

// A window with its 1280 × 800 view's GL context made before timing starts.
[[nodiscard]] std::unique_ptr<MainWindow> make_window();

// Opens `file` in the window; a failure skips the benchmark with the window's message.
[[nodiscard]] bool open_or_skip(MainWindow& window, const QString& file, benchmark::State& state);

// A scene file in a private folder, so that stamped saves land beside it; removed with the
// object.
class SceneCopy {
  public:
    // A copy of the shared scene of `nodes` nodes.
    explicit SceneCopy(int nodes = 100000);
    // A scene of the benchmark's own, which `write` writes to the node file it is given.
    explicit SceneCopy(const std::function<void(const std::filesystem::path& file)>& write);
    ~SceneCopy();
    SceneCopy(const SceneCopy&) = delete;
    SceneCopy& operator=(const SceneCopy&) = delete;
    [[nodiscard]] QString file() const { return QString::fromStdString(file_.string()); }

  private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

}  // namespace solvane::bench
