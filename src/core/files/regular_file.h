#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace solvane {

// How much more than its size when opened a file is read: a file that grows while it is read is
// cut there, not followed, and one whose size the system does not know (/proc) yields this much.
inline constexpr std::size_t FILE_GROWTH_MARGIN = std::size_t{64} << 10;

// The most a file may hold for one use, named in the refusal ("a tag file").
struct FileBudget {
    std::string_view what;
    std::uint64_t bytes = 0;
};

// What RegularFile throws: the whole message, and the reason alone for callers that word their
// own ("No such file or directory", "it is a named pipe, not a file").
class FileRefused : public Error {
  public:
    FileRefused(const std::string& message, std::string reason)
        : Error(message), reason_(std::move(reason)) {}
    [[nodiscard]] const std::string& reason() const { return reason_; }

  private:
    std::string reason_;
};

// A descriptor on a regular file. Opening never blocks: a named pipe with no writer, a device or a
// socket is refused before a byte is read, whether named directly or through a symbolic link.
// Every reader of user files opens them through this, so none of them can be made to wait on a
// pipe or to fill memory from /dev/zero.
class RegularFile {
  public:
    // Fails with an Error naming the path and what it is ("… it is a named pipe, not a file"),
    // or its size when `budget` is given and the file is larger.
    explicit RegularFile(const std::filesystem::path& path,
                         std::optional<FileBudget> budget = std::nullopt);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    [[nodiscard]] int descriptor() const { return fd_; }
    // The size fstat gave when the file was opened.
    [[nodiscard]] std::uint64_t size() const { return size_; }
    // The most any read of this file returns in all: its size plus the growth margin.
    [[nodiscard]] std::uint64_t read_bound() const { return size_ + FILE_GROWTH_MARGIN; }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    // Reads up to `bytes` at `offset`, fewer only where the file ends. Fails naming the file.
    std::size_t read_at(char* into, std::size_t bytes, std::uint64_t offset) const;
    // The file's bytes, at most read_bound() of them.
    [[nodiscard]] std::string read_all() const;
    // Gives the descriptor to a caller that closes it (a library that takes ownership).
    [[nodiscard]] int release();

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The whole of a regular file, as RegularFile opens and reads it.
[[nodiscard]] std::string read_regular_file(const std::filesystem::path& path,
                                            std::optional<FileBudget> budget = std::nullopt);

// Fails as RegularFile does, for callers that must give a library a path (images, meshes): the
// library then opens what was checked, a regular file, and cannot block on it.
void check_regular_file(const std::filesystem::path& path,
                        std::optional<FileBudget> budget = std::nullopt);

// A size as a person reads it: "512 bytes", "64 KiB", "1.5 GiB".
[[nodiscard]] std::string byte_size_text(std::uint64_t bytes);

}  // namespace solvane
