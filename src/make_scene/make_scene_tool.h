#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace solvane {

// The help text of solvane-make-scene, as --help prints it and its manual page follows it.
[[nodiscard]] std::string make_scene_help_text();

// solvane-make-scene on its arguments (without the program name): 0 when the scene was written,
// 1 when it could not be, 2 for arguments it does not accept (the usage and the fault on `err`).
int run_make_scene_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace solvane
