/*
 * Draws a scene, asks the view which node lies under a pixel or inside a rectangle, and compares
 * the ids that come back. Hand-built scenes with known answers cover depth order, hidden rows, the
 * draw limit, id range, links, stereo and world grids. The last two tests have no fixed answers:
 * they build seeded random scenes and ask each question twice, with culling on and off, and the
 * two replies must agree. In those tests the view's counters also show that culling reduced the
 * work.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <array>
#include <functional>
#include <vector>

#include "core/base/random.h"
#include "gl/view/viewport.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;

// One scale serves all three axes. The geometry can be replaced, so the result is a cube only by
// default.
NodePtr make_cube(std::int64_t id, Point3 at, double scale = 3.0,
                  std::int64_t geometry = GEO_CUBE) {
    NodePtr n = make_node(id, at, geometry);
    n->scale_x = n->scale_y = n->scale_z = scale;
    return n;
}

// The A end is stored in parent_id and the B end in the child_id extra. Passing no b leaves that
// extra unset, which is how a link with a missing end is made.
NodePtr make_link(std::int64_t id, std::int64_t a, std::optional<std::int64_t> b,
                  std::int64_t geometry, double ratio) {
    auto n = std::make_shared<Node>();
    n->id = id;
    n->type = NODE_TYPE_LINK;
    n->parent_id = a;
    if (b) n->extras.set("child_id", *b);
    n->geometry = geometry;
    n->ratio = ratio;
    n->color_r = 255;
    n->color_a = 255;
    return n;
}

class ViewportPickingTest : public test::ViewportTest {
  protected:
    // Picking needs the context that the first frame creates.
    void show(NodeList list) {
        load(std::move(list));
        (void)frame();
    }
    // Turns a null result into 0, so a scene's nodes need ids other than 0 to be told apart from
    // empty space.
    std::int64_t pick(QPoint at) {
        const NodePtr node = view._pick_node(at.x(), at.y());
        return node ? node->id : 0;
    }
    // Projects with the camera as it is now, so the camera must be set before the call.
    std::int64_t pick(const Point3& world) { return pick(project(world)); }
};

TEST_F(ViewportPickingTest, ClickFindsTheNearestSolidNode) {
    // The view looks from +X, so node 2 at x = 20 stands in front of node 1 on the same line of
    // sight.
    show({make_cube(1, {0, 0, 0}), make_cube(2, {20, 0, 0}),
          make_cube(3, {0, 25, 0}, 5.0, GEO_CUBE_WIRE)});
    EXPECT_EQ(pick(QPoint(10, 10)), 0);   // background
    EXPECT_EQ(pick(Point3{0, 0, 0}), 2);  // the nearer of the two in line
    // A wire cube is picked as a solid: its hollow middle counts.
    EXPECT_EQ(pick(Point3{0, 25, 0}), 3);
}

TEST_F(ViewportPickingTest, RowsThatAreNotDrawnAreNotPicked) {
    struct Case {
        const char* name;
        std::int64_t type;
        bool hidden;
        bool show_hidden;
        bool pickable;
    };
    // The last two rows are refused for their type alone: neither has its hide flag set, and
    // showing hidden nodes does not make the camera row pickable.
    const Case cases[] = {
        {"glyph", NODE_TYPE_GLYPH, false, false, true},
        {"hidden", NODE_TYPE_GLYPH, true, false, false},
        {"hidden but shown", NODE_TYPE_GLYPH, true, true, true},
        {"world row", NODE_TYPE_WORLD, false, false, false},
        {"camera row", NODE_TYPE_CAMERA, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodePtr node = make_cube(5, {0, 0, 0});
        node->type = c.type;
        node->hide = c.hidden ? 1 : 0;
        view.set_display(DisplayToggle::Hidden, c.show_hidden);
        show({node});
        EXPECT_EQ(pick(Point3{0, 0, 0}), c.pickable ? 5 : 0);
    }
}

TEST_F(ViewportPickingTest, NodesBeyondTheDrawLimitArePickedOnlyWhenSelected) {
    show({make_cube(1, {0, -30, 0}), make_cube(2, {0, -10, 0}), make_cube(3, {0, 10, 0}),
          make_cube(4, {0, 30, 0})});
    // The limit of 2 keeps nodes 1 and 2. Selecting node 3 below makes that one node pickable
    // without raising the limit, so node 4 stays out of reach.
    QTest::keyClick(&view, Qt::Key_Backslash);  // 4 -> 2
    ASSERT_EQ(view.draw_limit(), 2);
    EXPECT_EQ(pick(Point3{0, -10, 0}), 2);
    EXPECT_EQ(pick(Point3{0, 10, 0}), 0);
    view.set_selected_ids({3});
    EXPECT_EQ(pick(Point3{0, 10, 0}), 3);
    EXPECT_EQ(pick(Point3{0, 30, 0}), 0);
}

TEST_F(ViewportPickingTest, IdsOutside24BitsHideButNeverPick) {
    struct Case {
        const char* name;
        std::int64_t id;
        std::int64_t picked;
    };
    // 16777215 is 2^24 - 1, the largest value 24 bits hold. Both 16777217 and 2^32 + 1 would
    // become 1 if cut to their low 24 bits, which is the id of the node behind, so a wrapped id
    // would show up as a false pick of node 1.
    const Case cases[] = {{"largest id", 16777215, 16777215},
                          {"one past 24 bits", 16777217, 0},
                          {"2^32 + 1", (std::int64_t{1} << 32) + 1, 0},
                          {"negative", -5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Node 1 sits right behind the one in question.
        show({make_cube(1, {0, 0, 0}), make_cube(c.id, {20, 0, 0})});
        // Expecting 0 and not 1 for the ids out of range shows that such a node still covers what
        // is behind it.
        EXPECT_EQ(pick(Point3{0, 0, 0}), c.picked);
        const QPoint centre = project({0, 0, 0});
        // The rectangle reaches only 3 pixels each way from the centre, so it stays on the front
        // cube and node 1 must not appear in the set.
        const QSet<qint64> ids = view._pick_nodes_in_rect(centre.x() - 3, centre.y() - 3,
                                                          centre.x() + 3, centre.y() + 3);
        EXPECT_EQ(ids, c.picked == 0 ? QSet<qint64>{} : QSet<qint64>{c.picked});
    }
}

TEST_F(ViewportPickingTest, LinksArePickedAlongWhatTheyDraw) {
    // Ends far left and right on the horizontal through the centre; screen up is world +Z.
    const auto ends = [] {
        return NodeList{make_node(1, {0, -40, 0}, GEO_POINT, {255, 0, 0}, 0.1),
                        make_node(2, {0, 40, 0}, GEO_POINT, {255, 0, 0}, 0.1)};
    };
    // Worked out once and used again after the camera moves closer, which is right only while both
    // views are centred on the origin.
    const QPoint middle = project({0, 0, 0});
    auto at = [](QPoint p, int dy) { return QPoint(p.x(), p.y() + dy); };

    // However thin it is drawn, a line is picked five pixels wide.
    NodeList thin = ends();
    thin.push_back(make_link(10, 1, 2, GEO_LINE, 0.01));
    show(thin);
    // Offsets -2 to 2 are the five rows of the pick width; 8 pixels away is well clear of it.
    for (int dy : {-2, -1, 0, 1, 2}) EXPECT_EQ(pick(at(middle, dy)), 10) << dy;
    for (int dy : {-8, 8}) EXPECT_EQ(pick(at(middle, dy)), 0) << dy;

    // A glyph link is picked across its whole stretched body: 1 unit each side, 36 pixels at
    // this distance, beyond the 10 pixels of its centre line.
    NodeList glyph = ends();
    glyph.push_back(make_link(11, 1, 2, GEO_SPHERE, 1.0));
    show(glyph);
    look_from_x(10.0);
    (void)frame();
    // At 36 pixels per unit, 30 lies inside the body's half width and 50 outside it. A pick
    // limited to the centre line would miss both 30s.
    for (int dy : {-30, 0, 30}) EXPECT_EQ(pick(at(middle, dy)), 11) << dy;
    for (int dy : {-50, 50}) EXPECT_EQ(pick(at(middle, dy)), 0) << dy;

    struct Broken {
        const char* name;
        std::int64_t a;
        std::optional<std::int64_t> b;
    };
    const Broken broken[] = {
        {"B end missing", 1, std::nullopt}, {"B end unknown", 1, 99}, {"A end zero", 0, 2}};
    for (const Broken& c : broken) {
        SCOPED_TRACE(c.name);
        NodeList list = ends();
        // A cube of ratio 3 would cover the middle if it were drawn, so a 0 there means the link
        // was left out.
        list.push_back(make_link(12, c.a, c.b, GEO_CUBE, 3.0));
        show(list);
        EXPECT_EQ(pick(middle), 0);
    }
}

TEST_F(ViewportPickingTest, RubberBandInEitherDirection) {
    show({make_cube(1, {0, -30, 10}), make_cube(2, {0, -10, 10}), make_cube(3, {0, 10, -2}),
          make_cube(4, {0, 30, 10})});
    // The corners span y from -35 to 15 and z from -5 to 20. Node 3 at z = -2 is inside, and node
    // 4 at y = 30 is beyond the right edge.
    const QPoint top_left = project({0, -35, 20}), bottom_right = project({0, 15, -5});
    const QSet<qint64> forward =
        view._pick_nodes_in_rect(top_left.x(), top_left.y(), bottom_right.x(), bottom_right.y());
    EXPECT_EQ(forward, (QSet<qint64>{1, 2, 3}));
    // Swapping both corners, and then only their x values, must give the same set: the order of
    // the corners carries no meaning.
    EXPECT_EQ(
        view._pick_nodes_in_rect(bottom_right.x(), bottom_right.y(), top_left.x(), top_left.y()),
        forward);
    EXPECT_EQ(
        view._pick_nodes_in_rect(bottom_right.x(), top_left.y(), top_left.x(), bottom_right.y()),
        forward);
    EXPECT_TRUE(view._pick_nodes_in_rect(5, 5, 20, 20).isEmpty());
}

TEST_F(ViewportPickingTest, StereoHalvesPickTheSameNode) {
    show({make_cube(1, {0, 0, 0}, 10.0)});
    view.set_display(DisplayToggle::Stereo, true);
    (void)frame();
    // Each half is 200 pixels wide with the cube at its centre, at 100 and 300. The points at 10
    // and 210 lie equally far into their halves, beside the cube.
    EXPECT_EQ(pick(QPoint(100, 150)), 1);
    EXPECT_EQ(pick(QPoint(300, 150)), 1);
    EXPECT_EQ(pick(QPoint(10, 150)), 0);
    EXPECT_EQ(pick(QPoint(210, 150)), 0);
}

TEST_F(ViewportPickingTest, SolidWorldGridHidesWhatIsBehindIt) {
    struct Case {
        const char* name;
        std::int64_t geometry;
        std::int64_t picked;
    };
    // A solid grid gives 0 and not its own id 9: it blocks the node but cannot be picked itself.
    // The wire forms let the pick through to node 1.
    const Case cases[] = {{"flat plate", GEO_GRID, 0},
                          {"globe", GEO_SPHERE, 0},
                          {"wire plate", GEO_GRID_WIRE, 1},
                          {"wire globe", GEO_SPHERE_WIRE, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looking down on the node; a flat grid lies in its local xy plane above it, a globe
        // encloses it.
        NodePtr grid = make_node(9, {0, 0, 20}, c.geometry);
        grid->type = NODE_TYPE_GRID;
        grid->scale_x = grid->scale_y = grid->scale_z = 0.2;
        // The globe is centred on the node, so its surface passes between the camera and the node.
        if (c.geometry == GEO_SPHERE || c.geometry == GEO_SPHERE_WIRE) grid->translate_z = 0;
        load({make_cube(1, {0, 0, 0}), grid});
        view.set_camera(0.0, 89.0, 100.0, Point3{0, 0, 0});
        (void)frame();
        EXPECT_EQ(pick(QPoint(200, 150)), c.picked);
    }
}

TEST_F(ViewportPickingTest, EmptySceneOrNoContextFindsNothing) {
    // Declared before the view that is given its address, so it is destroyed after that view.
    SceneDocument fresh_scene;
    Viewport fresh;  // never drawn: no context
    fresh.resize(400, 300);
    fresh.set_document(&fresh_scene);
    // The cube sits in the middle of the picture, so finding nothing is due to the missing context
    // and not to an empty scene.
    fresh_scene.replace(NodeList{make_cube(1, {0, 0, 0})});
    EXPECT_EQ(fresh._pick_node(200, 150), nullptr);
    EXPECT_TRUE(fresh._pick_nodes_in_rect(0, 0, 399, 299).isEmpty());

    show({});
    EXPECT_EQ(pick(QPoint(200, 150)), 0);
    EXPECT_TRUE(view._pick_nodes_in_rect(0, 0, 399, 299).isEmpty());
}

// Culling draws only what can reach the picked pixels; it must never change what is picked.
TEST_F(ViewportPickingTest, CullingNeverChangesThePick) {
    constexpr std::array<std::int64_t, 16> geometries = {
        GEO_CUBE, GEO_CUBE_WIRE, GEO_SPHERE,   GEO_CONE, GEO_TORUS, GEO_TORUS_WIRE,
        GEO_PIN,  GEO_POINT,     GEO_CYLINDER, GEO_GRID, GEO_STAR,  GEO_ICOSA,
        GEO_MESH, GEO_TETRA,     GEO_CIRCLE,   GEO_CROSS};
    // The fixed seed makes the scenes repeatable. Each draw moves the sequence on, so adding or
    // removing one changes everything drawn after it.
    Random random(20261215);
    auto real = [&](double lo, double hi) { return random.uniform_real(lo, hi); };
    // The last scene's nodes are mostly smaller than a pixel: the pass leaves out those that
    // cover no pixel centre.
    for (int scene = 0; scene < 4; ++scene) {
        const double size = scene == 3 ? 0.02 : 1.0;
        NodeList list;
        for (std::int64_t id = 1; id <= 400; ++id) {
            NodePtr n = make_node(id, {real(-40, 40), real(-40, 40), real(-40, 40)},
                                  random.choice<std::int64_t>(geometries), {255, 255, 255},
                                  real(0.05, 1.5));
            // Negative values mirror the node, so culling is also tried on shapes turned inside
            // out.
            n->scale_x = size * real(-3, 3);
            n->scale_y = size * real(0.1, 3);
            n->scale_z = size * real(0.1, 6);
            n->rotate_x = real(0, 360);
            n->rotate_y = real(0, 360);
            n->rotate_z = real(0, 360);
            // A parent's id is below the node's own, so node 11 can only hang from 1 to 10.
            // Parents therefore come earlier in the list and no cycle can form.
            if (id > 10 && random.uniform_int(0, 4) == 0) {
                n->parent_id = random.uniform_int(1, id - 1);
                n->topo = random.uniform_int(0, 6);
            }
            n->hide = random.uniform_int(0, 9) == 0 ? 1 : 0;
            list.push_back(n);
        }
        // The two ends are drawn independently, so a link may join a node to itself or end at a
        // hidden one.
        for (std::int64_t id = 401; id <= 420; ++id)
            list.push_back(make_link(id, random.uniform_int(1, 400), random.uniform_int(1, 400),
                                     random.choice<std::int64_t>(geometries), real(0.01, 1.0)));
        show(list);
        for (int camera = 0; camera < 4; ++camera) {
            SCOPED_TRACE(::testing::Message() << "scene " << scene << " camera " << camera);
            view.set_camera(real(0, 360), real(-80, 80), real(30, 160),
                            Point3{real(-15, 15), real(-15, 15), real(-15, 15)});
            view.set_display(DisplayToggle::Hidden, camera == 1);
            if (camera == 2) {
                // Halving a limit of 420 gives 210, so the three selected ids lie beyond it and
                // are pickable only through the selection. Nothing in the loop undoes this before
                // camera 3.
                QTest::keyClick(&view, Qt::Key_Backslash);
                view.set_selected_ids({390, 395, 399});
            }
            (void)frame();
            int hits = 0;
            std::size_t culled_drawn = 0, full_drawn = 0;
            for (int i = 0; i < 60; ++i) {
                const double x = real(0, 400), y = real(0, 300);
                view.set_pick_culling(true);
                const std::int64_t culled = pick(QPoint(int(x), int(y)));
                // The counter describes the latest pick, so it must be read before the next one
                // runs.
                culled_drawn += view.frame_stats().last_pick_drawn;
                view.set_pick_culling(false);
                const std::int64_t full = pick(QPoint(int(x), int(y)));
                full_drawn += view.frame_stats().last_pick_drawn;
                EXPECT_EQ(culled, full) << "at " << int(x) << "," << int(y);
                // Counted from the picks without culling, so that agreement on empty space alone
                // cannot pass for success.
                hits += full != 0;
            }
            // The tiny nodes of the last scene may be missed by all 60 single picks; the
            // rectangles further down must still find some.
            if (scene < 3) {
                EXPECT_GT(hits, 0);
            }
            // Culling has to leave less than a quarter of the work: 100 nodes drawn with it pass
            // only if more than 400 were drawn without it.
            EXPECT_LT(culled_drawn * 4, full_drawn);
            std::size_t rect_hits = 0;
            for (int i = 0; i < 6; ++i) {
                const double x1 = real(0, 400), y1 = real(0, 300);
                // The second corner may fall left of or above the first, and outside the view: 390
                // + 120 gives 510.
                const double x2 = x1 + real(-120, 120), y2 = y1 + real(-90, 90);
                view.set_pick_culling(true);
                const QSet<qint64> culled = view._pick_nodes_in_rect(x1, y1, x2, y2);
                view.set_pick_culling(false);
                EXPECT_EQ(culled, view._pick_nodes_in_rect(x1, y1, x2, y2));
                rect_hits += culled.size();
            }
            EXPECT_GT(rect_hits, 0u);
            view.set_pick_culling(true);
        }
    }
}

// Links are culled against the picked pixels as nodes are: lines by their width, glyph links by
// their stretched bodies, which reach far beyond their lines. Picks over a scene of mostly links,
// half of them beside a link's middle, must not change, and far fewer links are drawn.
TEST_F(ViewportPickingTest, LinkCullingNeverChangesThePick) {
    // GEO_LINE is listed twice to double its chance, to two in six.
    constexpr std::array<std::int64_t, 6> link_geometries = {GEO_LINE, GEO_LINE,   GEO_CYLINDER,
                                                             GEO_CUBE, GEO_SPHERE, GEO_POINT};
    Random random(20270101);
    auto real = [&](double lo, double hi) { return random.uniform_real(lo, hi); };
    NodeList list;
    std::vector<Point3> at_node;
    for (std::int64_t id = 1; id <= 60; ++id) {
        at_node.push_back({real(-40, 40), real(-40, 40), real(-40, 40)});
        // Nodes are small points, so that they cover little of the links. Node id sits at index id
        // - 1 of at_node, which the links' ends rely on below.
        list.push_back(make_node(id, at_node.back(), GEO_POINT, {255, 255, 255}, 0.05));
    }
    std::vector<Point3> middles;
    for (std::int64_t id = 61; id <= 360; ++id) {
        const std::int64_t a = random.uniform_int(1, 60), b = random.uniform_int(1, 60);
        const Point3& pa = at_node[static_cast<std::size_t>(a - 1)];
        const Point3& pb = at_node[static_cast<std::size_t>(b - 1)];
        middles.push_back({(pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2, (pa[2] + pb[2]) / 2});
        list.push_back(
            make_link(id, a, b, random.choice<std::int64_t>(link_geometries), real(0.01, 3.0)));
    }
    show(list);
    int link_hits = 0;
    for (int camera = 0; camera < 3; ++camera) {
        SCOPED_TRACE(::testing::Message() << "camera " << camera);
        view.set_camera(real(0, 360), real(-80, 80), real(40, 160),
                        Point3{real(-10, 10), real(-10, 10), real(-10, 10)});
        (void)frame();
        std::size_t culled_drawn = 0, full_drawn = 0;
        for (int i = 0; i < 120; ++i) {
            QPoint at(static_cast<int>(real(0, 400)), static_cast<int>(real(0, 300)));
            // Even rounds aim within 25 pixels of a link's middle, where a body reaches past its
            // centre line; odd rounds keep the random pixel.
            if (i % 2 == 0) {
                at = project(random.choice<Point3>(middles));
                at += QPoint(static_cast<int>(real(-25, 25)), static_cast<int>(real(-25, 25)));
            }
            view.set_pick_culling(true);
            const std::int64_t culled = pick(at);
            culled_drawn += view.frame_stats().last_pick_links;
            view.set_pick_culling(false);
            const std::int64_t full = pick(at);
            full_drawn += view.frame_stats().last_pick_links;
            EXPECT_EQ(culled, full) << "at " << at.x() << "," << at.y();
            // Nodes have ids 1 to 60 and links 61 to 360, so an id above 60 is a link.
            link_hits += full > 60 ? 1 : 0;
        }
        EXPECT_LT(culled_drawn * 2, full_drawn);
        view.set_pick_culling(true);
    }
    // Of 3 x 120 = 360 picks, more than 60 must land on a link.
    EXPECT_GT(link_hits, 60) << "the picks must land on links to test them";
}

}  // namespace
}  // namespace solvane
