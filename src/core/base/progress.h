#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "core/base/error.h"

namespace solvane {

// Told now and then by a long read how far it is, as a share from 0 to 1; returning false asks
// the read to stop. It is never called by two threads at once, but may be called from any.
using ProgressFn = std::function<bool(double done)>;

// What a read throws when its progress callback asked it to stop; whatever it was building is
// dropped, so the caller keeps what it had.
class LoadCancelled : public Error {
  public:
    LoadCancelled() : Error("Cancelled") {}
};

// Hands a read's progress to its callback from however many threads do the work. Once the
// callback asks for a stop every later call throws, so each piece of a parallel read stops at its
// next report.
class ProgressGate {
  public:
    explicit ProgressGate(ProgressFn progress) : progress_(std::move(progress)) {}

    [[nodiscard]] bool active() const { return static_cast<bool>(progress_); }
    // Reports `done` and throws LoadCancelled when the read is to stop.
    void report(double done) {
        if (!progress_) return;
        if (!cancelled_.load(std::memory_order_relaxed)) {
            const std::scoped_lock lock(mutex_);
            if (!cancelled_.load(std::memory_order_relaxed) && !progress_(done))
                cancelled_.store(true, std::memory_order_relaxed);
        }
        if (cancelled_.load(std::memory_order_relaxed)) throw LoadCancelled();
    }

  private:
    ProgressFn progress_;
    std::mutex mutex_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace solvane
