#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/export/export_model.h"
#include "core/export/scene_collect.h"

namespace solvane {

enum class GltfContainer { Text, Binary };  // .gltf with its buffer inline, or .glb

// The model as glTF 2.0, written by our own code rather than through the mesh library because its
// glTF exporter cannot instance: here every mesh is stored once and each glyph is a node that
// references it, so a scene of 100,000 glyphs of a dozen shapes costs nodes, not vertices.
// Images of `textures` that are neither PNG nor JPEG leave their nodes untextured. Nothing when
// cancelled; throws Error when an image file cannot be read.
[[nodiscard]] std::optional<std::string> gltf_bytes(
    const ExportModel& model, const std::unordered_map<std::int64_t, TextureImage>& textures,
    GltfContainer container, const ExportProgress& progress = {});

}  // namespace solvane
