/*
 * Stores imported meshes under ids tied to their file's path, along with the texture folder and
 * the audio solo set, and signals after each is set so that followers can reload.
 */
#include "gl/document/scene_assets.h"

#include "core/import/isolated_mesh_loader.h"

namespace solvane {

std::int64_t SceneAssets::load_mesh_file(const std::filesystem::path& path) {
    return add_mesh(path, load_mesh_isolated(path));
}

std::int64_t SceneAssets::add_mesh(const std::filesystem::path& path, MeshData mesh) {
    const std::filesystem::path key =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path));
    // A known path keeps its id: loading the first file again replaces mesh 1, and the next new
    // file still gets 2.
    auto [it, added] = mesh_ids_.try_emplace(key, next_mesh_id_);
    if (added) ++next_mesh_id_;
    const std::int64_t id = it->second;
    meshes_[id] = std::move(mesh);
    emit meshAdded(id);
    return id;
}

std::string SceneAssets::mesh_name(std::int64_t mesh_id) const {
    const auto it = meshes_.find(mesh_id);
    return it == meshes_.end() ? std::string() : it->second.name;
}

void SceneAssets::set_texture_folder(std::optional<std::filesystem::path> folder) {
    texture_folder_ = std::move(folder);
    emit textureFolderChanged();
}

void SceneAssets::set_audio_solo(std::optional<std::set<std::int64_t>> ids) {
    audio_solo_ = std::move(ids);
    emit audioSoloChanged();
}

}  // namespace solvane
