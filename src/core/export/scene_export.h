#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/export/scene_collect.h"

namespace solvane {

class Scene;

enum class SceneFormat { Gltf, Glb, Obj, Stl, Ply };

// The format a file name asks for, by its extension in any case; nothing when unknown.
[[nodiscard]] std::optional<SceneFormat> scene_format_for(const std::filesystem::path& path);
// The extensions accepted, for file dialogs and messages: ".glb .gltf .obj .stl .ply".
inline constexpr std::string_view SCENE_EXPORT_EXTENSIONS = ".glb .gltf .obj .stl .ply";

enum class ExportOutcome { Written, Cancelled };

// Writes what a full frame draws of the scene to `target`, in the format of its extension.
// Every file is written beside its target under a temporary name and renamed at the end, so a
// failure or a cancel leaves nothing behind and an earlier file as it was. Throws Error naming
// the file when the extension is unknown, an image cannot be read, or a write fails.
[[nodiscard]] ExportOutcome export_scene(Scene& scene, const std::filesystem::path& target,
                                         const ExportInputs& inputs = {},
                                         const ExportProgress& progress = {});

// The writing half of export_scene, for a model collected beforehand: it reads no scene, so a
// window can collect on its own thread (a small part of the time) and write on a worker.
[[nodiscard]] ExportOutcome write_export(
    const ExportModel& model, const std::filesystem::path& target,
    const std::unordered_map<std::int64_t, TextureImage>& textures = {},
    const ExportProgress& progress = {});

}  // namespace solvane
