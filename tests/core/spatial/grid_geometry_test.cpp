/*
 * Compares generated grid vertices and lines with closed-form positions, normals and texture
 * coordinates. The flat tests work in the square from -1 to 1 on x and y; the globe tests work on
 * a sphere of radius 1 or of the radius passed in. The lattice and globe tests assert container
 * sizes before indexing, because the expected position of a line or point is derived from its
 * index. The emission order is therefore part of what is tested.
 */
#include "core/spatial/grid_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace solvane {
namespace {

double length(const Point3& p) {
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

TEST(FlatLattice, EvenlySpacedLinesAcrossTheWindow) {
    struct Case {
        GridSegments segments;
        double z;
    };
    for (const Case& c :
         {Case{{36, 18}, 0.0}, Case{{1, 1}, FLAT_LATTICE_LIFT}, Case{{4, 2}, 0.0}}) {
        SCOPED_TRACE(c.segments.x);
        const std::vector<LineSegment> lines = flat_lattice(c.segments, c.z);
        // n segments need n + 1 lines to include both borders, so {36, 18} gives 37 verticals and
        // 19 horizontals, 56 lines. Verticals must come first, as the index split below depends on
        // it.
        const auto verticals = static_cast<std::size_t>(c.segments.x + 1);
        ASSERT_EQ(lines.size(), verticals + static_cast<std::size_t>(c.segments.y + 1));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const LineSegment& l = lines[i];
            EXPECT_EQ(l.a[2], c.z);
            EXPECT_EQ(l.b[2], c.z);
            if (i < verticals) {
                // The comparison is exact, so the generator's rounding has to agree with this
                // formula. With 4 segments the lines sit at -1, -0.5, 0, 0.5 and 1.
                const double x = -1.0 + 2.0 * static_cast<double>(i) / c.segments.x;
                EXPECT_EQ(l.a, (Point3{x, -1.0, c.z}));
                EXPECT_EQ(l.b, (Point3{x, 1.0, c.z}));
            } else {
                const double y = -1.0 + 2.0 * static_cast<double>(i - verticals) / c.segments.y;
                EXPECT_EQ(l.a, (Point3{-1.0, y, c.z}));
                EXPECT_EQ(l.b, (Point3{1.0, y, c.z}));
            }
        }
    }
}

TEST(FlatPlate, TwoFacesWoundTowardTheirNormals) {
    const auto plate = flat_plate();
    for (int face = 0; face < 2; ++face) {
        const SurfaceVertex* v = &plate[face * 4];
        // The signed area seen from +Z is positive for the front face and negative for the back.
        double area = 0.0;
        for (int i = 0; i < 4; ++i) {
            const Point3& p = v[i].position;
            const Point3& q = v[(i + 1) % 4].position;
            // Shoelace sum, twice the signed area; the modulo closes the loop from corner 3 to
            // corner 0. Walking the corners of the -1 to 1 square counter-clockwise gives 8, the
            // reverse gives -8, and a zigzag order would cancel to 0.
            area += p[0] * q[1] - q[0] * p[1];
            EXPECT_EQ(v[i].normal[2], face == 0 ? 1.0 : -1.0);
            // The texture follows the window: u with x, v with y.
            EXPECT_EQ(v[i].uv[0], (p[0] + 1.0) / 2.0);
            EXPECT_EQ(v[i].uv[1], (p[1] + 1.0) / 2.0);
        }
        EXPECT_EQ(area > 0.0, face == 0);
    }
}

TEST(GlobeSurface, EquirectangularStripsOnTheUnitSphere) {
    const auto strips = globe_surface();
    ASSERT_EQ(strips.size(), static_cast<std::size_t>(GLOBE_STACKS));
    for (const auto& strip : strips) {
        // Each strip holds an upper and a lower point per longitude, with one extra pair that
        // repeats the seam so that u can reach 1.
        ASSERT_EQ(strip.size(), static_cast<std::size_t>(2 * (GLOBE_SLICES + 1)));
        for (const SurfaceVertex& v : strip) {
            EXPECT_NEAR(length(v.position), 1.0, 1e-12);
            EXPECT_EQ(v.normal, v.position);
            // u = (lon + 180) / 360, v = (lat + 90) / 180.
            const double lat = std::asin(v.position[2]) * 180.0 / M_PI;
            EXPECT_NEAR(v.uv[1], (lat + 90.0) / 180.0, 1e-9);
            if (std::abs(lat) < 89.0) {
                const double lon = std::atan2(v.position[1], v.position[0]) * 180.0 / M_PI;
                // At the seam atan2 may return either sign of 180, so u can be 1 where the vertex
                // carries 0. The difference -1 plus 1.5 leaves 0.5, and subtracting 0.5 gives 0, a
                // match.
                const double u = (lon + 180.0) / 360.0;
                // -180 and +180 are one meridian: the strip's ends carry u 0 and 1.
                EXPECT_NEAR(std::fmod(v.uv[0] - u + 1.5, 1.0) - 0.5, 0.0, 1e-9);
            }
        }
        // The upper point comes first in each pair.
        EXPECT_GT(strip[0].uv[1], strip[1].uv[1]);
    }
    // Longitude 0 faces +X in the middle of the texture.
    const SurfaceVertex& equator = strips[GLOBE_STACKS / 2][GLOBE_SLICES + 1];
    EXPECT_EQ(equator.uv, (Point2{0.5, 0.5}));
    EXPECT_NEAR(equator.position[0], 1.0, 1e-12);
}

TEST(GlobeGraticule, MeridiansAndParallelsWithoutPoles) {
    struct Case {
        GridSegments segments;
        std::size_t meridians, parallels;
    };
    // Longitudes -180 and 180 coincide, so x segments give x meridians and not x + 1. The poles
    // are no parallels, which leaves y - 1 of them: 17 for 18 segments, none for 1.
    for (const Case& c : {Case{{36, 18}, 36, 17}, Case{{1, 1}, 1, 0}, Case{{4, 2}, 4, 1}}) {
        SCOPED_TRACE(c.segments.x);
        const Graticule g = globe_graticule(c.segments, 1.002);
        ASSERT_EQ(g.meridians.size(), c.meridians);
        ASSERT_EQ(g.parallels.size(), c.parallels);
        for (const auto& meridian : g.meridians) {
            ASSERT_EQ(meridian.size(), static_cast<std::size_t>(MERIDIAN_POINTS));
            EXPECT_NEAR(meridian.front()[2], -1.002, 1e-12);
            EXPECT_NEAR(meridian.back()[2], 1.002, 1e-12);
            for (const Point3& p : meridian) EXPECT_NEAR(length(p), 1.002, 1e-12);
        }
        // The first meridian is the date line.
        EXPECT_NEAR(g.meridians[0][MERIDIAN_POINTS / 2][0], -1.002, 1e-12);
        for (std::size_t j = 0; j < g.parallels.size(); ++j) {
            ASSERT_EQ(g.parallels[j].size(), static_cast<std::size_t>(GLOBE_SLICES));
            // Index 0 is the first parallel above the south pole. With 2 segments the only one is
            // -90 + 180 * 1 / 2 = 0, the equator.
            const double lat = -90.0 + 180.0 * static_cast<double>(j + 1) / c.segments.y;
            for (const Point3& p : g.parallels[j])
                EXPECT_NEAR(p[2], 1.002 * std::sin(lat * M_PI / 180.0), 1e-12);
        }
    }
}

}  // namespace
}  // namespace solvane
