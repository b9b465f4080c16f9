#pragma once
// Real media files for texture tests: solid-colour images written with Qt, animated GIFs and
// videos with their sound made by ffmpeg and sox (installed by scripts/install-deps).

#include <QColor>
#include <filesystem>
#include <vector>

namespace solvane::test {

// A square image of one colour; the format follows the extension (.png, .jpg, .webp, .tif, ...).
void write_solid_image(const std::filesystem::path& file, QColor colour, int size = 16);

// An animated GIF with one solid frame per colour, each shown for its delay in hundredths of a
// second (0 is allowed: browsers and decoders clamp it), looping forever.
void write_gif(const std::filesystem::path& file, const std::vector<QColor>& colours,
               const std::vector<int>& delays_cs);

// A one-second video of one colour with a sine-tone sound track; the container and codecs follow
// the extension: .mp4 (H.264, AAC), .webm (VP8, Vorbis), .avi (MJPEG, PCM).
void write_video(const std::filesystem::path& file, QColor colour, int width = 64, int height = 48,
                 double seconds = 1.0);

// Whether a colour is near another, channel by channel: lossy codecs move solid colours a little.
[[nodiscard]] bool near_colour(QColor actual, QColor expected, int tolerance = 24);

}  // namespace solvane::test
