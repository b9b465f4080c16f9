#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/records/node.h"
#include "core/spatial/topology.h"

namespace solvane {

// Branching factors stay within these bounds, before trimming to a budget.
inline constexpr std::int64_t MIN_BRANCH = 2;
inline constexpr std::int64_t MAX_BRANCH = 12;
// The seed the generator dialog starts from.
inline constexpr std::uint64_t DETERMINISTIC_SEED = 42;
inline constexpr double SCALE_MIN = 0.5;
inline constexpr double SCALE_MAX = 1.3;
inline constexpr double ROOT_SCALE_MAX = 1.6;

// Topologies that read their children's X as an angle, so an angular ring of any count lays out
// cleanly around them. The order is part of every seed's design.
inline constexpr std::array<std::int64_t, 7> ANGULAR_SAFE_TOPOS = {
    TOPO_SPHERE, TOPO_TORUS, TOPO_CYLINDER, TOPO_PIN, TOPO_ROD, TOPO_POINT, TOPO_SPIRAL};

struct GeoFamily {
    std::string_view name;
    std::span<const std::int64_t> members;
};

namespace geo_family_members {
inline constexpr std::array<std::int64_t, 10> PLATONIC = {
    GEO_TETRA,       GEO_TETRA_WIRE, GEO_OCTA,       GEO_OCTA_WIRE, GEO_DODECA,
    GEO_DODECA_WIRE, GEO_ICOSA,      GEO_ICOSA_WIRE, GEO_CUBE,      GEO_CUBE_WIRE};
inline constexpr std::array<std::int64_t, 8> ROUND = {
    GEO_SPHERE,   GEO_SPHERE_WIRE,   GEO_TORUS, GEO_TORUS_WIRE,
    GEO_CYLINDER, GEO_CYLINDER_WIRE, GEO_CONE,  GEO_CONE_WIRE};
inline constexpr std::array<std::int64_t, 10> WIRE_ONLY = {
    GEO_CUBE_WIRE, GEO_SPHERE_WIRE, GEO_CONE_WIRE,  GEO_TORUS_WIRE, GEO_DODECA_WIRE,
    GEO_OCTA_WIRE, GEO_TETRA_WIRE,  GEO_ICOSA_WIRE, GEO_PIN_WIRE,   GEO_CYLINDER_WIRE};
inline constexpr std::array<std::int64_t, 7> SPIKY = {
    GEO_CONE, GEO_CONE_WIRE, GEO_PIN, GEO_PIN_WIRE, GEO_TETRA, GEO_TETRA_WIRE, GEO_STAR};
inline constexpr std::array<std::int64_t, 4> PARTICLES = {GEO_POINT, GEO_CIRCLE, GEO_CROSS,
                                                          GEO_STAR};
inline constexpr std::array<std::int64_t, 10> MIXED = {
    GEO_SPHERE, GEO_TORUS, GEO_CYLINDER, GEO_OCTA,   GEO_ICOSA,
    GEO_DODECA, GEO_CONE,  GEO_PIN,      GEO_CIRCLE, GEO_STAR};
}  // namespace geo_family_members

// Geometry families a design draws all its shapes from, in draw order.
inline constexpr std::array<GeoFamily, 6> GEO_FAMILIES = {{
    {"platonic", geo_family_members::PLATONIC},
    {"round", geo_family_members::ROUND},
    {"wire_only", geo_family_members::WIRE_ONLY},
    {"spiky", geo_family_members::SPIKY},
    {"particles", geo_family_members::PARTICLES},
    {"mixed", geo_family_members::MIXED},
}};

// How a design spreads its level hues around the colour wheel, in draw order.
inline constexpr std::array<std::string_view, 6> PALETTE_SCHEMES = {
    "monochrome", "analogous", "complementary", "triadic", "split_complementary", "rainbow"};

}  // namespace solvane
