// Interactive frames while the view moves, and how long a large scene takes to show, against
// the full frames of gl_frame_bench.cpp. Needs a display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include "bench_app.h"
#include "bench_data.h"
#include "bench_view.h"
#include "gl/view/viewport.h"
#include "gl/window/main_window.h"
#include "support/frame_compare.h"

namespace solvane::bench {
namespace {

const QColor DEFAULT_BG(20, 20, 31);

void send_mouse(Viewport& view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// Orbits by one pixel back and forth with the left button held, one frame per step, the way a
// slow drag does; reports how the interactive frame compares with the full one.
void orbit_interactive(benchmark::State& state, int nodes) {
    BenchViewport view;
    view.set_display(DisplayToggle::FastInteraction, true);
    view.load(nodes);
    send_mouse(view, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        send_mouse(view, QEvent::MouseMove, {5 + (++step % 2), 5}, Qt::LeftButton);
        view.frame();
    }
    if (!view.interactive_frame_shown()) state.SkipWithError("the frames were not interactive");
    state.counters["points"] = static_cast<double>(view.frame_stats().last_point_nodes);
    state.counters["coarse"] = static_cast<double>(view.frame_stats().last_coarse_nodes);
    state.counters["drawn"] = static_cast<double>(view.frame_stats().last_drawn);

    send_mouse(view, QEvent::MouseMove, {5, 5}, Qt::LeftButton);
    const QImage fast = view.grabFramebuffer();
    view.set_display(DisplayToggle::FastInteraction, false);
    const QImage full = view.grabFramebuffer();
    const test::FrameComparison cmp = test::compare_frames(full, fast, DEFAULT_BG);
    state.counters["differing_pct"] = 100.0 * cmp.differing_fraction;
    state.counters["stray_pixels"] = static_cast<double>(cmp.stray_pixels);
    send_mouse(view, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
}

void BM_frame_interactive_100k(benchmark::State& state) {
    orbit_interactive(state, 100000);
}
BENCHMARK(BM_frame_interactive_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_frame_interactive_1M(benchmark::State& state) {
    orbit_interactive(state, 1000000);
}
BENCHMARK(BM_frame_interactive_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// From the open command to the first frame of the new scene (a grab: the frame plus its
// readback), on a window that has Fast Interaction as users have it. One open, so that the peak
// is that of one scene.
void BM_open_to_visible_1M(benchmark::State& state) {
    const SceneCopy scene(1000000);
    const auto window = make_window();
    for (auto _ : state) {
        if (!open_or_skip(*window, scene.file(), state)) break;
        benchmark::DoNotOptimize(window->viewport()->grabFramebuffer());
        state.PauseTiming();
        state.counters["interactive"] = window->viewport()->interactive_frame_shown();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = static_cast<double>(peak_rss_bytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_open_to_visible_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace solvane::bench
