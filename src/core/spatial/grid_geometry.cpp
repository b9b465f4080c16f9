/*
 * Generates the points of a flat grid and of a globe by stepping evenly across a square or through
 * longitude and latitude. The globe's surface and its graticule share on_sphere, with Z as the
 * pole axis, so equal angles fall on the same direction in both. Nothing is kept between calls.
 */
#include "core/spatial/grid_geometry.h"

#include <cmath>
#include <numbers>

namespace solvane {

namespace {

Point3 on_sphere(double lon_degrees, double lat_degrees, double radius) {
    const double lon = lon_degrees * std::numbers::pi / 180.0;
    const double lat = lat_degrees * std::numbers::pi / 180.0;
    return {radius * std::cos(lat) * std::cos(lon), radius * std::cos(lat) * std::sin(lon),
            radius * std::sin(lat)};
}

}  // namespace

std::vector<LineSegment> flat_lattice(GridSegments segments, double z) {
    // Both counts must be at least 1, since zero would divide 0 by 0 below. Four segments put
    // lines at -1, -0.5, 0, 0.5 and 1; both borders come out exact.
    const auto sx = static_cast<double>(segments.x), sy = static_cast<double>(segments.y);
    std::vector<LineSegment> lines;
    lines.reserve(static_cast<std::size_t>(segments.x + segments.y + 2));
    for (std::int64_t i = 0; i <= segments.x; ++i) {
        const double x = -1.0 + 2.0 * static_cast<double>(i) / sx;
        lines.push_back({{x, -1.0, z}, {x, 1.0, z}});
    }
    for (std::int64_t j = 0; j <= segments.y; ++j) {
        const double y = -1.0 + 2.0 * static_cast<double>(j) / sy;
        lines.push_back({{-1.0, y, z}, {1.0, y, z}});
    }
    return lines;
}

std::array<SurfaceVertex, 8> flat_plate() {
    constexpr Point3 up{0.0, 0.0, 1.0}, down{0.0, 0.0, -1.0};
    return {{{{-1.0, -1.0, 0.0}, up, {0.0, 0.0}},
             {{1.0, -1.0, 0.0}, up, {1.0, 0.0}},
             {{1.0, 1.0, 0.0}, up, {1.0, 1.0}},
             {{-1.0, 1.0, 0.0}, up, {0.0, 1.0}},
             {{-1.0, 1.0, 0.0}, down, {0.0, 1.0}},
             {{1.0, 1.0, 0.0}, down, {1.0, 1.0}},
             {{1.0, -1.0, 0.0}, down, {1.0, 0.0}},
             {{-1.0, -1.0, 0.0}, down, {0.0, 0.0}}}};
}

std::vector<std::vector<SurfaceVertex>> globe_surface() {
    std::vector<std::vector<SurfaceVertex>> strips(GLOBE_STACKS);
    for (int j = 0; j < GLOBE_STACKS; ++j) {
        const double lat0 = -90.0 + 180.0 * j / GLOBE_STACKS;
        const double lat1 = -90.0 + 180.0 * (j + 1) / GLOBE_STACKS;
        const double v_lo = static_cast<double>(j) / GLOBE_STACKS;
        const double v_hi = static_cast<double>(j + 1) / GLOBE_STACKS;
        std::vector<SurfaceVertex>& strip = strips[static_cast<std::size_t>(j)];
        strip.reserve(2 * (GLOBE_SLICES + 1));
        // The last step returns to the starting meridian on purpose: that seam needs u = 1 beside
        // the u = 0 of the first column, or the closing quad would run the texture backwards.
        for (int i = 0; i <= GLOBE_SLICES; ++i) {
            const double lon = -180.0 + 360.0 * i / GLOBE_SLICES;
            const double u = static_cast<double>(i) / GLOBE_SLICES;
            const Point3 upper = on_sphere(lon, lat1, 1.0), lower = on_sphere(lon, lat0, 1.0);
            // On a unit sphere a point is its own normal, so the position serves for both.
            strip.push_back({upper, upper, {u, v_hi}});
            strip.push_back({lower, lower, {u, v_lo}});
        }
    }
    return strips;
}

Graticule globe_graticule(GridSegments segments, double radius) {
    Graticule graticule;
    graticule.meridians.reserve(static_cast<std::size_t>(segments.x));
    // Stops short of +180, which is the same meridian as -180: four segments give -180, -90, 0 and
    // 90.
    for (std::int64_t i = 0; i < segments.x; ++i) {
        const double lon =
            -180.0 + 360.0 * static_cast<double>(i) / static_cast<double>(segments.x);
        std::vector<Point3>& meridian = graticule.meridians.emplace_back();
        meridian.reserve(MERIDIAN_POINTS);
        for (int k = 0; k < MERIDIAN_POINTS; ++k)
            meridian.push_back(on_sphere(lon, -90.0 + 180.0 * k / (MERIDIAN_POINTS - 1), radius));
    }
    // Starts at 1 and stops before segments.y because a parallel at a pole would shrink to a
    // point. Six segments give -60, -30, 0, 30 and 60; one gives none.
    for (std::int64_t j = 1; j < segments.y; ++j) {
        const double lat = -90.0 + 180.0 * static_cast<double>(j) / static_cast<double>(segments.y);
        std::vector<Point3>& parallel = graticule.parallels.emplace_back();
        parallel.reserve(GLOBE_SLICES);
        for (int k = 0; k < GLOBE_SLICES; ++k)
            parallel.push_back(on_sphere(-180.0 + 360.0 * k / GLOBE_SLICES, lat, radius));
    }
    return graticule;
}

}  // namespace solvane
