/*
 * Checks how nodes animated by channels are drawn: a document is told which nodes are bound, and
 * the viewport then keeps the rest in a compiled list and redraws the bound ones over it. After a
 * load and set_animated, one frame draws immediately and the next compiles, so the tests draw two
 * frames before they read the counters. From there a step writes node fields, by hand or through
 * ChannelEngine::apply_frame, calls notify_frame and draws again. Unchanged counters and scene
 * revision show that the list was reused; a draw limit is the exception and forces a full redraw.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/channels/channel_engine.h"
#include "core/spatial/scene.h"
#include "gl/view/viewport.h"
#include "support/media_files.h"
#include "support/temp_dir.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;

// What a pixel shows where nothing is drawn; comparing with it proves that a node has left its old
// place.
const QColor BACKGROUND(20, 20, 31);

class ViewportChannelsTest : public test::ViewportTest {};

// Channel 1 over the nodes that carry it: attribute i from track i + 1, `values` frame by frame.
ChannelEngine channel_engine(const NodeList& nodes, const std::vector<std::string>& attributes,
                             const std::vector<double>& values) {
    // The values run frame by frame with one column per attribute, so {"texture_id", "scale_y"}
    // with {1, 8, 2, 16} gives 4 / 2 = 2 frames: texture 1 and scale 8, then texture 2 and scale
    // 16. At least one attribute is required, as its count is the divisor, and the number of
    // values should be a multiple of it.
    TrackTable tracks;
    tracks.tracks = attributes.size();
    tracks.frames = values.size() / attributes.size();
    tracks.values = values;
    ChannelMapEntry channel{.channel_id = 1, .bindings = {}};
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        // Track ids start at 1 and columns at 0; the binding on the next line must use the same id
        // to find its column.
        tracks.columns[static_cast<std::int64_t>(i) + 1] = i;
        channel.bindings.push_back({static_cast<std::int64_t>(i) + 1, attributes[i]});
    }
    ChannelEngine engine;
    // Nodes join the channel through their ch_input_id, so a test has to set that field before it
    // calls this helper.
    engine.load({channel}, tracks, nodes);
    return engine;
}

TEST_F(ViewportChannelsTest, OnlyCascadingBindingsPutDescendantsInTheTransformSet) {
    NodePtr parent = make_node(1, {0, 0, 0});
    NodePtr child = make_node(2, {0, 5, 0});
    child->parent_id = 1;
    NodePtr grandchild = make_node(3, {0, 5, 0});
    grandchild->parent_id = 2;
    load({parent, child, grandchild, make_node(4, {0, -20, 0})});
    using Ids = std::unordered_set<std::int64_t>;

    // The first list holds the nodes with any binding, the second those whose binding changes a
    // transform. Only the second spreads to descendants, because a child's place depends on its
    // parent's transform but its colour does not.
    document.set_animated(std::vector<std::int64_t>{1}, std::vector<std::int64_t>{});
    EXPECT_EQ(document.animated().drawn, (Ids{1}));  // a colour binding: drawn, not moved
    EXPECT_TRUE(document.animated().moved.empty());

    document.set_animated(std::vector<std::int64_t>{1}, std::vector<std::int64_t>{1});
    EXPECT_EQ(document.animated().drawn, (Ids{1, 2, 3}));  // a scale binding moves the subtree
    EXPECT_EQ(document.animated().moved, (Ids{1, 2, 3}));

    document.set_animated(std::nullopt, std::nullopt);
    EXPECT_TRUE(document.animated().drawn.empty());
    // Node 4 is bound first so that there is something to forget; without it the final check would
    // pass on sets that were already empty.
    document.set_animated(std::vector<std::int64_t>{4}, std::nullopt);
    load({make_node(1, {0, 0, 0})});  // a new scene forgets the animation
    EXPECT_TRUE(document.animated().drawn.empty());
}

TEST_F(ViewportChannelsTest, AFrameRedrawsOnlyTheAnimatedNodesOverTheRetainedList) {
    NodePtr still = make_node(1, {0, -20, 0}, GEO_POINT, {0, 0, 255});
    NodePtr moving = make_node(2, {0, 0, 0}, GEO_POINT, {255, 0, 0});
    load({still, moving});
    document.set_animated(std::vector<std::int64_t>{2}, std::vector<std::int64_t>{2});
    (void)frame();  // immediate
    (void)frame();  // compiles the list without node 2
    // Taken after the compiling frame, so that the comparisons below cover just the three animated
    // steps.
    const std::uint64_t revision = document.scene()->revision();
    const FrameStats before = view.frame_stats();

    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        // The node is changed directly, without an edit of the document, so notify_frame is what
        // makes the change known. Step 2, for example, expects (255, 160, 0) at y 20 and bare
        // background at y 10.
        moving->translate_y = 10.0 * step;
        moving->color_g = 80 * step;
        document.notify_frame();
        const QImage image = frame();
        EXPECT_EQ(image.pixelColor(project({0, 10.0 * step, 0})), QColor(255, 80 * step, 0));
        // Had the node been compiled into the list as well, its old picture would still show here.
        EXPECT_EQ(image.pixelColor(project({0, 10.0 * (step - 1), 0})), BACKGROUND);
        EXPECT_EQ(image.pixelColor(project({0, -20, 0})), QColor(0, 0, 255));
        EXPECT_EQ(view.frame_stats().last_dynamic_drawn, 1u);
    }
    // A new revision would mark the retained list as stale. The three steps therefore count as
    // three replays, with no compiled or immediate frame added.
    EXPECT_EQ(document.scene()->revision(), revision);
    EXPECT_EQ(view.frame_stats().compiled_frames, before.compiled_frames);
    EXPECT_EQ(view.frame_stats().immediate_frames, before.immediate_frames);
    EXPECT_EQ(view.frame_stats().replayed_frames, before.replayed_frames + 3);
}

TEST_F(ViewportChannelsTest, TextureAndScaleBindingsChangeWhatTheFrameShows) {
    test::TempDir media;
    test::write_solid_image(media / "a.png", Qt::red);
    test::write_solid_image(media / "b.png", Qt::green);
    // Textures are loaded before the scene, and ids follow the files: 1 is the red image and 2 the
    // green one.
    load_textures(media.path());
    NodePtr cube = make_node(1, {0, 0, 0}, GEO_CUBE, {255, 255, 255});
    cube->scale_x = cube->scale_y = cube->scale_z = 8.0;
    cube->texture_id = 1;
    cube->extras.set("ch_input_id", std::int64_t{1});
    load({cube, make_node(2, {0, -30, 0}, GEO_POINT, {0, 0, 255})});
    // Frame 1: the second image, twice as wide.
    ChannelEngine engine = channel_engine(*nodes, {"texture_id", "scale_y"}, {1, 8, 2, 16});
    document.set_animated(engine.bound_node_ids(), engine.transform_bound_node_ids());
    // The point at y 9 lies just outside the cube at scale 8 and inside it at scale 16, so this
    // one pixel tells the two scales apart.
    const QPoint centre = project({0, 0, 0}), beside = project({0, 9, 0});
    (void)frame();
    QImage image = frame();
    // The colours are tested by thresholds and not for equality: what matters is which image
    // shows, not the exact shade on the cube's face.
    EXPECT_GT(image.pixelColor(centre).red(), 60);
    EXPECT_LT(image.pixelColor(centre).green(), 30);
    EXPECT_EQ(image.pixelColor(beside), BACKGROUND);
    const int compiled = view.frame_stats().compiled_frames;

    // Frames count from 0, so this applies the second row, {2, 16}. Until now no frame was
    // applied, and the cube showed the fields it was given above.
    engine.apply_frame(1);
    document.notify_frame();
    image = frame();
    EXPECT_GT(image.pixelColor(centre).green(), 60);
    EXPECT_LT(image.pixelColor(centre).red(), 30);
    EXPECT_GT(image.pixelColor(beside).green(), 60);  // the wider cube reaches it
    EXPECT_EQ(view.frame_stats().compiled_frames, compiled);
}

TEST_F(ViewportChannelsTest, RatesAChannelWritesMoveTheNodeWithoutRecompiling) {
    NodePtr spinner = make_node(1, {0, 0, 0});
    spinner->extras.set("ch_input_id", std::int64_t{1});
    load({spinner, make_node(2, {0, -30, 0}, GEO_POINT, {0, 0, 255})});
    // One attribute and one value make a table of a single frame, applied below as frame 0.
    ChannelEngine engine = channel_engine(*nodes, {"translate_rate_y"}, {0.5});
    document.set_animated(engine.bound_node_ids(), engine.transform_bound_node_ids());
    (void)frame();
    (void)frame();
    const int compiled = view.frame_stats().compiled_frames;
    engine.apply_frame(0);
    document.notify_frame();
    (void)frame();
    // A rate acts over real time, so time has to pass between two drawn frames. 100 ms is about
    // six sixtieths of a second, or some 3 units at a rate of 0.5; the loose bound of 0.5
    // tolerates uneven timing.
    QTest::qWait(100);
    (void)frame();
    EXPECT_GT(spinner->translate_y, 0.5);  // about 0.5 a sixtieth of a second
    EXPECT_EQ(view.frame_stats().compiled_frames, compiled);
    // The world position must follow the motion as well, although the scene was not compiled
    // again.
    EXPECT_EQ(*view.world_position(1), (Point3{0, spinner->translate_y, 0}));
}

TEST_F(ViewportChannelsTest, UnderADrawLimitAFrameRedrawsTheWholeScene) {
    NodePtr moving = make_node(1, {0, 0, 0});
    load({moving, make_node(2, {0, -30, 0}, GEO_POINT, {0, 0, 255})});
    document.set_animated(std::vector<std::int64_t>{1}, std::vector<std::int64_t>{1});
    // The limit is set before the two frames, so the revision read after them is already settled
    // and a later change can be put down to notify_frame.
    QTest::keyClick(&view, Qt::Key_Backslash);  // halves the drawn nodes: a draw limit
    ASSERT_TRUE(view.draw_limit());
    (void)frame();
    (void)frame();
    const std::uint64_t revision = document.scene()->revision();
    moving->translate_y = 10.0;
    document.notify_frame();
    EXPECT_NE(document.scene()->revision(), revision);  // invalidated: drawn anew, limit and all
    // No frame is drawn after the notification, so the new world position must be available from
    // notify_frame alone.
    EXPECT_EQ(*view.world_position(1), (Point3{0, 10, 0}));
}

}  // namespace
}  // namespace solvane
