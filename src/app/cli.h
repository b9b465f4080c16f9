#pragma once

#include <array>
#include <optional>

#include <string>
#include <vector>
#include "core/export/record_plan.h"

namespace solvane {

// What the command line asks for once help, version and usage errors are out of the way.
struct CliOptions {
    std::optional<std::string> csv;  // node CSV to open on launch
    bool demo = false;
    bool check = false;
    std::optional<std::string> screenshot;  // render the start scene to this PNG and exit
    int width = 1280;                       // --size of the screenshot
    int height = 800;
    std::optional<std::string> record;  // record the start scene's animation or orbit and exit
    std::optional<OrbitMotion> orbit;   // --orbit DEG,SECONDS of --record
    std::optional<double> fps;          // --fps of --record
    // How the screenshot is drawn: the camera as azimuth, elevation, distance and an optional
    // target; a saved view (from 1); without the grid and axes; on a transparent background;
    // labels scaled (by default with the image against the default size, never below 1); DPI.
    std::optional<std::array<double, 3>> camera;
    std::optional<std::array<double, 3>> camera_target;
    std::optional<int> view;
    bool no_grid = false;
    bool transparent = false;
    std::optional<double> scale_text;
    std::optional<double> dpi;
    std::optional<std::string> export_scene;  // write the start scene to this 3D file and exit
    // Mappings applied to the start scene before anything is shown or rendered, in the form
    // COLUMN[:OPTION]... ("bytes:log"), for colour, size and shape.
    std::array<std::optional<std::string>, 3> maps{};
};

struct ParsedCommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    CliOptions options;
    std::string error;  // for UsageError
};

// Parses the arguments after the executable's name, unchanged (no filtering).
[[nodiscard]] ParsedCommandLine parse_command_line(const std::vector<std::string>& args);

// The real command line without the executable's name and without the process serial number
// ("-psn_...") that macOS adds when the Finder starts the application.
[[nodiscard]] std::vector<std::string> user_arguments(int argc, char** argv);

[[nodiscard]] std::string usage_text();
[[nodiscard]] std::string help_text();

// The process entry: answers --version, --help and --check without any window, otherwise hands
// over to the application start-up. Returns the process exit code.
[[nodiscard]] int run_command_line(int argc, char** argv);

}  // namespace solvane
