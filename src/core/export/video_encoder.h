#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace solvane {

enum class VideoContainer { Mp4, Webm };  // H.264 or VP9, both yuv420p

// The container a file name asks for, by its extension in any case; nothing when unknown.
[[nodiscard]] std::optional<VideoContainer> video_container_for(const std::filesystem::path& path);

// The first executable file of that name in the folders of PATH.
[[nodiscard]] std::optional<std::filesystem::path> find_on_path(std::string_view program);

enum class FramePixels { Rgba, Rgb };

struct VideoSettings {
    int width = 0, height = 0;
    double fps = 30.0;
    FramePixels pixels = FramePixels::Rgba;
    // Rows as glReadPixels returns them, the bottom one first.
    bool bottom_up = false;
    // Muxed in, cut to the video's length.
    std::optional<std::filesystem::path> audio{};
};

// A video being encoded by the ffmpeg program, fed raw frames through a pipe. The encoder
// runs as a child process, not a linked library, so that a codec fault cannot take the
// application down and no codec is linked into it. The file is written under a temporary name
// beside the target and renamed only by `finish`; a cancel, a failure or an encoder destroyed
// unfinished removes it. Odd sizes are padded by one pixel, as yuv420p needs even ones.
class VideoEncoder {
  public:
    // Starts ffmpeg. Throws Error when ffmpeg is not on PATH, the settings or the extension are
    // not valid, the audio file is missing, or the folder cannot be written.
    VideoEncoder(const std::filesystem::path& target, const VideoSettings& settings);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // One frame of exactly frame_bytes() bytes, rows top first unless `bottom_up`. Blocks while
    // ffmpeg catches up. Throws Error, with the end of ffmpeg's messages, when ffmpeg has stopped.
    void write_frame(std::span<const std::uint8_t> pixels);
    // Lets ffmpeg end the file and moves it into place. Throws Error when ffmpeg fails.
    void finish();
    // Stops ffmpeg at once and removes the partial file. Harmless once finished.
    void cancel() noexcept;

    [[nodiscard]] std::size_t frame_bytes() const { return frame_bytes_; }
    [[nodiscard]] std::int64_t frames_written() const { return frames_; }

  private:
    [[noreturn]] void fail_stopped();
    std::string stderr_tail() const;
    void stop_child(bool kill_it) noexcept;
    void discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::size_t frame_bytes_ = 0;
    pid_t pid_ = -1;
    int pipe_ = -1;  // ffmpeg's stdin
    int log_ = -1;   // ffmpeg's stderr, an unlinked temporary file
    int status_ = 0;
    std::int64_t frames_ = 0;
    bool done_ = false;
};

}  // namespace solvane
