// How long the window is held by what a user does on a large scene: a click until its outline is
// on screen, and the longest stall of the event loop while a full frame is drawn, seen by a probe
// as a user's next key would be. Arg 0 draws every frame whole; arg 1 re-uses the settled frame,
// so that one run shows both. Needs a display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "bench_view.h"
#include "gl/view/viewport.h"

namespace solvane::bench {
namespace {

// A 10 ms timer on the GUI thread: how much later than due its ticks arrive is how long the
// event loop was held.
class StallProbe {
  public:
    static constexpr int PERIOD_MS = 10;

    // Runs `action` from the event loop with the probe ticking, then lets the loop run on for a
    // while so that the tick after the action is seen; the largest lateness in milliseconds.
    static double worst_stall_ms(const std::function<void()>& action) {
        StallProbe probe;
        QEventLoop loop;
        QTimer::singleShot(PERIOD_MS * 3, &loop, [&] {
            action();
            QTimer::singleShot(PERIOD_MS * 5, &loop, &QEventLoop::quit);
        });
        loop.exec();
        return probe.worst_ms_;
    }

  private:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(PERIOD_MS);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
            worst_ms_ = std::max(worst_ms_, now - last_ms_ - PERIOD_MS);
            last_ms_ = now;
        });
        clock_.start();
        timer_.start();
    }

    QTimer timer_;
    QElapsedTimer clock_;
    double last_ms_ = 0.0;
    double worst_ms_ = 0.0;
};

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
    view.set_setting(&ViewSettings::keep_settled_frame, state.range(0) != 0);
    view.load(nodes);
    view.frame();
    int picked = 0;
    QObject::connect(&view, &Viewport::nodeClicked, &view, [&](qint64 id) {
        ++picked;
        view.set_setting(&ViewSettings::selected_node_ids, {id});
    });
    const QPoint centre(VIEW_WIDTH / 2, VIEW_HEIGHT / 2);
    for (auto _ : state) {
        send_click(view, centre);
        view.frame();
        state.PauseTiming();
        view.set_setting(&ViewSettings::selected_node_ids, {});
        state.ResumeTiming();
    }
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
    view.set_setting(&ViewSettings::keep_settled_frame, state.range(0) != 0);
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
    view.set_setting(&ViewSettings::keep_settled_frame, state.range(0) != 0);
    view.load(1000000);
    view.frame();
    double worst = 0.0;
    std::int64_t id = view.document.nodes().back()->id;
    for (auto _ : state) {
        view.set_setting(&ViewSettings::selected_node_ids, {id});
        worst = std::max(worst, StallProbe::worst_stall_ms([&] { view.frame(); }));
        view.set_setting(&ViewSettings::selected_node_ids, {});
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
