/*
 * A run copies the test's own environment, changes the display variables in that copy, waits for
 * the program to end and returns its exit code with both output streams as text.
 */
#pragma once
// Runs the real solvane executable as a user would, with or without a display.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace solvane::test {

struct SolvaneResult {
    int exit_code = -1;  // -1 when it crashed or did not finish
    std::string out;
    std::string err;
};

enum class Display { Keep, None };

inline SolvaneResult run_solvane(const QStringList& args, Display display = Display::Keep) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display == Display::None) {
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // An inherited platform such as offscreen would let Qt start with no display at all, so
        // this variable goes as well.
        env.remove("QT_QPA_PLATFORM");
    } else {
        env.insert("QT_QPA_PLATFORM", "xcb");
    }
    process.setProcessEnvironment(env);
    process.start(SOLVANE_EXECUTABLE, args);
    EXPECT_TRUE(process.waitForFinished(120000));
    SolvaneResult result;
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

inline bool have_display() {
    // Only an X display counts, since Display::Keep forces the xcb platform; a session with
    // WAYLAND_DISPLAY alone gives false.
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

inline QString q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace solvane::test
