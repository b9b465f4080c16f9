/*
 * Turns the two ends of a link into what places its shape: a basis along the edge, a matrix that
 * stretches a unit shape between the ends, or the corners of a square tube. link_gl_matrix rests
 * on link_glyph_matrix and that on link_axis_basis, so an edge refused by the basis gives nothing
 * from all three.
 */
#include "core/spatial/link_geometry.h"

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>

namespace solvane {

std::int64_t link_b_end(const Node& link) {
    const std::optional<ExtraValue> value = link.extras.find("child_id");
    return value ? value->as_id().value_or(0) : 0;
}

double link_line_width(double ratio) {
    return std::max(ratio * LINK_LINE_PIXELS_PER_RATIO, 1.0);
}

bool is_glyph_link(std::int64_t geometry) {
    return std::find(LINK_LINE_GEOMETRIES.begin(), LINK_LINE_GEOMETRIES.end(), geometry) ==
           LINK_LINE_GEOMETRIES.end();
}

ZSpan local_z_span(std::int64_t geometry) {
    // A pin's tip is at its local origin, its head at the top.
    if (geometry == GEO_PIN || geometry == GEO_PIN_WIRE) return {0.0, PIN_HEIGHT + PIN_RADIUS};
    return DEFAULT_LOCAL_Z_SPAN;
}

std::optional<LinkAxisBasis> link_axis_basis(const Vec3& a, const Vec3& b) {
    Vec3 u = a - b;
    const double length = u.norm();
    // Not-a-number ends fail this test too, so they draw nothing rather than a garbage matrix.
    if (!(std::isfinite(length) && length >= LINK_MIN_LENGTH)) return std::nullopt;
    u /= length;

    // Heading and elevation rather than a shortest-arc rotation, so that the cross axes never
    // flip as the edge swings around: column 0 stays horizontal.
    const double heading = std::atan2(u.y(), u.x());
    // Rounding can leave the component just beyond 1, where asin would return not-a-number.
    const double elevation = std::asin(std::clamp(u.z(), -1.0, 1.0));
    const double ch = std::cos(heading), sh = std::sin(heading);
    const double ce = std::cos(elevation), se = std::sin(elevation);
    LinkAxisBasis basis{.columns = Mat3{}, .length = length};
    basis.columns.col(0) = Vec3{sh, -ch, 0.0};
    basis.columns.col(1) = Vec3{-ch * se, -sh * se, ce};
    // This is -u: u points from B to A, while shapes stretch from A to B. The three columns form a
    // right-handed basis.
    basis.columns.col(2) = Vec3{-ch * ce, -sh * ce, -se};
    return basis;
}

std::optional<Mat4> link_glyph_matrix(const Vec3& a, const Vec3& b, double ratio,
                                      std::int64_t geometry) {
    const std::optional<LinkAxisBasis> basis = link_axis_basis(a, b);
    if (!basis) return std::nullopt;

    const ZSpan span = local_z_span(geometry);
    // For an edge of length 10, the default span -1..1 gives a scale of 5 and an offset of 5, so
    // local -1 lands on A and 1 on B. A pin's span starts at 0, so its offset is 0 and its tip
    // sits on A.
    const double z_scale = basis->length / (span.max - span.min);
    const double offset = -span.min * z_scale;

    Mat4 matrix = Mat4::Identity();
    matrix.block<3, 1>(0, 0) = basis->columns.col(0) * ratio;
    matrix.block<3, 1>(0, 1) = basis->columns.col(1) * ratio;
    matrix.block<3, 1>(0, 2) = basis->columns.col(2) * z_scale;
    matrix.block<3, 1>(0, 3) = a + basis->columns.col(2) * offset;
    return matrix;
}

std::optional<GlMatrix> link_gl_matrix(const Vec3& a, const Vec3& b, double ratio,
                                       std::int64_t geometry) {
    const std::optional<Mat4> matrix = link_glyph_matrix(a, b, ratio, geometry);
    if (!matrix) return std::nullopt;
    return to_gl_matrix(*matrix);
}

std::optional<PrismLoop> link_prism_loop(const Vec3& a, const Vec3& b, double ratio) {
    const Vec3 d = b - a;
    const double length = d.norm();
    if (!(length >= PRISM_MIN_LENGTH)) return std::nullopt;
    const Vec3 n = d / length;
    // For a nearly vertical edge the cross product with Z would shrink towards zero and lose its
    // direction, so X takes over.
    const Vec3 reference = std::abs(n.z()) < 0.99 ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
    Vec3 r = n.cross(reference);
    const double r_length = r.norm();
    r /= r_length > 0.0 ? r_length : 1.0;
    const Vec3 u = r.cross(n);
    const double h = std::max(ratio, PRISM_MIN_HALF_WIDTH);
    // r and u are perpendicular unit vectors, so each side of the tube lies h from the axis and
    // its full width is 2h.
    return PrismLoop{{(r + u) * h, (r - u) * h, (-r - u) * h, (-r + u) * h}, length};
}

}  // namespace solvane
