/*
 * Checks how a folder of images, GIFs and videos becomes numbered GL textures, using real files
 * written to a temporary folder and colours read back from GL. A test writes its files, loads the
 * folder, runs a frame so that uploads happen, then resolves ids to texture names and compares the
 * middle texel. Frames follow the order begin_frame, resolve for what is drawn, end_frame, and
 * that order also decides which videos play. GL work needs the harness context current, which is
 * why make_current comes before uploads, read-backs and clear().
 */
#include "gl/media/media_textures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QTest>
#include <string>
#include <vector>

#include "support/gl_harness.h"
#include "support/hostile_files.h"
#include "support/media_files.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

const QColor RED(255, 0, 0), GREEN(0, 255, 0), BLUE(0, 0, 255), YELLOW(255, 255, 0);

class MediaTexturesTest : public ::testing::Test {
  protected:
    // Runs before the members are destroyed, so the textures are released while the context still
    // exists and is current.
    void TearDown() override {
        gl.make_current();
        media.clear();
    }

    // The texel at the middle of a texture, read back from GL.
    QColor texel(unsigned name) {
        gl.make_current();
        glBindTexture(GL_TEXTURE_2D, name);
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        // A name without storage reports 0 by 0, which gives an empty buffer; the read is then
        // skipped.
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4));
        if (!pixels.empty())
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // An invalid QColor stands for "no image here"; wait_for_video_frame polls for exactly
        // this to end.
        if (pixels.empty()) return {};
        // Byte offset of the middle texel at four bytes each: for 64 x 48 it is (24 * 64 + 32) * 4
        // = 6272.
        const std::size_t at = static_cast<std::size_t>(((height / 2) * width + width / 2) * 4);
        return QColor(pixels[at], pixels[at + 1], pixels[at + 2]);
    }

    // Relies on the context an earlier frame() or texel() call left current, since it does not
    // make it current itself.
    GLint min_filter(unsigned name) {
        GLint filter = 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        glBindTexture(GL_TEXTURE_2D, 0);
        return filter;
    }

    // One frame of the view: upload, advance GIFs by dt, draw the given ids, pause the rest.
    void frame(double dt_ms = 0.0, const std::vector<std::int64_t>& drawn = {}) {
        gl.make_current();
        media.begin_frame(dt_ms);
        // The returned name is dropped on purpose: the call itself counts the id as drawn, so that
        // end_frame does not pause its video.
        for (std::int64_t id : drawn) (void)media.resolve(id);
        media.end_frame();
    }

    // Frames drawing `id` until its video texture holds a frame, or false after five seconds.
    bool wait_for_video_frame(std::int64_t id) {
        // Each round runs a full frame, so the video keeps counting as drawn, and then waits 20
        // ms. The wait runs the Qt event loop, without which queued player events would not be
        // delivered.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            frame(0.0, {id});
            if (texel(media.resolve(id)).isValid()) return true;
            QTest::qWait(20);
        }
        return false;
    }

    // Declared first and so destroyed last: the GL context outlives the textures held by `media`.
    test::GlHarness gl;
    test::TempDir dir;
    MediaTextures media;
};

TEST_F(MediaTexturesTest, NumbersImagesByNameThenVideosAfterThem) {
    // b.png is written before a.jpg, so ids that followed creation order would fail the colour
    // checks below.
    test::write_solid_image(dir / "b.png", RED);
    test::write_solid_image(dir / "a.jpg", GREEN);
    dir.write("c.txt", "not media");
    test::write_video(dir / "clip.mp4", BLUE);

    EXPECT_EQ(media.load_folder(dir.path()), 3);
    EXPECT_EQ(media.folder(), dir.path());
    frame();
    EXPECT_TRUE(test::near_colour(texel(media.resolve(1)), GREEN));
    EXPECT_TRUE(test::near_colour(texel(media.resolve(2)), RED));
    EXPECT_TRUE(media.is_video(3));
    EXPECT_FALSE(media.is_video(2));
    // Ids count from 1, so with three files both 4 and 0 lie outside the range and resolve to no
    // texture.
    EXPECT_EQ(media.resolve(4), 0u);
    EXPECT_EQ(media.resolve(0), 0u);
}

