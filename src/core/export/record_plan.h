#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace solvane {

// A turn of the camera about its target while a video is recorded.
struct OrbitMotion {
    double degrees = 360.0;
    double seconds = 10.0;
};

// What a recording shows: the channel animation, an orbit, or both at once.
struct RecordRequest {
    double fps = 30.0;
    std::size_t channel_frames = 0;  // 0: the channels are not recorded
    // The channel audio's length: the video then lasts as long as the sound and each frame
    // shows the channel frame that playback synced to the sound shows at that moment.
    std::optional<double> audio_seconds{};
    std::optional<OrbitMotion> orbit{};
};

struct RecordFrame {
    std::optional<std::int64_t> channel_frame;  // none: the channels stay as they are
    double azimuth_offset = 0.0;                // degrees added to the camera's azimuth
};

// Every video frame of a recording. When both run, the video lasts as long as the longer one
// and the other holds its last state. Throws Error when there is nothing to record or a value
// is out of range.
[[nodiscard]] std::vector<RecordFrame> plan_recording(const RecordRequest& request);

// "DEG,SECONDS" as a command line gives it: degrees any non-zero finite number, seconds above 0.
[[nodiscard]] std::optional<OrbitMotion> parse_orbit(std::string_view text);

}  // namespace solvane
