#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Geometry>
#include "core/records/node.h"

#include "core/spatial/topology.h"

namespace solvane {

// The drawn scene as the exporters see it: meshes in their own local units, materials, and
// instances placing a mesh with a material. Glyphs sharing a shape share its mesh, so a writer
// that can instance stores each shape once.

enum class PrimitiveKind { Triangles, Lines, Points };

struct ExportMesh {
    std::string name{};
    PrimitiveKind kind = PrimitiveKind::Triangles;
    std::vector<float> positions{};        // x, y, z per vertex
    std::vector<float> normals{};          // x, y, z per vertex, or empty
    std::vector<float> uvs{};              // u, v per vertex, or empty
    std::vector<std::uint8_t> colours{};   // r, g, b, a per vertex (as the node fields), or empty
    std::vector<std::uint32_t> indices{};  // 3 or 2 per primitive; none for points

    [[nodiscard]] std::size_t vertex_count() const { return positions.size() / 3; }
    [[nodiscard]] std::size_t primitive_count() const;
    // Some vertex colour is translucent.
    [[nodiscard]] bool translucent_vertices() const;
};

struct ExportMaterial {
    Rgba colour{255, 255, 255, 255};  // 0..255, multiplied with vertex colours and the texture
    std::int64_t texture_id = 0;      // 0: none
    bool unlit = false;               // drawn without lighting (lines, grids, prisms)
    bool double_sided = false;

    [[nodiscard]] bool blends() const { return colour.a < 255; }
    friend bool operator==(const ExportMaterial&, const ExportMaterial&) = default;
};

struct ExportInstance {
    std::size_t mesh = 0;
    std::size_t material = 0;
    Mat4 matrix = Mat4::Identity();  // local to world
    std::string name{};
    // The frame `matrix` is composed onto, when there is one: the basis a glyph's parent hands
    // down to all its children. A parent stretched unevenly makes its rotated children's
    // matrices shear, which a format of translations, rotations and scales can only state as
    // the shared frame with each child placed plainly within it.
    std::optional<std::size_t> frame{};
};

struct ExportModel {
    std::vector<ExportMesh> meshes;
    std::vector<ExportMaterial> materials;
    std::vector<ExportInstance> instances;
    std::vector<Mat4> frames;  // local to world, as `ExportInstance::frame` names them
};

// The world bounds of every vertex of the instances, of triangles only when asked; nothing
// when there is none.
struct ExportBounds {
    Vec3 min, max;
};
[[nodiscard]] std::optional<ExportBounds> world_bounds(const ExportModel& model,
                                                       bool triangles_only = false);
// The triangles every instance places.
[[nodiscard]] std::size_t world_triangle_count(const ExportModel& model);

}  // namespace solvane
