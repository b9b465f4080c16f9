/*
 * Records real video files through the window's recorder and reads them back with a probe and a
 * frame decoder. Recordings go through record(), which fixes the picture size so that decoded
 * frames can be compared pixel by pixel with frames drawn by a second view. Motion comes from
 * three sources: a channel animation on one glyph, an orbit of the camera and the nodes' own
 * rates. The tests also check what a recording leaves behind: the window's camera, size and
 * channel frame stay as they were, and a cancelled or failed recording leaves no file in its
 * folder.
 */
#include "gl/window/video_commands.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/editing/node_editing.h"
#include "gl/playback/channel_playback.h"
#include "gl/view/viewport.h"
#include "support/media_files.h"
#include "support/video_probe.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using test::path;

// Both sides are even, as a codec that halves the chroma resolution needs.
constexpr int WIDTH = 160, HEIGHT = 120;

// Glyph 2 (red, at the origin) is on channel 1: its green goes 0, 100, 200 over three frames.
class VideoCommandsTest : public test::WindowTest {
  protected:
    // The map ties channel 1 to color_g and the tracks file holds its value for each frame. Both
    // lie beside the scene, and the scene's path is what a test opens.
    path channel_scene() {
        dir.write("anim/hl_ch-map.csv", "channel_id,track_id,attribute\n1,1,color_g\n");
        dir.write("anim/hl_ch-tracks.csv", "frame,ch1\n0,0\n1,100\n2,200\n");
        return dir.write("anim/scene.csv",
                         test::with_column(test::still_scene(), "ch_input_id", "1"));
    }
    VideoCommands& video() { return *window.units().video; }
    ChannelPlayback& playback() { return *window.units().playback; }
    NodePtr node(std::int64_t id) { return find_node(*window.document().shared_nodes(), id); }
    // The options are taken by value and their size is overwritten, so a test can choose the rate
    // and orbit but not the picture size.
    bool record(const path& target, RecordOptions options = {}) {
        options.width = WIDTH;
        options.height = HEIGHT;
        return video()._record_to(QString::fromStdString(target.string()), options);
    }
    // The channel frame drawn one by one by a view of its own at the window's camera.
    QImage reference_frame(std::int64_t frame) {
        // This moves the window's own playback, since the second view draws the same document. The
        // window is left on the requested frame afterwards.
        playback()._ch_apply_and_show_frame(frame);
        Viewport view;
        view.set_document(&window.document());
        // Smoothing is off before the camera state is restored, so the single grab shows the final
        // camera and not one still easing towards it.
        view.set_camera_smoothing(0.0);
        view.restore_camera_state(window.viewport()->camera_state());
        // A larger minimum size would clamp the resize below and give a picture of another size
        // than the recording.
        view.setMinimumSize(1, 1);
        view.resize(WIDTH, HEIGHT);
        // RGB32 has no alpha, so the comparisons see colour alone.
        return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }
    // Files left in a folder, temporaries included.
    static std::vector<path> entries(const path& folder) {
        // Bare names, in whatever order the directory gives them: comparing with a literal list is
        // reliable for one entry, but more would need sorting.
        std::vector<path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found.push_back(entry.path().filename());
        return found;
    }
};

TEST_F(VideoCommandsTest, TheToolsMenuHasRecordVideo) {
    QMenu* tools = nullptr;
    for (QAction* a : window.menuBar()->actions())
        if (a->text() == "&Tools") tools = a->menu();
    ASSERT_NE(tools, nullptr);
    const auto actions = tools->actions();
    EXPECT_TRUE(std::any_of(actions.begin(), actions.end(),
                            [](QAction* a) { return a->text() == "Record Video…"; }));
}

