/*
 * Draws node shapes from GL display lists that are compiled once and then called under a scale.
 * The build functions emit a shape into the list being compiled, and GeoRenderer::setup fills
 * tables of plain, textured and coarse lists indexed by geometry id. Toruses also depend on a
 * ratio and are compiled at first use; meshes are compiled when registered. draw falls back from a
 * textured list to the plain one and from there to the sphere. The context owning the lists must
 * be current throughout, and nothing is drawn before setup has run.
 */
#include "gl/render/geometry.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "core/import/mesh_loader.h"
#include "core/spatial/geometry_data.h"
#include "gl/render/gl_debug.h"

namespace solvane {

namespace {

constexpr double PI = std::numbers::pi;
// Cells per side of the wire grid; it takes one line more than this in each direction.
constexpr int GRID_WIRE_SEGMENTS = 8;

// How finely the curved shapes are cut. Interactive frames draw the small glyphs coarse.
struct Tessellation {
    int slices = 16;  // around the axis of spheres, cones and cylinders
    int stacks = 12;  // along the axis of spheres
    int torus_rings = TORUS_RINGS;
    int torus_sides = TORUS_SIDES;
};
constexpr Tessellation FULL{};
// A coarse sphere has 8 × 5 = 40 patches where the full one has 16 × 12 = 192.
constexpr Tessellation COARSE{.slices = 8, .stacks = 5, .torus_rings = 10, .torus_sides = 6};
// The shapes with a coarse variant; the others are cheap already.
constexpr std::array<std::int64_t, 3> COARSE_SOLIDS = {GEO_SPHERE, GEO_CONE, GEO_CYLINDER};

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
    // Passing false makes the object do nothing, which lets build_sphere use one path for wire and
    // solid.
    explicit Unlit(bool active = true) : active_(active) {
        if (active_) glDisable(GL_LIGHTING);
    }
    ~Unlit() {
        if (active_) glEnable(GL_LIGHTING);
    }
    // A copy would switch lighting back on at its own end, possibly before the lines are drawn.
    Unlit(const Unlit&) = delete;
    Unlit& operator=(const Unlit&) = delete;

  private:
    bool active_;
};

struct QuadricDeleter {
    void operator()(GLUquadric* q) const { gluDeleteQuadric(q); }
};
using Quadric = std::unique_ptr<GLUquadric, QuadricDeleter>;

// The quadric is needed only while GLU emits vertices. The list keeps the resulting commands, so
// the quadric can be deleted as soon as the build function returns.
Quadric make_quadric(bool wire, bool textured) {
    Quadric q(gluNewQuadric());
    gluQuadricNormals(q.get(), GLU_SMOOTH);
    gluQuadricDrawStyle(q.get(), wire ? GLU_LINE : GLU_FILL);
    gluQuadricTexture(q.get(), textured ? GL_TRUE : GL_FALSE);
    return q;
}

void build_sphere(bool wire, bool textured, const Tessellation& cut) {
    const Quadric q = make_quadric(wire, textured);
    Unlit unlit(wire);
    gluSphere(q.get(), 1.0, cut.slices, cut.stacks);
}

// A disk at height z facing -Z (the quadric faces +Z; half a turn about X flips it).
void disk_facing_down(GLUquadric* q, double z, int slices) {
    // A half turn, unlike a mirroring, keeps the winding consistent with the normal, so back-face
    // culling treats the disk as facing down. The matrix calls are recorded in the list too, and
    // the push and pop keep them from affecting what is drawn next.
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
        // gluCylinder starts at z = 0 and rises by its height of 2, so it is moved down to span -1
        // to 1.
        glTranslated(0.0, 0.0, -1.0);
        gluCylinder(q.get(), 1.0, top_radius, 2.0, cut.slices, 1);
        glPopMatrix();
    };
    // The wire form is the side only; the end disks are left out.
    if (wire) {
        Unlit unlit;
        side();
        return;
    }
    side();
    disk_facing_down(q.get(), -1.0, cut.slices);
    // A cone ends in a point and needs no top disk. The cylinder's already faces +Z and is not
    // turned.
    if (top_radius > 0.0) {
        glPushMatrix();
        glTranslated(0.0, 0.0, 1.0);
        gluDisk(q.get(), 0.0, 1.0, cut.slices, 1);
        glPopMatrix();
    }
}

