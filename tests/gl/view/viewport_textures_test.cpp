/*
 * Checks that nodes, links and grids draw the images, GIFs and videos of a loaded folder, and that
 * a video plays while something shows it and pauses otherwise. Tests write media into a temporary
 * folder, load it and give a node the texture's number, which starts at 1 here. Playback follows
 * drawing: a rendered frame is what starts or pauses a video, so a frame() call stands between an
 * edit and the check on the player.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QTest>
#include <functional>

#include "gl/view/viewport.h"
#include "support/media_files.h"
#include "support/temp_dir.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_link;
using test::make_node;

const QColor RED(255, 0, 0), GREEN(0, 255, 0), BLUE(0, 0, 255);

// A texture modulates the lit white of its node: only the texture's own channels show.
bool shows_only(const QColor& c, bool red, bool green, bool blue) {
    // Values from 30 to 60 count as neither on nor off, so a dim or mixed pixel fails instead of
    // passing as one colour.
    const auto lit = [](int channel, bool on) { return on ? channel > 60 : channel < 30; };
    return lit(c.red(), red) && lit(c.green(), green) && lit(c.blue(), blue);
}
bool shows_red(const QColor& c) {
    return shows_only(c, true, false, false);
}
bool shows_green(const QColor& c) {
    return shows_only(c, false, true, false);
}

class ViewportTexturesTest : public test::ViewportTest {
  protected:
    NodePtr textured(std::int64_t id, Point3 at, std::int64_t texture,
                     std::int64_t geometry = GEO_CUBE) {
        NodePtr n = make_node(id, at, geometry, {255, 255, 255});
        n->scale_x = n->scale_y = n->scale_z = 8.0;
        n->texture_id = texture;
        return n;
    }

    // Frames until the pixel passes the test, or false after five seconds.
    bool frames_until(QPoint at, const std::function<bool(const QColor&)>& test) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            if (test(frame().pixelColor(at))) return true;
            // The wait runs Qt's event loop, which lets the player deliver new pictures between
            // frames. A plain sleep would hold them up.
            QTest::qWait(30);
        }
        return false;
    }

    // GoogleTest builds the fixture anew for each test, so files written by one are not loaded by
    // another.
    test::TempDir media;
};

TEST_F(ViewportTexturesTest, NodesDrawTheirImagesAndUnknownIdsDrawUntextured) {
    test::write_solid_image(media / "a.png", RED);
    test::write_solid_image(media / "b.jpg", GREEN);
    // The folder loads before the view has a context; the first frame uploads it.
    EXPECT_EQ(load_textures(media.path()), 2);
    load({textured(1, {0, -25, 0}, 1), textured(2, {0, 0, 0}, 2),
          textured(3, {0, 25, 0}, 7, GEO_SPHERE)});
    // Immediate, compiled and replayed frames all draw the textures.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QImage image = frame();
        EXPECT_TRUE(shows_red(image.pixelColor(project({0, -25, 0}))));
        EXPECT_TRUE(shows_green(image.pixelColor(project({0, 0, 0}))));
        const QColor plain = image.pixelColor(project({0, 25, 0}));
        EXPECT_TRUE(shows_only(plain, true, true, true)) << plain.name().toStdString();
    }
    EXPECT_EQ(view.media().count(), 2);
    EXPECT_EQ(view.media().folder(), media.path());

    // The nodes keep their texture ids, which now lead to nothing, so they must draw plain white
    // like the unknown id 7.
    clear_textures();
    const QColor cleared = frame().pixelColor(project({0, -25, 0}));
    EXPECT_TRUE(shows_only(cleared, true, true, true)) << cleared.name().toStdString();
    EXPECT_FALSE(view.media().folder());
}

TEST_F(ViewportTexturesTest, PrismLinksDrawTheirTexture) {
    test::write_solid_image(media / "a.png", BLUE);
    load_textures(media.path());
    NodeList list{make_node(1, {0, -40, 0}), make_node(2, {0, 40, 0})};
    // Hidden ends leave the prism as the only thing that can colour the pixel, and the link must
    // still be drawn between them.
    for (const NodePtr& n : list) n->hide = 1;
    NodePtr prism = make_link(10, 1, 2, GEO_LINE_PRISM, 2.0, {255, 255, 255});
    prism->texture_id = 1;
    list.push_back(prism);
    load(list);
    EXPECT_EQ(frame().pixelColor(project({0, 20, 0})), BLUE);
}

TEST_F(ViewportTexturesTest, AnimatedGifsShowTheirNextFrameAfterItsDelay) {
    test::write_gif(media / "a.gif", {RED, GREEN}, {10, 6000});
    load_textures(media.path());
    // Loading an animation is enough to start the timer, before a node that uses it has been
    // loaded.
    EXPECT_TRUE(view.is_animating());
    load({textured(1, {0, 0, 0}, 1)});
    EXPECT_TRUE(shows_red(frame().pixelColor(project({0, 0, 0}))));
    // Outlasts the first picture's delay but not the far longer second one, so the animation
    // cannot have come round to red again.
    QTest::qWait(150);
    EXPECT_TRUE(shows_green(frame().pixelColor(project({0, 0, 0}))));
}

TEST_F(ViewportTexturesTest, VideosPlayWhileANodeShowsThemAndPauseWhenNoneDoes) {
    test::write_video(media / "clip.webm", RED, 64, 48, 3.0);
    EXPECT_EQ(load_textures(media.path()), 1);
    EXPECT_TRUE(view.media().is_video(1));
    EXPECT_TRUE(view.is_animating());
    load({textured(1, {0, 0, 0}, 1)});
    const QMediaPlayer* player = view.media().videos().player(1);
    // The first picture arrives some time after playback starts, so frames are drawn until it
    // shows.
    ASSERT_TRUE(frames_until(project({0, 0, 0}), shows_red));
    // Later frames replay the retained list, which keeps its video playing.
    for (int i = 0; i < 3; ++i) (void)frame();
    EXPECT_GT(view.frame_stats().replayed_frames, 0u);
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);

    edit({nodes->front()}, [](Node& n) { n.texture_id = 0; });
    (void)frame();
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PausedState);
    QTest::qWait(100);
    const qint64 paused_at = player->position();
    QTest::qWait(300);
    // A playing video would have moved on by about 300 ms. The 60 ms allow for a position reported
    // late.
    EXPECT_LE(std::abs(player->position() - paused_at), 60);

    edit({nodes->front()}, [](Node& n) { n.texture_id = 1; });
    (void)frame();
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);
    QTest::qWait(300);
    EXPECT_GT(player->position(), paused_at);

    // The player pointer is not used past this point, since the media it came from are dropped
    // here.
    clear_textures();
    EXPECT_FALSE(view.is_animating());
}

// A lines-only grid draws no surface, so its texture's video is shown nowhere: it must not play
// (nor be heard) until the grid shows a surface.
TEST_F(ViewportTexturesTest, AWireGridLeavesItsTexturesVideoPaused) {
    test::write_video(media / "clip.webm", RED, 64, 48, 3.0);
    ASSERT_EQ(load_textures(media.path()), 1);
    NodePtr grid = make_node(1, {0, 0, 0}, GEO_GRID_WIRE, {255, 255, 255});
    grid->type = NODE_TYPE_GRID;
    grid->scale_x = grid->scale_y = grid->scale_z = 20.0;
    grid->texture_id = 1;
    load({grid});
    const QMediaPlayer* player = view.media().videos().player(1);
    ASSERT_NE(player, nullptr);
    // Immediate, compiled and replayed frames alike.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        (void)frame();
        // The video has not been started yet, so paused and stopped are both fine here. After it
        // has played, the last check asks for paused exactly.
        EXPECT_NE(player->playbackState(), QMediaPlayer::PlayingState);
    }
    // Makes sure the loop above got as far as replaying the list and did not test immediate frames
    // alone.
    EXPECT_GT(view.frame_stats().replayed_frames, 0u);

    edit({grid}, [](Node& n) { n.geometry = GEO_GRID; });
    (void)frame();
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);
    edit({grid}, [](Node& n) { n.geometry = GEO_GRID_WIRE; });
    (void)frame();
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PausedState);
}

}  // namespace
}  // namespace solvane
