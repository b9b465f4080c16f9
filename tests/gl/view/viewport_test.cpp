/*
 * Checks the view's frame pipeline from records to pixels: drawing, culling, the retained list,
 * blending, fog, grids, timers, saved pictures and meshes. Tests load records into the fixture's
 * shared document, render with frame(), and judge either pixels at projected points or the
 * counters in frame_stats(). The order of frames matters for the counters: an unchanged scene is
 * drawn immediately first, then compiled into a list, then replayed. Tests that need a certain
 * camera set it after load().
 */
#include "gl/view/viewport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <limits>

#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/spatial/scene.h"
#include "support/file_size_limit.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;
using test::make_world;

// The background expected of a scene that has no World row.
const QColor DEFAULT_BG(20, 20, 31);
const QColor RED(255, 0, 0);

class FramePipelineTest : public test::ViewportTest {};

TEST_F(FramePipelineTest, DrawsANodeWhereTheCameraLooks) {
    load({make_node(1, {0, 0, 0}), make_node(2, {0, 20, 10}, GEO_POINT, {0, 255, 0})});
    const QImage image = frame();
    EXPECT_EQ(at(image, project({0, 0, 0})), RED);
    EXPECT_EQ(at(image, project({0, 20, 10})), QColor(0, 255, 0));
    EXPECT_EQ(at(image, {5, 5}), DEFAULT_BG);
}

TEST_F(FramePipelineTest, BackgroundComesFromTheWorldRow) {
    // Id 9 comes first in the list, so a choice by list order would give the reddish background
    // instead.
    load({make_world(9, {200, 10, 10}), make_world(4, {10, 200, 10}), make_node(1, {0, 0, 0})});
    EXPECT_EQ(at(frame(), {5, 5}), QColor(10, 200, 10));  // the World row of lowest id
}

TEST_F(FramePipelineTest, RetainedListPolicy) {
    // What the retained list does is measured here: the settled frame would spare its replays.
    view.set_setting(&ViewSettings::keep_settled_frame, false);
    load({make_node(1, {0, 0, 0}), make_node(2, {0, 10, 0})});
    // The counters are running totals, so each call names the sums so far and not the change since
    // the last call.
    auto expect_stats = [&](int immediate, int compiled, int replayed) {
        const FrameStats& s = view.frame_stats();
        EXPECT_EQ(s.immediate_frames, immediate);
        EXPECT_EQ(s.compiled_frames, compiled);
        EXPECT_EQ(s.replayed_frames, replayed);
    };
    QImage first = frame();
    expect_stats(1, 0, 0);
    QImage second = frame();
    expect_stats(1, 1, 0);
    QImage third = frame();
    expect_stats(1, 1, 1);
    // The three ways of drawing must agree to the pixel, or a still scene would flicker while its
    // list is being built.
    EXPECT_EQ(first, second);
    EXPECT_EQ(second, third);

    // Selection stays outside the list; the camera too.
    view.set_setting(&ViewSettings::selected_node_ids, {1});
    view.view_camera().set(10.0);
    (void)frame();
    expect_stats(1, 1, 2);

    // The toggle changes which nodes belong in the list, so the list is dropped and the next frame
    // is immediate: 1 becomes 2.
    view.set_display(DisplayToggle::Hidden, true);
    (void)frame();
    expect_stats(2, 1, 2);

    edit({nodes->front()}, [](Node&) {});  // a change that leaves the records as they were
    (void)frame();
    (void)frame();
    (void)frame();
    // An edit retires the list even when it alters nothing. The three frames run immediate,
    // compiled, replayed, which takes 2, 1, 2 to 3, 2, 3.
    expect_stats(3, 2, 3);
}

