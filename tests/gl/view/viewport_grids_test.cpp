#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "core/spatial/grid_geometry.h"
#include "core/spatial/scene.h"
#include "core/spatial/topology.h"
#include "gl/view/viewport.h"
#include "support/media_files.h"
#include "support/temp_dir.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;

const QColor BACKGROUND(20, 20, 31);

bool differs(const QColor& c) {
    return std::abs(c.red() - BACKGROUND.red()) + std::abs(c.green() - BACKGROUND.green()) +
               std::abs(c.blue() - BACKGROUND.blue()) >
           40;
}

int count_pixels(const QImage& image, const std::function<bool(const QColor&)>& test) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += test(image.pixelColor(x, y));
    return count;
}

// Whether the colour shows at a pixel or next to it: projected points land within a pixel.
bool shows_near(const QImage& image, QPoint p, const QColor& colour) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.pixelColor(p + QPoint(dx, dy)) == colour) return true;
    return false;
}

// Runs of drawn pixels met walking from one point of the image to another.
int runs_between(const QImage& image, QPoint from, QPoint to) {
    int runs = 0;
    bool inside = false;
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    for (int i = 0; i <= steps; ++i) {
        const QPoint p(from.x() + (to.x() - from.x()) * i / steps,
                       from.y() + (to.y() - from.y()) * i / steps);
        const bool drawn = differs(image.pixelColor(p));
        runs += drawn && !inside;
        inside = drawn;
    }
    return runs;
}

// A World Grid at the origin, turned to face the camera of the fixture (which looks from +X):
// its local x (longitude) runs to screen right and its local y (latitude) up.
NodePtr make_grid(std::int64_t id, std::int64_t geometry, GridSegments segments, Rgb colour,
                  double scale) {
    auto n = std::make_shared<Node>();
    n->id = id;
    n->type = NODE_TYPE_GRID;
    n->geometry = geometry;
    n->topo = TOPO_PLANE;
    n->rotation_mode = ROTATION_MODE_EULER_XYZ;
    n->rotate_y = 90.0;
    n->rotate_z = 90.0;
    n->scale_x = n->scale_y = n->scale_z = scale;
    n->color_r = colour.r;
    n->color_g = colour.g;
    n->color_b = colour.b;
    n->color_a = 255;
    set_grid_extents(*n, -180.0, 180.0, -90.0, 90.0);
    set_grid_segments(*n, segments.x, segments.y);
    return n;
}

// A glyph of no size: only what an overlay draws through it shows.
NodePtr make_child(std::int64_t id, std::int64_t parent, Point3 at, Rgb colour) {
    NodePtr n = make_node(id, at, GEO_CUBE, colour);
    n->parent_id = parent;
    n->branch_level = 1;
    n->scale_x = n->scale_y = n->scale_z = 0.0;
    return n;
}

// A parent of unit scale, so that its children place where their translate says, drawn fully
// transparent.
NodePtr invisible_parent() {
    NodePtr n = make_node(1, {0, 0, 0}, GEO_CUBE);
    n->color_a = 0;
    return n;
}

class ViewportGridsTest : public test::ViewportTest {
  protected:
    // Where a point of a grid's ±1 local square (or unit globe) lands in the image.
    QPoint local(std::size_t row, Point3 p) {
        const Mat34& m = document.scene()->draw_data().matrix[row];
        const Vec3 world = m.leftCols<3>() * Vec3(p[0], p[1], p[2]) + m.col(3);
        return project({world.x(), world.y(), world.z()});
    }
    QPoint on_globe(std::size_t row, double lon, double lat, double radius = 1.0) {
        const double a = lon * M_PI / 180.0, b = lat * M_PI / 180.0;
        return local(row, {radius * std::cos(b) * std::cos(a), radius * std::cos(b) * std::sin(a),
                           radius * std::sin(b)});
    }

    test::TempDir media;
};

