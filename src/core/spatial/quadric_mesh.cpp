/*
 * Cuts a unit sphere, a one-stack cone or cylinder side and a unit disk into vertices and feeds
 * them to a MeshBuilder. Each shape tabulates its angles, builds vertices from the tables, moves
 * side and disk vertices through placed, and trades each vertex for an index with add; the indices
 * then go to a fan, strip or line call. Vertices are shared only when their attributes compare
 * equal, so exact float values decide which corners merge.
 */
#include "core/spatial/quadric_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace solvane {

namespace {

// The quadrics' own constant, in double; their caches are single precision.
constexpr double QUADRIC_PI = 3.14159265358979323846;

float fsin(float angle) {
    return static_cast<float>(std::sin(static_cast<double>(angle)));
}
float fcos(float angle) {
    return static_cast<float>(std::cos(static_cast<double>(angle)));
}

// Wire vertices are drawn unlit; their normal only has to be a direction.
std::array<float, 3> radial(const std::array<float, 3>& p) {
    const Point3 n = dot({p[0], p[1], p[2]}, {p[0], p[1], p[2]}) > 0.0
                         ? normalized({p[0], p[1], p[2]})
                         : Point3{0.0, 0.0, 1.0};
    return {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
}

// The normal depends on the position alone, so lines that cross at one point build equal vertices
// and add returns one index for both.
MeshVertex wire_vertex(float x, float y, float z) {
    MeshVertex v;
    v.position = {x, y, z};
    v.normal = radial(v.position);
    return v;
}

struct SliceCache {
    std::vector<float> sin, cos;
};

// sin and cos of 2π i / slices for i in 0..slices, the last a copy of the first.
SliceCache slice_cache(int slices, double scale = 1.0) {
    SliceCache cache{std::vector<float>(slices + 1), std::vector<float>(slices + 1)};
    for (int i = 0; i < slices; ++i) {
        const auto angle = static_cast<float>(2 * QUADRIC_PI * i / slices);
        // The scale multiplies the double-precision sine before it is rounded to a float.
        cache.sin[i] = static_cast<float>(scale * std::sin(static_cast<double>(angle)));
        cache.cos[i] = static_cast<float>(scale * std::cos(static_cast<double>(angle)));
    }
    // Copied, not computed: the sine of a float 2π is slightly off zero, and the two columns at
    // the seam would then not compare equal.
    cache.sin[slices] = cache.sin[0];
    cache.cos[slices] = cache.cos[0];
    return cache;
}

}  // namespace

// A half turn about X keeps the sine of its angle, which is not quite zero.
MeshVertex placed(MeshVertex v, const QuadricPlacement& at) {
    if (at.flipped) {
        // The float nearest π lies a little above it, so s is about -8.7e-8 and c is -1: (0, 1, 0)
        // turns to (0, -1, -8.7e-8).
        const float s = std::sin(static_cast<float>(QUADRIC_PI));
        const float c = std::cos(static_cast<float>(QUADRIC_PI));
        auto turn = [&](std::array<float, 3>& p) {
            const float y = p[1], z = p[2];
            p[1] = c * y - s * z;
            p[2] = s * y + c * z;
        };
        turn(v.position);
        turn(v.normal);
    }
    // The shift follows the turn and leaves the normal alone: with y = 0, z = 2 and at.z = 5, a
    // flipped vertex ends at z = 3.
    v.position[2] = v.position[2] + static_cast<float>(at.z);
    return v;
}

void add_quadric_sphere(MeshBuilder& out, int slices, int stacks, bool wire, bool textured) {
    const SliceCache around = slice_cache(slices);
    std::vector<float> sin_b(stacks + 1), cos_b(stacks + 1), sin1b(stacks + 1), cos1b(stacks + 1);
    for (int j = 0; j <= stacks; ++j) {
        const auto angle = static_cast<float>(QUADRIC_PI * j / stacks);
        sin_b[j] = fsin(angle);
        cos_b[j] = fcos(angle);
        sin1b[j] = static_cast<float>(1.0 * fsin(angle));
        cos1b[j] = static_cast<float>(1.0 * fcos(angle));
    }
    // The sine of a float π is not zero, so the far pole would be a tiny ring. At a single point,
    // the collapsed halves of textured strips are dropped by triangle.
    sin1b[0] = 0.0f;
    sin1b[stacks] = 0.0f;
    // Stack j counts from +Z. u falls from 1 at i = 0 to 0 at i = slices, so a textured seam keeps
    // two vertices where an untextured one merges them.
    auto surface = [&](int i, int j, int tex_j) {
        MeshVertex v;
        v.normal = {around.sin[i] * sin_b[j], around.cos[i] * sin_b[j], cos_b[j]};
        v.position = {sin1b[j] * around.sin[i], sin1b[j] * around.cos[i], cos1b[j]};
        v.uv = {1 - static_cast<float>(i) / slices, 1 - static_cast<float>(tex_j) / stacks};
        return out.add(v);
    };

    if (wire) {
        std::vector<std::uint32_t> strip;
        for (int j = 1; j < stacks; ++j) {
            strip.clear();
            for (int i = 0; i <= slices; ++i)
                strip.push_back(out.add(
                    wire_vertex(sin1b[j] * around.sin[i], sin1b[j] * around.cos[i], cos1b[j])));
            out.line_strip(strip);
        }
        // The last slice equals the first, so it is not drawn again. Only the poles are new
        // vertices here.
        for (int i = 0; i < slices; ++i) {
            strip.clear();
            for (int j = 0; j <= stacks; ++j)
                strip.push_back(out.add(
                    wire_vertex(around.sin[i] * sin1b[j], around.cos[i] * sin1b[j], cos1b[j])));
            out.line_strip(strip);
        }
        return;
    }

    int start = 0, finish = stacks;
    std::vector<std::uint32_t> strip;
    if (!textured) {
        // The fans cover the first and last stack and the strips the rest: with 8 stacks, j = 1 to
        // 6. With 2 stacks the fans meet and no strip is left.
        start = 1;
        finish = stacks - 1;
        // The apex takes the normal set before its fan begins.
        auto apex = [&](float z, int normal_slice, int normal_stack) {
            MeshVertex v;
            v.normal = {around.sin[normal_slice] * sin_b[normal_stack],
                        around.cos[normal_slice] * sin_b[normal_stack], cos_b[normal_stack]};
            v.position = {0.0f, 0.0f, z};
            return out.add(v);
        };
        strip.push_back(apex(1.0f, 0, 0));
        // x is the sine and y the cosine, so rising i runs clockwise seen from +Z; counting down
        // makes this fan face outwards, as counting up does at the far pole.
        for (int i = slices; i >= 0; --i) strip.push_back(surface(i, 1, 1));
        out.triangle_fan(strip);
        strip.clear();
        // The quadric reads the slice caches at the stack count here; stacks never exceed
        // slices in our cuts.
        const int k = std::min(stacks, slices);
        MeshVertex far;
        far.normal = {around.sin[k] * sin_b[stacks], around.cos[k] * sin_b[stacks], cos_b[stacks]};
        far.position = {0.0f, 0.0f, -1.0f};
        strip.push_back(out.add(far));
        for (int i = 0; i <= slices; ++i) strip.push_back(surface(i, stacks - 1, stacks - 1));
        out.triangle_fan(strip);
    }
    for (int j = start; j < finish; ++j) {
        strip.clear();
        for (int i = 0; i <= slices; ++i) {
            strip.push_back(surface(i, j + 1, j + 1));
            strip.push_back(surface(i, j, j));
        }
        out.quad_strip(strip);
    }
}

void add_quadric_side(MeshBuilder& out, double base, double top, double height, int slices,
                      bool wire, bool textured, const QuadricPlacement& at) {
    // The slope of the side: base 1, top 0 and height 1 give delta 1, length about 1.414, and
    // z_normal and xy_ratio both about 0.707. A cylinder has delta 0, so its normals lie flat.
    const auto delta = static_cast<float>(base - top);
    const auto length = static_cast<float>(std::sqrt(delta * delta + height * height));
    const float z_normal = delta / length;
    const auto xy_ratio = static_cast<float>(height / length);
    const SliceCache around = slice_cache(slices);
    const SliceCache normal = slice_cache(slices, xy_ratio);
    const auto z_high = static_cast<float>(1 * height / 1);
    const auto radius_low = static_cast<float>(base - delta * (0.0f / 1));
    const auto radius_high = static_cast<float>(base - delta * (1.0f / 1));
    auto vertex = [&](int i, float radius, float z, float v_coord) {
        MeshVertex v;
        v.normal = {normal.sin[i], normal.cos[i], z_normal};
        v.position = {radius * around.sin[i], radius * around.cos[i], z};
        v.uv = {1 - static_cast<float>(i) / slices, v_coord};
        return out.add(placed(v, at));
    };
    std::vector<std::uint32_t> strip;
    if (wire) {
        for (const auto& [radius, z] : {std::pair{radius_low, 0.0f}, {radius_high, z_high}}) {
            strip.clear();
            for (int i = 0; i <= slices; ++i)
                strip.push_back(out.add(
                    placed(wire_vertex(radius * around.sin[i], radius * around.cos[i], z), at)));
            out.line_strip(strip);
        }
        // These products only swap their factors, so the corners equal the rim vertices and add
        // returns the rim indices.
        for (int i = 0; i < slices; ++i) {
            strip.clear();
            for (const auto& [radius, z] : {std::pair{radius_low, 0.0f}, {radius_high, z_high}})
                strip.push_back(out.add(
                    placed(wire_vertex(around.sin[i] * radius, around.cos[i] * radius, z), at)));
            out.line_strip(strip);
        }
        return;
    }
    (void)textured;
    // At a cone's tip the positions coincide but the normals differ, so the indices stay distinct;
    // triangle compares positions and drops the empty half of each quad.
    for (int i = 0; i <= slices; ++i) {
        strip.push_back(vertex(i, radius_low, 0.0f, 0.0f));
        strip.push_back(vertex(i, radius_high, z_high, 1.0f));
    }
    out.quad_strip(strip);
}

void add_quadric_disk(MeshBuilder& out, int slices, bool textured, const QuadricPlacement& at) {
    (void)textured;
    std::vector<float> sin_c(slices + 1), cos_c(slices + 1);
    for (int i = 0; i <= slices; ++i) {
        const auto angle = static_cast<float>(0.0f + ((QUADRIC_PI * 360.0) / 180.0) * i / slices);
        sin_c[i] = fsin(angle);
        cos_c[i] = fcos(angle);
    }
    sin_c[slices] = sin_c[0];
    cos_c[slices] = cos_c[0];
    const float radius = 1.0f;
    // Half the radius, so that the rim's coordinates run from 0 to 1 around the centre at 0.5. The
    // builder clears them when it is not textured.
    const float tex = radius / 1.0f / 2;
    std::vector<std::uint32_t> fan;
    MeshVertex centre;
    centre.normal = {0.0f, 0.0f, 1.0f};
    centre.uv = {0.5f, 0.5f};
    fan.push_back(out.add(placed(centre, at)));
    // Counting down runs counter-clockwise seen from +Z, the side the disk faces. The flip in
    // placed is a rotation, so it keeps this winding.
    for (int i = slices; i >= 0; --i) {
        MeshVertex v = centre;
        v.position = {radius * sin_c[i], radius * cos_c[i], 0.0f};
        v.uv = {tex * sin_c[i] + 0.5f, tex * cos_c[i] + 0.5f};
        fan.push_back(out.add(placed(v, at)));
    }
    out.triangle_fan(fan);
}

}  // namespace solvane