TEST_F(FramePipelineTest, ReplayedListFollowsTheCamera) {
    // What the retained list does is measured here: the settled frame would spare its replays.
    view.set_setting(&ViewSettings::keep_settled_frame, false);
    load({make_node(1, {0, 0, 0})});
    (void)frame();
    (void)frame();
    look_from_x(100.0, {0, -30, 0});  // the node moves right on screen
    const QImage image = frame();
    EXPECT_EQ(view.frame_stats().replayed_frames, 1);
    EXPECT_EQ(at(image, project({0, 0, 0})), RED);
    // The middle of the 400 × 300 frame, where the node stood before the camera moved. A list with
    // the old camera baked in would still draw it here.
    EXPECT_EQ(at(image, {200, 150}), DEFAULT_BG);
}

TEST_F(FramePipelineTest, HiddenNodesDrawOnlyWhenShown) {
    auto hidden = make_node(1, {0, 0, 0});
    hidden->hide = 1;
    load({hidden});
    EXPECT_EQ(at(frame(), project({0, 0, 0})), DEFAULT_BG);
    view.set_display(DisplayToggle::Hidden, true);
    EXPECT_EQ(at(frame(), project({0, 0, 0})), RED);
}

TEST_F(FramePipelineTest, ImmediateFramesCullWhatTheListKeeps) {
    // What the retained list does is measured here: the settled frame would spare its replays.
    view.set_setting(&ViewSettings::keep_settled_frame, false);
    // At distance 100 the view spans about ±55 units across; a unit sphere at y = 58 lies just
    // outside but within 1.2 radii of the edge only from the list's point of view.
    load({make_node(1, {0, 0, 0}, GEO_SPHERE), make_node(2, {0, 300, 0}, GEO_SPHERE),
          make_node(3, {0, 0, -500}, GEO_SPHERE)});
    (void)frame();
    // Drawn for this camera alone, the immediate frame can leave out the spheres at y = 300 and z
    // = -500.
    EXPECT_EQ(view.frame_stats().last_drawn, 1u);
    (void)frame();
    EXPECT_EQ(view.frame_stats().compiled_frames, 1);
    // The list is replayed under other cameras, so it must hold all three spheres. If it were
    // culled too, nodes would be missing once the camera turned towards them.
    EXPECT_EQ(view.frame_stats().last_drawn, 3u);
}

TEST_F(FramePipelineTest, CullingKeepsSpheresThatReachIntoTheView) {
    // The edge of the view at depth 100 lies at y = 100 × tan(22.5°) × 4/3 ≈ 55.2.
    load({make_node(1, {0, 56.0, 0}, GEO_SPHERE), make_node(2, {0, 58.0, 0}, GEO_SPHERE)});
    (void)frame();
    // What counts is the distance to the slanted edge plane, about 0.875 times the offset in y.
    // The sphere at 56 is 0.67 outside, less than its radius of 1, so it reaches in; the one at 58
    // is 2.4 outside and is culled.
    EXPECT_EQ(view.frame_stats().last_drawn, 1u);
}

TEST_F(FramePipelineTest, LinksAndNonVisualRowsAreNotDrawnAsNodes) {
    auto link = make_node(2, {0, 0, 0});
    link->type = NODE_TYPE_LINK;
    auto camera_row = make_node(3, {0, 0, 0});
    camera_row->type = NODE_TYPE_CAMERA;
    load({make_world(1, {20, 20, 31}), link, camera_row});
    EXPECT_EQ(at(frame(), project({0, 0, 0})), DEFAULT_BG);
    EXPECT_EQ(view.frame_stats().last_drawn, 0u);
}

TEST_F(FramePipelineTest, RenderModeOffDisablesBlending) {
    struct Case {
        std::int64_t mode;
        bool blending;
    };
    // Among these modes only RENDER_MODE_OFF turns blending off. The unknown mode 99 falls back to
    // blending instead of failing.
    for (const Case& c : {Case{RENDER_MODE_NORMAL, true}, Case{RENDER_MODE_OFF, false},
                          Case{RENDER_MODE_SCREEN, true}, Case{99, true}}) {
        SCOPED_TRACE(c.mode);
        auto world = make_world(1, {0, 0, 0});
        world->render_mode = c.mode;
        load({world, make_node(2, {0, 0, 0})});
        (void)frame();
        // glIsEnabled() answers for the current context, so the view's own must be made current
        // first. The check also relies on the blend switch staying as the frame left it.
        view.makeCurrent();
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blending);
        view.doneCurrent();
    }
}

