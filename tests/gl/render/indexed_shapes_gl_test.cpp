// The shared-vertex meshes the renderer draws its glyph shapes with, against the immediate-mode
// and quadric drawing they replaced: lit, blended, textured, coarse, seen from many sides, not
// one pixel may differ.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/records/node.h"
#include "core/spatial/geometry_data.h"
#include "core/spatial/shape_mesh.h"
#include "gl/render/geometry.h"
#include "support/gl_harness.h"

namespace solvane {
namespace {

// ---- The drawing before shared-vertex meshes, kept only for this comparison ----

constexpr double PI = std::numbers::pi;
// Eight segments need nine lines in each direction, both borders included.
constexpr int GRID_WIRE_SEGMENTS = 8;

// How finely the curved shapes are cut. Interactive frames draw the small glyphs coarse.
struct Tessellation {
    // These counts, like those of COARSE, have to agree with the cut the renderer uses: one slice
    // more or less moves the silhouette and the pixel comparison fails.
    int slices = 16;  // around the axis of spheres, cones and cylinders
    int stacks = 12;  // along the axis of spheres
    int torus_rings = TORUS_RINGS;
    int torus_sides = TORUS_SIDES;
};
constexpr Tessellation FULL{};
constexpr Tessellation COARSE{.slices = 8, .stacks = 5, .torus_rings = 10, .torus_sides = 6};

void vertex(const Point3& v) {
    glVertex3d(v[0], v[1], v[2]);
}
void normal(const Point3& n) {
    glNormal3d(n[0], n[1], n[2]);
}
void tex(const Point2& uv) {
    glTexCoord2d(uv[0], uv[1]);
}

// Wire shapes draw unlit; the enable at the end is part of the list, so any wire list leaves
// lighting on.
class Unlit {
  public:
    // With `active` false the object does nothing, which lets build_sphere declare it for both
    // styles and leave solid spheres lit.
    explicit Unlit(bool active = true) : active_(active) {
        if (active_) glDisable(GL_LIGHTING);
    }
    // Turns lighting on without asking what it was before; restoring a saved state would not work
    // here, since the calls are recorded into a list and replayed later.
    ~Unlit() {
        if (active_) glEnable(GL_LIGHTING);
    }
    // A copy would switch lighting back on when it died, while the original was still drawing.
    Unlit(const Unlit&) = delete;
    Unlit& operator=(const Unlit&) = delete;

