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

// The most triangles a binary STL may declare: a mesh is one glyph's shape, and its arrays are
// sized from the declaration before anything is read.
inline constexpr std::uint64_t MESH_MAX_TRIANGLES = 10'000'000;

// The checks made before the mesh library sees a file: a supported extension, a regular file no
// larger than MESH_FILE_BUDGET, a PLY header (recognised by content, as the library does) that
// ends and declares no more elements than the file holds, a binary STL of at most
// MESH_MAX_TRIANGLES and GLB lengths the file holds. Throws Error naming the file otherwise.
void check_mesh_file(const std::filesystem::path& path);

// Reads every part of an OBJ, STL, PLY or glTF/GLB file as one triangle mesh. Files it refers
// to (glTF buffers and images, OBJ material libraries) are read only from inside the model's
// folder. Throws Error naming the file when it cannot be read, refers outside its folder or
// holds no usable triangles.
[[nodiscard]] MeshData load_mesh_file(const std::filesystem::path& path);

}  // namespace solvane
