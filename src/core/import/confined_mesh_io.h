#pragma once

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace solvane {

// What the mesh library may open while it reads one model: regular files inside the model's
// folder, through the same checks as every other reader. A buffer, image or material library
// named by a path that leads elsewhere (`..`, an absolute path, a link out of the folder) is
// refused and remembered, so that the load can fail naming it instead of reading another file's
// bytes as vertex data.
class ConfinedMeshIo : public Assimp::IOSystem {
  public:
    explicit ConfinedMeshIo(const std::filesystem::path& model);

    bool Exists(const char* file) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode) override;
    void Close(Assimp::IOStream* file) override;

    // The first reference refused, as the model named it.
    [[nodiscard]] const std::optional<std::string>& refused() const { return refused_; }

  private:
    // The file a reference names, when it lies inside the folder.
    [[nodiscard]] std::optional<std::filesystem::path> inside(const char* file) const;

    std::filesystem::path folder_;  // canonical
    mutable std::optional<std::string> refused_;
};

}  // namespace solvane