  private:
    bool active_;
};

struct QuadricDeleter {
    void operator()(GLUquadric* q) const { gluDeleteQuadric(q); }
};
using Quadric = std::unique_ptr<GLUquadric, QuadricDeleter>;

// The caller owns the quadric for one build only. GLU issues its GL calls at once, and the list
// records those, so the quadric may be freed before the list is ever called.
Quadric make_quadric(bool wire, bool textured) {
    Quadric q(gluNewQuadric());
    gluQuadricNormals(q.get(), GLU_SMOOTH);
    gluQuadricDrawStyle(q.get(), wire ? GLU_LINE : GLU_FILL);
    gluQuadricTexture(q.get(), textured ? GL_TRUE : GL_FALSE);
    return q;
}

void build_sphere(bool wire, bool textured, const Tessellation& cut) {
    const Quadric q = make_quadric(wire, textured);
    // Lives until the function returns, so the sphere is emitted between the disable and the
    // enable.
    Unlit unlit(wire);
    gluSphere(q.get(), 1.0, cut.slices, cut.stacks);
}

// A disk at height z facing -Z (the quadric faces +Z; half a turn about X flips it).
void disk_facing_down(GLUquadric* q, double z, int slices) {
    // The push and pop are recorded with the disk, so replaying the list leaves the matrix as it
    // found it.
    glPushMatrix();
    glTranslated(0.0, 0.0, z);
    glRotated(180.0, 1.0, 0.0, 0.0);
    gluDisk(q, 0.0, 1.0, slices, 1);
    glPopMatrix();
}

// Cone (top radius 0) or cylinder (top radius 1) from z = -1 to z = +1.
void build_quadric_body(double top_radius, bool wire, bool textured, const Tessellation& cut) {
    const Quadric q = make_quadric(wire, textured);
    auto side = [&] {
        glPushMatrix();
        // gluCylinder starts at z = 0 and grows upwards; moved down by 1 and with height 2 it
        // spans -1 to +1.
        glTranslated(0.0, 0.0, -1.0);
        gluCylinder(q.get(), 1.0, top_radius, 2.0, cut.slices, 1);
        glPopMatrix();
    };
    // The wire form is the side alone; the end disks belong to the solid form.
    if (wire) {
        Unlit unlit;
        side();
        return;
    }
    side();
    disk_facing_down(q.get(), -1.0, cut.slices);
    // A cone ends in a point, so only a body with a real top radius gets an upper disk. That disk
    // already faces +Z and needs no turn.
    if (top_radius > 0.0) {
        glPushMatrix();
        glTranslated(0.0, 0.0, 1.0);
        gluDisk(q.get(), 0.0, 1.0, cut.slices, 1);
        glPopMatrix();
    }
}

void build_cube(bool wire, bool textured) {
    // Runs in step with the four corners of a face, so every face carries the whole texture once.
    static constexpr std::array<Point2, 4> corner_uv = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    const auto& corners = cube_corners();
    if (wire) {
        Unlit unlit;
        // Going face by face emits each edge twice, once for either face that shares it: six faces
        // of four edges make 24 segments for 12 edges.
        for (const CubeFace& face : cube_faces()) {
            glBegin(GL_LINE_LOOP);
            for (int c : face.corners) vertex(corners[c]);
            glEnd();
        }
        return;
    }
    glBegin(GL_QUADS);
    for (const CubeFace& face : cube_faces()) {
        // One normal for the whole face keeps the cube's edges hard; the three vertices after the
        // first inherit it.
        normal(face.normal);
        for (int i = 0; i < 4; ++i) {
            if (textured) tex(corner_uv[i]);
            vertex(corners[face.corners[i]]);
        }
    }
    glEnd();
}

void build_polyhedron(const Polyhedron& shape, bool wire, bool textured) {
    if (wire) {
        Unlit unlit;
        for (const auto& face : shape.faces) {
            glBegin(GL_LINE_LOOP);
            for (int v : face) vertex(shape.vertices[v]);
            glEnd();
        }
        return;
    }
    // Must be called between glBegin and glEnd; the caller chooses the primitive, and this only
    // supplies the face's normal and vertices.
    auto emit_face = [&](const std::vector<int>& face) {
        normal(face_normal(shape, face));
        for (int v : face) {
            if (textured) tex(spherical_uv(shape.vertices[v]));
            vertex(shape.vertices[v]);
        }
    };
    // The first face decides for all, which holds as long as a shape has faces of a single size.
    // Triangles can share one glBegin; larger faces need a fan each, because a fan cannot be
    // restarted inside a batch.
    if (shape.faces.front().size() == 3) {
        glBegin(GL_TRIANGLES);
        for (const auto& face : shape.faces) emit_face(face);
        glEnd();
        return;
    }
    for (const auto& face : shape.faces) {
        glBegin(GL_TRIANGLE_FAN);
        emit_face(face);
        glEnd();
    }
}

void build_torus(double ratio, bool wire, bool textured, const Tessellation& cut) {
    const auto [major, minor] = torus_radii(ratio);
    const int rings = cut.torus_rings, sides = cut.torus_sides;
    // Computed from the index each time instead of by adding steps, so rounding errors do not pile
    // up around the ring.
    auto ring_angle = [rings](int i) { return 2.0 * PI * i / rings; };
    auto side_angle = [sides](int j) { return 2.0 * PI * j / sides; };
    if (wire) {
        Unlit unlit;
        // Each loop closes itself, so the indexes stop one short of the full turn. The first pass
        // draws the small circles around the tube, the second the large ones along it.
        for (int i = 0; i < rings; ++i) {
            glBegin(GL_LINE_LOOP);
            for (int j = 0; j < sides; ++j)
                vertex(torus_point(major, minor, ring_angle(i), side_angle(j)).position);
            glEnd();
        }
        for (int j = 0; j < sides; ++j) {
            glBegin(GL_LINE_LOOP);
            for (int i = 0; i < rings; ++i)
                vertex(torus_point(major, minor, ring_angle(i), side_angle(j)).position);
            glEnd();
        }
        return;
    }
    for (int i = 0; i < rings; ++i) {
        glBegin(GL_QUAD_STRIP);
        // Runs to `sides` inclusive, repeating the first position at the end, so that the strip
        // closes and the texture reaches 1 there instead of running back to 0.
        for (int j = 0; j <= sides; ++j)
            for (int k = 0; k < 2; ++k) {
                // k picks ring i or its neighbour i + 1, giving the strip its pairs. For the last
                // i the neighbour is `rings` itself, a full turn, with texture coordinate 1.
                const SurfacePoint p = torus_point(major, minor, ring_angle(i + k), side_angle(j));
                if (textured) glTexCoord2d(double(i + k) / rings, double(j) / sides);
                normal(p.normal);
                vertex(p.position);
            }
        glEnd();
    }
}

void build_pin(bool wire, bool textured) {
    auto slice_angle = [](int i) { return 2.0 * PI * i / PIN_SLICES; };
    if (wire) {
        Unlit unlit;
        const std::vector<Point2> outline = pin_outline();
        for (int i = 0; i < PIN_SLICES; ++i) {
            const double c = std::cos(slice_angle(i)), s = std::sin(slice_angle(i));
            glBegin(GL_LINE_STRIP);
            // An outline point is a radius and a height; turning the radius by the slice angle
            // gives the 3D point.
            for (const Point2& p : outline) glVertex3d(p[0] * c, p[0] * s, p[1]);
            glEnd();
        }
        // The first and last outline points get no ring, so an outline of n points gives n - 2
        // loops.
        for (std::size_t k = 1; k + 1 < outline.size(); ++k) {
            glBegin(GL_LINE_LOOP);
            for (int i = 0; i < PIN_SLICES; ++i)
                glVertex3d(outline[k][0] * std::cos(slice_angle(i)),
                           outline[k][0] * std::sin(slice_angle(i)), outline[k][1]);
            glEnd();
        }
        return;
    }
    // Each band brings normals of its own for both its rings, so two bands may meet at the same
    // ring with different normals.
    for (const PinBand& band : pin_bands()) {
        glBegin(GL_QUAD_STRIP);
        // The slice after the last repeats the first position with u = 1, which closes the band
        // without squeezing the texture back to 0.
        for (int i = 0; i <= PIN_SLICES; ++i) {
            const double u = double(i) / PIN_SLICES;
            const double c = std::cos(2.0 * PI * u), s = std::sin(2.0 * PI * u);
            // Upper before lower for every slice; swapping them would reverse the winding of the
            // whole strip.
            for (const PinRing& ring : {band.upper, band.lower}) {
                glNormal3d(ring.normal_radial * c, ring.normal_radial * s, ring.normal_z);
                if (textured) glTexCoord2d(u, ring.z / PIN_TOP);
                glVertex3d(ring.radius * c, ring.radius * s, ring.z);
            }
        }
        glEnd();
    }
}

void build_grid(bool wire, bool textured) {
    constexpr double s = GRID_HALF_EXTENT;
    if (wire) {
        Unlit unlit;
        glBegin(GL_LINES);
        for (int i = 0; i <= GRID_WIRE_SEGMENTS; ++i) {
            // Spreads the lines evenly from -s to s: i = 0 gives -s, i = 4 gives 0 and i = 8 gives
            // s.
            const double x = -s + 2.0 * s * i / GRID_WIRE_SEGMENTS;
            glVertex3d(x, -s, 0.0);
            glVertex3d(x, s, 0.0);
        }
        for (int i = 0; i <= GRID_WIRE_SEGMENTS; ++i) {
            const double y = -s + 2.0 * s * i / GRID_WIRE_SEGMENTS;
            glVertex3d(-s, y, 0.0);
            glVertex3d(s, y, 0.0);
        }
        glEnd();
        return;
    }
    static constexpr std::array<Point2, 4> corners = {{{-s, -s}, {s, -s}, {s, s}, {-s, s}}};
    static constexpr std::array<Point2, 4> uv = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    glBegin(GL_QUADS);
    // The sheet is two quads in the same plane with opposite normals, so it can be lit from either
    // side.
    glNormal3d(0.0, 0.0, 1.0);
    for (int i = 0; i < 4; ++i) {
        if (textured) tex(uv[i]);
        glVertex3d(corners[i][0], corners[i][1], 0.0);
    }
    glNormal3d(0.0, 0.0, -1.0);
    // The backwards walk turns the winding round for the lower side. Each corner keeps its texture
    // coordinate, so the image seen from behind is mirrored.
    for (int i = 3; i >= 0; --i) {
        if (textured) tex(uv[i]);
        glVertex3d(corners[i][0], corners[i][1], 0.0);
    }
    glEnd();
}

void marker_vertex(const Point2& p, bool textured) {
    if (textured) tex(marker_uv(p));
    glVertex3d(p[0], p[1], 0.0);
}

// Both sides of a flat fan, each wound to face its own side.
void build_fan_marker(const std::vector<Point2>& outline, bool textured) {
    for (int side = 0; side < 2; ++side) {
        std::vector<Point2> rim = outline;
        // Reversing the rim gives the second fan the opposite winding, to go with its normal of
        // -Z.
        if (side == 1) std::reverse(rim.begin(), rim.end());
        glNormal3d(0.0, 0.0, side == 0 ? 1.0 : -1.0);
        glBegin(GL_TRIANGLE_FAN);
        marker_vertex({0.0, 0.0}, textured);
        for (const Point2& p : rim) marker_vertex(p, textured);
        // A fan does not close by itself: without the first rim point again, the last wedge would
        // be missing.
        marker_vertex(rim.front(), textured);
        glEnd();
    }
}

void build_cross(bool textured) {
    const auto bars = cross_bars();
    glBegin(GL_QUADS);
    glNormal3d(0.0, 0.0, 1.0);
    // All bars of the upper side come before any of the lower one. Where coplanar faces blend, the
    // order of drawing can show in the pixels, so it is part of what is compared.
    for (const auto& bar : bars)
        for (const Point2& p : bar) marker_vertex(p, textured);
    glNormal3d(0.0, 0.0, -1.0);
    for (const auto& bar : bars)
        for (auto it = bar.rbegin(); it != bar.rend(); ++it) marker_vertex(*it, textured);
    glEnd();
}

// Emits the shape for an id into the list being compiled; false for ids with no shape of
// their own.
bool build_shape(std::int64_t geo_id, bool textured, const Tessellation& cut = FULL) {
    // The style is read from the id, which is why the wire and solid ids of a shape can share one
    // case.
    const bool wire = is_wire_geometry(geo_id);
    switch (geo_id) {
        case GEO_CUBE_WIRE:
        case GEO_CUBE:
            build_cube(wire, textured);
            return true;
        case GEO_SPHERE_WIRE:
        case GEO_SPHERE:
            build_sphere(wire, textured, cut);
            return true;
        case GEO_CONE_WIRE:
        case GEO_CONE:
            build_quadric_body(0.0, wire, textured, cut);
            return true;
        case GEO_CYLINDER_WIRE:
        case GEO_CYLINDER:
            build_quadric_body(CYLINDER_RADIUS_RATIO, wire, textured, cut);
            return true;
        case GEO_DODECA_WIRE:
        case GEO_DODECA:
            build_polyhedron(dodecahedron(), wire, textured);
            return true;
        case GEO_OCTA_WIRE:
        case GEO_OCTA:
            build_polyhedron(octahedron(), wire, textured);
            return true;
        case GEO_TETRA_WIRE:
        case GEO_TETRA:
            build_polyhedron(tetrahedron(), wire, textured);
            return true;
        case GEO_ICOSA_WIRE:
        case GEO_ICOSA:
            build_polyhedron(icosahedron(), wire, textured);
            return true;
        case GEO_PIN:
        case GEO_PIN_WIRE:
            build_pin(wire, textured);
            return true;
        case GEO_GRID_WIRE:
        case GEO_GRID:
            build_grid(wire, textured);
            return true;
        // The flat markers take neither the wire flag nor the cut: they have a single form.
        case GEO_CIRCLE:
            build_fan_marker(circle_outline(), textured);
            return true;
        case GEO_STAR:
            build_fan_marker(star_outline(), textured);
            return true;
        case GEO_CROSS:
            build_cross(textured);
            return true;
        // The torus ids end up here too; they need a ratio, so legacy_shape_list deals with them
        // before calling this.
        default:
            return false;
    }
}

// A display list of the shape drawn the way the renderer drew it before its shapes became
// shared-vertex meshes: immediate mode and the GL utility quadrics.
unsigned legacy_shape_list(std::int64_t geo_id, bool textured, bool coarse, double ratio) {
    const unsigned list = glGenLists(1);
    // GL_COMPILE only records; nothing reaches the frame until glCallList.
    glNewList(list, GL_COMPILE);
    const Tessellation& cut = coarse ? COARSE : FULL;
    // The ratio goes to a key and back, so the torus is built at the ratio its key stands for, not
    // at the raw number. The wire torus never gets texture coordinates, whatever the case asks
    // for.
    if (geo_id == GEO_TORUS || geo_id == GEO_TORUS_WIRE)
        build_torus(torus_ratio_of_key(torus_ratio_key(ratio)), geo_id != GEO_TORUS,
                    textured && geo_id == GEO_TORUS, cut);
    else
        (void)build_shape(geo_id, textured, cut);
    // An id without a shape leaves an empty list, and the test's count of drawn pixels then
    // reports it.
    glEndList();
    return list;
}

// ---- The comparison ----

constexpr int SIZE = 160;
constexpr double EXTENT = 1.6;

// The view's lighting and blending, and a texture with detail in every texel.
void view_state() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat diffuse[] = {1, 1, 1, 1}, ambient[] = {0.3f, 0.3f, 0.3f, 1},
                  specular[] = {0.5f, 0.5f, 0.5f, 1}, position[] = {1, 2, 1, 0};
    // GL transforms a light position by the modelview matrix in force when it is set. Under the
    // identity the light is fixed to the eye and does not turn with the shape; its last component
    // of 0 makes it a direction.
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glPopMatrix();
    glEnable(GL_COLOR_MATERIAL);
    // Lets glColor set the ambient and diffuse material, so the colours chosen in frame() still
    // count with lighting on.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Needed because frame() scales the shape unevenly, which would leave normals that are not of
    // unit length and falsify the light.
    glEnable(GL_NORMALIZE);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
}

unsigned make_texture() {
    std::vector<unsigned char> texels(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            unsigned char* t = &texels[4 * (y * 32 + x)];
            // Red grows with x and green with y, from 0 to 248 in steps of 8, so a shifted or
            // flipped coordinate changes the colour. Blue alternates between neighbours: 255 at
            // (1, 0), 0 at (1, 1).
            t[0] = static_cast<unsigned char>(x * 8);
            t[1] = static_cast<unsigned char>(y * 8);
            t[2] = static_cast<unsigned char>(((x ^ y) & 1) * 255);
            t[3] = 255;
        }
    unsigned name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave the
    // texture incomplete, drawn as if there were none.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// The turns a shape is seen at: straight on, from the poles, and at odd angles that put the
// quads' diagonals and the seams across many pixels.
struct Turn {
    // Degrees and then the axis, as glRotated takes them; the axis need not have unit length.
    double angle, x, y, z;
};
constexpr std::array<Turn, 6> TURNS = {{{0, 1, 0, 0},
                                        {90, 1, 0, 0},
                                        {180, 1, 0, 0},
                                        {37, 1, 0.4, 0.2},
                                        {-63, 0.3, 1, 0.5},
                                        {128, 0.2, -0.7, 1}}};

// The defaults describe a plain solid at full cut, so an entry spells out only what differs. The
// positional order is textured, coarse, ratio.
struct Case {
    const char* name;
    std::int64_t geo;
    bool textured = false;
    bool coarse = false;
    double ratio = TORUS_DEFAULT_RATIO;
};

class IndexedShapesTest : public ::testing::TestWithParam<Case> {
  protected:
    // The context has to be current before the renderer and the texture make their GL objects.
    void SetUp() override {
        gl.make_current();
        renderer.setup();
        texture = make_texture();
    }
    // Releases GL objects while `gl` is still alive; a destructor would not make the context
    // current first.
    void TearDown() override {
        gl.make_current();
        renderer.release();
        glDeleteTextures(1, &texture);
    }

    // Every pixel of a frame of the shape at one turn, drawn by `draw`, twice over so that the
    // second copy blends onto the first where depth allows.
    template <class Draw>
    std::vector<unsigned char> frame(const Turn& turn, Draw&& draw) {
        // Order matters: the frame is begun and the light fixed before the turn and the scale,
        // which then apply to both copies.
        gl.begin_frame();
        view_state();
        glRotated(turn.angle, turn.x, turn.y, turn.z);
        glScaled(1.1, 0.9, 1.0);
        for (int copy = 0; copy < 2; ++copy) {
            // The second copy has red 0.7 instead of 0.2, and both have alpha 0.6, so a different
            // order of triangles or a doubled face shows in the blend.
            glColor4f(0.2f + 0.5f * copy, 0.8f, 0.4f, 0.6f);
            draw();
            // Moves the next copy a little aside and in depth, so the two overlap without
            // coinciding.
            glTranslated(0.05, -0.03, 0.02);
        }
        glFinish();
        std::vector<unsigned char> rgba(SIZE * SIZE * 4);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    // Declared before the renderer and so destroyed after it.
    test::GlHarness gl{SIZE, EXTENT};
    GeoRenderer renderer;
    unsigned texture = 0;
};

TEST_P(IndexedShapesTest, DrawTheSamePixelsAsTheQuadricsAndImmediateMode) {
    const Case& c = GetParam();
    const unsigned legacy = legacy_shape_list(c.geo, c.textured, c.coarse, c.ratio);
    // Wraps the legacy list only, which has coordinates but no texture of its own. The renderer is
    // given the texture's name in draw() and binds it itself. Switching texturing off afterwards
    // keeps it out of the next frame.
    auto with_texture = [&](auto&& draw) {
        if (c.textured) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture);
        }
        draw();
        if (c.textured) {
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_TEXTURE_2D);
        }
    };
    std::size_t drawn = 0;
    for (const Turn& turn : TURNS) {
        SCOPED_TRACE(turn.angle);
        const auto before = frame(turn, [&] { with_texture([&] { glCallList(legacy); }); });
        // A failed ASSERT inside this lambda leaves just the lambda; the frame is still read and
        // compared.
        const auto after = frame(turn, [&] {
            if (c.coarse)
                ASSERT_TRUE(renderer.draw_coarse(c.geo, c.ratio));
            else
                renderer.draw(c.geo, 1.0, 1.0, 1.0, c.ratio, c.textured ? texture : 0);
        });
        int differing = 0, first = -1;
        for (std::size_t i = 0; i < before.size(); i += 4) {
            // Counts pixels of the legacy picture that are not black, over all turns, so that two
            // empty frames cannot pass as equal.
            if (before[i] != 0 || before[i + 1] != 0 || before[i + 2] != 0) ++drawn;
            // Compares all four bytes of a pixel exactly, alpha included, with no tolerance.
            if (!std::equal(before.begin() + i, before.begin() + i + 4, after.begin() + i)) {
                ++differing;
                // Keeps the index of the first differing pixel. The message splits it by the width
                // of 160: 805 becomes column 5, row 5, counted from the bottom as glReadPixels
                // returns rows.
                if (first < 0) first = static_cast<int>(i / 4);
            }
        }
        EXPECT_EQ(differing, 0) << "first at " << first % SIZE << "," << first / SIZE;
    }
    EXPECT_GT(drawn, 0u) << "the shape drew nothing to compare";
    glDeleteLists(legacy, 1);
}

