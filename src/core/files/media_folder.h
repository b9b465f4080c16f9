#pragma once

#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

namespace solvane {

// The file extensions (lower case) that the texture loader reads as images, and as videos.
inline constexpr std::array<std::string_view, 10> TEXTURE_IMAGE_EXTENSIONS = {
    ".bmp", ".jpg", ".jpeg", ".jfif", ".png", ".tga", ".tif", ".tiff", ".webp", ".gif"};
inline constexpr std::array<std::string_view, 8> TEXTURE_VIDEO_EXTENSIONS = {
    ".avi", ".flv", ".m4v", ".mkv", ".mov", ".mp4", ".wmv", ".webm"};

enum class MediaKind { Image, Video };

// Whether the file's extension, in any letter case, is one of the kind's.
[[nodiscard]] bool is_media_file(const std::filesystem::path& path, MediaKind kind);

// The folder's regular files of one kind, sorted by file name in code-point order, so that the
// numbering is the same on every platform and file system. Empty when the folder cannot be read.
[[nodiscard]] std::vector<std::filesystem::path> list_media_files(
    const std::filesystem::path& folder, MediaKind kind);

// The texture ids a media folder gives out: its images from 1 in listing order, then its videos
// numbered after every image position, so an unreadable image never shifts another file's id.
struct MediaFolderPlan {
    struct Entry {
        int texture_id = 0;
        std::filesystem::path path;
    };
    std::vector<Entry> images;
    std::vector<Entry> videos;
};
[[nodiscard]] MediaFolderPlan plan_media_folder(const std::filesystem::path& folder);

// The texture number a file of the media folder gets: its 1-based place among the folder's image
// files, or 0 when it is not one of them (or the folder cannot be read).
[[nodiscard]] int media_image_index(const std::filesystem::path& folder,
                                    const std::filesystem::path& name);

}  // namespace solvane
