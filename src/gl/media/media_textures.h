#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "gl/media/texture_manager.h"
#include "gl/media/video_manager.h"

namespace solvane {

// The texture folder of a view: its images and videos, numbered as the folder plan says, and the
// one place that turns a node's texture id into a GL texture. A frame opens with `begin_frame`,
// resolves ids while it draws, and closes with `end_frame`, which pauses the videos it left out.
// Everything that touches GL needs the view's context current.
class MediaTextures {
  public:
    // Decodes the folder's images and sets up its videos in place of what was loaded; the total.
    // A folder that cannot be read loads nothing but is still the folder.
    // Decoded images share `budget` (see TextureManager::load).
    int load_folder(const std::filesystem::path& folder,
                    std::uint64_t budget = decoded_media_budget());
    // What the budget did to the folder's images; empty when it did nothing.
    [[nodiscard]] const std::string& budget_note() const { return images_.budget_note(); }
    // GL context current when there is one: releases everything and forgets the folder.
    void clear();
    // The context is going: its textures are deleted, and the next context loads the folder
    // again (`restore`).
    void release_gl();
    void restore();

    // Called when an image GL would not take or a video that does not decode leaves its id
    // empty after the folder loaded: counts and track lists shown elsewhere are stale.
    void on_dropped(const std::function<void()>& dropped) {
        images_.on_dropped(dropped);
        videos_.on_dropped(dropped);
    }

    void begin_frame(double dt_ms);
    void end_frame() { videos_.finalize_frame(); }
    // The id's image texture, else its video's (which then plays), else 0: untextured.
    [[nodiscard]] unsigned resolve(std::int64_t texture_id);
    [[nodiscard]] bool has(std::int64_t texture_id) const {
        return images_.has(texture_id) || videos_.has(texture_id);
    }
    [[nodiscard]] bool is_video(std::int64_t texture_id) const {
        return !images_.has(texture_id) && videos_.has(texture_id);
    }
    // GIFs and videos need a frame every timer tick.
    [[nodiscard]] bool animates() const { return images_.has_animated() || videos_.count() > 0; }

    [[nodiscard]] const std::optional<std::filesystem::path>& folder() const { return folder_; }
    [[nodiscard]] int count() const { return images_.count() + videos_.count(); }
    [[nodiscard]] VideoManager& videos() { return videos_; }
    [[nodiscard]] const VideoManager& videos() const { return videos_; }

  private:
    TextureManager images_;
    VideoManager videos_;
    std::optional<std::filesystem::path> folder_;
    bool reload_ = false;  // the GL context went: load the folder again in the next
};

}  // namespace solvane
