/*
 * Turns a scene into files on disk in the format named by the target's extension. export_scene
 * collects a model and passes it to write_export, which has every file encoded in memory before it
 * touches the disk. One progress scale from 0 to 1 is cut into nested slices, and a callback that
 * returns false up to the end of encoding makes the outcome Cancelled. Failures leave as Error.
 */
#include "core/export/scene_export.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "core/base/ascii_case.h"
#include "core/base/error.h"
#include "core/export/assimp_writer.h"
#include "core/export/gltf_writer.h"
#include "core/files/csv_writer.h"

namespace solvane {

namespace {

// Collecting the scene is about a third of an export, writing the rest.
constexpr double COLLECT_SHARE = 0.35;

ExportProgress share_of(const ExportProgress& progress, double from, double to) {
    // An empty callback must stay empty: wrapped in a lambda it would pass every `if (progress)`
    // test and then throw when called.
    if (!progress) return {};
    // Captures by value, so the slice does not depend on the caller's variables. With 0.35 to 1.0,
    // a step that is half done reports 0.35 + 0.65 * 0.5 = 0.675.
    return [=](double done) { return progress(from + (to - from) * done); };
}

// The bytes of every file the format makes; nothing when cancelled.
std::optional<std::vector<FlatFile>> encode(
    const ExportModel& model, const std::unordered_map<std::int64_t, TextureImage>& textures,
    SceneFormat format, const std::filesystem::path& target, const ExportProgress& progress) {
    // The last 0.05 is left for writing to disk, which write_export reports itself.
    const ExportProgress writing = share_of(progress, 0.0, 0.95);
    std::optional<std::vector<FlatFile>> files;
    switch (format) {
        case SceneFormat::Gltf:
        case SceneFormat::Glb: {
            const auto bytes = gltf_bytes(
                model, textures,
                format == SceneFormat::Glb ? GltfContainer::Binary : GltfContainer::Text, writing);
            // An empty suffix marks the main file, which write_export puts at the target path
            // itself.
            if (bytes) files = std::vector<FlatFile>{{"", std::move(*bytes)}};
            break;
        }
        case SceneFormat::Obj:
            files = flat_files(model, FlatFormat::Obj, target.stem().string(), writing);
            break;
        case SceneFormat::Stl:
            files = flat_files(model, FlatFormat::Stl, target.stem().string(), writing);
            break;
        case SceneFormat::Ply:
            files = flat_files(model, FlatFormat::Ply, target.stem().string(), writing);
            break;
    }
    return files;
}

// Throws where scene_format_for returns nothing, so callers get a usable format or an Error
// listing the accepted extensions.
SceneFormat format_of(const std::filesystem::path& target) {
    const auto format = scene_format_for(target);
    if (!format)
        throw Error("Cannot export '" + target.string() + "': the format of '" +
                    target.extension().string() + "' is not known; use one of " +
                    std::string(SCENE_EXPORT_EXTENSIONS));
    return *format;
}

}  // namespace

std::optional<SceneFormat> scene_format_for(const std::filesystem::path& path) {
    const std::string extension = lower_extension(path);
    if (extension == ".gltf") return SceneFormat::Gltf;
    if (extension == ".glb") return SceneFormat::Glb;
    if (extension == ".obj") return SceneFormat::Obj;
    if (extension == ".stl") return SceneFormat::Stl;
    if (extension == ".ply") return SceneFormat::Ply;
    return std::nullopt;
}

// The extension is checked before collecting, so an unknown one fails at once and not after a
// third of the work.
ExportOutcome export_scene(Scene& scene, const std::filesystem::path& target,
                           const ExportInputs& inputs, const ExportProgress& progress) {
    (void)format_of(target);
    const auto model = collect_export_model(scene, inputs, share_of(progress, 0.0, COLLECT_SHARE));
    if (!model) return ExportOutcome::Cancelled;
    return write_export(*model, target, inputs.textures, share_of(progress, COLLECT_SHARE, 1.0));
}

ExportOutcome write_export(const ExportModel& model, const std::filesystem::path& target,
                           const std::unordered_map<std::int64_t, TextureImage>& textures,
                           const ExportProgress& progress) {
    // Worked out again because write_export can also be called directly, without export_scene's
    // check.
    const SceneFormat format = format_of(target);
    std::optional<std::vector<FlatFile>> encoded;
    try {
        encoded = encode(model, textures, format, target, progress);
    } catch (const Error& e) {
        throw Error("Cannot export '" + target.string() + "': " + e.what());
    }
    // The last point where a cancel counts; once files are being written, the callback's answer is
    // ignored.
    if (!encoded || (progress && !progress(0.95))) return ExportOutcome::Cancelled;
    std::vector<FlatFile>& files = *encoded;

    // Companions (an OBJ's materials) first, so that the main file never names a missing one;
    // if the main file then fails, companions this export created are taken back.
    std::vector<std::filesystem::path> created;
    try {
        // Tests, then decrements, so two files are visited as 1, 0 and the unsigned index never
        // wraps inside the body.
        for (std::size_t i = files.size(); i-- > 0;) {
            // A suffix replaces the extension: "out/part.obj" with the suffix ".mtl" becomes
            // "out/part.mtl".
            const std::filesystem::path path =
                files[i].suffix.empty()
                    ? target
                    : target.parent_path() / (target.stem().string() + files[i].suffix);
            // Must be asked before the write, after which the path exists either way.
            const bool existed = std::filesystem::exists(path);
            write_file_atomically(path, files[i].bytes);
            if (!existed && !files[i].suffix.empty()) created.push_back(path);
        }
    } catch (const Error&) {
        // Taking an error code keeps a failed removal from throwing and hiding the write error
        // rethrown below.
        std::error_code ignored;
        for (const auto& path : created) std::filesystem::remove(path, ignored);
        throw;
    }
    if (progress) (void)progress(1.0);
    return ExportOutcome::Written;
}

}  // namespace solvane