TEST_F(ViewportGridsTest, WireGridDrawsItsLatticeAndNoPlate) {
    load({make_grid(1, GEO_GRID_WIRE, {36, 18}, {255, 255, 0}, 0.5)});
    look_from_x(250.0);
    // Immediate, compiled and replayed frames alike.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QImage image = frame();
        // Along the middle of a row of cells, and of a column of cells.
        const double mid_row = -1.0 + 2.0 * 8.5 / 18.0, mid_column = -1.0 + 2.0 * 17.5 / 36.0;
        EXPECT_EQ(runs_between(image, local(0, {-1.05, mid_row, 0}), local(0, {1.05, mid_row, 0})),
                  37);
        EXPECT_EQ(
            runs_between(image, local(0, {mid_column, -1.05, 0}), local(0, {mid_column, 1.05, 0})),
            19);
        EXPECT_EQ(image.pixelColor(local(0, {mid_column, mid_row, 0})), BACKGROUND);
        EXPECT_TRUE(differs(image.pixelColor(local(0, {-1.0, mid_row, 0}))));
    }
}

TEST_F(ViewportGridsTest, OneSegmentIsTheOutlineAndAGlobeWithOneMeridian) {
    load({make_grid(1, GEO_GRID_WIRE, {1, 1}, {255, 255, 0}, 0.5)});
    look_from_x(250.0);
    QImage image = frame();
    EXPECT_EQ(runs_between(image, local(0, {-1.05, 0.3, 0}), local(0, {1.05, 0.3, 0})), 2);
    EXPECT_EQ(runs_between(image, local(0, {0.3, -1.05, 0}), local(0, {0.3, 1.05, 0})), 2);

    // One meridian, at the date line behind the globe, and no parallel.
    load({make_grid(1, GEO_SPHERE_WIRE, {1, 1}, {255, 255, 0}, 1.0)});
    look_from_x(250.0);
    image = frame();
    EXPECT_EQ(runs_between(image, on_globe(0, -100, 30), on_globe(0, 100, 30)), 1);
    EXPECT_EQ(runs_between(image, on_globe(0, 30, -80), on_globe(0, 30, 80)), 0);
}

// Counts beyond what the cell boxes offer draw as the largest they offer, and the file keeps them.
TEST_F(ViewportGridsTest, HostileSegmentCountsDrawAsTheLargestAllowed) {
    NodePtr hostile = make_grid(1, GEO_GRID_WIRE, {1, 1}, {255, 255, 0}, 0.5);
    hostile->extras.set("segments_x", 1e18);
    hostile->extras.set("segments_y", "1e300");
    load({hostile});
    look_from_x(250.0);
    const QImage drawn = frame();
    load({make_grid(1, GEO_GRID_WIRE, {3600, 3600}, {255, 255, 0}, 0.5)});
    look_from_x(250.0);
    EXPECT_EQ(frame(), drawn);
    EXPECT_EQ(hostile->extras.find("segments_x")->real(), 1e18);
}

TEST_F(ViewportGridsTest, SolidGridShowsItsColourOverTheWholeWindow) {
    load({make_grid(1, GEO_GRID, {4, 2}, {0, 0, 255}, 0.5)});
    look_from_x(250.0);
    const QImage image = frame();
    // Cells and lattice alike: half alpha of the plate's own colour over the plate.
    for (const Point3& p :
         {Point3{0.3, 0.3, 0}, Point3{0.0, 0.3, 0}, Point3{-0.97, -0.97, 0}, Point3{0.97, 0.97, 0}})
        EXPECT_EQ(image.pixelColor(local(0, p)), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(local(0, {1.05, 0.0, 0})), BACKGROUND);
}