TEST_F(MediaTexturesTest, AnUnreadableImageKeepsItsIdEmptyAndLaterFilesKeepTheirs) {
    dir.write("a.jpg", "not a jpeg at all");
    test::write_solid_image(dir / "b.png", RED);
    test::write_video(dir / "clip.mp4", BLUE);

    // The count covers the files that can be used, not the ids handed out: it is 2 here although
    // the video holds id 3.
    EXPECT_EQ(media.load_folder(dir.path()), 2);
    frame();
    EXPECT_EQ(media.resolve(1), 0u);
    EXPECT_TRUE(test::near_colour(texel(media.resolve(2)), RED));
    EXPECT_TRUE(media.is_video(3));
}

// The decoded folder shares one budget: past it images are downscaled to fit, and those that
// cannot shrink further are left untextured, with the count in the note.
TEST_F(MediaTexturesTest, DecodedImagesStayWithinTheBudget) {
    const QColor colours[] = {RED, GREEN, BLUE, YELLOW, RED};
    // Each 64 x 64 image decodes to 16384 bytes, 81920 for the five. The first budget is 5 * 4096
    // = 20480 bytes, the 20 KiB of the note.
    for (int i = 0; i < 5; ++i)
        test::write_solid_image(dir / ("image" + std::to_string(i) + ".png"), colours[i], 64);
    // Room for all five at 32 x 32: each is halved on a side.
    EXPECT_EQ(media.load_folder(dir.path(), 5 * 32 * 32 * 4), 5);
    EXPECT_EQ(media.budget_note(),
              "5 texture(s) downscaled: decoded images are held within 20 KiB");
    frame();
    for (int id = 1; id <= 5; ++id) {
        SCOPED_TRACE(id);
        const unsigned name = media.resolve(id);
        ASSERT_NE(name, 0u);
        glBindTexture(GL_TEXTURE_2D, name);
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_LE(width, 32);
        // Names the colour by id, so an image that was downscaled into another one's slot would be
        // caught.
        EXPECT_TRUE(test::near_colour(texel(name), colours[id - 1]));
    }
    // Clearing deletes textures, and the same folder is then loaded again under another budget, so
    // nothing of the first load may linger.
    gl.make_current();
    media.clear();
    // Room for two at the smallest size: three stay untextured.
    EXPECT_EQ(media.load_folder(dir.path(), 2 * 16 * 16 * 4), 2);
    EXPECT_EQ(media.budget_note(),
              "2 texture(s) downscaled, 3 left untextured: decoded images are held within 2 KiB");
    gl.make_current();
    media.clear();
    // Without a budget argument the default applies; all five fit it at full size, so the note is
    // empty.
    EXPECT_EQ(media.load_folder(dir.path()), 5);
    EXPECT_EQ(media.budget_note(), "");
}

// A pipe under an image's name is never opened: it would hold the reader for good.
TEST_F(MediaTexturesTest, APipeNamedLikeAnImageIsPassedOver) {
    test::write_solid_image(dir / "a.png", RED);
    test::make_fifo(dir / "b.png");
    // Only the regular file is counted, and the load has to return at all for the test to go on.
    EXPECT_EQ(media.load_folder(dir.path()), 1);
    frame();
    EXPECT_TRUE(test::near_colour(texel(media.resolve(1)), RED));
}

TEST_F(MediaTexturesTest, ReadsEveryImageFormatAsItsColours) {
    const std::vector<std::pair<const char*, QColor>> files = {{"1.png", RED},
                                                               {"2.jpg", GREEN},
                                                               {"3.webp", BLUE},
                                                               {"4.tif", YELLOW},
                                                               {"5.bmp", QColor(0, 128, 255)},
                                                               {"6.tga", QColor(128, 0, 255)}};
    for (const auto& [name, colour] : files) test::write_solid_image(dir / name, colour);
    // An ASSERT, because a missing file would shift the meaning of every id checked in the loop.
    ASSERT_EQ(media.load_folder(dir.path()), static_cast<int>(files.size()));
    frame();
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].first);
        const unsigned name = media.resolve(static_cast<std::int64_t>(i) + 1);
        // The tolerance of 8 per colour leaves room for lossy formats such as JPEG, which do not
        // return the exact value written.
        EXPECT_TRUE(test::near_colour(texel(name), files[i].second, 8))
            << texel(name).name().toStdString();
        EXPECT_EQ(min_filter(name), GL_LINEAR_MIPMAP_LINEAR);
    }
}

