/*
 * Records short clips with VideoEncoder and reads them back with ffprobe and ffmpeg to check frame
 * count, rate, codec, colours, orientation and sound. An encoder is built with a file and
 * settings, fed with write_frame, and ended by finish, by cancel or by its destructor; only finish
 * leaves a video behind. The other tests force errors and check both the message and that the
 * folder holds no partial file. Tests that need the real tools skip themselves when ffmpeg or
 * ffprobe is not on PATH, while those for a missing ffmpeg and for refused settings run without
 * them.
 */
#include "core/export/video_encoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "core/base/error.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

using test::TempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

// Both tools are needed: ffmpeg to record and decode, ffprobe to inspect the result.
bool have_ffmpeg() {
    return find_on_path("ffmpeg") && find_on_path("ffprobe");
}

// Runs the command through the shell and returns what it wrote to standard output. The exit status
// is dropped, so a failed command shows up as empty or short output, which the callers' size and
// value checks catch.
std::string run(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string out;
    // Reads in blocks until fread returns 0, at the end of the output or on an error. Appending by
    // count keeps zero bytes, which raw video contains.
    char buffer[65536];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// The output options ask ffprobe for the bare value, without section wrappers or key names, and
// the trailing line breaks are cut so that a count compares equal to "18".
std::string probe(const fs::path& file, const std::string& what) {
    std::string out =
        run("ffprobe -v error " + what + " -of default=nw=1:nk=1 '" + file.string() + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// A frame of one colour, `channels` bytes a pixel.
std::vector<std::uint8_t> solid_frame(int width, int height, int channels,
                                      std::array<std::uint8_t, 3> rgb) {
    // Filling with 255 makes the fourth byte of an RGBA pixel opaque; the loop below overwrites
    // just the three colour bytes.
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(width * height * channels), 255);
    for (std::size_t p = 0; p < frame.size(); p += channels)
        std::copy(rgb.begin(), rgb.end(), frame.begin() + p);
    return frame;
}

// Gives neighbouring frames clearly different colours, so a lost, repeated or swapped frame shows.
// Red and blue wrap at 256: frame 14 has blue 60 + 210 = 270, stored as 14. Green falls by 10 a
// frame and stays at or above 0 up to frame 20; the tests here go no further than 19.
std::array<std::uint8_t, 3> colour_of_frame(int i) {
    return {static_cast<std::uint8_t>(20 * i % 256), static_cast<std::uint8_t>(200 - 10 * i),
            static_cast<std::uint8_t>(60 + 15 * i)};
}

// A mono 16-bit WAV of a 440 Hz tone.
fs::path write_wav(const TempDir& dir, const std::string& name, double seconds) {
    const int rate = 22050;
    // For 5.0 seconds this is 110250 samples of two bytes each.
    const auto samples = static_cast<std::uint32_t>(seconds * rate);
    std::string bytes;
    // Writes the low n bytes of v, lowest first, as WAV requires: put(16, 4) gives 16, 0, 0, 0.
    auto put = [&](std::uint32_t v, int n) {
        for (int k = 0; k < n; ++k) bytes.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
    };
    bytes += "RIFF";
    // This size counts what follows the field: 4 bytes for WAVE, 24 for the format chunk and 8 for
    // the data chunk's header make 36, and then come the samples.
    put(36 + samples * 2, 4);
    bytes += "WAVEfmt ";
    // The format chunk is 16 bytes long: PCM, one channel, the sample rate, the bytes per second,
    // the bytes per sample frame and the bits per sample. The order and widths are fixed by the
    // WAV format.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(samples * 2, 4);
    // An amplitude of 8000 stays well inside the 16-bit range. The step through int16_t keeps the
    // sign, and the cast to uint16_t passes its bit pattern on to put.
    for (std::uint32_t i = 0; i < samples; ++i)
        put(static_cast<std::uint16_t>(
                static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * i / rate))),
            2);
    return dir.write(name, bytes);
}

// Sets PATH for the test's lifetime.
class ScopedPath {
  public:
    // Keeps the old value before overwriting it. The environment belongs to the whole process, so
    // the change also reaches child processes started meanwhile.
    explicit ScopedPath(const std::string& path) {
        if (const char* old = std::getenv("PATH")) saved_ = old;
        ::setenv("PATH", path.c_str(), 1);
    }
    // Runs on early returns and exceptions too, so later tests in the same process find PATH as it
    // was.
    ~ScopedPath() { ::setenv("PATH", saved_.c_str(), 1); }
    // A copy would put the old PATH back when it died, while the first object was still meant to
    // hold the new one.
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

  private:
    std::string saved_;
};

struct Case {
    const char* name;
    const char* file;
    FramePixels pixels;
    // The codec name as ffprobe reports it.
    const char* codec;
};
class VideoEncoding : public ::testing::TestWithParam<Case> {};

