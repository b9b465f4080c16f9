#pragma once

#include <filesystem>
#include <string>

namespace solvane {

// The built-in demo: one large sphere with six tori on its equator and six wire spheres at
// latitudes +45 and -45 degrees, as node CSV text (LF rows, the last one ended too).
[[nodiscard]] std::string demo_scene_csv();

// Writes the demo as "demo_hl_node.csv" into a fresh private folder "solvane-demo-XXXXXX" under
// the system temp folder (left in place: the scene may be saved beside it) and returns its path.
// Fails with an Error when the folder or the file cannot be written.
[[nodiscard]] std::filesystem::path write_demo_scene();

}  // namespace solvane