TEST_F(MediaTexturesTest, AnimatedGifsPlayByTheirFrameDelaysAndASingleFrameGifIsStill) {
    // The delays are written in hundredths of a second, the unit of the GIF format: 10, 20, 10
    // make 100, 200 and 100 ms.
    test::write_gif(dir / "a.gif", {RED, GREEN, BLUE}, {10, 20, 10});
    test::write_gif(dir / "b.gif", {YELLOW}, {10});
    ASSERT_EQ(media.load_folder(dir.path()), 2);
    EXPECT_TRUE(media.animates());
    frame();
    const unsigned gif = media.resolve(1);
    // The filter tells the two kinds apart: the animated GIF is sampled without mipmaps, while the
    // single-frame one is treated like any still image and has them.
    EXPECT_EQ(min_filter(gif), GL_LINEAR);
    EXPECT_EQ(min_filter(media.resolve(2)), GL_LINEAR_MIPMAP_LINEAR);

    struct Step {
        double dt_ms;
        QColor shown;
    };
    // Delays 100, 200 and 100 ms, then around again.
    for (const Step& step :
         {Step{50, RED}, Step{60, GREEN}, Step{150, GREEN}, Step{50, BLUE}, Step{100, RED}}) {
        // The steps add up to 50, 110, 260, 310 and 410 ms. Green runs from 100 to 300 ms and blue
        // to 400, so 410 ms lies 10 ms into the second round and shows red. The texture name is
        // kept from before the loop, so frames must be replaced inside the same texture.
        frame(step.dt_ms);
        EXPECT_TRUE(test::near_colour(texel(gif), step.shown)) << texel(gif).name().toStdString();
    }
}

TEST_F(MediaTexturesTest, GifFramesWithoutADelayNeverRaceAndStillAdvance) {
    // Qt's reader takes a delay below 20 ms for the browsers' 100 ms; whatever it reports, no
    // frame shows for less than 20 ms.
    test::write_gif(dir / "a.gif", {RED, GREEN, BLUE}, {0, 0, 0});
    ASSERT_EQ(media.load_folder(dir.path()), 1);
    frame();
    const unsigned gif = media.resolve(1);
    // 19 ms is just under the 20 ms floor, so the first frame must still be showing. The next 81
    // ms bring the total to 100, where a 100 ms delay gives green; delays of 20 ms would already
    // have reached blue.
    frame(19);
    EXPECT_TRUE(test::near_colour(texel(gif), RED));
    frame(81);
    EXPECT_TRUE(test::near_colour(texel(gif), GREEN));
}

TEST_F(MediaTexturesTest, AGifBackFromALongPauseAdvancesAtMostOneSecond) {
    // A loop of four 100 ms frames: a minute would land on the first frame again, one second on
    // the third.
    test::write_gif(dir / "a.gif", {RED, GREEN, BLUE, YELLOW}, {10, 10, 10, 10});
    ASSERT_EQ(media.load_folder(dir.path()), 1);
    frame();
    // One loop lasts 400 ms. 60000 is a whole number of loops and would show red; held to 1000 ms,
    // the remainder is 200, where the third frame, blue, begins.
    frame(60000);
    EXPECT_TRUE(test::near_colour(texel(media.resolve(1)), BLUE));
}

TEST_F(MediaTexturesTest, VideosOfEveryContainerUploadTheirFrames) {
    const std::vector<std::pair<const char*, QColor>> files = {{"a.mp4", QColor(200, 40, 40)},
                                                               {"b.webm", QColor(40, 200, 40)},
                                                               {"c.avi", QColor(40, 40, 200)}};
    // Three distinct colours make a mix-up between the players visible. None is fully saturated.
    for (const auto& [name, colour] : files) test::write_video(dir / name, colour);
    ASSERT_EQ(media.load_folder(dir.path()), 3);
    EXPECT_TRUE(media.animates());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].first);
        const auto id = static_cast<std::int64_t>(i) + 1;
        // Decoding runs on its own time, so the colour can only be compared once a first frame has
        // arrived.
        ASSERT_TRUE(wait_for_video_frame(id));
        // The wide tolerance of 40 allows for lossy video coding and the conversion between colour
        // spaces.
        EXPECT_TRUE(test::near_colour(texel(media.resolve(id)), files[i].second, 40))
            << texel(media.resolve(id)).name().toStdString();
    }
    const std::vector<AudioTrack> tracks = media.videos().list_tracks();
    ASSERT_EQ(tracks.size(), 3u);
    // The list counts from 0 and texture ids from 1, so the second track belongs to id 2.
    EXPECT_EQ(tracks[1].texture_id, 2);
    EXPECT_EQ(tracks[1].name, "b.webm");
}

