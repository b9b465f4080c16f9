#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/spatial/topology.h"

namespace solvane {

// A Link node is the edge from its A-end to its B-end. These geometries draw it as a line; every
// other geometry is a shape stretched along the edge.
inline constexpr std::array<std::int64_t, 3> LINK_LINE_GEOMETRIES = {GEO_LINE, GEO_LINE_PRISM,
                                                                     GEO_POINT};

// The extent of a unit shape along its local z axis.
struct ZSpan {
    double min = -1.0, max = 1.0;
    friend bool operator==(const ZSpan&, const ZSpan&) = default;
};
inline constexpr ZSpan DEFAULT_LOCAL_Z_SPAN{-1.0, 1.0};

// Ends closer than this make no edge: nothing is drawn or picked.
inline constexpr double LINK_MIN_LENGTH = 1e-9;
// A line link is `ratio` × this many pixels wide.
inline constexpr double LINK_LINE_PIXELS_PER_RATIO = 20.0;
// A line link's width and end-cap size in pixels, never below one.
[[nodiscard]] double link_line_width(double ratio);
// The thinnest cross section of a stretched glyph link.
inline constexpr double LINK_MIN_THICKNESS = 0.0001;

// A link's B-end: its `child_id` extra as a number truncated to an id; 0 (none) when absent or
// unreadable. Its A-end is its `parent_id`.
[[nodiscard]] std::int64_t link_b_end(const Node& link);

[[nodiscard]] bool is_glyph_link(std::int64_t geometry);
[[nodiscard]] ZSpan local_z_span(std::int64_t geometry);

struct LinkAxisBasis {
    // Column 0 horizontal, column 2 the unit direction from A to B; orthonormal.
    Mat3 columns;
    double length = 0.0;
};

// Nothing when the ends coincide or are not finite points.
[[nodiscard]] std::optional<LinkAxisBasis> link_axis_basis(const Vec3& a, const Vec3& b);

// The placement of a shape stretched from A (its local z min) to B (its local z max), `ratio`
// thick on both cross axes; nothing for a degenerate edge.
[[nodiscard]] std::optional<Mat4> link_glyph_matrix(const Vec3& a, const Vec3& b, double ratio,
                                                    std::int64_t geometry);
[[nodiscard]] std::optional<GlMatrix> link_gl_matrix(const Vec3& a, const Vec3& b, double ratio,
                                                     std::int64_t geometry);

// The square tube of a prism link (GEO_LINE_PRISM): the four corner offsets about the axis,
// (r+u), (r-u), (-r-u), (-r+u) times the half width max(ratio, PRISM_MIN_HALF_WIDTH), and the
// tube's length; nothing for ends closer than PRISM_MIN_LENGTH. Drawn and exported alike.
inline constexpr double PRISM_MIN_HALF_WIDTH = 0.01;
inline constexpr double PRISM_MIN_LENGTH = 1e-6;
struct PrismLoop {
    std::array<Vec3, 4> corners;
    double length = 0.0;
};
[[nodiscard]] std::optional<PrismLoop> link_prism_loop(const Vec3& a, const Vec3& b, double ratio);

}  // namespace solvane
