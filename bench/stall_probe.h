#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace solvane::bench {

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

    // Runs `action` from the event loop with the probe ticking, then the loop until `done` holds
    // (or a minute has passed); the largest lateness in milliseconds, and how long it took.
    struct Run {
        double worst_stall_ms = 0.0;
        double took_ms = 0.0;
        int ticks = 0;
    };
    static Run run_until(const std::function<void()>& action, const std::function<bool()>& done) {
        StallProbe probe;
        QEventLoop loop;
        QElapsedTimer clock;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done() || clock.elapsed() > 60000) loop.quit();
        });
        QTimer::singleShot(PERIOD_MS * 3, &loop, [&] {
            clock.start();
            action();
            check.start(1);
        });
        loop.exec();
        return {probe.worst_ms_, static_cast<double>(clock.nsecsElapsed()) / 1e6, probe.ticks_};
    }

  private:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(PERIOD_MS);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = static_cast<double>(clock_.nsecsElapsed()) / 1e6;
            worst_ms_ = std::max(worst_ms_, now - last_ms_ - PERIOD_MS);
            last_ms_ = now;
            ++ticks_;
        });
        clock_.start();
        timer_.start();
    }

    QTimer timer_;
    QElapsedTimer clock_;
    double last_ms_ = 0.0;
    double worst_ms_ = 0.0;
    int ticks_ = 0;
};

}  // namespace solvane::bench