TEST_F(ViewportGridsTest, TexturedGridsShowTheImageWithTheLatticeInHalfAlpha) {
    // West half red, east half green: an equirectangular image puts longitude 0 in its middle.
    QImage halves(64, 32, QImage::Format_RGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x) halves.setPixelColor(x, y, Qt::green);
    ASSERT_TRUE(halves.save(QString::fromStdString((media / "earth.png").string())));
    load_textures(media.path());

    NodePtr globe = make_grid(1, GEO_SPHERE, {4, 4}, {0, 0, 255}, 1.0);
    globe->rotate_y = globe->rotate_z = 0.0;  // longitude 0 faces the camera on +X
    globe->texture_id = 1;
    load({globe});
    look_from_x(250.0);
    QImage image = frame();
    EXPECT_TRUE(test::near_colour(image.pixelColor(on_globe(0, -60, 20)), Qt::red, 8));
    EXPECT_TRUE(test::near_colour(image.pixelColor(on_globe(0, 60, 20)), Qt::green, 8));
    // The parallel at latitude 45, just above the surface, blends the grid's blue into the
    // image: half alpha, and a smoothed line of one pixel.
    const QPoint on_parallel = on_globe(0, 30, 45, GRATICULE_LIFT_RADIUS);
    int bluest = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        const QColor c = image.pixelColor(on_parallel + QPoint(0, dy));
        if (c.green() > 100) bluest = std::max(bluest, c.blue());
    }
    EXPECT_GT(bluest, 15);
    EXPECT_LE(bluest, 128);

    NodePtr plate = make_grid(1, GEO_GRID, {1, 1}, {0, 0, 255}, 0.5);
    plate->texture_id = 1;
    load({plate});
    look_from_x(250.0);
    image = frame();
    EXPECT_TRUE(test::near_colour(image.pixelColor(local(0, {-0.5, 0.0, 0})), Qt::red, 8));
    EXPECT_TRUE(test::near_colour(image.pixelColor(local(0, {0.5, 0.0, 0})), Qt::green, 8));
}

TEST_F(ViewportGridsTest, WireGlobeDrawsOnlyItsGraticule) {
    NodePtr globe = make_grid(1, GEO_SPHERE_WIRE, {4, 2}, {255, 255, 0}, 1.0);
    globe->rotate_y = globe->rotate_z = 0.0;
    load({globe});
    look_from_x(250.0);
    const QImage image = frame();
    // Meridians at 0 and ±90 (and the date line behind), the equator; nothing in between.
    EXPECT_EQ(image.pixelColor(on_globe(0, 45, 30)), BACKGROUND);
    EXPECT_EQ(runs_between(image, on_globe(0, -45, 30), on_globe(0, 45, 30)), 1);
    EXPECT_EQ(runs_between(image, on_globe(0, 30, -40), on_globe(0, 30, 40)), 1);
}

TEST_F(ViewportGridsTest, PlotConnectsItsShownChildrenInOrder) {
    NodePtr plot = invisible_parent();
    plot->topo = TOPO_PLOT;
    plot->ratio = 0.25;  // five pixels
    NodeList list{plot, make_child(2, 1, {0, -30, 10}, {255, 0, 0}),
                  make_child(3, 1, {0, 0, 30}, {255, 0, 0}),
                  make_child(4, 1, {0, 30, 10}, {255, 0, 0})};
    load(list);
    QImage image = frame();
    for (const Point3& p : {Point3{0, -15, 20}, Point3{0, 15, 20}, Point3{0, -30, 10},
                            Point3{0, 0, 30}, Point3{0, 30, 10}})
        EXPECT_TRUE(shows_near(image, project(p), QColor(255, 0, 0)));
    // Two segments, not a closed loop; the dots are as wide as the line.
    EXPECT_EQ(image.pixelColor(project({0, 0, 10})), BACKGROUND);
    EXPECT_EQ(image.pixelColor(project({0, -30, 10}) + QPoint(0, 6)), BACKGROUND);

    // One child shown: nothing to connect.
    edit({list[2], list[3]}, [](Node& n) { n.hide = 1; });
    EXPECT_EQ(count_pixels(frame(), differs), 0);
    view.set_display(DisplayToggle::Hidden, true);
    EXPECT_TRUE(shows_near(frame(), project({0, 15, 20}), QColor(255, 0, 0)));
}

