#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/path_text.h"

namespace solvane {

// Lower case of ASCII letters only: file extensions, keywords and header names are compared this
// way, whatever the locale says of other bytes.
[[nodiscard]] inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A path's extension with its dot, in lower case (".png"); empty when it has none.
[[nodiscard]] inline std::string lower_extension(const std::filesystem::path& path) {
    return ascii_lower(path_to_utf8(path.extension()));
}

}  // namespace solvane
