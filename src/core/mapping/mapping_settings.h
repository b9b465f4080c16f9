#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/mapping/colour_maps.h"
#include "core/mapping/columns.h"

namespace solvane {

// What a mapping sets: the colour (colour_r/g/b), the size (scale_x/y/z alike) or the shape
// (geometry) of each node.
enum class MapTarget : std::uint8_t { Colour, Size, Shape };
inline constexpr int MAP_TARGET_COUNT = 3;
inline constexpr std::array<std::string_view, MAP_TARGET_COUNT> MAP_TARGET_NAMES = {
    "colour", "size", "shape"};

// Numbers go through a continuous scale; categories (text, or whole numbers) each get their own
// colour or shape.
enum class ScaleKind : std::uint8_t { Numeric, Categorical };
inline constexpr std::array<std::string_view, 2> SCALE_KIND_NAMES = {"numeric", "categorical"};

// How a number becomes a position between the limits. Log refuses zero and negative values;
// square root is taken with the value's sign, so it works on either side of zero; quantile
// places each value by its rank among the mapped values.
enum class ScaleTransform : std::uint8_t { Linear, Log, Sqrt, Quantile };
inline constexpr std::array<std::string_view, 4> SCALE_TRANSFORM_NAMES = {"linear", "log", "sqrt",
                                                                          "quantile"};
inline constexpr std::array<std::string_view, 4> SCALE_TRANSFORM_LABELS = {
    "Linear", "Log", "Square Root", "Quantile"};

// The shapes categories take by default, in order: solid, easy to tell apart at a glance.
inline constexpr std::array<std::int64_t, 10> DEFAULT_CATEGORY_SHAPES = {
    GEO_SPHERE, GEO_CUBE,     GEO_CONE,  GEO_TORUS,  GEO_OCTA,
    GEO_TETRA,  GEO_CYLINDER, GEO_ICOSA, GEO_DODECA, GEO_STAR};

// Categories kept by default before the rest become "other".
inline constexpr std::size_t DEFAULT_TOP_CATEGORIES = CATEGORICAL_COLOUR_COUNT;

// One mapping, as the Map panel edits it and the World row keeps it.
struct MappingSettings {
    ColumnRef column{};
    MapTarget target = MapTarget::Colour;
    ScaleKind kind = ScaleKind::Numeric;
    ScaleTransform transform = ScaleTransform::Linear;
    Palette palette = Palette::Viridis;  // Okabe-Ito for categories
    // Limits of the numeric scale; each absent one is the data's minimum or maximum. Values
    // beyond them take the end colour or size.
    std::optional<double> lower{}, upper{};
    // The value a diverging palette puts at its white middle; absent: halfway between the limits.
    std::optional<double> centre{};
    // Size range (scale values) of a size mapping, and the size of a node with a missing value.
    double size_min = 0.5, size_max = 3.0, missing_size = 0.25;
    // Categories: how many keep a colour or shape of their own, the most common first; the
    // rest are "other". A non-empty `categories` fixes which ones and their order instead (as
    // kept when the mapping was applied, so that re-applying gives each the same colour).
    std::size_t top_categories = DEFAULT_TOP_CATEGORIES;
    std::vector<std::string> categories{};
    std::vector<std::int64_t> shapes{DEFAULT_CATEGORY_SHAPES.begin(),
                                     DEFAULT_CATEGORY_SHAPES.end()};
    std::int64_t other_shape = GEO_POINT;
    std::int64_t missing_shape = GEO_CUBE_WIRE;
    // Links keep their look unless asked: they usually have none of their ends' data.
    bool include_links = false;

    friend bool operator==(const MappingSettings&, const MappingSettings&) = default;
};

// What the Map panel starts from for a column: numbers on viridis (linear), categories and text
// on Okabe-Ito; a size mapping is numeric and a shape mapping categorical whatever the column.
[[nodiscard]] MappingSettings suggested_mapping(const ColumnInfo& column, MapTarget target);

}  // namespace solvane
