// How long the window is held by what a user does on a large scene: a click until its outline is
// on screen, and the longest stall of the event loop while a full frame is drawn, seen by a probe
// as a user's next key would be. Arg 0 draws every frame whole; arg 1 re-uses the settled frame,
// so that one run shows both. Needs a display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <algorithm>

#include "bench_view.h"
#include "gl/view/viewport.h"
#include "stall_probe.h"

namespace solvane::bench {
namespace {

void send_click(Viewport& view, QPoint at) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
}

// Click → pick → the selection handed to the view as the window does → the frame with the
// outline. Between clicks the selection is cleared untimed, so that every click changes it.
void select_click_to_pixels(benchmark::State& state, int nodes) {
    BenchViewport view;
    view.set_keep_settled_frame(state.range(0) != 0);
    view.load(nodes);
    view.frame();
    int picked = 0;
    QObject::connect(&view, &Viewport::nodeClicked, &view, [&](qint64 id) {
        ++picked;
        view.set_selected_ids({id});
    });
    const QPoint centre(VIEW_WIDTH / 2, VIEW_HEIGHT / 2);
    double click_ms = 0.0, frame_ms = 0.0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        send_click(view, centre);
        click_ms += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        view.frame();
        frame_ms += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        view.set_selected_ids({});
        state.ResumeTiming();
    }
    // The click (pick and selection) and the frame after it, per click.
    state.counters["click_ms"] = click_ms / static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frame_ms / static_cast<double>(state.iterations());
    state.counters["picked"] = picked;
    state.counters["composited"] = view.frame_stats().composited_frames;
}

void BM_select_click_to_pixels_100k(benchmark::State& state) {
    select_click_to_pixels(state, 100000);
}
BENCHMARK(BM_select_click_to_pixels_100k)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_select_click_to_pixels_1M(benchmark::State& state) {
    select_click_to_pixels(state, 1000000);
}
BENCHMARK(BM_select_click_to_pixels_1M)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The longest stall while the full frame after an edit is drawn, as the view draws it from the
// event loop. The frame is still drawn in one piece: this is the figure slicing must bring down.
void BM_max_stall_full_frame_1M(benchmark::State& state) {
    BenchViewport view;
    view.set_keep_settled_frame(state.range(0) != 0);
    view.load(1000000);
    view.frame();
    double worst = 0.0;
    for (auto _ : state) {
        view.touch();
        worst = std::max(worst, StallProbe::worst_stall_ms([&] { view.frame(); }));
    }
    state.counters["max_stall_ms"] = worst;
}
BENCHMARK(BM_max_stall_full_frame_1M)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The longest stall when only the selection changes on a settled 1,000,000-node frame.
void BM_max_stall_select_1M(benchmark::State& state) {
    BenchViewport view;
    view.set_keep_settled_frame(state.range(0) != 0);
    view.load(1000000);
    view.frame();
    double worst = 0.0;
    std::int64_t id = view.document.nodes().back()->id;
    for (auto _ : state) {
        view.set_selected_ids({id});
        worst = std::max(worst, StallProbe::worst_stall_ms([&] { view.frame(); }));
        view.set_selected_ids({});
    }
    state.counters["max_stall_ms"] = worst;
}
BENCHMARK(BM_max_stall_select_1M)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace solvane::bench
