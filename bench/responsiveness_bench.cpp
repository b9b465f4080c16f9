// How long the window is held by what a user does on a large scene: a click until its outline is
// on screen, and the longest stall of the event loop while a full frame is drawn, seen by a probe
// as a user's next key would be. For clicks, arg 0 draws every frame whole and arg 1 re-uses the
// settled frame, so that one run shows both; full frames are drawn in slices (Fast Interaction
// on) as the window draws them. Needs a display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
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

// A view of the 1,000,000-node scene drawing its full frames in slices, as the window does, with
// a complete full frame on screen.
void load_sliced_1m(BenchViewport& view) {
    view.set_display(DisplayToggle::FastInteraction, true);
    view.load(1000000);
    view.frame();  // the first frame of a large scene: the interactive one
    view.frame();  // the full one, in slices
    while (view.drawing_full_frame()) QCoreApplication::processEvents();
}

// The longest stall while the full frame after an edit is drawn, in slices from the event loop,
// until it is whole and shown; `complete_ms` is how long that took.
void BM_max_stall_full_frame_1M(benchmark::State& state) {
    BenchViewport view;
    view.set_keep_settled_frame(state.range(0) != 0);
    load_sliced_1m(view);
    StallProbe::Run worst;
    double complete_ms = 0.0;
    for (auto _ : state) {
        view.touch();
        const StallProbe::Run run = StallProbe::run_until([&] { view.frame(); },
                                                          [&] {
                                                              if (view.drawing_full_frame())
                                                                  return false;
                                                              view.frame();  // shown
                                                              return true;
                                                          });
        worst.worst_stall_ms = std::max(worst.worst_stall_ms, run.worst_stall_ms);
        complete_ms += run.took_ms;
    }
    state.counters["max_stall_ms"] = worst.worst_stall_ms;
    state.counters["complete_ms"] = complete_ms / static_cast<double>(state.iterations());
    state.counters["slices"] = view.frame_stats().frame_slices;
}
BENCHMARK(BM_max_stall_full_frame_1M)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

void send_mouse(Viewport& view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// The longest stall from an orbit drag on a settled frame, through its interactive frames and the
// release, to the full frame after it drawn in slices, whole and shown. The view is shown, so that
// its repaints and the full frame owed after the motion come as they do in the window.
void BM_max_stall_after_orbit_1M(benchmark::State& state) {
    BenchViewport view;
    load_sliced_1m(view);
    static_cast<QWidget&>(view).show();
    while (view.windowHandle() == nullptr || !view.windowHandle()->isExposed())
        QCoreApplication::processEvents();
    // Whatever the window's first paint begins is drawn before the drag.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500 || view.drawing_full_frame()) QCoreApplication::processEvents();
    constexpr int STEPS = 10;
    StallProbe::Run worst;
    double complete_ms = 0.0;
    int interactive = 0;
    for (auto _ : state) {
        const FrameStats before = view.frame_stats();
        const QPoint from(VIEW_WIDTH / 2, VIEW_HEIGHT / 2);
        int step = 0;
        QTimer drag;
        drag.setInterval(16);
        QObject::connect(&drag, &QTimer::timeout, &view, [&] {
            if (step < STEPS) {
                ++step;
                send_mouse(view, QEvent::MouseMove, from + QPoint(8 * step, 3 * step),
                           Qt::LeftButton);
            } else if (step++ == STEPS) {
                send_mouse(view, QEvent::MouseButtonRelease, from + QPoint(8 * STEPS, 3 * STEPS),
                           Qt::NoButton);
                drag.stop();
            }
        });
        const StallProbe::Run run = StallProbe::run_until(
            [&] {
                send_mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
                drag.start();
            },
            [&] {
                const FrameStats& now = view.frame_stats();
                // Released, the full frame begun after the motion, whole, and composited since.
                return step > STEPS && now.sliced_frames > before.sliced_frames &&
                       !view.drawing_full_frame() &&
                       now.composited_frames > before.composited_frames;
            });
        worst.worst_stall_ms = std::max(worst.worst_stall_ms, run.worst_stall_ms);
        complete_ms += run.took_ms;
        interactive += view.frame_stats().interactive_frames - before.interactive_frames;
    }
    state.counters["max_stall_ms"] = worst.worst_stall_ms;
    state.counters["complete_ms"] = complete_ms / static_cast<double>(state.iterations());
    state.counters["interactive_frames"] = interactive;
}
BENCHMARK(BM_max_stall_after_orbit_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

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
