/*
 * Derives counts, translucency and world extents from a model by reading its meshes and instances,
 * changing nothing. The world functions visit instances rather than meshes, so a shared mesh
 * contributes once per placement and an unplaced one not at all.
 */
#include "core/export/export_model.h"

#include <algorithm>

namespace solvane {

// Division ignores an incomplete last primitive, so 8 triangle indices count as 2.
std::size_t ExportMesh::primitive_count() const {
    switch (kind) {
        case PrimitiveKind::Triangles:
            return indices.size() / 3;
        case PrimitiveKind::Lines:
            return indices.size() / 2;
        case PrimitiveKind::Points:
            return vertex_count();
    }
    return 0;
}

bool ExportMesh::translucent_vertices() const {
    // Alpha is every fourth byte, starting at index 3; a mesh without colours gives false.
    for (std::size_t i = 3; i < colours.size(); i += 4)
        if (colours[i] < 255) return true;
    return false;
}

std::optional<ExportBounds> world_bounds(const ExportModel& model, bool triangles_only) {
    std::optional<ExportBounds> bounds;
    for (const ExportInstance& instance : model.instances) {
        const ExportMesh& mesh = model.meshes[instance.mesh];
        if (triangles_only && mesh.kind != PrimitiveKind::Triangles) continue;
        for (std::size_t v = 0; v < mesh.vertex_count(); ++v) {
            const Vec3 local(mesh.positions[3 * v], mesh.positions[3 * v + 1],
                             mesh.positions[3 * v + 2]);
            const Vec3 world = (instance.matrix * local.homogeneous()).head<3>();
            if (!bounds) {
                // The first vertex seeds both corners, as a box started at zero would always
                // include the origin.
                bounds = ExportBounds{world, world};
            } else {
                bounds->min = bounds->min.cwiseMin(world);
                bounds->max = bounds->max.cwiseMax(world);
            }
        }
    }
    return bounds;
}

std::size_t world_triangle_count(const ExportModel& model) {
    std::size_t count = 0;
    for (const ExportInstance& instance : model.instances) {
        const ExportMesh& mesh = model.meshes[instance.mesh];
        if (mesh.kind == PrimitiveKind::Triangles) count += mesh.primitive_count();
    }
    return count;
}

}  // namespace solvane
