#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

inline constexpr std::array<std::string_view, 5> SUPPORTED_EXTENSIONS = {".obj", ".stl", ".ply",
                                                                         ".glb", ".gltf"};

// A triangle mesh at the unit size of the built-in shapes: centred on its bounding box and
// scaled so that its farthest vertex lies at distance 1.
struct MeshData {
    std::string name;                                // file name without its extension
    std::vector<std::array<float, 3>> vertices;      // N positions
    std::vector<std::array<std::int32_t, 3>> faces;  // M triangles of vertex indices
    std::vector<std::array<float, 3>> normals;       // N unit normals, one per vertex
};

// The checks made before the mesh library sees a file: a supported extension, and a PLY header
// (recognised by content, as the library does) that ends and declares no more elements than the
// file holds. Throws Error naming the file otherwise.
void check_mesh_file(const std::filesystem::path& path);

// Reads every part of an OBJ, STL, PLY or glTF/GLB file as one triangle mesh. Throws Error
// naming the file when it cannot be read or holds no usable triangles.
[[nodiscard]] MeshData load_mesh_file(const std::filesystem::path& path);

}  // namespace solvane
