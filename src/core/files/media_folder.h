#pragma once

#include <array>
#include <filesystem>
#include <string_view>

namespace solvane {

// The file extensions (lower case) that the texture loader reads as images.
inline constexpr std::array<std::string_view, 10> TEXTURE_IMAGE_EXTENSIONS = {
    ".bmp", ".jpg", ".jpeg", ".jfif", ".png", ".tga", ".tif", ".tiff", ".webp", ".gif"};

// The texture number a file of the media folder gets: its 1-based place among the folder's image
// files sorted by name in code-point order, or 0 when it is not one of them (or the folder cannot
// be read).
[[nodiscard]] int media_image_index(const std::filesystem::path& folder,
                                    const std::filesystem::path& name);

}  // namespace solvane
