/*
 * Lists the image or video files directly inside one folder and numbers them for use as textures.
 * plan_media_folder() and media_image_index() both count along the order of list_media_files(), so
 * they agree on an image's number as long as the folder does not change between the calls.
 */
#include "core/files/media_folder.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/base/ascii_case.h"

namespace solvane {

bool is_media_file(const std::filesystem::path& path, MediaKind kind) {
    const std::string extension = lower_extension(path);
    // The two extension arrays differ in length and so in type, hence the generic lambda.
    const auto matches = [&](const auto& extensions) {
        return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
    };
    return kind == MediaKind::Image ? matches(TEXTURE_IMAGE_EXTENSIONS)
                                    : matches(TEXTURE_VIDEO_EXTENSIONS);
}

std::vector<std::filesystem::path> list_media_files(const std::filesystem::path& folder,
                                                    MediaKind kind) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // An error ends the walk instead of throwing, and the files found before it are kept.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        // A separate code, so that an entry whose type cannot be read is skipped without ending
        // the walk.
        std::error_code type_error;
        if (it->is_regular_file(type_error) && is_media_file(it->path(), kind))
            files.push_back(it->path());
    }
    // UTF-8 bytes sort in code-point order; the native form would not on every platform.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.filename().u8string() < b.filename().u8string();
    });
    return files;
}

MediaFolderPlan plan_media_folder(const std::filesystem::path& folder) {
    MediaFolderPlan plan;
    int next_id = 1;
    for (std::filesystem::path& path : list_media_files(folder, MediaKind::Image))
        plan.images.push_back({next_id++, std::move(path)});
    // `next_id` carries on from the images: after three of them the first video gets 4.
    for (std::filesystem::path& path : list_media_files(folder, MediaKind::Video))
        plan.videos.push_back({next_id++, std::move(path)});
    return plan;
}

int media_image_index(const std::filesystem::path& folder, const std::filesystem::path& name) {
    const std::vector<std::filesystem::path> images = list_media_files(folder, MediaKind::Image);
    // A `name` with a folder part never matches, since it is compared with bare file names.
    const auto found = std::find_if(images.begin(), images.end(),
                                    [&](const auto& path) { return path.filename() == name; });
    return found == images.end() ? 0 : static_cast<int>(found - images.begin()) + 1;
}

}  // namespace solvane