void build_cube(bool wire, bool textured) {
    static constexpr std::array<Point2, 4> corner_uv = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    const auto& corners = cube_corners();
    if (wire) {
        Unlit unlit;
        // Each face is outlined by itself, so an edge shared by two faces is drawn twice.
        for (const CubeFace& face : cube_faces()) {
            glBegin(GL_LINE_LOOP);
            for (int c : face.corners) vertex(corners[c]);
            glEnd();
        }
        return;
    }
    glBegin(GL_QUADS);
    for (const CubeFace& face : cube_faces()) {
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
    // One normal serves the whole face, which gives flat shading with hard edges. It must be set
    // before the vertices it applies to.
    auto emit_face = [&](const std::vector<int>& face) {
        normal(face_normal(shape, face));
        for (int v : face) {
            if (textured) tex(spherical_uv(shape.vertices[v]));
            vertex(shape.vertices[v]);
        }
    };
    // The first face decides for the whole shape: triangles all go into one batch, while larger
    // faces, such as the dodecahedron's pentagons, each need a fan of their own. A shape must
    // therefore have at least one face and not mix triangles with larger faces.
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
    // Index rings gives a full turn, the same place as index 0, which is how the last strip below
    // meets the first.
    auto ring_angle = [rings](int i) { return 2.0 * PI * i / rings; };
    auto side_angle = [sides](int j) { return 2.0 * PI * j / sides; };
    if (wire) {
        Unlit unlit;
        // First the loops around the tube, one per ring, then those along the ring, one per side.
        // A line loop closes itself, so the indices stop one short of the full turn.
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
        // A strip does not close itself, so j runs up to and including sides. The repeated seam
        // vertices also let the texture coordinate reach 1 instead of jumping back to 0.
        for (int j = 0; j <= sides; ++j)
            for (int k = 0; k < 2; ++k) {
                // k alternates between ring i and ring i + 1, the vertex order a quad strip
                // expects.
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
        // The outline is a list of (radius, z) points, turned about the z axis: one copy per
        // slice, then circles joining the copies.
        const std::vector<Point2> outline = pin_outline();
        for (int i = 0; i < PIN_SLICES; ++i) {
            const double c = std::cos(slice_angle(i)), s = std::sin(slice_angle(i));
            glBegin(GL_LINE_STRIP);
            for (const Point2& p : outline) glVertex3d(p[0] * c, p[0] * s, p[1]);
            glEnd();
        }
        // The first and last outline points get no circle. Written as k + 1 < size(), the test
        // also holds for an empty outline, where size() - 1 would wrap around.
        for (std::size_t k = 1; k + 1 < outline.size(); ++k) {
            glBegin(GL_LINE_LOOP);
            for (int i = 0; i < PIN_SLICES; ++i)
                glVertex3d(outline[k][0] * std::cos(slice_angle(i)),
                           outline[k][0] * std::sin(slice_angle(i)), outline[k][1]);
            glEnd();
        }
        return;
    }
    // Every band brings normals for both of its rings, so two bands meeting at the same ring can
    // be lit differently and show an edge there.
    for (const PinBand& band : pin_bands()) {
        glBegin(GL_QUAD_STRIP);
        // The last step repeats the first angle with u = 1, closing the strip without a break in
        // the texture.
        for (int i = 0; i <= PIN_SLICES; ++i) {
            const double u = double(i) / PIN_SLICES;
            const double c = std::cos(2.0 * PI * u), s = std::sin(2.0 * PI * u);
            for (const PinRing& ring : {band.upper, band.lower}) {
                glNormal3d(ring.normal_radial * c, ring.normal_radial * s, ring.normal_z);
                // The texture's height follows z: 0 at the tip plane z = 0 and 1 at PIN_TOP.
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
            // With 8 segments, i = 0 gives -s, i = 4 gives 0 and i = 8 gives s, so both borders
            // are included.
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
    glNormal3d(0.0, 0.0, 1.0);
    for (int i = 0; i < 4; ++i) {
        if (textured) tex(uv[i]);
        glVertex3d(corners[i][0], corners[i][1], 0.0);
    }
    glNormal3d(0.0, 0.0, -1.0);
    // The same corners in reverse order wind the other way, so with back-face culling the sheet is
    // still visible from below. Each corner keeps its texture coordinate, so the image appears
    // mirrored from that side.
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
    // Side 1 reverses the rim and flips the normal together; changing just one of them would leave
    // that side culled or wrongly lit. The outline must not be empty, as its first point is read
    // below.
    for (int side = 0; side < 2; ++side) {
        std::vector<Point2> rim = outline;
        if (side == 1) std::reverse(rim.begin(), rim.end());
        glNormal3d(0.0, 0.0, side == 0 ? 1.0 : -1.0);
        glBegin(GL_TRIANGLE_FAN);
        marker_vertex({0.0, 0.0}, textured);
        for (const Point2& p : rim) marker_vertex(p, textured);
        // A fan stays open unless its first rim point is given again.
        marker_vertex(rim.front(), textured);
        glEnd();
    }
}

void build_cross(bool textured) {
    const auto bars = cross_bars();
    glBegin(GL_QUADS);
    glNormal3d(0.0, 0.0, 1.0);
    for (const auto& bar : bars)
        for (const Point2& p : bar) marker_vertex(p, textured);
    glNormal3d(0.0, 0.0, -1.0);
    // Reading each bar backwards turns its winding to match the downward normal.
    for (const auto& bar : bars)
        for (auto it = bar.rbegin(); it != bar.rend(); ++it) marker_vertex(*it, textured);
    glEnd();
}

// Emits the shape for an id into the list being compiled; false for ids with no shape of
// their own.
bool build_shape(std::int64_t geo_id, bool textured, const Tessellation& cut = FULL) {
    // Wire and solid ids share a case, and this flag tells them apart. The cut reaches only
    // spheres, cones and cylinders; the other shapes ignore it. Torus ids end in the default,
    // since their ratio is not known here.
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
        case GEO_CIRCLE:
            build_fan_marker(circle_outline(), textured);
            return true;
        case GEO_STAR:
            build_fan_marker(star_outline(), textured);
            return true;
        case GEO_CROSS:
            build_cross(textured);
            return true;
        default:
            return false;
    }
}

// A list whose build failed is completed with a sphere, so that the id still draws.
unsigned compile_list(const std::function<void()>& build, bool textured) {
    const unsigned list = glGenLists(1);
    // GL_COMPILE records the commands without running them, so building a list draws nothing and
    // leaves the current lighting state alone.
    glNewList(list, GL_COMPILE);
    try {
        build();
    } catch (...) {
        build_sphere(false, textured, FULL);
    }
    glEndList();
    return list;
}

// The solids that get a second list with texture coordinates. The torus is missing because
// ensure_torus_list makes its textured form, and registered meshes are drawn without texture.
constexpr std::array<std::int64_t, 13> TEXTURED_SOLIDS = {
    GEO_CUBE, GEO_SPHERE, GEO_CONE,   GEO_CYLINDER, GEO_GRID,  GEO_PIN, GEO_TETRA,
    GEO_OCTA, GEO_ICOSA,  GEO_DODECA, GEO_CIRCLE,   GEO_CROSS, GEO_STAR};

// Packs everything a torus list depends on into one number: the ratio key in the low 32 bits, then
// one bit each for textured, solid and coarse. A full-detail, textured solid with ratio key 25
// gives 2^33 + 2^32 + 25. The cast to 32 bits keeps a negative key from spreading into the flag
// bits.
std::uint64_t torus_key(std::int64_t geo_id, bool textured, ShapeDetail detail, int ratio_key) {
    return (static_cast<std::uint64_t>(detail == ShapeDetail::Coarse) << 34) |
           (static_cast<std::uint64_t>(geo_id == GEO_TORUS) << 33) |
           (static_cast<std::uint64_t>(textured) << 32) | static_cast<std::uint32_t>(ratio_key);
}

}  // namespace

// A ratio of 0.75 gives 15 pixels; anything below 0.1 is held at 2 so that the point stays
// visible.
double point_glyph_size(double ratio) {
    return std::max(2.0, ratio * 20.0);
}

void GeoRenderer::setup() {
    if (ready_) return;
    // call_scaled stretches normals along with the shape; GL has to bring them back to unit length
    // or the lighting would change with a node's size.
    glEnable(GL_NORMALIZE);
    for (std::int64_t id = 0; id < GEO_COUNT; ++id) {
        // These ids keep 0 in the table. An id that build_shape does not know has to be skipped
        // here as well: its list would be empty but not 0, and draw would show nothing instead of
        // the sphere.
        if (id == GEO_POINT || id == GEO_TORUS_WIRE || id == GEO_TORUS || id == GEO_MESH ||
            id == GEO_LINE || id == GEO_LINE_PRISM)
            continue;
        plain_[id] = compile_list([id] { build_shape(id, false); }, false);
    }
    for (std::int64_t id : TEXTURED_SOLIDS)
        textured_[id] = compile_list([id] { build_shape(id, true); }, true);
    for (std::int64_t id : COARSE_SOLIDS)
        coarse_[id] = compile_list([id] { build_shape(id, false, COARSE); }, false);
    ready_ = true;
    check_gl("shape setup");
}

void GeoRenderer::release() {
    auto drop = [](unsigned& list) {
        if (list != 0) glDeleteLists(list, 1);
        // Zero means "no list" to draw and draw_coarse, so a deleted name cannot be called again.
        list = 0;
    };
    for (unsigned& list : plain_) drop(list);
    for (unsigned& list : textured_) drop(list);
    for (unsigned& list : coarse_) drop(list);
    for (auto& [key, list] : tori_) drop(list);
    for (auto& [key, list] : meshes_) drop(list);
    tori_.clear();
    meshes_.clear();
    // Lets setup compile everything anew, for instance in a new context. Meshes have to be
    // registered again by the caller.
    ready_ = false;
}

void GeoRenderer::register_mesh(std::int64_t mesh_id, const MeshData& mesh) {
    // Registering an id again replaces its mesh; the old list is deleted first, or its name would
    // be lost.
    if (auto it = meshes_.find(mesh_id); it != meshes_.end()) {
        glDeleteLists(it->second, 1);
        meshes_.erase(it);
    }
    const unsigned list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    const auto count = static_cast<std::int64_t>(mesh.vertices.size());
    // Normals are used only when there is exactly one per vertex, which also keeps the index below
    // within the array.
    const bool has_normals = mesh.normals.size() == mesh.vertices.size();
    for (const auto& face : mesh.faces) {
        // A face naming a vertex the mesh does not have is dropped, not read out of bounds.
        if (std::any_of(face.begin(), face.end(), [&](auto v) { return v < 0 || v >= count; }))
            continue;
        for (std::int32_t v : face) {
            if (has_normals) glNormal3fv(mesh.normals[v].data());
            glVertex3fv(mesh.vertices[v].data());
        }
    }
    glEnd();
    glEndList();
    meshes_.emplace(mesh_id, list);
    check_gl("mesh registration");
}

unsigned GeoRenderer::ensure_torus_list(std::int64_t geo_id, bool textured, double ratio,
                                        ShapeDetail detail) {
    // The ratio is reduced to a key and the shape is built from the key's own ratio, so all ratios
    // sharing a key share one list whichever of them came first.
    const int ratio_key = torus_ratio_key(ratio);
    const std::uint64_t key = torus_key(geo_id, textured, detail, ratio_key);
    if (auto it = tori_.find(key); it != tori_.end()) return it->second;
    const bool wire = geo_id != GEO_TORUS;
    const double rounded = torus_ratio_of_key(ratio_key);
    const Tessellation& cut = detail == ShapeDetail::Coarse ? COARSE : FULL;
    // First use compiles a list, which GL does not allow while another list is open. A list meant
    // to contain a torus therefore needs this call before its own glNewList.
    const unsigned list = compile_list([=] { build_torus(rounded, wire, textured && !wire, cut); },
                                       textured && !wire);
    tori_.emplace(key, list);
    return list;
}

// The push and pop confine the scale to this shape, leaving the caller's matrix as it was.
void GeoRenderer::call_scaled(unsigned list, double rx, double ry, double rz) {
    glPushMatrix();
    glScaled(rx, ry, rz);
    glCallList(list);
    glPopMatrix();
}

// Draws without texture and without a scale of its own, so the caller's matrix must already hold
// the radii. False means that nothing was drawn and the caller has to draw the shape another way.
bool GeoRenderer::draw_coarse(std::int64_t geo_id, double ratio) {
    if (!ready_) return false;
    if (geo_id == GEO_TORUS) {
        glCallList(ensure_torus_list(geo_id, false, ratio, ShapeDetail::Coarse));
        return true;
    }
    const bool in_table = geo_id >= 0 && geo_id < GEO_COUNT;
    if (!in_table || coarse_[geo_id] == 0) return false;
    glCallList(coarse_[geo_id]);
    return true;
}

void GeoRenderer::draw(std::int64_t geo_id, double rx, double ry, double rz, double ratio,
                       unsigned gl_tex_name, std::int64_t mesh_id) {
    if (!ready_) return;
    if (geo_id == GEO_MESH) {
        if (auto it = meshes_.find(mesh_id); it != meshes_.end()) {
            // Imported meshes are often open or inconsistently wound.
            glDisable(GL_CULL_FACE);
            call_scaled(it->second, rx, ry, rz);
            // Culling is switched on here whatever it was before; callers are expected to draw
            // with it enabled.
            glEnable(GL_CULL_FACE);
            return;
        }
        // A mesh id that is not registered is drawn as a sphere, with the node's texture if it has
        // one.
        geo_id = GEO_SPHERE;
    }
    if (geo_id == GEO_POINT) {
        // A point ignores the radii; its size in pixels comes from the ratio alone. The lighting
        // state is put back as found, so unlit callers stay unlit.
        const bool lit = glIsEnabled(GL_LIGHTING);
        glDisable(GL_LIGHTING);
        glPointSize(static_cast<float>(point_glyph_size(ratio)));
        glBegin(GL_POINTS);
        glVertex3d(0.0, 0.0, 0.0);
        glEnd();
        glPointSize(1.0f);
        if (lit) glEnable(GL_LIGHTING);
        return;
    }
    // Texture name 0 stands for no texture, and wire shapes never take one.
    const bool textured = gl_tex_name > 0 && !is_wire_geometry(geo_id);
    auto with_texture = [&](unsigned list) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, gl_tex_name);
        call_scaled(list, rx, ry, rz);
        // Unbinding and disabling afterwards keeps the texture off the shapes drawn next.
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    };
    if (geo_id == GEO_TORUS || geo_id == GEO_TORUS_WIRE) {
        const unsigned list = ensure_torus_list(geo_id, textured, ratio);
        if (textured)
            with_texture(list);
        else
            call_scaled(list, rx, ry, rz);
        return;
    }
    // The range test comes before any table access, so an unknown id ends up as the plain sphere
    // instead of reading outside the arrays.
    const bool in_table = geo_id >= 0 && geo_id < GEO_COUNT;
    if (textured && in_table && textured_[geo_id] != 0) {
        with_texture(textured_[geo_id]);
        return;
    }
    unsigned list = in_table ? plain_[geo_id] : 0;
    if (list == 0) list = plain_[GEO_SPHERE];
    if (list != 0) call_scaled(list, rx, ry, rz);
}

}  // namespace solvane
