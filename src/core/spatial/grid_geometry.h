#pragma once

#include <array>
#include <vector>

#include "core/base/point.h"
#include "core/records/node.h"

namespace solvane {

// What a World Grid draws, in the ±1 local units of its draw matrix (which already carries the
// map's half-spans or the globe radius): the flat plate and its lattice, and the globe's surface
// and graticule. Pure vertex lists, so that drawing, picking and the tests share them.

inline constexpr int GLOBE_SLICES = 48;  // longitude steps of the globe surface and parallels
inline constexpr int GLOBE_STACKS = 24;  // latitude steps of the globe surface
inline constexpr int MERIDIAN_POINTS = 49;
inline constexpr double FLAT_LATTICE_LIFT = 0.001;      // lattice above a plate
inline constexpr double GRATICULE_LIFT_RADIUS = 1.002;  // graticule above a globe surface

struct LineSegment {
    Point3 a, b;
};

// A vertex with its normal and its place in the texture.
struct SurfaceVertex {
    Point3 position;
    Point3 normal;
    Point2 uv;
};

// The sx + 1 lines of constant x (left to right), then the sy + 1 of constant y (bottom to top)
// at height z. One segment each way is the window's outline.
[[nodiscard]] std::vector<LineSegment> flat_lattice(GridSegments segments, double z);

// The plate's two faces as one quad batch: the front (+Z) and then the back (-Z), each wound
// counter-clockwise as seen from its side, so that back-face culling keeps one of them. The
// texture covers the window with v growing with +Y.
[[nodiscard]] std::array<SurfaceVertex, 8> flat_plate();

// The unit globe as GLOBE_STACKS quad strips from the south pole up, each running west to east
// and emitting the upper point before the lower. Texture coordinates are exact equirectangular
// ones: longitude 0 faces +X at u = 0.5, u grows eastward, v northward.
[[nodiscard]] std::vector<std::vector<SurfaceVertex>> globe_surface();

struct Graticule {
    std::vector<std::vector<Point3>> meridians;  // open strips from the south pole to the north
    std::vector<std::vector<Point3>> parallels;  // closed loops; the poles get none
};

// sx meridians from longitude -180 eastward and sy - 1 parallels between the poles, at a radius.
[[nodiscard]] Graticule globe_graticule(GridSegments segments, double radius);

}  // namespace solvane
