#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace solvane {

// Paths in messages and in libraries that take char strings are UTF-8 on every platform;
// path::string() would use the Windows code page there.
[[nodiscard]] inline std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

[[nodiscard]] inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace solvane
