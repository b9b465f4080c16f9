/*
 * Drives the channel animation through the real window, with scene, map, track and audio files
 * written to a temporary folder. Opening a scene picks up its channel files; ticks, the slider or
 * a direct call then select a frame, whose values are written into the document's node records and
 * shown in the frame label. Most tests call the playback slots themselves instead of waiting for
 * the timer, so that the frame count is exact; the audio tests wait, because there time sets the
 * frame. Stopping, reloading, merging and saving are checked against the values the file holds.
 */
#include "gl/playback/channel_playback.h"
#include "gl/document/scene_document.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/editing/node_editing.h"
#include "gl/view/viewport.h"
#include "gl/window/file_commands.h"
#include "gl/window/messages_dock.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using test::path;

// Glyph 2 (parent of 3) is on channel 1: track 1 drives its green, track 2 its X scale.
class ChannelPlaybackTest : public test::WindowTest {
  protected:
    // The defaults give three frames, one per row: at frame 1 green is 100 and the X scale 2, at
    // frame 2 they are 200 and 3. The tests replace the tracks to make a gap or a bad value. The
    // map and tracks files sit beside the scene, where opening it finds them.
    path channel_scene(const std::string& tracks = "frame,ch1,ch2\n0,0,1\n1,100,2\n2,200,3\n") {
        dir.write("anim/hl_ch-map.csv",
                  "channel_id,track_id,attribute\n1,1,color_g\n1,2,scale_x\n");
        dir.write("anim/hl_ch-tracks.csv", tracks);
        return dir.write("anim/scene.csv",
                         test::with_column(test::still_scene(), "ch_input_id", "1"));
    }
    ChannelPlayback& playback() { return *window.units().playback; }
    static std::string load_text(const path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Looks the record up in the document's present list at each call, because a reload puts new
    // records in place of the old ones.
    NodePtr node(std::int64_t id) { return find_node(*window.document().shared_nodes(), id); }
    // Finds the label by its text, so it returns an empty string when no label starts with "Frame:
    // ".
    QString label() {
        for (QLabel* l : window.findChildren<QLabel*>())
            if (l->text().startsWith("Frame: ")) return l->text();
        return {};
    }
    // Returns null when the window has no such group, so a caller that cannot be sure must check
    // first.
    QGroupBox* group() {
        for (QGroupBox* g : window.findChildren<QGroupBox*>())
            if (g->title() == "Channels") return g;
        return nullptr;
    }
};

TEST_F(ChannelPlaybackTest, OpeningASceneWithChannelsShowsTheGroupAndDeclaresWhatMoves) {
    ASSERT_NE(group(), nullptr);
    // isHidden() asks about the group's own flag; isVisible() would also be false merely because a
    // parent is not shown.
    EXPECT_TRUE(group()->isHidden());
    ASSERT_TRUE(open(channel_scene()));
    EXPECT_EQ(status(), "Loaded 4 nodes from scene.csv | channels: 3 frames");
    EXPECT_FALSE(group()->isHidden());
    // The label shows the last frame's index, not the number of frames: three frames read as "/
    // 2".
    EXPECT_EQ(label(), "Frame: 0 / 2");
    // The scale binding cascades: glyph 3 under glyph 2 moves with it.
    EXPECT_EQ(window.document().animated().drawn, (std::unordered_set<std::int64_t>{2, 3}));

    ASSERT_TRUE(open(write_scene()));  // no channel files: the group goes
    EXPECT_TRUE(group()->isHidden());
    EXPECT_TRUE(window.document().animated().drawn.empty());
}

TEST_F(ChannelPlaybackTest, TicksApplyFramesLoopAndStopRestoresTheFileValues) {
    ASSERT_TRUE(open(channel_scene()));
    QCheckBox* loop = widget<QCheckBox>("Loop");
    ASSERT_NE(loop, nullptr);
    playback()._ch_toggle_play();
    EXPECT_TRUE(playback().playing());
    // 1000 / 30 in whole milliseconds.
    EXPECT_EQ(playback().timer().interval(), 33);  // 30 fps
    playback()._ch_tick();
    EXPECT_EQ(node(2)->color_g, 100);
    EXPECT_EQ(node(2)->scale_x, 2.0);
    EXPECT_EQ(label(), "Frame: 1 / 2");
    // From frame 1 these two ticks go to 2 and then wrap to 0.
    playback()._ch_tick();
    playback()._ch_tick();  // past the last frame, looping: back to 0
    EXPECT_EQ(playback().frame(), 0);
    EXPECT_TRUE(playback().playing());

    // With the loop off, the three ticks from frame 0 go to 1, to 2, and then find no next frame,
    // which ends playback.
    loop->setChecked(false);
    playback()._ch_tick();
    playback()._ch_tick();
    playback()._ch_tick();  // stays on the last frame and stops
    EXPECT_EQ(playback().frame(), 2);
    EXPECT_FALSE(playback().playing());
    EXPECT_EQ(widget<QPushButton>("▶")->text(), "▶");

    playback()._ch_stop();
    EXPECT_EQ(node(2)->color_g, 0);  // the file's value, not frame 0's
    EXPECT_EQ(node(2)->scale_x, 1.0);
    EXPECT_EQ(label(), "Frame: 0 / 2");
}

TEST_F(ChannelPlaybackTest, TheFpsSliderSetsTheIntervalAndSpaceTogglesThroughTheView) {
    ASSERT_TRUE(open(channel_scene()));
    emit window.viewport()->channelPlayToggleRequested();  // Space
    EXPECT_TRUE(playback().playing());
    // The last slider is only a starting value; the loop then picks the one whose range is 1 to
    // 30, the frame rates offered.
    auto* fps = window.findChildren<QSlider*>().back();
    for (QSlider* slider : window.findChildren<QSlider*>())
        if (slider->maximum() == 30 && slider->minimum() == 1) fps = slider;
    fps->setValue(7);
    // 1000 / 7 is 142.86, cut to whole milliseconds.
    EXPECT_EQ(playback().timer().interval(), 142);
    EXPECT_EQ(widget<QLineEdit>("7 fps")->text(), "7 fps");
    emit window.viewport()->channelStopRequested();  // Shift+Space
    EXPECT_FALSE(playback().playing());
    EXPECT_FALSE(playback().timer().isActive());
}

TEST_F(ChannelPlaybackTest, AReloadKeepsTheFrameAndPlaysOnAndAMergeLeavesPlaybackAlone) {
    const path scene = channel_scene();
    ASSERT_TRUE(open(scene));
    playback()._ch_toggle_play();
    playback()._ch_tick();
    ASSERT_EQ(playback().frame(), 1);
    // The reload happens in the middle of playback at frame 1, so both the position and the
    // running state have something to lose.
    ASSERT_TRUE(window.units().files->_reload_current_csv());
    EXPECT_EQ(status(), "Reloaded 4 nodes from scene.csv | channels: 3 frames  [watching]");
    EXPECT_EQ(playback().frame(), 1);
    EXPECT_TRUE(playback().playing());
    EXPECT_EQ(node(2)->color_g, 100);  // the new records show the frame

    // The merged file has no channel files beside it, and that must not end the playback of the
    // open scene.
    ASSERT_TRUE(merge(write_scene()));
    EXPECT_TRUE(playback().playing());
    EXPECT_EQ(playback().frame(), 1);
}

TEST_F(ChannelPlaybackTest, SavingDuringAFrameWritesItsValuesBesideTheUntouchedFile) {
    const path scene = channel_scene();
    ASSERT_TRUE(open(scene));
    // Read before the frame is applied, so that any write to the opened file would show as a
    // difference.
    const std::string original = load_text(scene);
    playback()._ch_apply_and_show_frame(2);
    window.units().files->_save_csv();
    ASSERT_TRUE(window.document().file().path);
    EXPECT_NE(*window.document().file().path, scene);
    EXPECT_EQ(load_text(scene), original);
    // Reads the new file back from disk: the value saved is that of frame 2, not the 0 the scene
    // was opened with.
    EXPECT_EQ(find_node(load_node_csv(*window.document().file().path), 2)->color_g, 200);
}

TEST_F(ChannelPlaybackTest, AShortTracksRowKeepsTheFieldsValueForThatFrame) {
    // The row of frame 1 ends after ch1, so the X scale has no value there, while the load still
    // succeeds.
    ASSERT_TRUE(open(channel_scene("frame,ch1,ch2\n0,0,1\n1,100\n2,200,3\n")));
    playback()._ch_apply_and_show_frame(1);
    EXPECT_EQ(node(2)->color_g, 100);
    EXPECT_EQ(node(2)->scale_x, 1.0);  // the gap keeps the value it had
}

TEST_F(ChannelPlaybackTest, AudioDrivesTheFrameAndTheSliderSeeksIt) {
    const path scene = channel_scene();
    QProcess sox;
    // sox makes a three second tone, so each of the three frames covers one second of sound.
    sox.start("sox", {"-n", "-r", "44100", "-c", "2",
                      QString::fromStdString((dir / "anim/tone.wav").string()), "synth", "3",
                      "sine", "440"});
    ASSERT_TRUE(sox.waitForFinished(30000));
    // The manifest is named after the scene file's stem and holds the sound file's name, relative
    // to that folder.
    dir.write("anim/scene_hl_audio.txt", "tone.wav");
    ASSERT_TRUE(open(scene));
    EXPECT_EQ(status(), "Loaded 4 nodes from scene.csv | channels: 3 frames, synced to tone.wav");
    EXPECT_TRUE(playback().synced_to_audio());
    // With sound in charge the rate field reads "audio" and is disabled, since the rate is no
    // longer the user's to set.
    EXPECT_EQ(widget<QLineEdit>("audio")->isEnabled(), false);

    playback()._ch_toggle_play();
    // The timer now only polls the sound's position, so its interval no longer depends on a frame
    // rate.
    EXPECT_EQ(playback().timer().interval(), ChannelPlayback::AUDIO_TICK_MS);
    QElapsedTimer clock;
    clock.start();
    while (playback().frame() < 1 && clock.elapsed() < 5000) QTest::qWait(50);
    EXPECT_GE(playback().frame(), 1);  // a third of three seconds in
    playback()._ch_toggle_play();

    // A maximum of 2 identifies the frame slider of a three-frame animation; setting it must also
    // move the sound.
    for (QSlider* slider : window.findChildren<QSlider*>())
        if (slider->maximum() == 2) slider->setValue(2);
    EXPECT_EQ(playback().frame(), 2);
    // The last frame seeks close to the end of the 3000 ms tone, not to the 2000 ms where its
    // third begins.
    EXPECT_GE(playback().audio().position_ms(), 2900);
}

// A channel warning is shown first, so that Messages keeps it, and the load message points to it.
TEST_F(ChannelPlaybackTest, AChannelWarningStaysVisibleBehindTheLoadMessage) {
    // The bad cell is in the file's third line with the header counted as the first. One such cell
    // drops the whole animation, so the group stays hidden.
    ASSERT_TRUE(open(channel_scene("frame,ch1,ch2\n0,0,1\n1,loud,2\n")));
    EXPECT_EQ(status(), "Loaded 4 nodes from scene.csv | channels: warning, see Messages");
    EXPECT_TRUE(group()->isHidden());
    const QStringList texts = window.units().messages->texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& text) {
        return text ==
               "Channel load warning: hl_ch-tracks.csv line 3, column ch1: \"loud\" is not a "
               "number";
    })) << texts.join("\n").toStdString();
}

// A manifest naming anything but a sound file costs the sound, not the animation.
TEST_F(ChannelPlaybackTest, ABadAudioManifestFallsBackToTheFixedRate) {
    const path scene = channel_scene();
    // One name is an absolute path to an endless device, the other an ordinary file that holds no
    // sound; both must end in the same warning.
    for (const std::string& named : {std::string("/dev/zero"), std::string("scene.csv")}) {
        SCOPED_TRACE(named);
        dir.write("anim/scene_hl_audio.txt", named);
        ASSERT_TRUE(open(scene));
        EXPECT_EQ(status(),
                  "Loaded 4 nodes from scene.csv | channels: 3 frames | channels: warning, see "
                  "Messages");
        EXPECT_FALSE(group()->isHidden());
        EXPECT_FALSE(playback().synced_to_audio());
        playback()._ch_toggle_play();
        QElapsedTimer clock;
        clock.start();
        while (playback().frame() < 1 && clock.elapsed() < 5000) QTest::qWait(20);
        // Frames must move on by the timer alone, as no sound is there to set them.
        EXPECT_GE(playback().frame(), 1);
        playback()._ch_toggle_play();
    }
}

}  // namespace
}  // namespace solvane
