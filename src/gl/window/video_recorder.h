#pragma once

#include <QImage>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/camera/orbit_camera.h"
#include "core/export/record_plan.h"
#include "core/export/video_encoder.h"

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

// The frames of one video: a hidden view over the document, made like `view` (display choices,
// scale, meshes, textures, camera) at the video's size, drawing into the encoder.
class FrameRecorder {
  public:
    FrameRecorder(SceneDocument& document, Viewport& view, const std::filesystem::path& target,
                  const VideoSettings& settings);
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    // Draws the scene as it is now, turned `azimuth_offset` degrees from the starting camera.
    [[nodiscard]] QImage draw(double azimuth_offset);
    // Draws and encodes one frame.
    void write(double azimuth_offset);
    void finish() { encoder_.finish(); }
    void cancel() noexcept { encoder_.cancel(); }

  private:
    VideoEncoder encoder_;
    std::unique_ptr<Viewport> hidden_;
    CameraRig start_;
    int width_, height_;
    double frame_ms_;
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