// The mp4 case runs with both pixel layouts, so three-byte and four-byte frames are each encoded
// and decoded.
INSTANTIATE_TEST_SUITE_P(Formats, VideoEncoding,
                         ::testing::Values(Case{"mp4_rgba", "clip.mp4", FramePixels::Rgba, "h264"},
                                           Case{"mp4_rgb", "clip.mp4", FramePixels::Rgb, "h264"},
                                           Case{"webm_rgba", "clip.webm", FramePixels::Rgba,
                                                "vp9"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(VideoEncoding, EveryFrameIsInTheFileAtItsRate) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const fs::path file = dir / GetParam().file;
    const int channels = GetParam().pixels == FramePixels::Rgba ? 4 : 3;
    {
        // The encoder lives in its own block, so it is destroyed before the file is examined and
        // the checks see what remains after it.
        VideoEncoder encoder(file,
                             {.width = 64, .height = 48, .fps = 12, .pixels = GetParam().pixels});
        // 64 x 48 pixels take 12288 bytes as RGBA and 9216 as RGB.
        EXPECT_EQ(encoder.frame_bytes(), 64u * 48u * channels);
        for (int i = 0; i < 18; ++i)
            encoder.write_frame(solid_frame(64, 48, channels, colour_of_frame(i)));
        EXPECT_EQ(encoder.frames_written(), 18);
        EXPECT_FALSE(fs::exists(file)) << "the file appears only once it is whole";
        encoder.finish();
    }
    ASSERT_TRUE(fs::exists(file));
    // Counts by decoding the stream, so it does not depend on a frame count stored in the
    // container.
    EXPECT_EQ(probe(file, "-select_streams v:0 -count_frames -show_entries stream=nb_read_frames"),
              "18");
    // 18 frames at 12 a second last 1.5 s. The tolerance of 0.05 is less than one frame's 0.083 s,
    // so a frame too many or too few would show.
    EXPECT_NEAR(std::stod(probe(file, "-show_entries format=duration")), 1.5, 0.05);
    EXPECT_EQ(probe(file, "-select_streams v:0 -show_entries stream=codec_name"), GetParam().codec);
    EXPECT_EQ(probe(file, "-select_streams v:0 -show_entries stream=pix_fmt"), "yuv420p");
    EXPECT_THAT(test::file_names_in(dir.path()), ::testing::ElementsAre(GetParam().file));

    // Decoded, each frame shows the colour it was given.
    const std::string decoded =
        run("ffmpeg -v error -i '" + file.string() + "' -f rawvideo -pix_fmt rgb24 -");
    // Must hold before the loop indexes the decoded bytes: an empty or short result would be read
    // past its end.
    ASSERT_EQ(decoded.size(), 18u * 64 * 48 * 3);
    for (int i = 0; i < 18; ++i) {
        SCOPED_TRACE(i);
        // The byte offset of pixel (32, 24) in frame i, at three bytes a pixel. Frame 0 gives (24
        // * 64 + 32) * 3 = 4704, and each further frame adds 9216.
        const std::size_t centre = (static_cast<std::size_t>(i) * 64 * 48 + 24 * 64 + 32) * 3;
        // The codec and the change to yuv420p both lose a little colour, hence the tolerance of
        // 10. The cast to unsigned char matters where plain char is signed, since a value above
        // 127 would turn negative.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(static_cast<unsigned char>(decoded[centre + c]), colour_of_frame(i)[c], 10);
    }
}

TEST(VideoEncoder, BottomUpFramesAreTurnedTheRightWayUpAndOddSizesPadded) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const fs::path file = dir / "flipped.mp4";
    // The first row in memory is the bottom one: red there, blue above.
    std::vector<std::uint8_t> frame = solid_frame(33, 21, 4, {0, 0, 255});
    // Turns the first 10 of the 21 rows in memory from blue to red, 1320 bytes in steps of one
    // pixel. Green is 0 in both colours and needs no change.
    for (std::size_t p = 0; p < 33 * 10 * 4; p += 4) frame[p] = 255, frame[p + 2] = 0;
    VideoEncoder encoder(file, {.width = 33, .height = 21, .fps = 10, .bottom_up = true});
    for (int i = 0; i < 3; ++i) encoder.write_frame(frame);
    encoder.finish();
    // Chroma in 4:2:0 video covers blocks of 2 x 2 pixels, so 33 x 21 grows to 34 x 22.
    EXPECT_EQ(probe(file, "-select_streams v:0 -show_entries stream=width"), "34");
    EXPECT_EQ(probe(file, "-select_streams v:0 -show_entries stream=height"), "22");
    const std::string decoded =
        run("ffmpeg -v error -i '" + file.string() + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(decoded.size(), 34u * 22 * 3);
    // Rows are 34 pixels wide here, the padded width. Using the given 33 would slant the picture
    // and read the wrong pixels.
    const auto pixel = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * 34 + x) * 3;
        return std::array<int, 3>{static_cast<unsigned char>(decoded[at]),
                                  static_cast<unsigned char>(decoded[at + 1]),
                                  static_cast<unsigned char>(decoded[at + 2])};
    };
    // Turned upright, the 10 red rows fill the lower part of the picture, so rows 2 and 18 lie
    // well away from the border between the colours, where coding blurs them.
    EXPECT_GT(pixel(16, 2)[2], 200) << "blue at the top";
    EXPECT_GT(pixel(16, 18)[0], 200) << "red at the bottom";
}

