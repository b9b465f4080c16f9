#pragma once

#include "app/cli.h"

namespace solvane {

class MainWindow;

// Applies the --map-color, --map-size and --map-shape mappings to the window's scene, each as
// the Map panel applies one (an undo entry, the legend, the mapping saved in the World row).
// Fails with an Error quoting the option for an unknown column, option or a scale the data
// refuses.
void apply_map_options(MainWindow& window, const CliOptions& options);

}  // namespace solvane
