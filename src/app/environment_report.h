#pragma once

#include <ostream>

namespace solvane {

// Whether a Qt GUI can come up: on X11 and Wayland systems without QT_QPA_PLATFORM, a display
// must be named, or Qt aborts the process while creating the application object.
[[nodiscard]] bool display_reachable();

// Prints the environment and OpenGL driver report (--check) and returns the exit code: 0 when a
// usable fixed-function context was created, 1 otherwise. Writes nothing to standard error.
[[nodiscard]] int run_environment_report(std::ostream& out, int argc, char** argv);

}  // namespace solvane
