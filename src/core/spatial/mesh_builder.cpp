#include "core/spatial/mesh_builder.h"

namespace solvane {

std::uint32_t MeshBuilder::add(const MeshVertex& v) {
    MeshVertex key = v;
    if (!textured_) key.uv = {};
    const auto [it, inserted] =
        index_of_.try_emplace(key, static_cast<std::uint32_t>(mesh_.vertex_count()));
    if (inserted) {
        mesh_.positions.insert(mesh_.positions.end(), key.position.begin(), key.position.end());
        mesh_.normals.insert(mesh_.normals.end(), key.normal.begin(), key.normal.end());
        if (textured_) mesh_.uvs.insert(mesh_.uvs.end(), key.uv.begin(), key.uv.end());
    }
    return it->second;
}

std::array<float, 3> MeshBuilder::position(std::uint32_t i) const {
    return {mesh_.positions[3 * i], mesh_.positions[3 * i + 1], mesh_.positions[3 * i + 2]};
}

void MeshBuilder::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto pa = position(a), pb = position(b), pc = position(c);
    if (pa == pb || pb == pc || pc == pa) return;
    mesh_.triangles.insert(mesh_.triangles.end(), {a, b, c});
}

void MeshBuilder::line(std::uint32_t a, std::uint32_t b) {
    mesh_.lines.insert(mesh_.lines.end(), {a, b});
}

void MeshBuilder::triangles(std::span<const std::uint32_t> v) {
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) triangle(v[i], v[i + 1], v[i + 2]);
}

void MeshBuilder::triangle_fan(std::span<const std::uint32_t> v) {
    for (std::size_t i = 1; i + 1 < v.size(); ++i) triangle(v[0], v[i], v[i + 1]);
}

// The split GL makes of a quad (a, b, c, d) under the last-vertex convention: the diagonal from
// its second corner, each triangle starting where the driver starts it (the rasteriser's
// interpolation is anchored at a triangle's first vertex).
void MeshBuilder::quads(std::span<const std::uint32_t> v) {
    for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
        triangle(v[i], v[i + 1], v[i + 3]);
        triangle(v[i + 1], v[i + 2], v[i + 3]);
    }
}

// Quad k of a strip is (2k+2, 2k, 2k+1, 2k+3) under the last-vertex convention.
void MeshBuilder::quad_strip(std::span<const std::uint32_t> v) {
    for (std::size_t i = 0; i + 3 < v.size(); i += 2) {
        triangle(v[i + 2], v[i], v[i + 3]);
        triangle(v[i], v[i + 1], v[i + 3]);
    }
}

void MeshBuilder::lines(std::span<const std::uint32_t> v) {
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) line(v[i], v[i + 1]);
}

void MeshBuilder::line_strip(std::span<const std::uint32_t> v) {
    for (std::size_t i = 0; i + 1 < v.size(); ++i) line(v[i], v[i + 1]);
}

void MeshBuilder::line_loop(std::span<const std::uint32_t> v) {
    line_strip(v);
    if (v.size() > 1) line(v.back(), v.front());
}

}  // namespace solvane
