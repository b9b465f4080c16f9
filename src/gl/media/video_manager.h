#pragma once

#include <QVideoFrame>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/files/media_folder.h"

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace solvane {

// One audio track per video, by texture id.
struct AudioTrack {
    std::int64_t texture_id = 0;
    std::string name;
};

// The videos of the media folder as GL textures. Each decodes through Qt Multimedia into its own
// sink and plays its sound through its own output, looping; a video plays only while some node
// draws it, and the newest decoded frame goes to GL once per frame.
class VideoManager {
  public:
    VideoManager();
    ~VideoManager();
    VideoManager(const VideoManager&) = delete;
    VideoManager& operator=(const VideoManager&) = delete;

    // Sets up a player for each video, in place of what was loaded (whose GL names must be
    // released first), and makes every track audible; the number set up. Players start when
    // drawn.
    int load(const std::vector<MediaFolderPlan::Entry>& videos);
    // GL context current, at the start of a frame: forgets what the last frame drew and uploads
    // each video's newest frame.
    void tick();
    // The video's GL texture, marked as drawn this frame and playing; 0 for other ids.
    [[nodiscard]] unsigned draw(std::int64_t texture_id);
    // After a frame: pauses, where they are, the videos it did not draw.
    void finalize_frame();
    // GL context current: stops every player and deletes every texture.
    void release();

    // Absent: every track audible; otherwise only the tracks of the set.
    void set_solo(std::optional<std::set<std::int64_t>> ids);
    [[nodiscard]] std::vector<AudioTrack> list_tracks() const;
    // Videos that failed to decode are not among these.
    [[nodiscard]] bool has(std::int64_t texture_id) const;
    [[nodiscard]] int count() const;
    // Called on the GUI thread when a video turns out not to decode.
    void on_dropped(std::function<void()> dropped) { dropped_ = std::move(dropped); }
    // The video's player, for what the window and the tests read of it; null for other ids.
    [[nodiscard]] const QMediaPlayer* player(std::int64_t texture_id) const;
    [[nodiscard]] bool is_muted(std::int64_t texture_id) const;

  private:
    struct Video;

    void upload(Video& video);
    void apply_solo();

    std::map<std::int64_t, std::unique_ptr<Video>> videos_;
    std::optional<std::set<std::int64_t>> solo_;
    std::unordered_set<std::int64_t> drawn_;
    std::function<void()> dropped_;
};

}  // namespace solvane
