/*
 * Builds the scenes the export tests share and measures them in two independent ways. The solid
 * scene has a matching set of inputs, and the rich scene extends both with hidden, textured, wire,
 * linked and grouped nodes. One measurement works out bounds and triangle counts from the shapes
 * and draw matrices; the other reads an exported file back through Assimp and sums up its node
 * tree. A test exports a scene, takes both measurements and compares them. The ids of meshes and
 * textures must agree between the node lists and the inputs.
 */
#pragma once

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "core/export/export_model.h"
#include "core/export/scene_collect.h"
#include "core/import/mesh_loader.h"
#include "core/spatial/drawn_nodes.h"
#include "core/spatial/scene.h"
#include "core/spatial/shape_mesh.h"
#include "core/spatial/topology.h"
#include "support/test_nodes.h"

namespace solvane::test {

// A 1x1 PNG, the smallest image a textured glyph can show.
inline const std::string TINY_PNG(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
    "\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\xfc\xcf"
    "\xc0\x50\x0f\x00\x04\x85\x01\x80\x84\xa9\x8c\x21\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60"
    "\x82",
    70);

// Gives the common fields of a glyph; callers set scale, rotation, ratio or topology afterwards
// through the returned pointer, before the scene is built.
inline NodePtr glyph(std::int64_t id, std::int64_t parent, Vec3 at, std::int64_t geometry,
                     Rgba colour = {200, 40, 40, 255}) {
    NodePtr n = make_node(id, parent, at);
    n->geometry = geometry;
    n->color_r = colour.r;
    n->color_g = colour.g;
    n->color_b = colour.b;
    n->color_a = colour.a;
    return n;
}

// A link hangs below its first end and names the second in its extras. link(16, 2, 3, GEO_LINE)
// has parent 2, child_id 3 and no offset of its own.
inline NodePtr link(std::int64_t id, std::int64_t a_end, std::int64_t b_end,
                    std::int64_t geometry) {
    NodePtr n = glyph(id, a_end, Vec3::Zero(), geometry, {200, 200, 200, 255});
    n->type = NODE_TYPE_LINK;
    n->ratio = 0.05;
    n->extras.set("child_id", b_end);
    return n;
}

inline Scene scene_of(NodeList nodes) {
    return Scene(std::make_shared<NodeList>(std::move(nodes)));
}

// Solid glyphs only, one of them sheared (a rotated child of an unevenly stretched, rotated
// parent), one an imported mesh (id 3 of `solid_meshes`): their bounds can be worked out from
// the shapes alone.
inline NodeList solid_nodes() {
    NodePtr world = make_node(1, 0, {}, NODE_TYPE_WORLD);
    // The stretch is what shears glyph 11: its own rotation sits inside a frame three times as
    // long in x, so its axes are no longer at right angles in the world.
    NodePtr stretched = glyph(10, 0, {-6, 2, 1}, GEO_CUBE, {30, 90, 200, 255});
    stretched->scale_x = 3.0;
    stretched->rotate_z = 30.0;
    NodePtr sheared = glyph(11, 10, {1, 0, 0}, GEO_SPHERE, {30, 200, 90, 255});
    sheared->rotate_x = 45.0;
    sheared->rotate_y = 20.0;
    NodePtr torus = glyph(7, 0, {0, -6, 0}, GEO_TORUS, {240, 200, 0, 255});
    torus->ratio = 0.25;
    NodePtr mesh = glyph(15, 0, {4, 4, -3}, GEO_MESH, {120, 120, 120, 255});
    mesh->mesh_id = 3;
    // The order matters: rich_nodes labels nodes[2], which has to be id 3, and the draw limit test
    // expects 2, 3 and 4 to come first.
    return {world,
            glyph(2, 0, {0, 0, 0}, GEO_CUBE),
            glyph(3, 0, {5, 0, 0}, GEO_CUBE),
            glyph(4, 0, {0, 5, 0}, GEO_CUBE, {40, 200, 40, 255}),
            glyph(5, 0, {-5, 0, 0}, GEO_SPHERE, {40, 40, 200, 128}),
            stretched,
            sheared,
            torus,
            mesh};
}

// A tetrahedron-like mesh at unit size, as the mesh loader hands it over.
inline MeshData pyramid_mesh() {
    MeshData mesh;
    mesh.name = "pyramid";
    mesh.vertices = {{0, 1, 0}, {-0.8f, -0.5f, 0.5f}, {0.8f, -0.5f, 0.5f}, {0, -0.5f, -0.9f}};
    // Each face runs counter-clockwise seen from outside. For {0, 1, 2} the cross product of its
    // edges is (0, 0.8, 2.4), which points out of the front.
    mesh.faces = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
    // Every vertex gets one normal, its own direction from the origin scaled to length 1. (0,
    // -0.5, -0.9) has length about 1.03 and gives about (0, -0.49, -0.87). No vertex lies at the
    // origin, so the length is never zero.
    for (const auto& v : mesh.vertices) {
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        mesh.normals.push_back({static_cast<float>(v[0] / length),
                                static_cast<float>(v[1] / length),
                                static_cast<float>(v[2] / length)});
    }
    return mesh;
}

inline ExportInputs solid_inputs() {
    ExportInputs inputs;
    // Key 3 is the mesh_id of glyph 15. solid_totals looks it up with at(), which throws if the
    // two drift apart.
    inputs.meshes.emplace(3, pyramid_mesh());
    return inputs;
}

// Everything a frame draws: the solids, a hidden glyph, a wire shape, a textured cube, a flat
// textured World Grid with a child, a wire globe, a point, the three kinds of link, a Plot and a
// Surface.
inline NodeList rich_nodes() {
    NodeList nodes = solid_nodes();
    // Placed far outside the rest of the scene, so exporting it by mistake would also move the
    // bounds.
    NodePtr hidden = glyph(6, 0, {100, 100, 100}, GEO_CUBE);
    hidden->hide = 1;
    hidden->text = "Hidden";
    nodes.push_back(hidden);
    nodes[2]->text = "Alpha";
    nodes.push_back(glyph(9, 0, {0, 0, 6}, GEO_CUBE_WIRE, {255, 255, 255, 255}));
    NodePtr textured = glyph(25, 0, {8, 0, 0}, GEO_CUBE, {255, 255, 255, 255});
    // Glyph 25 and the World Grid 12 share texture 5, so one image has to serve two materials.
    textured->texture_id = 5;
    nodes.push_back(textured);
    NodePtr plate = glyph(12, 0, {0, 0, -10}, GEO_GRID, {90, 120, 160, 255});
    plate->type = NODE_TYPE_GRID;
    plate->texture_id = 5;
    set_grid_extents(*plate, -30, 30, -20, 20);
    nodes.push_back(plate);
    nodes.push_back(glyph(26, 12, {10, 5, 0}, GEO_PIN, {250, 200, 60, 255}));
    NodePtr globe = glyph(13, 0, {0, 40, 0}, GEO_SPHERE_WIRE, {90, 120, 160, 255});
    globe->type = NODE_TYPE_GRID;
    nodes.push_back(globe);
    NodePtr point = glyph(14, 0, {3, 3, 3}, GEO_POINT, {255, 0, 255, 255});
    point->ratio = 0.3;
    nodes.push_back(point);
    // The ends are glyphs of solid_nodes: 2 to 3, 4 to 5 and 2 to 4. Changing those ids there
    // breaks the links here.
    nodes.push_back(link(16, 2, 3, GEO_LINE));
    nodes.push_back(link(18, 4, 5, GEO_CYLINDER));
    nodes.push_back(link(19, 2, 4, GEO_LINE_PRISM));
    NodePtr plot = glyph(20, 0, {0, -20, 0}, GEO_SPHERE, {255, 128, 0, 255});
    plot->topo = TOPO_PLOT;
    nodes.push_back(plot);
    // Ids 21 to 23 hang below the Plot at (0, 0, 0), (10, 5, 0) and (20, 10, 0).
    for (int i = 0; i < 3; ++i)
        nodes.push_back(glyph(21 + i, 20, {10.0 * i, 5.0 * i, 0}, GEO_SPHERE, {0, 128, 255, 255}));
    NodePtr surface = glyph(30, 0, {-20, -20, 0}, GEO_CUBE, {100, 100, 100, 255});
    surface->topo = TOPO_SURFACE;
    nodes.push_back(surface);
    // Integer division makes a two by two grid below the Surface: ids 31 to 34 at (0, 0, 0), (10,
    // 0, 2), (0, 10, 4) and (10, 10, 6).
    for (int i = 0; i < 4; ++i)
        nodes.push_back(glyph(31 + i, 30, {10.0 * (i % 2), 10.0 * (i / 2), 2.0 * i}, GEO_CUBE,
                              {0, 255, 0, 200}));
    return nodes;
}

inline ExportInputs rich_inputs() {
    ExportInputs inputs = solid_inputs();
    // The image is given as bytes in memory, so the scene needs no picture on disk. Tests of image
    // files replace this entry.
    inputs.textures.emplace(5, TextureImage{.bytes = TINY_PNG});
    return inputs;
}

// What the shapes alone say: the world bounds of every drawn glyph's mesh at its draw matrix,
// and its triangle count.
struct ShapeTotals {
    // The bounds start inside out, so the first vertex replaces both. With no vertex they stay
    // infinite.
    Vec3 min = Vec3::Constant(INFINITY), max = Vec3::Constant(-INFINITY);
    std::size_t triangles = 0;
};

// Adds up each glyph's own mesh and nothing else, so it suits scenes like solid_nodes, without
// links, Plots or Surfaces. It takes no numbers from the export model, which keeps it an
// independent check.
inline ShapeTotals solid_totals(Scene& scene, const ExportInputs& inputs) {
    ShapeTotals totals;
    const NodeList& list = scene.nodes();
    for (std::size_t row : drawn_glyph_rows(list, false, std::nullopt)) {
        const Node& n = *list[row];
        // Draw matrices are indexed by row in the node list, not by node id.
        const Mat4 m = to_mat4(scene.draw_data().matrix[row]);
        std::vector<Vec3> vertices;
        if (n.geometry == GEO_MESH) {
            const MeshData& mesh = inputs.meshes.at(n.mesh_id);
            for (const auto& v : mesh.vertices) vertices.emplace_back(v[0], v[1], v[2]);
            totals.triangles += mesh.faces.size();
        } else {
            // Positions are a flat array of three numbers per vertex, and triangles a flat array
            // of three indices per triangle, hence the division by three below.
            const ShapeMesh shape = shape_mesh(n.geometry, n.ratio);
            for (std::size_t v = 0; v < shape.vertex_count(); ++v)
                vertices.emplace_back(shape.positions[3 * v], shape.positions[3 * v + 1],
                                      shape.positions[3 * v + 2]);
            totals.triangles += shape.triangles.size() / 3;
        }
        for (const Vec3& v : vertices) {
            // homogeneous() appends a 1 so that the matrix's translation applies; head<3>() then
            // drops the fourth component.
            const Vec3 w = (m * v.homogeneous()).head<3>();
            totals.min = totals.min.cwiseMin(w);
            totals.max = totals.max.cwiseMax(w);
        }
    }
    return totals;
}

// A file read back by the mesh library, with the world bounds and counts it holds.
struct Reimported {
    // The importer owns the aiScene it reads, so it is kept here for as long as the scene pointer
    // is used. Being on the heap, it stays in place when this struct is moved.
    std::unique_ptr<Assimp::Importer> importer = std::make_unique<Assimp::Importer>();
    const aiScene* scene = nullptr;
    Vec3 min = Vec3::Constant(INFINITY), max = Vec3::Constant(-INFINITY);
    // Bounds of the vertices that some triangle uses; those that belong to lines or points alone
    // count in min and max but not here.
    Vec3 triangle_min = Vec3::Constant(INFINITY), triangle_max = Vec3::Constant(-INFINITY);
    std::size_t nodes = 0;            // every node but the root
    std::size_t mesh_references = 0;  // meshes placed by nodes
    std::size_t triangles = 0;        // placed
};

// Goes down the tree multiplying transforms, parent first, and adds to r as it goes. A mesh placed
// by two nodes is counted twice, with its triangles, since each placement is drawn.
inline void walk(Reimported& r, const aiNode* node, const aiMatrix4x4& parent) {
    const aiMatrix4x4 world = parent * node->mTransformation;
    if (node->mParent != nullptr) ++r.nodes;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        ++r.mesh_references;
        const aiMesh* mesh = r.scene->mMeshes[node->mMeshes[i]];
        // Marks the vertices in a first pass over the faces, so the pass over the vertices can
        // tell them apart. Faces with one or two indices are points and lines and mark nothing.
        std::vector<bool> in_triangle(mesh->mNumVertices, false);
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            if (mesh->mFaces[f].mNumIndices == 3) {
                ++r.triangles;
                for (unsigned k = 0; k < 3; ++k) in_triangle[mesh->mFaces[f].mIndices[k]] = true;
            }
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D p = world * mesh->mVertices[v];
            const Vec3 w(p.x, p.y, p.z);
            r.min = r.min.cwiseMin(w);
            r.max = r.max.cwiseMax(w);
            if (in_triangle[v]) {
                r.triangle_min = r.triangle_min.cwiseMin(w);
                r.triangle_max = r.triangle_max.cwiseMax(w);
            }
        }
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) walk(r, node->mChildren[c], world);
}

// With flags at 0 no post-processing step joins, splits or drops anything, so the counts are those
// of the file. If reading fails, scene is null and the totals keep their starting values; callers
// check scene first and print the importer's error string.
inline Reimported reimport(const std::filesystem::path& file, unsigned flags = 0) {
    Reimported r;
    r.scene = r.importer->ReadFile(file.string(), flags);
    if (r.scene != nullptr && r.scene->mRootNode != nullptr)
        walk(r, r.scene->mRootNode, aiMatrix4x4());
    return r;
}

}  // namespace solvane::test
