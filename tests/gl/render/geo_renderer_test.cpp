/*
 * Draws shapes with GeoRenderer into a small offscreen image and judges them by the pixels and the
 * GL state left behind. The fixture sets up a renderer per test; draw turns the shape towards the
 * viewer, and drawn_bounds measures the result in world units and checks its colour on the way. A
 * parameterised suite covers the outlines, and single tests cover meshes, points, wires, the torus
 * list cache and texturing. The GL context has to be current for setup, drawing and release alike.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>
#include <optional>

#include "core/import/mesh_loader.h"
#include "gl/render/geometry.h"
#include "support/gl_harness.h"

namespace solvane {
namespace {

// The three channels differ, so a mix-up between them would show, and none of the shapes can be
// taken for the black background.
const QColor SHAPE_COLOUR(51, 204, 102);

struct Bounds {
    double x_min, x_max, y_min, y_max;
};

// How a shape is turned before it is looked at from +Z.
enum class View { Top, Side, Bottom };

// One row of the outline table. The bounds are those expected in the image, after the turn and
// after widen.
struct ShapeCase {
    const char* name;
    std::int64_t geo;
    View view;
    Bounds bounds;
    std::optional<bool> centre_filled;  // nothing where the centre pixel is ambiguous
    double widen = 1.0;                 // X and Y scale, for shapes too thin to rasterise
};

// 1 / sqrt(3), which puts the cube's corners on the unit sphere.
constexpr double C = 0.5773502691896258;  // cube half extent
// 1 / sqrt(2), which puts the square's corners on the unit circle.
constexpr double G = 0.7071067811865475;  // grid half extent

class GeoRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gl.make_current();
        renderer.setup();
    }
    // The GL objects are released here, while the context is current, and not left to the
    // destructors.
    void TearDown() override {
        gl.make_current();
        renderer.release();
    }

    void draw(std::int64_t geo, View view, double ratio = 0.14, unsigned texture = 0,
              double widen = 1.0) {
        gl.begin_frame();
        if (view == View::Side) glRotated(-90.0, 1.0, 0.0, 0.0);  // local +Z points up the image
        // Half a turn about X keeps X and flips Y, which is why star_back expects -1.0 to 0.8090
        // where star has -0.8090 to 1.0.
        if (view == View::Bottom) glRotated(180.0, 1.0, 0.0, 0.0);
        glColor3ub(SHAPE_COLOUR.red(), SHAPE_COLOUR.green(), SHAPE_COLOUR.blue());
        renderer.draw(geo, widen, widen, 1.0, ratio, texture);
        // Waits until GL has drawn everything before pixels are read.
        glFinish();
    }

    // Bounds of the non-black pixels in world units, pixel edges outward; every drawn pixel
    // must be the shape's colour.
    std::optional<Bounds> drawn_bounds(const QColor& colour = SHAPE_COLOUR) {
        const int n = gl.size();
        // The limits start inside out, so the first drawn pixel sets all four; x1 still at -1
        // means that nothing was drawn.
        int x0 = n, x1 = -1, y0 = n, y1 = -1;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const QColor c = gl.pixel(x, y);
                if (c == Qt::black) continue;
                EXPECT_EQ(c, colour) << "at " << x << "," << y;
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        if (x1 < 0) return std::nullopt;
        // Turns a pixel border into world units: with 64 pixels over 2.5 units, border 0 is -1.25,
        // 32 is 0 and 64 is 1.25. The far sides use x1 + 1 and y1 + 1 to take in the whole last
        // pixel.
        auto edge = [&](int p) { return -extent + 2.0 * extent * p / n; };
        return Bounds{edge(x0), edge(x1 + 1), edge(y0), edge(y1 + 1)};
    }

    // Unit-sized shapes leave a black margin of a quarter unit, so one drawn too large shows up as
    // such instead of being cut off at the image edge.
    static constexpr double extent = 1.25;
    test::GlHarness gl{64, extent};
    GeoRenderer renderer;
};

class ShapeSilhouetteTest : public GeoRendererTest,
                            public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeSilhouetteTest, DrawsItsExtentInTheCallersColour) {
    const ShapeCase& c = GetParam();
    draw(c.geo, c.view, 0.14, 0, c.widen);
    const auto bounds = drawn_bounds();
    ASSERT_TRUE(bounds.has_value()) << "nothing drawn";
    // Two and a half pixels: 2.5 * 2.5 / 64 is about 0.098 units. Thin tips and coarse facets may
    // miss the last pixel or two.
    const double tolerance = 2.5 * 2.0 * extent / gl.size();
    EXPECT_NEAR(bounds->x_min, c.bounds.x_min, tolerance);
    EXPECT_NEAR(bounds->x_max, c.bounds.x_max, tolerance);
    EXPECT_NEAR(bounds->y_min, c.bounds.y_min, tolerance);
    EXPECT_NEAR(bounds->y_max, c.bounds.y_max, tolerance);
    // Asks whether the case has an opinion, not whether the centre is filled: a stored false is
    // still checked, and only nullopt skips the test.
    if (c.centre_filled) {
        // With 64 pixels the centre falls on a pixel border, so pixel 32 is the one just past it
        // on both axes.
        const int mid = gl.size() / 2;
        EXPECT_EQ(gl.pixel(mid, mid) == SHAPE_COLOUR, *c.centre_filled);
    }
}

const double DODECA_X = 0.9341723589627157;  // phi / sqrt(3)
const double ICOSA_X = 0.85065080835204;     // phi / sqrt(1 + phi^2)

// Side views of the torus reach 0.14 up and down, the ratio passed by the test. The pins are
// widened five times, so their half width of 0.5 stands for 0.1. An unregistered mesh and the
// unknown ids 99 and -4 are expected to have the sphere's outline. The last argument turns the
// name field into the test's name, so names must be unique and keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryGeometry, ShapeSilhouetteTest,
    ::testing::Values(
        ShapeCase{"cube_wire", GEO_CUBE_WIRE, View::Top, {-C, C, -C, C}, false},
        ShapeCase{"cube", GEO_CUBE, View::Top, {-C, C, -C, C}, true},
        ShapeCase{"sphere_wire", GEO_SPHERE_WIRE, View::Side, {-1, 1, -1, 1}, std::nullopt},
        ShapeCase{"sphere", GEO_SPHERE, View::Top, {-1, 1, -1, 1}, true},
        ShapeCase{"cone_wire", GEO_CONE_WIRE, View::Side, {-1, 1, -1, 1}, std::nullopt},
        ShapeCase{"cone", GEO_CONE, View::Side, {-1, 1, -1, 1}, true},
        ShapeCase{"cone_base", GEO_CONE, View::Bottom, {-1, 1, -1, 1}, true},
        ShapeCase{"torus_wire", GEO_TORUS_WIRE, View::Top, {-1, 1, -1, 1}, false},
        ShapeCase{"torus", GEO_TORUS, View::Top, {-1, 1, -1, 1}, false},
        ShapeCase{"torus_side", GEO_TORUS, View::Side, {-1, 1, -0.14, 0.14}, true},
        ShapeCase{"dodeca_wire",
                  GEO_DODECA_WIRE,
                  View::Top,
                  {-DODECA_X, DODECA_X, -DODECA_X, DODECA_X},
                  std::nullopt},
        ShapeCase{
            "dodeca", GEO_DODECA, View::Top, {-DODECA_X, DODECA_X, -DODECA_X, DODECA_X}, true},
        ShapeCase{"octa_wire", GEO_OCTA_WIRE, View::Top, {-1, 1, -1, 1}, std::nullopt},
        ShapeCase{"octa", GEO_OCTA, View::Top, {-1, 1, -1, 1}, true},
        ShapeCase{"tetra_wire",
                  GEO_TETRA_WIRE,
                  View::Top,
                  {-0.4714, 0.9428, -0.8165, 0.8165},
                  std::nullopt},
        ShapeCase{"tetra", GEO_TETRA, View::Top, {-0.4714, 0.9428, -0.8165, 0.8165}, true},
        ShapeCase{"tetra_base", GEO_TETRA, View::Bottom, {-0.4714, 0.9428, -0.8165, 0.8165}, true},
        ShapeCase{"icosa_wire",
                  GEO_ICOSA_WIRE,
                  View::Top,
                  {-ICOSA_X, ICOSA_X, -ICOSA_X, ICOSA_X},
                  std::nullopt},
        ShapeCase{"icosa", GEO_ICOSA, View::Top, {-ICOSA_X, ICOSA_X, -ICOSA_X, ICOSA_X}, true},
        ShapeCase{"pin", GEO_PIN, View::Side, {-0.5, 0.5, 0.0, 1.1}, std::nullopt, 5.0},
        ShapeCase{"pin_wire", GEO_PIN_WIRE, View::Side, {-0.5, 0.5, 0.0, 1.1}, std::nullopt, 5.0},
        ShapeCase{"cylinder_wire", GEO_CYLINDER_WIRE, View::Side, {-1, 1, -1, 1}, std::nullopt},
        ShapeCase{"cylinder", GEO_CYLINDER, View::Side, {-1, 1, -1, 1}, true},
        ShapeCase{"cylinder_top", GEO_CYLINDER, View::Top, {-1, 1, -1, 1}, true},
        ShapeCase{"cylinder_bottom", GEO_CYLINDER, View::Bottom, {-1, 1, -1, 1}, true},
        ShapeCase{"grid_wire", GEO_GRID_WIRE, View::Top, {-G, G, -G, G}, std::nullopt},
        ShapeCase{"grid", GEO_GRID, View::Top, {-G, G, -G, G}, true},
        ShapeCase{"grid_back", GEO_GRID, View::Bottom, {-G, G, -G, G}, true},
        ShapeCase{"mesh_unregistered", GEO_MESH, View::Top, {-1, 1, -1, 1}, true},
        ShapeCase{"circle", GEO_CIRCLE, View::Top, {-1, 1, -1, 1}, true},
        ShapeCase{"circle_back", GEO_CIRCLE, View::Bottom, {-1, 1, -1, 1}, true},
        ShapeCase{"cross", GEO_CROSS, View::Top, {-1, 1, -1, 1}, true},
        ShapeCase{"cross_back", GEO_CROSS, View::Bottom, {-1, 1, -1, 1}, true},
        ShapeCase{"star", GEO_STAR, View::Top, {-0.9511, 0.9511, -0.8090, 1.0}, true},
        ShapeCase{"star_back", GEO_STAR, View::Bottom, {-0.9511, 0.9511, -1.0, 0.8090}, true},
        ShapeCase{"line", GEO_LINE, View::Top, {-1, 1, -1, 1}, true},
        ShapeCase{"prism", GEO_LINE_PRISM, View::Top, {-1, 1, -1, 1}, true},
        ShapeCase{"unknown", 99, View::Top, {-1, 1, -1, 1}, true},
        ShapeCase{"negative", -4, View::Top, {-1, 1, -1, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A flat triangle wound clockwise seen from +Z: it shows only because meshes draw unculled.
MeshData triangle_mesh(float size) {
    MeshData mesh;
    mesh.name = "tri";
    mesh.vertices = {{0, 0, 0}, {0, size, 0}, {size, 0, 0}};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // Only indices 0 to 2 exist, so the face with 7 has to be dropped without a read past the
    // vertices, and the first face must still be drawn.
    mesh.faces = {{0, 1, 2}, {0, 1, 7}};  // the second face names a missing vertex
    return mesh;
}

TEST_F(GeoRendererTest, MeshListsDrawUnculledAndAreReplacedOnReRegistration) {
    renderer.register_mesh(1, triangle_mesh(1.0f));
    ASSERT_TRUE(renderer.has_mesh(1));
    gl.begin_frame();
    glColor3ub(SHAPE_COLOUR.red(), SHAPE_COLOUR.green(), SHAPE_COLOUR.blue());
    renderer.draw(GEO_MESH, 1, 1, 1, 0.14, 0, 1);
    // Culling is switched off just for the mesh and has to be on again afterwards for the shapes
    // that follow.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    auto bounds = drawn_bounds();
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->x_min, 0.0, 0.1);
    EXPECT_NEAR(bounds->x_max, 1.0, 0.1);

    // The same id again, at half the size: a right edge at 0.5 shows that the old list is gone and
    // not drawn along with the new one.
    renderer.register_mesh(1, triangle_mesh(0.5f));
    gl.begin_frame();
    glColor3ub(SHAPE_COLOUR.red(), SHAPE_COLOUR.green(), SHAPE_COLOUR.blue());
    renderer.draw(GEO_MESH, 1, 1, 1, 0.14, 0, 1);
    bounds = drawn_bounds();
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->x_max, 0.5, 0.1);

    // Another id has no list: it draws the sphere.
    draw(GEO_MESH, View::Top);
    bounds = drawn_bounds();
    ASSERT_TRUE(bounds);
    // The triangle starts at x = 0, so a left edge at -1 can only come from the sphere.
    EXPECT_NEAR(bounds->x_min, -1.0, 0.1);
}

TEST_F(GeoRendererTest, CrossLeavesItsCornersEmpty) {
    draw(GEO_CROSS, View::Top);
    // The outline table cannot tell a cross from a full square, as both fill the same bounds; this
    // corner point can.
    EXPECT_EQ(gl.pixel_at(0.6, 0.6), Qt::black);
    EXPECT_EQ(gl.pixel_at(0.9, 0.0), SHAPE_COLOUR);
    EXPECT_EQ(gl.pixel_at(0.0, -0.9), SHAPE_COLOUR);
}

TEST_F(GeoRendererTest, NothingIsDrawnBeforeSetup) {
    // A separate renderer is needed, because the fixture has already set up its own.
    GeoRenderer inert;
    gl.begin_frame();
    glColor3ub(255, 255, 255);
    inert.draw(GEO_CUBE, 1, 1, 1);
    EXPECT_FALSE(drawn_bounds().has_value());
}

TEST_F(GeoRendererTest, ScaleStretchesTheShape) {
    gl.begin_frame();
    glColor3ub(SHAPE_COLOUR.red(), SHAPE_COLOUR.green(), SHAPE_COLOUR.blue());
    renderer.draw(GEO_SPHERE, 0.5, 1.0, 1.0);
    const auto bounds = drawn_bounds();
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->x_max, 0.5, 0.1);
    EXPECT_NEAR(bounds->y_max, 1.0, 0.1);
}

TEST_F(GeoRendererTest, WireListsLeaveLightingOn) {
    for (std::int64_t geo : {GEO_CUBE_WIRE, GEO_SPHERE_WIRE, GEO_CONE_WIRE, GEO_TORUS_WIRE,
                             GEO_DODECA_WIRE, GEO_OCTA_WIRE, GEO_TETRA_WIRE, GEO_ICOSA_WIRE,
                             GEO_PIN_WIRE, GEO_CYLINDER_WIRE, GEO_GRID_WIRE}) {
        SCOPED_TRACE(geo);
        // Lighting is off before the draw and on after it: wire shapes do not restore the earlier
        // state, unlike points. Code that draws unlit things after a wire has to switch lighting
        // off itself.
        gl.begin_frame();  // lighting off
        renderer.draw(geo, 1, 1, 1);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    }
}

TEST_F(GeoRendererTest, WireShapesIgnoreLightingAndDrawTheExactColour) {
    gl.begin_frame();
    // With a light on, a lit line would come out in another shade, and drawn_bounds fails on a
    // pixel that is not exactly the colour set.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glColor3ub(SHAPE_COLOUR.red(), SHAPE_COLOUR.green(), SHAPE_COLOUR.blue());
    renderer.draw(GEO_GRID_WIRE, 1, 1, 1);
    // The wire left lighting on; it is cleared so that it does not spill into later drawing.
    glDisable(GL_LIGHTING);
    EXPECT_TRUE(drawn_bounds().has_value());
}

TEST_F(GeoRendererTest, PointSizeFollowsTheRatio) {
    struct Case {
        double ratio;
        int width;
        bool lit_before;
    };
    // The width matches 20 times the ratio with a floor of 2 pixels: 0.1 gives 2, 0.5 gives 10,
    // and 0 is raised to 2. NaN also has to end at the floor. The flag varies to show that a point
    // hands lighting back as it found it, on or off.
    for (const Case& c : {Case{0.1, 2, true}, Case{0.5, 10, false}, Case{0.0, 2, false},
                          Case{std::numeric_limits<double>::quiet_NaN(), 2, true}}) {
        SCOPED_TRACE(c.ratio);
        gl.begin_frame();
        if (c.lit_before) glEnable(GL_LIGHTING);
        glColor3ub(SHAPE_COLOUR.red(), SHAPE_COLOUR.green(), SHAPE_COLOUR.blue());
        renderer.draw(GEO_POINT, 1, 1, 1, c.ratio);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING) == GL_TRUE, c.lit_before);
        GLfloat size = 0;
        glGetFloatv(GL_POINT_SIZE, &size);
        // The size is back at GL's default of 1, so later points are not affected.
        EXPECT_EQ(size, 1.0f);
        glDisable(GL_LIGHTING);
        int drawn = 0;
        // Counts coloured pixels along the middle row, which crosses the point at the origin.
        for (int x = 0; x < gl.size(); ++x) drawn += gl.pixel(x, gl.size() / 2) == SHAPE_COLOUR;
        EXPECT_EQ(drawn, c.width);
    }
}

// Ratios are rounded to two decimals before the lookup: 0.136 and 0.144 both become 0.14 and share
// a list, while 0.146 becomes 0.15. The flag and the wire or solid kind are part of the key too,
// which makes four lists: the shared one, 0.15, the flagged one and the wire.
TEST_F(GeoRendererTest, TorusListsAreSharedByRoundedRatio) {
    const unsigned a = renderer.ensure_torus_list(GEO_TORUS, false, 0.136);
    EXPECT_EQ(renderer.ensure_torus_list(GEO_TORUS, false, 0.144), a);
    EXPECT_EQ(renderer.ensure_torus_list(GEO_TORUS, false, TORUS_DEFAULT_RATIO), a);
    EXPECT_NE(renderer.ensure_torus_list(GEO_TORUS, false, 0.146), a);
    EXPECT_NE(renderer.ensure_torus_list(GEO_TORUS, true, 0.14), a);
    EXPECT_NE(renderer.ensure_torus_list(GEO_TORUS_WIRE, false, 0.14), a);
    EXPECT_EQ(renderer.torus_list_count(), 4u);
}

TEST_F(GeoRendererTest, TorusCacheStaysBoundedForWildRatios) {
    const unsigned fallback = renderer.ensure_torus_list(GEO_TORUS, false, TORUS_DEFAULT_RATIO);
    // NaN and infinity have no place in the range, so they take the default ratio instead of a
    // limit.
    EXPECT_EQ(renderer.ensure_torus_list(GEO_TORUS, false, std::nan("")), fallback);
    EXPECT_EQ(renderer.ensure_torus_list(GEO_TORUS, false, INFINITY), fallback);
    const unsigned top = renderer.ensure_torus_list(GEO_TORUS, false, 10.0);
    // Finite ratios above the range share the list of 10.0, however large they are; without the
    // cap each new value would add a list.
    for (double ratio : {11.0, 1e6, 1e300})
        EXPECT_EQ(renderer.ensure_torus_list(GEO_TORUS, false, ratio), top);
    // Below the range the limit is 0, so -5 and 0 share a list. With the default and the top one
    // that makes three.
    EXPECT_EQ(renderer.ensure_torus_list(GEO_TORUS, false, -5.0),
              renderer.ensure_torus_list(GEO_TORUS, false, 0.0));
    EXPECT_EQ(renderer.torus_list_count(), 3u);
}

TEST_F(GeoRendererTest, TorusThicknessFollowsTheRatio) {
    draw(GEO_TORUS, View::Side, 0.3);
    const auto bounds = drawn_bounds();
    ASSERT_TRUE(bounds);
    // Seen from the side, the ring rises by the ratio itself: 0.3 here against 0.14 in the outline
    // table.
    EXPECT_NEAR(bounds->y_max, 0.3, 0.1);
}

// A 2 × 2 texture of one colour: with the default modulate environment and a white vertex
// colour, textured shapes show exactly the texture's colour.
class TexturedTest : public GeoRendererTest {
  protected:
    void SetUp() override {
        // The base class makes the context current, which the texture calls below need.
        GeoRendererTest::SetUp();
        const unsigned char red[16] = {255, 0, 0, 255, 255, 0, 0, 255,
                                       255, 0, 0, 255, 255, 0, 0, 255};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // GL's default minifying filter expects mipmaps; with just level 0 loaded the texture
        // would be incomplete and the shapes would stay white.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    void TearDown() override {
        gl.make_current();
        glDeleteTextures(1, &texture);
        // Comes last, so the texture is deleted before the renderer is released, the reverse of
        // SetUp.
        GeoRendererTest::TearDown();
    }
    QColor centre_after(std::int64_t geo, View view = View::Top) {
        gl.begin_frame();
        if (view == View::Side) glRotated(-90.0, 1.0, 0.0, 0.0);
        glColor3ub(255, 255, 255);
        renderer.draw(geo, 1, 1, 1, 0.14, texture);
        // Texturing must be off again, or the next plain shape would pick up this texture.
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        // Two pixels off the middle, about 0.1 units right and up, which keeps the sample away
        // from edges that meet at the centre.
        return gl.pixel(gl.size() / 2 + 2, gl.size() / 2 + 2);
    }
    GLuint texture = 0;
};

TEST_F(TexturedTest, SolidsCarryTheTexture) {
    // GEO_MESH is drawn without a mesh id here, so it covers the sphere that stands in for a
    // missing mesh.
    for (std::int64_t geo :
         {GEO_CUBE, GEO_SPHERE, GEO_CONE, GEO_CYLINDER, GEO_GRID, GEO_TETRA, GEO_OCTA, GEO_ICOSA,
          GEO_DODECA, GEO_CIRCLE, GEO_CROSS, GEO_STAR, GEO_MESH}) {
        SCOPED_TRACE(geo);
        EXPECT_EQ(centre_after(geo), QColor(255, 0, 0));
    }
    // Only the frame matters here, not the returned pixel: the pin is thin, so it is read near its
    // top at (0, 0.9) instead.
    centre_after(GEO_PIN, View::Side);
    EXPECT_EQ(gl.pixel_at(0.0, 0.9), QColor(255, 0, 0));
}

TEST_F(TexturedTest, WiresAndLinesIgnoreTheTexture) {
    // White is the vertex colour; had the texture been applied, the pixel would be red as for the
    // solids.
    EXPECT_EQ(centre_after(GEO_LINE), Qt::white);
    EXPECT_EQ(centre_after(GEO_LINE_PRISM), Qt::white);
    gl.begin_frame();
    glColor3ub(255, 255, 255);
    renderer.draw(GEO_GRID_WIRE, 1, 1, 1, 0.14, texture);
    EXPECT_TRUE(drawn_bounds(Qt::white).has_value());
}

TEST_F(TexturedTest, TexturedTorusIsRed) {
    gl.begin_frame();
    glRotated(-90.0, 1.0, 0.0, 0.0);
    glColor3ub(255, 255, 255);
    renderer.draw(GEO_TORUS, 1, 1, 1, 0.3, texture);
    // From the side the ring is 0.3 high on either side of the middle, so this point lies well
    // inside it.
    EXPECT_EQ(gl.pixel_at(0.7, 0.0), QColor(255, 0, 0));
}

}  // namespace
}  // namespace solvane
