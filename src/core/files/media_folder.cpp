#include "core/files/media_folder.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace solvane {

namespace {

bool is_image_file(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(TEXTURE_IMAGE_EXTENSIONS.begin(), TEXTURE_IMAGE_EXTENSIONS.end(), extension) !=
           TEXTURE_IMAGE_EXTENSIONS.end();
}

}  // namespace

int media_image_index(const std::filesystem::path& folder, const std::filesystem::path& name) {
    std::error_code ec;
    std::vector<std::string> images;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file(ec) && is_image_file(it->path()))
            images.push_back(it->path().filename().string());
    }
    std::sort(images.begin(), images.end());
    const auto found = std::find(images.begin(), images.end(), name.string());
    return found == images.end() ? 0 : static_cast<int>(found - images.begin()) + 1;
}

}  // namespace solvane