TEST_F(MediaTexturesTest, AVideoPlaysOnlyWhileDrawnAndResumesWhereItPaused) {
    // Three seconds of video leave room for the waits below, so that the clip does not run out
    // while its position is measured.
    test::write_video(dir / "clip.webm", RED, 64, 48, 3.0);
    ASSERT_EQ(media.load_folder(dir.path()), 1);
    const QMediaPlayer* player = media.videos().player(1);
    ASSERT_TRUE(wait_for_video_frame(1));
    // Lets the clip move well past its start, so that the paused position can be told from zero.
    QTest::qWait(300);
    frame(0.0, {1});
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);

    frame(0.0, {});  // no node draws it
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PausedState);
    // Gives the pause time to settle before the position is taken as the reference.
    QTest::qWait(100);
    const qint64 paused_at = player->position();
    EXPECT_GT(paused_at, 0);
    QTest::qWait(400);
    // A paused player may still report a slightly different position, so up to 60 ms of drift is
    // accepted over a 400 ms wait.
    EXPECT_LE(std::abs(player->position() - paused_at), 60);

    frame(0.0, {1});
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);
    QTest::qWait(400);
    // The lower bound shows that playback moved on from the pause point; the upper one that it did
    // not jump ahead. Both are loose because starting a player takes a varying time.
    EXPECT_GE(player->position(), paused_at + 100);
    EXPECT_LT(player->position(), paused_at + 1000);
}

TEST_F(MediaTexturesTest, SoloSetsMuteEveryOtherTrack) {
    for (const char* name : {"a.mp4", "b.webm", "c.avi"}) test::write_video(dir / name, RED);
    ASSERT_EQ(media.load_folder(dir.path()), 3);
    VideoManager& videos = media.videos();
    // Asks the manager again at each call, so one lambda serves before and after every change of
    // the solo set.
    const auto muted = [&] {
        return std::vector<bool>{videos.is_muted(1), videos.is_muted(2), videos.is_muted(3)};
    };
    EXPECT_EQ(muted(), (std::vector<bool>{false, false, false}));
    videos.set_solo(std::set<std::int64_t>{2});
    EXPECT_EQ(muted(), (std::vector<bool>{true, false, true}));
    videos.set_solo(std::set<std::int64_t>{1, 3});
    EXPECT_EQ(muted(), (std::vector<bool>{false, true, false}));
    // An empty set and no set differ: an empty solo set mutes all three tracks, while nullopt ends
    // solo and lets them all sound.
    videos.set_solo(std::set<std::int64_t>{});
    EXPECT_EQ(muted(), (std::vector<bool>{true, true, true}));
    videos.set_solo(std::nullopt);
    EXPECT_EQ(muted(), (std::vector<bool>{false, false, false}));

    // Leaves the strictest solo in force before clearing, so that the unmuted tracks after the
    // reload prove it did not carry over.
    videos.set_solo(std::set<std::int64_t>{});
    gl.make_current();
    media.clear();
    ASSERT_EQ(media.load_folder(dir.path()), 3);
    EXPECT_EQ(muted(), (std::vector<bool>{false, false, false}));
}

TEST_F(MediaTexturesTest, ClearingForgetsTheFolderAndEveryTexture) {
    test::write_solid_image(dir / "a.png", RED);
    test::write_video(dir / "b.avi", BLUE);
    ASSERT_EQ(media.load_folder(dir.path()), 2);
    frame();
    gl.make_current();
    media.clear();
    EXPECT_FALSE(media.folder());
    EXPECT_EQ(media.count(), 0);
    EXPECT_FALSE(media.animates());
    // A frame with nothing loaded must run without trouble, and it must not bring the old ids
    // back.
    frame();
    EXPECT_EQ(media.resolve(1), 0u);
    EXPECT_EQ(media.resolve(2), 0u);

    // A folder that does not exist loads nothing, yet it is still remembered as the current
    // folder.
    EXPECT_EQ(media.load_folder(dir / "missing"), 0);
    EXPECT_EQ(media.folder(), dir / "missing");
}

}  // namespace
}  // namespace solvane
