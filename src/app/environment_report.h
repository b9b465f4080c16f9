#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace solvane {

// Whether a Qt GUI can come up: on X11 and Wayland systems without QT_QPA_PLATFORM, a display
// must be named, or Qt aborts the process while creating the application object.
[[nodiscard]] bool display_reachable();

// (label, value) lines as the report prints them.
using ReportLines = std::vector<std::pair<std::string, std::string>>;

// The Qt line and the OpenGL driver lines of the report, for the About box; the driver's only
// when a context can be made. Needs the application object.
[[nodiscard]] ReportLines version_lines();

// Prints the environment and OpenGL driver report (--check) and returns the exit code: 0 when a
// usable fixed-function context was created, 1 otherwise. Writes nothing to standard error.
[[nodiscard]] int run_environment_report(std::ostream& out, int argc, char** argv);

}  // namespace solvane
