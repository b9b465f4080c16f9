/*
 * Loads small scenes of links between end nodes, draws a frame and samples or counts pixels to see
 * what the links and selection outlines left in it. A scene goes in through load, frame returns
 * the picture, and project turns a world point into the pixel to sample, so it must be asked under
 * the camera that drew the frame. The outline tests also change the selection between frames and
 * read the view's counters.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <functional>

#include "gl/view/viewport.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_link;
using test::make_node;

const QColor BACKGROUND(20, 20, 31);

// Link ends that draw nothing of their own near the middle of the view.
NodeList ends(Point3 a, Point3 b) {
    // Links name their ends by these ids. Hiding the nodes removes their own pixels but not the
    // links between them.
    NodeList list{make_node(1, a), make_node(2, b)};
    for (const NodePtr& n : list) n->hide = 1;
    return list;
}

// Grey (80, 80, 80) cubes and the background both fail on red, and white fails on blue.
bool is_selection_yellow(const QColor& c) {
    return c.red() > 150 && c.green() > 140 && c.blue() < 90;
}

int count_pixels(const QImage& image, const std::function<bool(const QColor&)>& test) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += test(image.pixelColor(x, y));
    return count;
}

class ViewportLinksTest : public test::ViewportTest {};

TEST_F(ViewportLinksTest, LineWidthFollowsTheRatio) {
    struct Case {
        double ratio;
        double pixels;
    };
    // Widths come to 20 pixels per unit of ratio, with a floor of one pixel: 0.2 gives 4, while
    // 0.01 would work out at 0.2 and is drawn 1 wide.
    for (const Case& c : {Case{0.1, 2.0}, Case{0.01, 1.0}, Case{0.2, 4.0}}) {
        SCOPED_TRACE(c.ratio);
        NodeList list = ends({0, -40, 0}, {0, 40, 0});
        list.push_back(make_link(10, 1, 2, GEO_LINE, c.ratio));
        load(list);
        const QImage image = frame();
        // Smoothed edges blend into the background: add up the coverage across the line.
        double coverage = 0.0;
        // A row of full green 255 adds 1 and one of green 137 adds (137 - 20) / 235, about 0.5, so
        // the sum is the width however the line falls on the pixel rows.
        for (int y = 140; y < 160; ++y)
            coverage += (image.pixelColor(200, y).green() - BACKGROUND.green()) /
                        double(255 - BACKGROUND.green());
        EXPECT_NEAR(coverage, c.pixels, 0.35);
        // The end caps are dots of the same width.
        const QPoint end = project({0, 40, 0});
        EXPECT_GT(image.pixelColor(end.x() + 1, end.y()).green(), BACKGROUND.green());
    }
}

TEST_F(ViewportLinksTest, PrismDrawsFlatInAnyDirectionAfterGlyphLinks) {
    // A glyph link earlier in scene order leaves lighting on; the prism must still be unlit.
    NodeList list = ends({0, -40, 0}, {0, 40, 0});
    auto top = make_node(3, {0, 0, 30});
    auto bottom = make_node(4, {0, 0, -30});
    top->hide = bottom->hide = 1;
    list.push_back(top);
    list.push_back(bottom);
    list.push_back(make_link(10, 1, 2, GEO_SPHERE, 0.5, {0, 0, 255}));
    list.push_back(make_link(11, 1, 2, GEO_LINE_PRISM, 2.0, {200, 100, 50}));
    list.push_back(make_link(12, 3, 4, GEO_LINE_PRISM, 2.0, {50, 100, 200}));  // vertical
    load(list);
    const QImage image = frame();
    // Exact equality holds only without shading. The samples lie 20 units from the origin, clear
    // of where the two prisms cross.
    EXPECT_EQ(image.pixelColor(project({0, 20, 0})), QColor(200, 100, 50));
    EXPECT_EQ(image.pixelColor(project({0, 0, 20})), QColor(50, 100, 200));
    EXPECT_EQ(image.pixelColor(project({0, 20, 5})), BACKGROUND);
}

TEST_F(ViewportLinksTest, GlyphLinkIsStretchedBetweenItsEnds) {
    NodeList list = ends({0, -20, 0}, {0, 20, 0});
    list.push_back(make_link(10, 1, 2, GEO_SPHERE, 3.0, {255, 255, 255}));
    load(list);
    const QImage image = frame();
    // With ends at 20 units and ratio 3, the samples at 18 along and 2.5 up fall inside the body,
    // those at 23 and 4 outside.
    for (const Point3& inside : {Point3{0, -18, 0}, Point3{0, 18, 0}, Point3{0, 0, 2.5}})
        EXPECT_NE(image.pixelColor(project(inside)), BACKGROUND);
    for (const Point3& outside : {Point3{0, -23, 0}, Point3{0, 23, 0}, Point3{0, 0, 4}})
        EXPECT_EQ(image.pixelColor(project(outside)), BACKGROUND);
}

TEST_F(ViewportLinksTest, LinksWithoutBothEndsDrawNothing) {
    NodeList list = ends({0, -40, 0}, {0, 40, 0});
    // No node has id 99 or 0, so these two links lack an end; the third has both and is left out
    // for its own hide flag.
    list.push_back(make_link(10, 1, 99, GEO_LINE, 0.5));
    list.push_back(make_link(11, 0, 2, GEO_LINE_PRISM, 2.0));
    auto hidden = make_link(12, 1, 2, GEO_CUBE, 3.0);
    hidden->hide = 1;
    list.push_back(hidden);
    load(list);
    EXPECT_EQ(count_pixels(frame(), [](const QColor& c) { return c != BACKGROUND; }), 0);
}

TEST_F(ViewportLinksTest, OutlinesToggleWithoutRecompilingTheScene) {
    // What the retained list does is measured here: the settled frame would spare its replays.
    view.set_setting(&ViewSettings::keep_settled_frame, false);
    NodeList list{make_node(1, {0, 0, 0}, GEO_CUBE, {80, 80, 80})};
    list[0]->scale_x = list[0]->scale_y = list[0]->scale_z = 3.0;
    load(list);
    view.set_setting(&ViewSettings::selected_node_ids, {1});
    for (int i = 0; i < 3; ++i) (void)frame();
    // A copy taken once a replay has happened. The compiled and immediate counts must still match
    // it at the end, so outlines cannot be part of the compiled list.
    const FrameStats before = view.frame_stats();
    ASSERT_GE(before.replayed_frames, 1);
    EXPECT_GT(count_pixels(frame(), is_selection_yellow), 20);
    view.set_display(DisplayToggle::SelectionBox, false);
    EXPECT_EQ(count_pixels(frame(), is_selection_yellow), 0);
    view.set_display(DisplayToggle::SelectionBox, true);
    view.set_setting(&ViewSettings::selected_node_ids, {});
    EXPECT_EQ(count_pixels(frame(), is_selection_yellow), 0);
    EXPECT_EQ(view.frame_stats().compiled_frames, before.compiled_frames);
    EXPECT_EQ(view.frame_stats().immediate_frames, before.immediate_frames);
}

TEST_F(ViewportLinksTest, OutlinesFollowTheDrawLimitAndSkipLineLinks) {
    NodeList list{make_node(1, {0, -20, 0}, GEO_CUBE, {80, 80, 80}),
                  make_node(2, {0, 20, 0}, GEO_CUBE, {80, 80, 80})};
    list.push_back(make_link(10, 1, 2, GEO_LINE, 0.1));
    list.push_back(make_link(11, 1, 2, GEO_PIN, 0.5));
    load(list);
    // The count includes links: four -> two -> one.
    QTest::keyClick(&view, Qt::Key_Backslash);
    QTest::keyClick(&view, Qt::Key_Backslash);
    ASSERT_EQ(view.draw_limit(), 1);

    struct Case {
        const char* name;
        std::int64_t selected;
        bool outlined;
    };
    // The limit of 1 takes in the first cube but not the second. The pin link stands fourth in the
    // list and is outlined all the same, while the line link is refused for its geometry.
    const Case cases[] = {{"first node", 1, true},
                          {"beyond the limit", 2, false},
                          {"line link", 10, false},
                          {"glyph link", 11, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.set_setting(&ViewSettings::selected_node_ids, {c.selected});
        EXPECT_EQ(count_pixels(frame(), is_selection_yellow) > 0, c.outlined);
    }
}

}  // namespace
}  // namespace solvane