TEST(VideoEncoder, AudioIsMuxedAndCutToTheVideo) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const struct {
        const char* file;
        const char* codec;
    } cases[] = {{"sound.mp4", "aac"}, {"sound.webm", "opus"}};
    // The tone lasts 5 s but the clips have 20 frames at 10 fps, so a track that was not cut would
    // stretch the file to 5 s.
    const fs::path audio = write_wav(dir, "tone.wav", 5.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = dir / c.file;
        VideoEncoder encoder(file, {.width = 32, .height = 32, .fps = 10, .audio = audio});
        for (int i = 0; i < 20; ++i)
            encoder.write_frame(solid_frame(32, 32, 4, colour_of_frame(i)));
        encoder.finish();
        EXPECT_EQ(probe(file, "-select_streams a:0 -show_entries stream=codec_name"), c.codec);
        EXPECT_EQ(
            probe(file, "-select_streams v:0 -count_frames -show_entries stream=nb_read_frames"),
            "20");
        // Sound is coded in blocks that need not end exactly at 2.0 s, so the tolerance is wider
        // than in the silent test.
        EXPECT_NEAR(std::stod(probe(file, "-show_entries format=duration")), 2.0, 0.1);
    }
}

TEST(VideoEncoder, WithoutFfmpegOnPathItSaysSo) {
    TempDir dir;
    // PATH now holds an empty folder and one that does not exist, so a search finds nothing even
    // on a machine with ffmpeg installed.
    const ScopedPath no_ffmpeg(dir.path().string() + ":/nonexistent");
    try {
        VideoEncoder encoder(dir / "clip.mp4", {.width = 32, .height = 32});
        FAIL() << "recording started without ffmpeg";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "ffmpeg was not found on PATH: install ffmpeg to record video");
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(VideoEncoder, SettingsItCannotRecordAreRefusedBeforeFfmpegStarts) {
    TempDir dir;
    const fs::path mp4 = dir / "clip.mp4";
    // The expected messages contain the temporary folder's path, so the table is built after dir.
    // The height of 20000 lies above the limit of 16384 a side.
    const struct {
        const char* name;
        fs::path file;
        VideoSettings settings;
        std::string message;
    } cases[] = {
        {"extension",
         dir / "clip.avi",
         {.width = 32, .height = 32},
         "Cannot record '" + (dir / "clip.avi").string() +
             "': the format of '.avi' is not known; use .mp4 or .webm"},
        {"no width",
         mp4,
         {.width = 0, .height = 32},
         "Cannot record '" + mp4.string() +
             "': a frame of 0 x 32 pixels is not possible (1 to 16384 a side)"},
        {"too tall",
         mp4,
         {.width = 32, .height = 20000},
         "Cannot record '" + mp4.string() +
             "': a frame of 32 x 20000 pixels is not possible (1 to 16384 a side)"},
        {"rate",
         mp4,
         {.width = 32, .height = 32, .fps = 0},
         "Cannot record '" + mp4.string() + "': a rate of 0 frames a second is not possible"},
        {"audio",
         mp4,
         {.width = 32, .height = 32, .audio = dir / "none.wav"},
         "Cannot record '" + mp4.string() + "': the audio file '" + (dir / "none.wav").string() +
             "' does not exist"},
        {"missing folder",
         dir / "missing" / "clip.mp4",
         {.width = 32, .height = 32},
         "Cannot write '" + (dir / "missing" / "clip.mp4").string() +
             "': No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing folder is noticed after the search for ffmpeg, so without ffmpeg a different
        // error would come first. The other cases must give their message with or without it.
        if (c.name == std::string("missing folder") && !have_ffmpeg()) continue;
        try {
            VideoEncoder encoder(c.file, c.settings);
            ADD_FAILURE() << "recording started";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(VideoEncoder, AFolderThatIsNotWritableIsToldAtOnce) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    fs::create_directory(dir / "locked");
    // Taken after the folder is made and before the encoder is built, so the encoder meets the
    // lock on its first try.
    const test::ReadOnlyFolder read_only(dir / "locked");
    if (read_only.writable()) GTEST_SKIP() << "cannot make a folder read-only here";
    const fs::path file = dir / "locked" / "clip.mp4";
    try {
        VideoEncoder encoder(file, {.width = 32, .height = 32});
        FAIL() << "recording started";
    } catch (const Error& e) {
        // Only the start is compared, because the reason after the colon is the system's and can
        // differ.
        EXPECT_THAT(std::string(e.what()), StartsWith("Cannot write '" + file.string() + "': "));
    }
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
}

TEST(VideoEncoder, FfmpegStoppingEarlyIsReportedWithItsMessagesAndLeavesNoFile) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    // The file exists, so it passes the check made before the start, and it is ffmpeg that finds
    // out it holds no sound.
    const fs::path audio = dir.write("noise.wav", "this is not a sound file at all");
    const fs::path file = dir / "clip.mp4";
    std::string message;
    try {
        // One try covers construction, writing and finish, since the moment ffmpeg gives up is a
        // matter of timing. The 500 frames hold 8192000 bytes, enough that some are likely to be
        // sent after it has stopped. If nothing is thrown, message stays empty and the checks
        // below fail.
        VideoEncoder encoder(file, {.width = 64, .height = 64, .fps = 10, .audio = audio});
        for (int i = 0; i < 500; ++i) encoder.write_frame(solid_frame(64, 64, 4, {1, 2, 3}));
        encoder.finish();
    } catch (const Error& e) {
        message = e.what();
    }
    EXPECT_THAT(message,
                StartsWith("Cannot record '" + file.string() + "': ffmpeg stopped with status "));
    // ffmpeg's own words must be part of the error, or the user could not tell which input was at
    // fault.
    EXPECT_THAT(message, HasSubstr("noise.wav"));
    EXPECT_THAT(test::file_names_in(dir.path()), ::testing::ElementsAre("noise.wav"));
}

TEST(VideoEncoder, AFullDiskFailsAndLeavesNoFile) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const fs::path file = dir / "clip.mp4";
    std::string message;
    {
        // The limit binds the child too: ffmpeg cannot write past it.
        const test::FileSizeLimit full_disk(4096);
        // The try sits inside the block, so an encoder that throws is gone before the size limit
        // is lifted.
        try {
            VideoEncoder encoder(file, {.width = 256, .height = 256, .fps = 25});
            // Random pixels compress badly, which pushes the output past 4096 bytes; a plain
            // colour might fit below it. The fixed seed gives the same frames on each run.
            std::mt19937 noise(7);
            std::vector<std::uint8_t> frame(256 * 256 * 4);
            for (int i = 0; i < 50; ++i) {
                for (auto& b : frame) b = static_cast<std::uint8_t>(noise());
                encoder.write_frame(frame);
            }
            encoder.finish();
        } catch (const Error& e) {
            message = e.what();
        }
    }
    // The match ends at "stopped" because a process that passes its file size limit may end by a
    // signal instead of an exit status.
    EXPECT_THAT(message, StartsWith("Cannot record '" + file.string() + "': ffmpeg stopped"));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(VideoEncoder, CancelAndAnUnfinishedEncoderRemoveThePartialFile) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    {
        VideoEncoder encoder(dir / "cancelled.mp4", {.width = 32, .height = 32, .fps = 10});
        for (int i = 0; i < 5; ++i) encoder.write_frame(solid_frame(32, 32, 4, {9, 9, 9}));
        encoder.cancel();
        // Checked while the encoder is still alive, so it is cancel that removes the file and not
        // the destructor.
        EXPECT_TRUE(fs::is_empty(dir.path()));
        // A second cancel must do no harm, and a frame written after it must be refused with an
        // Error.
        encoder.cancel();
        EXPECT_THROW(encoder.write_frame(solid_frame(32, 32, 4, {9, 9, 9})), Error);
    }
    {
        // Neither finish nor cancel is called here, so the destructor alone has to clean up.
        VideoEncoder encoder(dir / "abandoned.webm", {.width = 32, .height = 32, .fps = 10});
        encoder.write_frame(solid_frame(32, 32, 4, {9, 9, 9}));
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(VideoEncoder, AFrameOfTheWrongSizeIsRefused) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    TempDir dir;
    const fs::path file = dir / "clip.mp4";
    VideoEncoder encoder(file, {.width = 32, .height = 32, .pixels = FramePixels::Rgb});
    try {
        // Four bytes a pixel give 4096 bytes where the RGB setting needs 32 * 32 * 3 = 3072.
        encoder.write_frame(solid_frame(32, 32, 4, {1, 2, 3}));
        FAIL() << "a frame of the wrong size was taken";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot record '" + file.string() +
                                             "': a frame of 4096 bytes where 3072 are needed");
    }
    encoder.cancel();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace solvane