// A channel may make a node a Plot parent without a new scan of the scene: the overlay finds its
// children all the same, and loses them when the channel takes the topology back.
TEST_F(ViewportGridsTest, AChannelThatMakesAPlotParentDrawsItsLineAtOnce) {
    NodePtr parent = invisible_parent();
    parent->ratio = 0.25;
    // A Plot parent from the start, so that the overlay has looked for children before.
    NodePtr plot = make_node(10, {0, 0, -40}, GEO_CUBE);
    plot->color_a = 0;
    plot->topo = TOPO_PLOT;
    load({parent, make_child(2, 1, {0, -30, 10}, {255, 0, 0}),
          make_child(3, 1, {0, 30, 10}, {255, 0, 0}), plot});
    document.set_animated(std::vector<std::int64_t>{1}, std::vector<std::int64_t>{});
    const Point3 a = *view.world_position(2), b = *view.world_position(3);
    const QPoint middle = project({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
    EXPECT_EQ(frame().pixelColor(middle), BACKGROUND);

    const std::int64_t topology = parent->topo;
    parent->topo = TOPO_PLOT;
    document.notify_frame();
    EXPECT_TRUE(shows_near(frame(), middle, QColor(255, 0, 0)));
    parent->topo = topology;
    document.notify_frame();
    EXPECT_EQ(frame().pixelColor(middle), BACKGROUND);
}

TEST_F(ViewportGridsTest, SurfaceDrawsTheCellsOfItsLattice) {
    NodePtr surface = invisible_parent();
    surface->topo = TOPO_SURFACE;
    // Its local plane faces the camera: local x to screen right, local y up.
    surface->rotation_mode = ROTATION_MODE_EULER_XYZ;
    surface->rotate_y = surface->rotate_z = 90.0;
    NodeList list{surface};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            list.push_back(
                make_child(2 + y * 3 + x, 1, {-30.0 + 30 * x, -30.0 + 30 * y, 0}, {200, 200, 200}));
    load(list);
    QImage image = frame();
    for (const Point3& cell :
         {Point3{0, -15, -15}, Point3{0, 15, -15}, Point3{0, -15, 15}, Point3{0, 15, 15}})
        EXPECT_TRUE(differs(image.pixelColor(project(cell))));
    EXPECT_EQ(image.pixelColor(project({0, 35, 0})), BACKGROUND);

    edit({list[5]}, [](Node& n) { n.hide = 1; });  // the centre: no cell keeps its four corners
    EXPECT_EQ(count_pixels(frame(), differs), 0);
}

// What lies behind a grid is covered by the picking test; here, its own surface is drawn as the
// occluder, so that what stands in front of it stays pickable and the grid never is.
TEST_F(ViewportGridsTest, GridsAreNeverPickedAndHideOnlyWhatIsBehindThem) {
    struct Case {
        const char* name;
        std::int64_t geometry;
        double node_x;
        bool picked;
    };
    const Case cases[] = {{"in front of a solid plate", GEO_GRID, 10.0, true},
                          {"behind a solid plate", GEO_GRID, -10.0, false},
                          {"behind a solid globe", GEO_SPHERE, -40.0, false},
                          {"behind a wire globe", GEO_SPHERE_WIRE, -40.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodePtr grid = make_grid(1, c.geometry, {4, 2}, {0, 0, 255}, 0.5);
        NodePtr glyph = make_node(2, {c.node_x, 5, 5}, GEO_CUBE, {255, 0, 0});
        glyph->scale_x = glyph->scale_y = glyph->scale_z = 5.0;
        load({grid, glyph});
        look_from_x(250.0);
        (void)frame();
        const QPoint at = project({c.node_x, 5, 5});
        const NodePtr hit = view._pick_node(at.x(), at.y());
        EXPECT_EQ(hit ? hit->id : 0, c.picked ? 2 : 0);
        const QPoint grid_only = local(0, {-0.8, -0.8, 0});
        EXPECT_EQ(view._pick_node(grid_only.x(), grid_only.y()), nullptr);
    }
}

}  // namespace
}  // namespace solvane
