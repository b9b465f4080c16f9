#pragma once

#include <QCoreApplication>
#include <QProgressDialog>
#include <QString>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <utility>

namespace solvane {

// Told the fraction done from the worker; returning false asks the work to stop.
using TaskProgress = std::function<bool(double fraction)>;

struct BackgroundTaskOptions {
    QString label;
    QWidget* parent = nullptr;
    // Work that ends sooner shows no dialog at all.
    std::chrono::milliseconds dialog_delay{400};
};

// Runs `work` on a worker thread while the window keeps painting; once it outlasts the delay, a
// window-modal progress dialog with Cancel shows how far it is. Nothing when the user cancelled
// (whatever the work then returned or threw); otherwise the work's result, or what it threw.
// The work must not touch widgets or the document: it hands back what the GUI thread applies.
template <class Result>
std::optional<Result> run_in_background(const BackgroundTaskOptions& options,
                                        std::function<Result(const TaskProgress&)> work) {
    std::atomic<bool> cancelled{false};
    std::atomic<int> permille{0};
    const TaskProgress progress = [&](double fraction) {
        permille.store(static_cast<int>(fraction * 1000.0), std::memory_order_relaxed);
        return !cancelled.load(std::memory_order_relaxed);
    };
    auto pending = std::async(std::launch::async, [&] { return work(progress); });
    if (pending.wait_for(options.dialog_delay) != std::future_status::ready) {
        QProgressDialog dialog(options.label, "Cancel", 0, 1000, options.parent);
        dialog.setWindowTitle("Solvane");
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setMinimumDuration(0);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
            cancelled = true;
            dialog.setLabelText("Cancelling…");
        });
        dialog.show();
        while (pending.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) {
            // Escape closes the dialog through cancel() without the signal.
            if (dialog.wasCanceled()) cancelled = true;
            if (!cancelled) dialog.setValue(permille.load(std::memory_order_relaxed));
            QCoreApplication::processEvents();
        }
        if (dialog.wasCanceled()) cancelled = true;
    }
    // The worker's result or error is taken even when cancelled, so that nothing is left behind.
    try {
        Result result = pending.get();
        if (cancelled) return std::nullopt;
        return std::optional<Result>(std::move(result));
    } catch (...) {
        if (cancelled) return std::nullopt;
        throw;
    }
}

}  // namespace solvane
