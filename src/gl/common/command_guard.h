#pragma once

#include <QString>
#include <functional>

namespace solvane {

// The one guard of every entry point Qt calls into (menu commands, view gestures, timers,
// dialog buttons): a failure is logged on the console with the unit's bracketed prefix and
// handed to the report (the status bar, which the Messages dock keeps), never rethrown into the
// event loop.
class CommandGuard {
  public:
    using Report = std::function<void(const QString& message)>;

    // The console line reads "{prefix} {what}{separator}{reason}".
    explicit CommandGuard(QString prefix, Report report = {}, QString separator = ": ")
        : prefix_(std::move(prefix)),
          separator_(std::move(separator)),
          report_(std::move(report)) {}

    // Where failures are reported from now on (nowhere but the console before this).
    void set_report(Report report) { report_ = std::move(report); }

    // Runs `work`; false when it failed.
    bool run(const char* what, const std::function<void()>& work) const noexcept;

  private:
    QString prefix_;
    QString separator_;
    Report report_;
};

}  // namespace solvane
