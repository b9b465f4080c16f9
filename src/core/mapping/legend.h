#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mapping/mapping_settings.h"

namespace solvane {

// What the legend overlay draws for a mapping, worked out with the mapping itself.
struct LegendStop {
    double position = 0.0;  // 0 at the bar's low end, 1 at its high end
    Rgb colour{};
};
struct LegendTick {
    double position = 0.0;  // along the bar, 0..1
    double value = 0.0;
    std::string label{};
};
struct LegendSwatch {
    std::string label{};      // the category, or "other"
    Rgb colour{};             // colour mappings
    std::int64_t geometry{};  // shape mappings
    std::size_t count = 0;    // nodes in the category
    bool other = false;
};
struct LegendSize {
    double value = 0.0;
    double size = 0.0;  // the scale the value maps to
    std::string label{};
};

struct Legend {
    std::string title{};  // the column's name
    MapTarget target = MapTarget::Colour;
    ScaleKind kind = ScaleKind::Numeric;
    ScaleTransform transform = ScaleTransform::Linear;
    double lower = 0.0, upper = 0.0;  // the limits used
    std::vector<LegendStop> stops{};  // a colour bar, evenly spaced along it
    std::vector<LegendTick> ticks{};
    std::vector<LegendSwatch> swatches{};  // categories, most common first, "other" last
    std::vector<LegendSize> sizes{};       // a size key, small to large
    std::size_t other_categories = 0;      // distinct values gathered into "other"
    std::size_t mapped = 0;                // nodes given a value from the data
    std::size_t missing = 0;               // nodes with a missing value
    Rgb missing_colour = MAP_MISSING_RGB;
    double missing_size = 0.0;
    std::int64_t missing_shape = 0;
};

}  // namespace solvane