TEST_F(FramePipelineTest, AdditiveModeAddsColours) {
    auto world = make_world(1, {0, 0, 100});
    world->render_mode = RENDER_MODE_ADDITIVE;
    load({world, make_node(2, {0, 0, 0})});
    // Red 255, 0, 0 added to the background 0, 0, 100 gives 255, 0, 100. Normal blending would
    // replace the blue.
    EXPECT_EQ(at(frame(), project({0, 0, 0})), QColor(255, 0, 100));
}

struct FogCase {
    const char* name;
    double start, end;
    bool fogged;  // a node 300 units away takes the background colour
};

class FogTest : public test::ViewportTest, public ::testing::WithParamInterface<FogCase> {};

TEST_P(FogTest, FogDistances) {
    const FogCase& c = GetParam();
    auto world = make_world(1, {0, 0, 255});
    world->fog_enabled = 1;
    world->fog_start = c.start;
    world->fog_end = c.end;
    load({world, make_node(2, {0, 0, 0})});
    look_from_x(300.0);
    const QColor pixel = at(frame(), project({0, 0, 0}));
    // At 300 units the node lies past ends of 200 and 250 and is wholly fogged, while a start of
    // 400 has not reached it. Pairs that form no range leave fog off: 300 to 100 is not swapped,
    // as a swapped pair would fog the node fully.
    EXPECT_EQ(pixel, c.fogged ? QColor(0, 0, 255) : RED);
    // Unset distances are read as defaults, never written back.
    EXPECT_EQ(std::isnan(world->fog_start), std::isnan(c.start));
    // NaN never equals itself, so an unchanged NaN is covered by the isnan() comparison above and
    // must be left out here.
    if (!std::isnan(c.start)) {
        EXPECT_EQ(world->fog_start, c.start);
    }
}

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Two zeros are an equal pair, which would mean no fog if taken literally, so the first case shows
// that the defaults step in. The names end up in the test names, where GoogleTest accepts only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(WorldRow, FogTest,
                         ::testing::Values(FogCase{"unset_means_20_to_200", 0.0, 0.0, true},
                                           FogCase{"starts_beyond_the_node", 400.0, 5000.0, false},
                                           FogCase{"near_end", 10.0, 250.0, true},
                                           FogCase{"end_before_start", 300.0, 100.0, false},
                                           FogCase{"equal", 100.0, 100.0, false},
                                           FogCase{"not_finite", NaN, 100.0, false},
                                           FogCase{"infinite_end", 10.0, INFINITY, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FramePipelineTest, ReferenceGridGivesWayToWorldGrids) {
    view.set_display(DisplayToggle::Grid, true);
    view.view_camera().set(0.0, 30.0, 400.0, Point3{0, 0, 0});
    auto count_lit = [&](const QImage& image) {
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) lit += image.pixelColor(x, y) != DEFAULT_BG;
        return lit;
    };
    load({make_node(1, {0, 0, 1e5})});  // nothing else in view
    view.view_camera().set(0.0, 30.0, 400.0, Point3{0, 0, 0});
    // The one node lies far out of view, so the lit pixels belong to the reference grid.
    EXPECT_GT(count_lit(frame()), 1000);

    auto grid = make_node(2, {0, 0, 1e5});
    grid->type = NODE_TYPE_GRID;
    load({make_node(1, {0, 0, 1e5}), grid});
    view.view_camera().set(0.0, 30.0, 400.0, Point3{0, 0, 0});
    // The grid row is far out of view too. Not one lit pixel therefore means the reference grid is
    // gone, not just covered.
    EXPECT_EQ(count_lit(frame()), 0);
}

