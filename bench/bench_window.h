#pragma once

#include <QApplication>
#include <memory>

#include "gl/application.h"
#include "gl/main_window.h"
#include "gl/viewport.h"

namespace solvane::bench {

// One application per process. The view's frame benchmarks, registered earlier (their file
// sorts first), create theirs when they run first; otherwise the first window benchmark does.
inline void ensure_application() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "solvane_bench";
    static char* argv[] = {name, nullptr};
    use_fixed_function_gl_format();
    new QApplication(argc, argv);
}

// A window whose GL context exists before timing starts.
inline std::unique_ptr<MainWindow> make_window() {
    ensure_application();
    auto window = std::make_unique<MainWindow>();
    window->viewport()->setMinimumSize(1, 1);
    window->viewport()->resize(1280, 800);
    (void)window->viewport()->grabFramebuffer();
    return window;
}

}  // namespace solvane::bench
