/*
 * Runs a piece of work and turns whatever it throws into a console line, an optional report and a
 * false return.
 */
#include "gl/common/command_guard.h"

#include <exception>
#include <iostream>

namespace solvane {

bool CommandGuard::run(const char* what, const std::function<void()>& work) const noexcept {
    QString reason;
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        reason = "unknown failure";
    }
    // run() is noexcept: an exception leaving the logging or the report would end the program.
    try {
        std::cerr << prefix_.toStdString() << ' ' << what << separator_.toStdString()
                  << reason.toStdString() << '\n';
        if (report_) report_("Error: " + reason);
    } catch (...) {
        // A report that fails too has nowhere left to go.
    }
    return false;
}

}  // namespace solvane
