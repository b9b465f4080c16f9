/*
 * Turns a request for a video into a list with an entry for each output frame, saying which
 * channel frame to show and how far the camera has turned. plan_recording checks the request,
 * works out the length of the channel part and of the orbit in video frames, then fills the longer
 * of the two in one loop. parse_orbit reads an orbit from text and answers nothing, rather than
 * throwing, for text it cannot accept.
 */
#include "core/export/record_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/base/error.h"

namespace solvane {

namespace {

// Caps the audio length as well as the orbit: at 240 fps either gives at most 864,000 frames.
constexpr double MAX_SECONDS = 3600.0;

// The number must fill the whole text, so "10s" and " 10" give nothing. from_chars accepts "inf"
// and "nan", hence the finiteness test.
std::optional<double> finite_number(std::string_view text) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// 0.01 seconds at 30 fps rounds to 0 frames and is raised to 1.
std::size_t frames_for(double seconds, double fps) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(seconds * fps)));
}

}  // namespace

std::vector<RecordFrame> plan_recording(const RecordRequest& request) {
    // The negated comparison catches NaN too.
    if (!(request.fps > 0.0) || request.fps > 240.0 || !std::isfinite(request.fps))
        throw Error("The frame rate of a video must be above 0 and at most 240 fps");
    if (request.channel_frames == 0 && !request.orbit)
        throw Error(
            "Nothing to record: the scene has no channel animation and no "
            "orbit was asked for");
    if (request.orbit && (!(request.orbit->seconds > 0.0) || request.orbit->seconds > MAX_SECONDS ||
                          !std::isfinite(request.orbit->degrees)))
        throw Error("An orbit must last more than 0 and at most 3600 seconds");

    const bool synced =
        request.channel_frames > 0 && request.audio_seconds && *request.audio_seconds > 0.0;
    std::size_t channel_length = 0;
    if (request.channel_frames > 0)
        channel_length =
            synced ? frames_for(std::min(*request.audio_seconds, MAX_SECONDS), request.fps)
                   : request.channel_frames;
    const std::size_t orbit_length =
        request.orbit ? frames_for(request.orbit->seconds, request.fps) : 0;

    std::vector<RecordFrame> frames(std::max(channel_length, orbit_length));
    const auto last_channel = static_cast<std::int64_t>(request.channel_frames) - 1;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (request.channel_frames > 0) {
            std::int64_t frame = static_cast<std::int64_t>(i);
            if (synced) {
                // As synced playback picks it: the share of the sound played so far.
                const double share =
                    std::min(1.0, (static_cast<double>(i) / request.fps) / *request.audio_seconds);
                // With 100 channel frames, 10 seconds of sound and 30 fps, video frame 150 is at 5
                // seconds: the share is 0.5 and floor(49.5) picks channel frame 49.
                frame = static_cast<std::int64_t>(std::floor(share * last_channel));
            }
            // Without sound, video frame i shows channel frame i; the limit holds the last one
            // while a longer orbit goes on.
            frames[i].channel_frame = std::min(frame, last_channel);
        }
        if (request.orbit) {
            // A full turn ends one step short of where it began, so that the video loops.
            const double done = std::min(1.0, static_cast<double>(i) / orbit_length);
            frames[i].azimuth_offset = request.orbit->degrees * done;
        }
    }
    return frames;
}

// The first comma splits the text, so a second one lands in the seconds and makes them unreadable.
std::optional<OrbitMotion> parse_orbit(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto degrees = finite_number(text.substr(0, comma));
    const auto seconds = finite_number(text.substr(comma + 1));
    if (!degrees || !seconds || *degrees == 0.0 || !(*seconds > 0.0) || *seconds > MAX_SECONDS)
        return std::nullopt;
    return OrbitMotion{*degrees, *seconds};
}

}  // namespace solvane
