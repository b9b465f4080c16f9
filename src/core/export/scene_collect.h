#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/export/export_model.h"
#include "core/import/mesh_loader.h"

namespace solvane {

class Scene;

// An image a textured node shows: PNG or JPEG bytes as they are, or the file holding them.
struct TextureImage {
    std::string bytes{};
    std::filesystem::path file{};  // read when `bytes` is empty
};

// What an export needs besides the scene: the view's switches and the assets only the window
// holds (meshes are loaded by the isolated loader, images by the texture manager).
struct ExportInputs {
    bool show_hidden = false;
    std::optional<std::int64_t> draw_limit;
    std::unordered_map<std::int64_t, MeshData> meshes;        // by mesh_id
    std::unordered_map<std::int64_t, TextureImage> textures;  // by texture_id
};

// Told the fraction done (0 to 1) now and then; returning false cancels.
using ExportProgress = std::function<bool(double done)>;

// Everything a full frame draws: glyphs and World Grids (hidden ones and those past the draw
// limit left out), links, Plot lines and Surface meshes. Nothing when cancelled.
[[nodiscard]] std::optional<ExportModel> collect_export_model(Scene& scene,
                                                              const ExportInputs& inputs,
                                                              const ExportProgress& progress = {});

}  // namespace solvane
