/*
 * Parses each given mapping against the window's nodes and hands it to the map panel, so the scene
 * must already be loaded.
 */
#include "app/map_options.h"

#include <exception>

#include "core/base/error.h"
#include "core/mapping/mapping_option.h"
#include "gl/document/scene_document.h"
#include "gl/window/main_window.h"
#include "gl/window/map_panel.h"

namespace solvane {

namespace {

// Indexed by target like CliOptions::maps, so both must keep the same order.
constexpr std::array<const char*, 3> OPTION_NAMES = {"--map-color", "--map-size", "--map-shape"};

}  // namespace

void apply_map_options(MainWindow& window, const CliOptions& options) {
    for (std::size_t target = 0; target < options.maps.size(); ++target) {
        const std::optional<std::string>& spec = options.maps[target];
        if (!spec) continue;
        try {
            const MappingSettings settings = parse_mapping_option(
                window.document().nodes(), static_cast<MapTarget>(target), *spec);
            window.units().map_panel->apply(settings);
        } catch (const std::exception& e) {
            // Stops at the first failure; mappings applied in earlier rounds are not undone here.
            throw Error(std::string(OPTION_NAMES[target]) + " " + *spec + ": " + e.what());
        }
    }
}

}  // namespace solvane
