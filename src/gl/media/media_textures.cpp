/*
 * Puts the image and the video loader behind one folder and one id lookup. load_folder() gives
 * each its part of the folder plan, begin_frame() brings both up to date, and release_gl() with
 * restore() carries the folder over to another GL context.
 */
#include "gl/media/media_textures.h"

namespace solvane {

int MediaTextures::load_folder(const std::filesystem::path& folder, std::uint64_t budget) {
    const MediaFolderPlan plan = plan_media_folder(folder);
    folder_ = folder;
    reload_ = false;
    return images_.load(plan.images, budget) + videos_.load(plan.videos);
}

void MediaTextures::clear() {
    images_.release();
    videos_.release();
    folder_.reset();
    reload_ = false;
}

void MediaTextures::release_gl() {
    // clear() forgets the folder and the reload flag, so the path is copied first and both are set
    // again afterwards.
    const std::optional<std::filesystem::path> folder = folder_;
    clear();
    folder_ = folder;
    reload_ = folder_.has_value();
}

void MediaTextures::restore() {
    if (reload_ && folder_) load_folder(*folder_);
}

void MediaTextures::begin_frame(double dt_ms) {
    // A GIF uploaded now starts its first frame now, whatever time passed before it loaded.
    images_.tick(dt_ms);
    images_.upload_pending();
    videos_.tick();
}

unsigned MediaTextures::resolve(std::int64_t texture_id) {
    if (texture_id == 0) return 0;
    if (const unsigned image = images_.gl_name(texture_id); image != 0) return image;
    return videos_.draw(texture_id);
}

}  // namespace solvane
