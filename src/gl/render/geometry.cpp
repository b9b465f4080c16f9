#include "gl/render/geometry.h"

#include <GL/gl.h>

#include <algorithm>
#include <functional>

#include "core/import/mesh_loader.h"
#include "core/spatial/geometry_data.h"
#include "core/spatial/shape_mesh.h"
#include "gl/render/gl_debug.h"

namespace solvane {

namespace {

// Wire shapes draw unlit; the enable at the end is part of the list, so any wire list leaves
// lighting on.
class Unlit {
  public:
    Unlit() { glDisable(GL_LIGHTING); }
    ~Unlit() { glEnable(GL_LIGHTING); }
    Unlit(const Unlit&) = delete;
    Unlit& operator=(const Unlit&) = delete;
};

// The shapes with a coarse variant; the others are cheap already.
constexpr std::array<std::int64_t, 3> COARSE_SOLIDS = {GEO_SPHERE, GEO_CONE, GEO_CYLINDER};

// Client arrays are read when a list is compiled: the list keeps its own copy of the vertices,
// and the arrays are off again before anything else draws.
class MeshArrays {
  public:
    MeshArrays(const ShapeMesh& mesh, bool textured) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, mesh.positions.data());
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
        if (textured) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, mesh.uvs.data());
        }
    }
    ~MeshArrays() {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    MeshArrays(const MeshArrays&) = delete;
    MeshArrays& operator=(const MeshArrays&) = delete;
};

// Emits a shape's shared-vertex mesh into the list being compiled: one indexed draw of its
// triangles, or of its lines, unlit, for a wire.
void emit_mesh(const ShapeMesh& mesh) {
    if (mesh.positions.empty()) return;
    const MeshArrays arrays(mesh, !mesh.uvs.empty());
    if (!mesh.lines.empty()) {
        const Unlit unlit;
        glDrawElements(GL_LINES, static_cast<GLsizei>(mesh.lines.size()), GL_UNSIGNED_INT,
                       mesh.lines.data());
        return;
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.triangles.size()), GL_UNSIGNED_INT,
                   mesh.triangles.data());
}

// Emits the shape for an id into the list being compiled; false for ids with no shape of
// their own. Pieces are placed with the matrix calls the quadric shapes were drawn with, so that
// their vertices and normals are transformed exactly as before.
bool build_shape(std::int64_t geo_id, bool textured, const ShapeCut& cut = FULL_SHAPE_CUT,
                 double ratio = TORUS_DEFAULT_RATIO) {
    const std::vector<ShapePart> parts = shape_parts(
        geo_id, ratio, textured ? ShapeTexturing::Textured : ShapeTexturing::Plain, cut);
    if (parts.empty()) return false;
    for (const ShapePart& part : parts) {
        const bool placed = part.placement != ShapePlacement{};
        if (placed) {
            glPushMatrix();
            glTranslated(0.0, 0.0, part.placement.z);
            if (part.placement.flipped) glRotated(180.0, 1.0, 0.0, 0.0);
        }
        emit_mesh(part.mesh);
        if (placed) glPopMatrix();
    }
    return true;
}

// A list whose build failed is completed with a sphere, so that the id still draws.
unsigned compile_list(const std::function<void()>& build, bool textured) {
    const unsigned list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    try {
        build();
    } catch (...) {
        (void)build_shape(GEO_SPHERE, textured);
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
    glEnable(GL_NORMALIZE);
    for (std::int64_t id = 0; id < GEO_COUNT; ++id) {
        if (id == GEO_POINT || id == GEO_TORUS_WIRE || id == GEO_TORUS || id == GEO_MESH ||
            id == GEO_LINE || id == GEO_LINE_PRISM)
            continue;
        plain_[id] = compile_list([id] { build_shape(id, false); }, false);
    }
    for (std::int64_t id : TEXTURED_SOLIDS)
        textured_[id] = compile_list([id] { build_shape(id, true); }, true);
    for (std::int64_t id : COARSE_SOLIDS)
        coarse_[id] = compile_list([id] { build_shape(id, false, COARSE_SHAPE_CUT); }, false);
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
    const int ratio_key = torus_ratio_key(ratio);
    const std::uint64_t key = torus_key(geo_id, textured, detail, ratio_key);
    if (auto it = tori_.find(key); it != tori_.end()) return it->second;
    const bool solid_textured = textured && geo_id == GEO_TORUS;
    const double rounded = torus_ratio_of_key(ratio_key);
    const ShapeCut& cut = detail == ShapeDetail::Coarse ? COARSE_SHAPE_CUT : FULL_SHAPE_CUT;
    const unsigned list = compile_list(
        [=] { (void)build_shape(geo_id, solid_textured, cut, rounded); }, solid_textured);
    tori_.emplace(key, list);
    return list;
}

void GeoRenderer::call_scaled(unsigned list, double rx, double ry, double rz) {
    // Glyphs come at unit scale, their size in their matrix: a scaling by one would only cost
    // every glyph a matrix product, a push and a pop.
    if (rx == 1.0 && ry == 1.0 && rz == 1.0) {
        glCallList(list);
        return;
    }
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
