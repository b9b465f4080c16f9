#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/base/random.h"
#include "core/records/node.h"

namespace solvane {

// How the nodes of one sibling group are spread out.
inline constexpr std::string_view DIST_MODE_LINEAR = "linear";
inline constexpr std::string_view DIST_MODE_ANGULAR = "angular";
inline constexpr std::string_view DIST_MODE_CIRCULAR = "circular";
inline constexpr std::string_view DIST_MODE_GRID = "grid";
inline constexpr std::string_view DIST_MODE_RANDOM = "random";

struct DistModeChoice {
    std::string_view mode;
    std::string_view label;
};
// The choices offered for the root level and for deeper levels, in display order. Generation
// itself accepts any mode at any level.
inline constexpr std::array<DistModeChoice, 4> ROOT_DIST_MODES = {{
    {DIST_MODE_LINEAR, "Linear (along axis)"},
    {DIST_MODE_CIRCULAR, "Circular (world ring)"},
    {DIST_MODE_GRID, "Grid (world XY)"},
    {DIST_MODE_RANDOM, "Random"},
}};
inline constexpr std::array<DistModeChoice, 2> NONROOT_DIST_MODES = {{
    {DIST_MODE_ANGULAR, "Angular (ring around parent)"},
    {DIST_MODE_LINEAR, "Linear (along axis)"},
}};

// Above this many nodes a generated glyph is heavy to edit in the Composer.
inline constexpr std::int64_t COMPOSER_EDIT_NODE_WARN = 2000;
// Generation refuses recipes that expand beyond this, before allocating anything.
inline constexpr std::int64_t MAX_GENERATED_NODES = 1'000'000;
// The largest per-parent count and the most levels a loaded recipe may hold.
inline constexpr std::int64_t MAX_LEVEL_COUNT = 10'000;
inline constexpr std::size_t MAX_TEMPLATE_LEVELS = 100'000;

// One level of a recipe. The field order is the key order of the JSON file.
struct LevelSpec {
    std::int64_t count = 5;  // per node of the level above; below 1 counts as 1
    std::int64_t geometry = GEO_SPHERE;
    std::int64_t topo = 2;  // sphere: how these nodes place their own children
    double ratio = 0.3;
    double topo_scale = 1.0;
    bool topo_scale_auto = true;
    std::string dist_mode{DIST_MODE_ANGULAR};
    double dist_step = 2.0;
    std::int64_t dist_axis = 0;  // 0 = X, 1 = Y, anything else = Z
    double dist_tilt = 0.0;
    double dist_tz = 0.0;
    double dist_radius = 3.0;
    std::int64_t dist_grid_cols = 3;
    double dist_grid_sx = 2.0;
    double dist_grid_sy = 2.0;
    double dist_bounds = 5.0;
    double scale_x = 1.0;
    double scale_y = 1.0;
    double scale_z = 1.0;
    double rotate_x = 0.0;
    double rotate_y = 0.0;
    double rotate_z = 0.0;
    Rgba color_start{180, 100, 200, 255};
    std::optional<Rgba> color_end{};
    std::optional<std::int64_t> link_geo{};  // a link back to the parent, below level 0 only
    double link_ratio = 0.15;
    std::optional<Rgba> link_color_start{};  // absent: each link takes its node's colour
    std::optional<Rgba> link_color_end{};

    friend bool operator==(const LevelSpec&, const LevelSpec&) = default;
};

// A glyph template: level 0 is the root level.
struct GlyphRecipe {
    std::string name = "My Glyph";
    std::vector<LevelSpec> levels = {LevelSpec{.dist_mode = std::string(DIST_MODE_LINEAR)}};

    friend bool operator==(const GlyphRecipe&, const GlyphRecipe&) = default;
};

// The two-level recipe the Composer opens with.
[[nodiscard]] GlyphRecipe default_recipe();

// 1/180 for a level whose children are spread on an angular ring while its own topology reads
// their X as a distance (so 0..360 spans one face instead of 360 units); 1.0 otherwise.
[[nodiscard]] double suggested_topo_scale(const GlyphRecipe& recipe, std::size_t level);
[[nodiscard]] double effective_topo_scale(const GlyphRecipe& recipe, std::size_t level);

// Exact number of records generate_nodes returns, links included; saturates at the largest
// 64-bit value instead of overflowing.
[[nodiscard]] std::int64_t recipe_node_count(const GlyphRecipe& recipe);

// Expands a recipe depth first (a node, its link, its subtree, then its next sibling) with ids
// start_id, start_id + 1, ... in output order. Random positions are drawn from `rng`, or from the
// shared generator. Fails when the recipe expands beyond MAX_GENERATED_NODES or the ids would
// run past the largest 64-bit id.
[[nodiscard]] NodeList generate_nodes(const GlyphRecipe& recipe, std::int64_t start_id = 1,
                                      std::int64_t parent_id = 0,
                                      std::int64_t base_branch_level = 0);
[[nodiscard]] NodeList generate_nodes(const GlyphRecipe& recipe, Random& rng,
                                      std::int64_t start_id = 1, std::int64_t parent_id = 0,
                                      std::int64_t base_branch_level = 0);

// A copy of the recipe whose level rotations are those the first non-link node of each level in
// `nodes` has reached, folded into the Composer's range.
[[nodiscard]] GlyphRecipe snapshot_level_rotations(const GlyphRecipe& recipe,
                                                   const NodeList& nodes);

// Conversion to and from the JSON object of a template file. Reading validates every value and
// fails with an Error naming the level and key at fault; missing keys take their defaults.
[[nodiscard]] nlohmann::ordered_json recipe_to_dict(const GlyphRecipe& recipe);
[[nodiscard]] GlyphRecipe recipe_from_dict(const nlohmann::ordered_json& dict);

// "Glyph Template (*.json)" files. Saving replaces the file only once it is fully written.
void save_recipe(const GlyphRecipe& recipe, const std::filesystem::path& path);
[[nodiscard]] GlyphRecipe load_recipe(const std::filesystem::path& path);

}  // namespace solvane