TEST_F(VideoCommandsTest, ChannelFramesAreRecordedOneByOneAsTheyAreDrawn) {
    ASSERT_TRUE(open(channel_scene()));
    // Close enough for glyph 2 to fill the middle: chroma is kept at half resolution.
    window.viewport()->set_camera(std::nullopt, std::nullopt, 12.0, Point3{0.0, 0.0, 0.0});
    const path target = dir / "out" / "channels.mp4";
    // A folder of its own, so that a leftover temporary would show up beside the video in
    // entries().
    std::filesystem::create_directories(target.parent_path());
    ASSERT_TRUE(record(target)) << status();
    EXPECT_EQ(status(), "Recorded channels.mp4");

    const test::VideoProbe probe = test::probe_video(target);
    EXPECT_EQ(probe.frames, 3);  // one per channel frame at the playback's 30 fps
    // Three frames at 30 fps last 0.1 s. The margin of 0.02 is less than one frame time of 0.033,
    // so a frame too many or too few fails.
    EXPECT_NEAR(probe.duration, 0.1, 0.02);
    EXPECT_EQ(probe.width, WIDTH);
    EXPECT_EQ(probe.height, HEIGHT);
    EXPECT_FALSE(probe.has_audio);
    EXPECT_EQ(entries(target.parent_path()), std::vector<path>{"channels.mp4"});

    const std::vector<QImage> decoded = test::decode_frames(target, dir / "decoded");
    ASSERT_EQ(decoded.size(), 3u);
    std::vector<QImage> drawn;
    // Drawn after the recording, because reference_frame() changes the playback frame.
    for (std::int64_t f = 0; f < 3; ++f) drawn.push_back(reference_frame(f));
    // A pixel of glyph 2: where its green changes most between the first and last frames.
    QPoint glyph;
    int best = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const int change = qGreen(drawn[2].pixel(x, y)) - qGreen(drawn[0].pixel(x, y));
            if (change > best) best = change, glyph = {x, y};
        }
    // If no pixel had changed, glyph would still be the default point and the colour checks would
    // compare background with background.
    ASSERT_GT(best, 100) << "glyph 2 is not in view";
    for (std::size_t f = 0; f < 3; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const QColor expected = drawn[f].pixelColor(glyph);
        const QColor got = decoded[f].pixelColor(glyph);
        // H.264 moves saturated colours most; the channel's steps of 100 stay well apart.
        EXPECT_TRUE(test::near_colour(got, expected, 40))
            << got.name().toStdString() << " vs " << expected.name().toStdString();
        // Each decoded frame must be nearer its own drawing than the other two, which catches
        // shifted or repeated frames. With drawn greens of 0, 100 and 200, a decoded 110 in frame
        // 1 is 10 from its own, 110 from frame 0 and 90 from frame 2.
        for (std::size_t other = 0; other < 3; ++other) {
            if (other == f) continue;
            EXPECT_LT(std::abs(got.green() - expected.green()),
                      std::abs(got.green() - drawn[other].pixelColor(glyph).green()));
        }
        // The whole picture, not only the glyph: the codec moves colours a little.
        double difference = 0.0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                const QRgb a = decoded[f].pixel(x, y), b = drawn[f].pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
            }
        // The mean difference per colour component: the sum over 160 x 120 pixels and 3
        // components, 57600 values, may average less than 6 of 255 steps.
        EXPECT_LT(difference / (WIDTH * HEIGHT * 3), 6.0);
    }
}

TEST_F(VideoCommandsTest, ASceneWithSoundIsRecordedForTheSoundsLengthWithTheSoundInTheFile) {
    const path scene = channel_scene();
    QProcess sox;
    // One second of a 440 Hz sine, mono at 44100 Hz, made from no input file (-n). The test needs
    // sox on PATH.
    sox.start("sox", {"-n", "-r", "44100", "-c", "1",
                      QString::fromStdString((dir / "anim" / "tone.wav").string()), "synth", "1.0",
                      "sine", "440"});
    ASSERT_TRUE(sox.waitForFinished(30000));
    ASSERT_EQ(sox.exitCode(), 0);
    // The text file carries the scene's name plus _hl_audio and names the sound beside it. It is
    // written before open(), and the playback is synced to the sound straight afterwards.
    dir.write("anim/scene_hl_audio.txt", "tone.wav\n");
    ASSERT_TRUE(open(scene));
    ASSERT_TRUE(playback().synced_to_audio());

    const path target = dir / "sound.webm";
    ASSERT_TRUE(record(target, RecordOptions{.fps = 10.0})) << status();
    const test::VideoProbe probe = test::probe_video(target);
    // The channel's three frames last only 0.1 s at 30 fps, about one frame at this rate, so ten
    // frames show that the sound sets the length.
    EXPECT_EQ(probe.frames, 10);  // one second of sound at 10 fps
    EXPECT_NEAR(probe.duration, 1.0, 0.1);
    EXPECT_TRUE(probe.has_audio);
}