// Each shape appears in the styles it has. Coarse entries are all untextured, because draw_coarse
// takes no texture. The name becomes part of the test's name, so it must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryShape, IndexedShapesTest,
    ::testing::Values(
        Case{"cube_wire", GEO_CUBE_WIRE}, Case{"cube", GEO_CUBE},
        Case{"cube_textured", GEO_CUBE, true}, Case{"sphere_wire", GEO_SPHERE_WIRE},
        Case{"sphere", GEO_SPHERE}, Case{"sphere_textured", GEO_SPHERE, true},
        Case{"sphere_coarse", GEO_SPHERE, false, true}, Case{"cone_wire", GEO_CONE_WIRE},
        Case{"cone", GEO_CONE}, Case{"cone_textured", GEO_CONE, true},
        Case{"cone_coarse", GEO_CONE, false, true}, Case{"cylinder_wire", GEO_CYLINDER_WIRE},
        Case{"cylinder", GEO_CYLINDER}, Case{"cylinder_textured", GEO_CYLINDER, true},
        Case{"cylinder_coarse", GEO_CYLINDER, false, true}, Case{"torus_wire", GEO_TORUS_WIRE},
        Case{"torus", GEO_TORUS}, Case{"torus_thick_textured", GEO_TORUS, true, false, 0.37},
        Case{"torus_coarse", GEO_TORUS, false, true, 0.2}, Case{"dodeca_wire", GEO_DODECA_WIRE},
        Case{"dodeca", GEO_DODECA}, Case{"dodeca_textured", GEO_DODECA, true},
        Case{"octa_wire", GEO_OCTA_WIRE}, Case{"octa", GEO_OCTA},
        Case{"tetra_wire", GEO_TETRA_WIRE}, Case{"tetra_textured", GEO_TETRA, true},
        Case{"icosa_wire", GEO_ICOSA_WIRE}, Case{"icosa", GEO_ICOSA},
        Case{"pin_wire", GEO_PIN_WIRE}, Case{"pin", GEO_PIN}, Case{"pin_textured", GEO_PIN, true},
        Case{"grid_wire", GEO_GRID_WIRE}, Case{"grid", GEO_GRID},
        Case{"grid_textured", GEO_GRID, true}, Case{"circle", GEO_CIRCLE},
        Case{"star_textured", GEO_STAR, true}, Case{"cross", GEO_CROSS},
        Case{"cross_textured", GEO_CROSS, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace solvane
