/*
 * Gives the mesh library a file system that ends at the model's folder. The constructor fixes that
 * folder, and both Exists and Open put each name through `inside`, which resolves it and notes the
 * first one that falls outside. Open then hands out a read-only stream that the library gives back
 * through Close. Failures reach the library as null, false or zero items rather than as
 * exceptions.
 */
#include "core/import/confined_mesh_io.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/files/file_budgets.h"
#include "core/files/regular_file.h"

namespace solvane {

namespace fs = std::filesystem;

namespace {

// A read-only stream over a checked descriptor, never past the size the file had when opened.
class RegularFileStream : public Assimp::IOStream {
  public:
    explicit RegularFileStream(RegularFile file) : file_(std::move(file)) {}

    size_t Read(void* buffer, size_t size, size_t count) override {
        if (size == 0 || count == 0 || position_ >= file_.size()) return 0;
        const std::uint64_t left = file_.size() - position_;
        // Only whole items are read, as with fread: 10 bytes left and a size of 4 give 2 items and
        // leave 2 bytes. Dividing first also keeps `whole * size` within the file, however large
        // the count is.
        const size_t whole = static_cast<size_t>(std::min<std::uint64_t>(left / size, count));
        try {
            const size_t got = file_.read_at(static_cast<char*>(buffer), whole * size, position_);
            position_ += got;
            return got / size;
        } catch (const Error&) {
            return 0;
        }
    }
    size_t Write(const void* /*buffer*/, size_t /*size*/, size_t /*count*/) override { return 0; }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        std::uint64_t target = offset;
        if (origin == aiOrigin_CUR) target = position_ + offset;
        // An offset from the end counts backwards, so 0 is the end and 10 is ten bytes before it.
        // A failed seek leaves the position where it was.
        if (origin == aiOrigin_END) {
            if (offset > file_.size()) return aiReturn_FAILURE;
            target = file_.size() - offset;
        }
        if (target > file_.size()) return aiReturn_FAILURE;
        position_ = target;
        return aiReturn_SUCCESS;
    }
    size_t Tell() const override { return static_cast<size_t>(position_); }
    size_t FileSize() const override { return static_cast<size_t>(file_.size()); }
    void Flush() override {}

  private:
    RegularFile file_;
    std::uint64_t position_ = 0;
};

bool lies_within(const fs::path& path, const fs::path& folder) {
    // The comparison goes by path components, not by text: `/a/bc` is `../bc` relative to `/a/b`
    // and is refused. Different roots give an empty path.
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

ConfinedMeshIo::ConfinedMeshIo(const fs::path& model) {
    std::error_code ec;
    const fs::path parent = fs::absolute(model, ec).parent_path();
    // The folder is resolved the same way as the references in `inside`; otherwise a model reached
    // through a link would have its own files refused.
    folder_ = fs::weakly_canonical(parent, ec);
    if (ec) folder_ = parent.lexically_normal();
}

std::optional<fs::path> ConfinedMeshIo::inside(const char* file) const {
    if (file == nullptr) return std::nullopt;
    std::error_code ec;
    // Links and `..` are resolved first, so that neither can lead out of the folder.
    const fs::path resolved = fs::weakly_canonical(fs::absolute(fs::path(file), ec), ec);
    if (ec || !lies_within(resolved, folder_)) {
        // Later refusals do not replace the first. A mere Exists query counts too, which is why
        // the member is mutable.
        if (!refused_) refused_ = file;
        return std::nullopt;
    }
    return resolved;
}

bool ConfinedMeshIo::Exists(const char* file) const {
    const std::optional<fs::path> path = inside(file);
    std::error_code ec;
    return path && fs::exists(*path, ec);
}

Assimp::IOStream* ConfinedMeshIo::Open(const char* file, const char* mode) {
    if (mode != nullptr && std::strpbrk(mode, "wa+") != nullptr) return nullptr;
    const std::optional<fs::path> path = inside(file);
    if (!path) return nullptr;
    try {
        // The caller owns the stream until Close. A file that RegularFile refuses gives null
        // without being recorded in refused_, since its path was allowed.
        return new RegularFileStream(RegularFile(*path, MESH_FILE_BUDGET));
    } catch (const Error&) {
        return nullptr;
    }
}

void ConfinedMeshIo::Close(Assimp::IOStream* file) {
    delete file;
}

}  // namespace solvane
