#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "core/export/record_plan.h"

namespace solvane {

class ChannelPlayback;
class SceneDocument;
class Viewport;

struct RecordOptions {
    std::filesystem::path target{};  // .mp4 or .webm
    int width = 1280, height = 720;
    // None: the channel playback's rate (30 fps without channels).
    std::optional<double> fps{};
    bool channels = true;  // the channel animation, when the scene has one
    std::optional<OrbitMotion> orbit{};
};

// Frames done and the total; false asks to stop.
using RecordProgress = std::function<bool(int done, int total)>;

// Records the document as `view` shows it into a video: frames are drawn by a second, hidden
// view over the same document at the asked size, so that the window's camera, size and current
// channel frame are as before once it returns. Channel animation is stepped frame by frame
// (synced to its sound when it has one, which goes into the file). Returns false when
// `progress` cancelled; the partial file is then gone, as after a failure, which throws Error.
bool record_video(SceneDocument& document, Viewport& view, ChannelPlayback& playback,
                  const RecordOptions& options, const RecordProgress& progress = {});

}  // namespace solvane