TEST_F(FramePipelineTest, AxesRunAlongPositiveDirections) {
    view.set_display(DisplayToggle::Axes, true);
    load({});
    // A slanting view, so that no axis points straight at the camera and shrinks to a dot.
    view.view_camera().set(45.0, 30.0, 100.0, Point3{0, 0, 0});
    const QImage image = frame();
    bool red = false, green = false, blue = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red |= c == QColor(255, 51, 51);
            green |= c == QColor(51, 255, 51);
            blue |= c == QColor(51, 102, 255);
        }
    EXPECT_TRUE(red && green && blue);
}

TEST_F(FramePipelineTest, ZeroSizedViewIsHarmless) {
    load({make_node(1, {0, 0, 0})});
    // Qt does not shrink a widget below its minimum size, so that limit has to go before resize(0,
    // 0) can take effect.
    view.setMinimumSize(0, 0);
    view.resize(0, 0);
    EXPECT_NO_THROW((void)frame());
}

TEST_F(FramePipelineTest, RateNodesKeepTheTimerRunningUnlessFrozen) {
    auto moving = make_node(1, {0, 0, 0});
    moving->translate_rate_y = 1.0;
    load({moving});
    EXPECT_TRUE(view.is_animating());

    // The rate stays at 1 and the freeze entry alone stops the node, so a non-zero rate is not
    // enough to keep the timer running.
    edit(
        {moving}, [](Node& n) { n.extras.set("freeze", 1); }, EditKind::Rates);
    EXPECT_FALSE(view.is_animating());

    load({make_node(2, {0, 0, 0})});
    EXPECT_FALSE(view.is_animating());
}

TEST_F(FramePipelineTest, RateMotionCarriesTheSubtreeAndRetiresTheList) {
    auto moving = make_node(1, {0, 0, 0});
    moving->translate_rate_y = 1.0;
    auto child = make_node(2, {5, 0, 0});
    child->parent_id = 1;
    load({moving, child, make_node(3, {0, 0, 20})});
    (void)frame();
    const double child_y = (*view.world_position(2))[1];
    // Read after the first frame, so motion from that frame is already included. Later checks
    // compare differences, which keeps them independent of how long the wait really takes.
    const double y = moving->translate_y;
    QTest::qWait(50);
    const QImage image = frame();
    EXPECT_GT(moving->translate_y, y);
    EXPECT_DOUBLE_EQ((*view.world_position(1))[1], moving->translate_y);
    // The child has no rate of its own, so its world position must shift by exactly what the
    // parent moved.
    EXPECT_NEAR((*view.world_position(2))[1] - child_y, moving->translate_y - y, 1e-9);
    EXPECT_EQ(view.frame_stats().immediate_frames, 2);  // a moving scene is never replayed
    EXPECT_EQ(at(image, project({0, 0, 20})), RED);
}

TEST_F(FramePipelineTest, NodesAppendedAndRemovedThroughTheDocumentShowAtOnce) {
    load({make_node(1, {0, 0, 0})});
    (void)frame();
    auto added = make_node(2, {0, 20, 0}, GEO_POINT, {0, 255, 0});
    document.append({added}, "Add");
    EXPECT_EQ(at(frame(), project({0, 20, 0})), QColor(0, 255, 0));

    // Both ids are selected before node 1 is removed, to show that a removed id leaves the
    // selection and the other stays.
    view.set_setting(&ViewSettings::selected_node_ids, {1, 2});
    (void)document.remove_subtrees({1}, [](std::size_t) { return QString("Delete"); });
    EXPECT_EQ(nodes->size(), 1u);
    EXPECT_EQ(view.settings().selected_node_ids, (std::unordered_set<std::int64_t>{2}));
    const QImage image = frame();
    EXPECT_EQ(at(image, project({0, 0, 0})), DEFAULT_BG);
    EXPECT_EQ(at(image, project({0, 20, 0})), QColor(0, 255, 0));
    EXPECT_FALSE(view.world_position(1));
}

TEST_F(FramePipelineTest, SignalsAtInitialisationAndOnce) {
    // A view of its own, so the spy is listening before the first grab initialises OpenGL and
    // sends the signal.
    Viewport fresh;
    QSignalSpy initialised(&fresh, &Viewport::glInitialized);
    fresh.resize(400, 300);
    (void)fresh.grabFramebuffer();
    EXPECT_EQ(initialised.count(), 1);
}