TEST_F(VideoCommandsTest, AnOrbitAndTheChannelsLeaveTheWindowsCameraAndFrameAsTheyWere) {
    ASSERT_TRUE(open(channel_scene()));
    // A camera and a channel frame chosen by the test, so that a recorder which reset them to the
    // opening state would be noticed.
    window.viewport()->set_camera(30.0, 10.0, 40.0);
    playback()._ch_apply_and_show_frame(1);
    const CameraState before = window.viewport()->camera_state();
    const QSize size = window.viewport()->size();

    const path target = dir / "orbit.mp4";
    ASSERT_TRUE(record(target, RecordOptions{.fps = 10.0, .orbit = OrbitMotion{90.0, 2.0}}))
        << status();
    const test::VideoProbe probe = test::probe_video(target);
    // 2.0 seconds at 10 fps.
    EXPECT_EQ(probe.frames, 20);  // the orbit outlasts the three channel frames
    EXPECT_NEAR(probe.duration, 2.0, 0.05);
    // The camera turns: the first frame and the one after half the orbit differ.
    const std::vector<QImage> decoded = test::decode_frames(target, dir / "orbit-frames");
    ASSERT_EQ(decoded.size(), 20u);
    int moved = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            if (!test::near_colour(decoded[0].pixelColor(x, y), decoded[10].pixelColor(x, y)))
                ++moved;
    // More than 384 of the 19200 pixels must differ, so a few pixels altered by the codec do not
    // pass for a turning camera.
    EXPECT_GT(moved, WIDTH * HEIGHT / 50);

    EXPECT_EQ(window.viewport()->camera_state().rig, before.rig);
    EXPECT_EQ(window.viewport()->active_camera_index(), before.active);
    EXPECT_EQ(window.viewport()->size(), size);
    EXPECT_EQ(playback().frame(), 1);
    // Frame 1 gives green 100. The node's value must come back along with the frame number, or the
    // scene would show another frame's colour.
    EXPECT_EQ(node(2)->color_g, 100);
}

TEST_F(VideoCommandsTest, RatesMoveByTheVideosFrameTimeHoweverLongAFrameTakes) {
    ASSERT_TRUE(open(write_scene()));  // glyph 4 moves 0.5 along X each 1/60 s
    const double start = node(4)->translate_x;
    // Nine intervals of 0.1 s make 0.9 s, which is 54 steps of 1/60 s and 27 units along X. Time
    // measured by the clock while drawing and encoding would give a different distance.
    ASSERT_TRUE(
        record(dir / "rates.mp4", RecordOptions{.fps = 10.0, .orbit = OrbitMotion{1.0, 1.0}}))
        << status();
    // Ten frames: the first where the rates are, nine more 100 ms (six rate steps) apart.
    EXPECT_NEAR(node(4)->translate_x, start + 0.5 * 6 * 9, 1e-6);
}

TEST_F(VideoCommandsTest, CancelLeavesNothingBehindAndTheFrameAsItWas) {
    ASSERT_TRUE(open(channel_scene()));
    const path folder = dir / "cancelled";
    std::filesystem::create_directories(folder);
    // The orbit would need 30 frames (3.0 s at 10 fps), so stopping after 5 ends the recording
    // well before its end.
    video()._cancel_after_frames(5);
    EXPECT_FALSE(
        record(folder / "orbit.mp4", RecordOptions{.fps = 10.0, .orbit = OrbitMotion{360.0, 3.0}}));
    EXPECT_EQ(status(), "Recording orbit.mp4 cancelled");
    EXPECT_TRUE(entries(folder).empty());
    EXPECT_EQ(playback().frame(), 0);
    EXPECT_EQ(node(2)->color_g, 0);
}

TEST_F(VideoCommandsTest, FailuresSayWhyAndLeaveNoFile) {
    ASSERT_TRUE(open(write_scene()));
    struct Case {
        const char* name;
        std::string path_variable;  // PATH while recording
        RecordOptions options;
        std::string message;
    };
    // PATH pointing at an empty folder hides every program, ffmpeg included, whatever the machine
    // has installed.
    const path empty_bin = dir / "bin";
    std::filesystem::create_directories(empty_bin);
    // Copied into a string because setenv may invalidate the pointer that getenv returns. PATH
    // must be set when the test runs.
    const std::string real_path = std::getenv("PATH");
    // Each case fails for one reason: the first asks for an orbit, so there is something to
    // record, and the second has the real PATH but neither channels nor an orbit.
    const std::vector<Case> cases{
        {"no ffmpeg",
         empty_bin.string(),
         {.orbit = OrbitMotion{90.0, 1.0}},
         "Error: ffmpeg was not found on PATH: install ffmpeg to record video"},
        {"nothing to record",
         real_path,
         {},
         "Error: Nothing to record: the scene has no channel animation and no orbit was asked "
         "for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const path folder = dir / "fail";
        std::filesystem::create_directories(folder);
        setenv("PATH", c.path_variable.c_str(), 1);
        // The result is kept and PATH put back before anything is checked, so the changed PATH
        // covers the recording alone.
        const bool recorded = record(folder / "video.mp4", c.options);
        setenv("PATH", real_path.c_str(), 1);
        EXPECT_FALSE(recorded);
        EXPECT_EQ(status(), c.message);
        EXPECT_TRUE(entries(folder).empty());
    }
}

}  // namespace
}  // namespace solvane
