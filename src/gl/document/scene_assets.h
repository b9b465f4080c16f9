#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/import/mesh_loader.h"

namespace solvane {

// What a scene draws with besides its rows: the imported meshes, numbered by file, and the
// texture folder. The document owns it; every view that shows the document follows it, loading
// the folder's images and compiling the meshes into its own GL context.
class SceneAssets : public QObject {
    Q_OBJECT

  public:
    explicit SceneAssets(QObject* parent = nullptr) : QObject(parent) {}

    // Imported meshes: the same file keeps its id; reading errors propagate.
    std::int64_t load_mesh_file(const std::filesystem::path& path);
    // A mesh read elsewhere (on a worker) from `path`, under that file's id.
    std::int64_t add_mesh(const std::filesystem::path& path, MeshData mesh);
    [[nodiscard]] std::string mesh_name(std::int64_t mesh_id) const;
    [[nodiscard]] const std::map<std::int64_t, MeshData>& meshes() const { return meshes_; }

    // The texture folder: its images numbered from 1 in file-name order, then its videos. Set
    // again, the views load it again; none clears the textures.
    [[nodiscard]] const std::optional<std::filesystem::path>& texture_folder() const {
        return texture_folder_;
    }
    void set_texture_folder(std::optional<std::filesystem::path> folder);
    // Absent: every video's sound; otherwise only the videos of the set are heard.
    [[nodiscard]] const std::optional<std::set<std::int64_t>>& audio_solo() const {
        return audio_solo_;
    }
    void set_audio_solo(std::optional<std::set<std::int64_t>> ids);

  signals:
    void meshAdded(qint64 mesh_id);
    void textureFolderChanged();
    void audioSoloChanged();

  private:
    std::int64_t next_mesh_id_ = 1;
    std::map<std::int64_t, MeshData> meshes_;
    std::map<std::filesystem::path, std::int64_t> mesh_ids_;
    std::optional<std::filesystem::path> texture_folder_;
    std::optional<std::set<std::int64_t>> audio_solo_;
};

}  // namespace solvane