TEST_F(FramePipelineTest, ReportsTheFrameRateAtMostOnceASecond) {
    load({make_node(1, {0, 0, 0})});
    QSignalSpy fps(&view, &Viewport::fpsUpdated);
    (void)frame();
    (void)frame();
    // The count runs from the view's making: on a slow start these frames may report already.
    fps.clear();
    // More than a second, so the first frame below reports. The second follows at once, inside the
    // new interval, and must stay silent.
    QTest::qWait(1100);
    (void)frame();
    (void)frame();
    ASSERT_EQ(fps.count(), 1);
    EXPECT_GT(fps[0][0].toFloat(), 0.0f);
}

TEST_F(FramePipelineTest, ScreenshotsAndExports) {
    load({make_node(1, {0, 0, 0})});
    QTemporaryDir dir;
    const QString shot = dir.filePath("shot.png");
    view.save_screenshot(shot);
    EXPECT_EQ(QImage(shot).size(), QSize(400, 300));

    const QString exported = dir.filePath("export.png");
    view.export_png(exported, 640, 360);
    EXPECT_EQ(QImage(exported).size(), QSize(640, 360));
    // The view keeps the export size afterwards and is not put back to 400 × 300.
    EXPECT_EQ(view.size(), QSize(640, 360));

    const QString bad = dir.filePath("missing/shot.png");
    try {
        view.save_screenshot(bad);
        FAIL() << "no error";
    } catch (const Error& e) {
        // Just the start is compared, so the reason after the colon may vary between systems.
        EXPECT_TRUE(std::string(e.what()).starts_with("Cannot write '" + bad.toStdString() + "': "))
            << e.what();
    }
    EXPECT_THROW(view.export_png(bad, 10, 10), Error);

    // A disk that fills up part-way through either save keeps the previous picture.
    const std::filesystem::path kept = path_from_utf8(shot.toStdString());
    // The file already holds the first screenshot, so there is a picture to lose. The export below
    // aims at the same path.
    test::expect_failed_write_keeps_file(kept, 256, [&] { view.save_screenshot(shot); });
    test::expect_failed_write_keeps_file(kept, 256, [&] { view.export_png(shot, 320, 200); });
}

TEST_F(FramePipelineTest, MeshFilesKeepTheirIds) {
    QTemporaryDir dir;
    auto write_obj = [&](const char* name) {
        const std::string path = dir.filePath(name).toStdString();
        // One triangle; OBJ faces count vertices from 1. The temporary stream closes at the end of
        // the statement, so the file is complete before it is loaded.
        std::ofstream(path) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        return std::filesystem::path(path);
    };
    const auto a = write_obj("a.obj");
    const auto b = write_obj("b.obj");
    EXPECT_EQ(document.assets().load_mesh_file(a), 1);
    EXPECT_EQ(document.assets().load_mesh_file(b), 2);
    // Loading the same path again gives back id 1 and uses up no new id.
    EXPECT_EQ(document.assets().load_mesh_file(a), 1);
    EXPECT_EQ(document.assets().mesh_name(2), "b");
    EXPECT_EQ(document.assets().mesh_name(7), "");
    EXPECT_THROW(document.assets().load_mesh_file(dir.filePath("none.obj").toStdString()), Error);

    // The mesh registered before the view had a context is drawn once it has one.
    auto node = make_node(1, {0, 0, 0}, GEO_MESH, {0, 255, 0});
    node->mesh_id = 1;
    node->scale_x = node->scale_y = node->scale_z = 20.0;
    load({node});
    // The triangle lies flat in the plane z = 0, so the camera looks from almost straight above. A
    // level view would see it edge-on, with hardly a pixel lit.
    view.view_camera().set(0.0, 89.0, 100.0, Point3{0, 0, 0});
    const QImage image = frame();
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) lit += image.pixelColor(x, y) != DEFAULT_BG;
    EXPECT_GT(lit, 100);
}

}  // namespace
}  // namespace solvane
