/*
 * Flattens a scene into an export model of meshes, materials and placed instances.
 * collect_export_model walks the drawn glyphs, then links, then the plots and surfaces laid over
 * child nodes, and hands them to one ModelBuilder. Shapes and grids become instances of cached
 * meshes, while lines, points, prisms and surfaces gather in four merged meshes in world units
 * with their colours on the vertices. finish() has to be the last call, because it appends the
 * merged meshes and moves the model out. A progress callback that answers false ends the work with
 * no model.
 */
#include "core/export/scene_collect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>

#include "core/spatial/drawn_nodes.h"
#include "core/spatial/geometry_data.h"
#include "core/spatial/grid_geometry.h"
#include "core/spatial/link_ends.h"
#include "core/spatial/link_geometry.h"
#include "core/spatial/scene.h"
#include "core/spatial/shape_mesh.h"
#include "core/spatial/topology_overlay.h"
#include "core/spatial/visibility.h"

namespace solvane {

namespace {

// Lattice lines over a grid's surface are drawn at half its alpha.
constexpr double LATTICE_ALPHA_OVER_SURFACE = 0.5;
// Prisms are never thinner than this on either side, as the link pass draws them.
constexpr std::size_t PROGRESS_STEP = 4096;

Rgba node_rgba(const Node& n) {
    return {colour_byte(n.color_r), colour_byte(n.color_g), colour_byte(n.color_b),
            colour_byte(n.color_a)};
}

// Node 12 with the text "Hub" is named "12 Hub"; without text it is just "12".
std::string node_name(const Node& n) {
    std::string name = std::to_string(n.id);
    if (!n.text.empty()) name += " " + n.text;
    return name;
}

bool finite(const Mat4& m) {
    return m.allFinite();
}

void push(std::vector<float>& out, double x, double y, double z) {
    out.push_back(static_cast<float>(x));
    out.push_back(static_cast<float>(y));
    out.push_back(static_cast<float>(z));
}

void push(std::vector<float>& out, const Point3& p) {
    push(out, p[0], p[1], p[2]);
}

void push_colour(std::vector<std::uint8_t>& out, const Rgba& c) {
    for (int v : {c.r, c.g, c.b, c.a}) out.push_back(static_cast<std::uint8_t>(v));
}

// Meshes merged in world units from many nodes (lines, points, prisms, surfaces), each vertex
// carrying the colour of the node it came from.
struct WorldMesh {
    ExportMesh mesh;
    // The count is read before the vertex is appended, so it is the new vertex's own index.
    // Normals must be passed for all vertices of a mesh or for none, or they would no longer line
    // up with the positions: prisms and surfaces pass them, lines and points do not.
    std::uint32_t add(const Point3& p, const Rgba& colour, const Point3* normal = nullptr) {
        const auto index = static_cast<std::uint32_t>(mesh.vertex_count());
        push(mesh.positions, p);
        push_colour(mesh.colours, colour);
        if (normal != nullptr) push(mesh.normals, *normal);
        return index;
    }
};

// Instances, caches and frames refer to meshes, materials and frames by their position in the
// model's lists. Those lists may therefore only grow at the end while building; removing or
// reordering an entry would redirect every index already given out.
class ModelBuilder {
  public:
    ModelBuilder(Scene& scene, const ExportInputs& inputs) : scene_(scene), inputs_(inputs) {
        lines_.mesh = {.name = "Lines", .kind = PrimitiveKind::Lines};
        points_.mesh = {.name = "Points", .kind = PrimitiveKind::Points};
        prisms_.mesh = {.name = "Prisms", .kind = PrimitiveKind::Triangles};
        surfaces_.mesh = {.name = "Surfaces", .kind = PrimitiveKind::Triangles};
    }

    void add_glyph(const Node& n, const Mat4& matrix, std::optional<std::size_t> frame) {
        // One NaN or infinity in the matrix drops the node as a whole, before it can reach a
        // merged mesh that other nodes share.
        if (!finite(matrix)) return;
        if (n.type == NODE_TYPE_GRID) {
            add_grid(n, matrix);
        } else if (n.geometry == GEO_POINT) {
            // A point keeps just the translation column of its matrix, since it has no extent to
            // turn or scale.
            points_.add({matrix(0, 3), matrix(1, 3), matrix(2, 3)}, node_rgba(n));
        } else {
            add_shape(n, matrix, frame);
        }
    }

    // The frame a parent hands its children: its basis at its position, one per parent.
    std::optional<std::size_t> frame_of(const SceneTransforms& transforms, std::size_t row) {
        if (row >= transforms.size()) return std::nullopt;
        const std::int64_t parent = transforms.eff_parent[row];
        if (parent < 0 || static_cast<std::size_t>(parent) >= transforms.size())
            return std::nullopt;
        // The next free index is claimed before the frame is known to be usable. With two frames
        // stored, a new parent gets index 2, and its other children find 2 again without computing
        // anything.
        const auto [it, added] = frames_.try_emplace(parent, model_.frames.size());
        if (added) {
            Mat4 frame = Mat4::Identity();
            // The basis is looked up by the child's row although the map is keyed by the parent's,
            // so the first child met sets the frame for its siblings.
            frame.block<3, 3>(0, 0) = transforms.parent_basis(row);
            frame.block<3, 1>(0, 3) = transforms.world_pos[static_cast<std::size_t>(parent)];
            if (!finite(frame)) {
                // The claimed index must be given back, or the next parent's frame would take that
                // position and this parent's children would be placed in it.
                frames_.erase(it);
                return std::nullopt;
            }
            model_.frames.push_back(frame);
        }
        return it->second;
    }

    void add_link(const Node& link) {
        const auto ends = link_ends(scene_, link);
        if (!ends) return;
        const auto& [a, b] = *ends;
        const Vec3 va(a[0], a[1], a[2]), vb(b[0], b[1], b[2]);
        // A link takes one of three routes: a prism is merged in world units, a glyph link becomes
        // an instance of a cached shape, and anything else becomes a single line segment with two
        // vertices in the link's colour.
        if (link.geometry == GEO_LINE_PRISM) {
            add_prism(link, va, vb);
        } else if (is_glyph_link(link.geometry)) {
            const auto matrix =
                link_glyph_matrix(va, vb, std::max(link.ratio, LINK_MIN_THICKNESS), link.geometry);
            // No frame is passed along: this matrix is built from the two ends in world units and
            // not from a parent's basis.
            if (matrix && finite(*matrix)) add_shape(link, *matrix);
        } else {
            const Rgba colour = node_rgba(link);
            lines_.mesh.indices.push_back(lines_.add(a, colour));
            lines_.mesh.indices.push_back(lines_.add(b, colour));
        }
    }

    // Joins the points into one open line in the order given. Neighbouring segments share a
    // vertex, so four points make four vertices and three segments, or six indices. Fewer than two
    // points leave before anything is added, which keeps stray vertices out of the merged mesh.
    void add_plot(std::span<const OverlayPoint> points) {
        if (points.size() < 2) return;
        std::uint32_t previous = lines_.add(points[0].position, node_rgba(*points[0].node));
        for (std::size_t i = 1; i < points.size(); ++i) {
            const std::uint32_t next = lines_.add(points[i].position, node_rgba(*points[i].node));
            lines_.mesh.indices.push_back(previous);
            lines_.mesh.indices.push_back(next);
            previous = next;
        }
    }

    void add_surface(std::span<const OverlayPoint> points) {
        // Each quad gets four vertices of its own even where quads meet, because the normal
        // belongs to the quad and a shared vertex could hold just one.
        for (const SurfaceQuad& quad : mesher_.quads(points)) {
            std::array<std::uint32_t, 4> corner{};
            for (std::size_t k = 0; k < 4; ++k) {
                const OverlayPoint& p = points[quad.corners[k]];
                corner[k] = surfaces_.add(p.position, node_rgba(*p.node), &quad.normal);
            }
            // The quad is cut along the diagonal from corner 0 to corner 2, and both triangles
            // keep its turning direction.
            for (std::size_t k : {0, 1, 2, 0, 2, 3}) surfaces_.mesh.indices.push_back(corner[k]);
        }
    }

    ExportModel finish() {
        // World-unit meshes take their colours from their vertices: the material is white.
        const ExportMaterial plain{.unlit = true};
        for (WorldMesh* merged : {&lines_, &points_, &prisms_, &surfaces_}) {
            // An unused merged mesh is left out, so the model gets no empty mesh and no instance
            // pointing to one.
            if (merged->mesh.vertex_count() == 0) continue;
            ExportMaterial material = plain;
            // Surfaces are the one merged kind that takes light; the others show their vertex
            // colours flat.
            if (merged == &surfaces_) material.unlit = false;
            // Copied before the move below takes the name away with the mesh, as the instance
            // needs it too.
            const std::string name = merged->mesh.name;
            model_.meshes.push_back(std::move(merged->mesh));
            // No matrix is given, since these vertices are already in world units.
            model_.instances.push_back({.mesh = model_.meshes.size() - 1,
                                        .material = material_index(material),
                                        .name = name});
        }
        return std::move(model_);
    }

  private:
    // Equal materials share one entry. The key has to hold every field in which two materials may
    // differ: a field set elsewhere but missing here would make the second material silently take
    // on the first one's value.
    std::size_t material_index(const ExportMaterial& material) {
        const auto key = std::make_tuple(material.colour.r, material.colour.g, material.colour.b,
                                         material.colour.a, material.texture_id, material.unlit,
                                         material.double_sided);
        const auto [it, added] = materials_.try_emplace(key, model_.materials.size());
        if (added) model_.materials.push_back(material);
        return it->second;
    }

    void instance(std::size_t mesh, const ExportMaterial& material, const Mat4& matrix,
                  std::string name, std::optional<std::size_t> frame = std::nullopt) {
        model_.instances.push_back(
            {mesh, material_index(material), matrix, std::move(name), frame});
    }

    bool has_texture(std::int64_t texture_id) const {
        return texture_id > 0 && inputs_.textures.contains(texture_id);
    }

    // The meshes of one cached key, made on first use: a shape's triangles and its lines are
    // meshes of their own, since glTF primitives of one mesh cannot differ in material.
    template <class Make>
    const std::vector<std::size_t>& cached(const std::string& key, Make&& make) {
        // The returned reference survives later insertions because a std::map does not move its
        // elements. A key whose meshes all turn out empty is stored too, so its maker does not run
        // again.
        auto it = shapes_.find(key);
        if (it != shapes_.end()) return it->second;
        std::vector<std::size_t> made;
        for (ExportMesh& mesh : make()) {
            // Points are drawn without indices; other kinds need them. The list for a key can
            // therefore be shorter than what the maker returned, or empty, and callers loop over
            // it instead of expecting a mesh.
            if (mesh.vertex_count() == 0 ||
                (mesh.kind != PrimitiveKind::Points && mesh.indices.empty()))
                continue;
            model_.meshes.push_back(std::move(mesh));
            made.push_back(model_.meshes.size() - 1);
        }
        return shapes_.emplace(key, std::move(made)).first->second;
    }

    static std::vector<ExportMesh> from_shape(const ShapeMesh& shape, const std::string& name) {
        std::vector<ExportMesh> meshes;
        if (!shape.triangles.empty())
            meshes.push_back({.name = name,
                              .kind = PrimitiveKind::Triangles,
                              .positions = shape.positions,
                              .normals = shape.normals,
                              .uvs = shape.uvs,
                              .indices = shape.triangles});
        // The line mesh repeats the positions of the triangles but leaves out the texture
        // coordinates. add_shape relies on that to keep the texture off the lines.
        if (!shape.lines.empty())
            meshes.push_back({.name = name + " lines",
                              .kind = PrimitiveKind::Lines,
                              .positions = shape.positions,
                              .normals = shape.normals,
                              .indices = shape.lines});
        return meshes;
    }

    static ExportMesh from_mesh_data(const MeshData& data) {
        ExportMesh mesh{.name = data.name.empty() ? "Mesh" : data.name};
        for (const auto& v : data.vertices) push(mesh.positions, v[0], v[1], v[2]);
        // Normals are taken over just when there is one for each vertex; otherwise the mesh has
        // none.
        if (data.normals.size() == data.vertices.size())
            for (const auto& n : data.normals) push(mesh.normals, n[0], n[1], n[2]);
        const auto count = static_cast<std::int64_t>(data.vertices.size());
        for (const auto& face : data.faces) {
            // A face with a bad index is skipped whole. With 8 vertices the valid indices are 0 to
            // 7, so a face naming 8 is dropped; leaving out the single index would shift the
            // grouping of all indices after it.
            if (std::ranges::any_of(face, [&](std::int32_t i) { return i < 0 || i >= count; }))
                continue;
            for (std::int32_t i : face) mesh.indices.push_back(static_cast<std::uint32_t>(i));
        }
        return mesh;
    }

    void add_shape(const Node& n, const Mat4& matrix,
                   std::optional<std::size_t> frame = std::nullopt) {
        ExportMaterial material{.colour = node_rgba(n)};
        if (n.geometry == GEO_MESH) {
            // A node whose mesh is not among the inputs does not vanish: it falls through to the
            // shape path below and comes out as a sphere. A mesh that is found gets the node's
            // colour but no texture, as from_mesh_data fills in no texture coordinates.
            const auto found = inputs_.meshes.find(n.mesh_id);
            if (found != inputs_.meshes.end()) {
                // Imported meshes are drawn without face culling.
                material.double_sided = true;
                const auto& meshes = cached("mesh:" + std::to_string(n.mesh_id), [&] {
                    return std::vector<ExportMesh>{from_mesh_data(found->second)};
                });
                for (std::size_t mesh : meshes)
                    instance(mesh, material, matrix, node_name(n), frame);
                return;
            }
        }
        // Ids with no shape of their own are drawn as the sphere.
        const std::int64_t geo =
            n.geometry == GEO_MESH || n.geometry == GEO_LINE || n.geometry == GEO_LINE_PRISM
                ? GEO_SPHERE
                : n.geometry;
        const bool torus = geo == GEO_TORUS || geo == GEO_TORUS_WIRE;
        const bool textured = has_texture(n.texture_id) && !is_wire_geometry(geo);
        // The ratio counts for the two torus shapes alone. Other shapes use 0, so nodes that
        // differ just in ratio share a mesh.
        const int ratio_key = torus ? torus_ratio_key(n.ratio) : 0;
        // The key must name everything the mesh depends on. Geometry 5, if not a torus, gives
        // "shape:5:0" plain and "shape:5:0:t" textured. The maker turns a torus key back into a
        // ratio, so the mesh depends on the key and not on which node happened to come first.
        const std::string key = "shape:" + std::to_string(geo) + ":" + std::to_string(ratio_key) +
                                (textured ? ":t" : "");
        const auto& meshes = cached(key, [&] {
            const ShapeMesh shape =
                shape_mesh(geo, torus ? torus_ratio_of_key(ratio_key) : TORUS_DEFAULT_RATIO,
                           textured ? ShapeTexturing::Textured : ShapeTexturing::Plain);
            // Recorded here because the maker runs once per key; later nodes with the same key
            // skip it and read the stored answer below.
            closed_[key] = shape.closed;
            return from_shape(shape, geometry_label(geo));
        });
        for (std::size_t mesh : meshes) {
            ExportMaterial shaped = material;
            // An open shape shows its inside where it is open.
            shaped.double_sided = !closed_[key];
            // Decided for each mesh, since the triangles of a textured shape can carry texture
            // coordinates while its lines do not.
            if (textured && !model_.meshes[mesh].uvs.empty()) shaped.texture_id = n.texture_id;
            instance(mesh, shaped, matrix, node_name(n), frame);
        }
    }

    // Adds up to two layers with the same matrix: a surface, unless the geometry is a wire one,
    // and the lattice lines. The surface mesh does not depend on the segment counts, so one plate
    // and one globe serve all grids, whereas the lattices are cached by their counts.
    void add_grid(const Node& grid, const Mat4& matrix) {
        const GridSegments segments = grid_draw_segments(grid);
        const bool lines_only = is_wire_geometry(grid.geometry);
        const bool globe = grid_is_globe(grid);
        const Rgba colour = node_rgba(grid);
        const std::string name = node_name(grid);
        if (!lines_only) {
            const bool textured = has_texture(grid.texture_id);
            const auto& surface = cached(globe ? "globe" : "plate", [&] {
                return std::vector<ExportMesh>{globe ? globe_mesh() : plate_mesh()};
            });
            ExportMaterial material{.colour = colour, .unlit = true};
            if (textured) {
                // The base colour multiplies the image, so white leaves the image's own colours as
                // they are. The node's alpha is kept, so a translucent grid stays translucent.
                material.colour = {255, 255, 255, colour.a};
                material.texture_id = grid.texture_id;
            }
            for (std::size_t mesh : surface) instance(mesh, material, matrix, name);
        }
        // Without a surface the lines lie at radius 1 on a globe or height 0 on a plate. Over a
        // surface they use the lifted values instead, so that the two layers do not compete at the
        // same depth.
        const double lift =
            lines_only ? (globe ? 1.0 : 0.0) : (globe ? GRATICULE_LIFT_RADIUS : FLAT_LATTICE_LIFT);
        // A flat grid of 10 by 5 segments over a surface gets "lattice:10x5:lifted". The suffix is
        // needed because the lift is built into the vertices, so a lattice without a surface
        // cannot share that mesh.
        const std::string key = std::string(globe ? "graticule:" : "lattice:") +
                                std::to_string(segments.x) + "x" + std::to_string(segments.y) +
                                (lines_only ? "" : ":lifted");
        const auto& lattice = cached(key, [&] {
            return std::vector<ExportMesh>{globe ? graticule_mesh(segments, lift)
                                                 : lattice_mesh(segments, lift)};
        });
        Rgba lattice_colour = colour;
        // An opaque grid's 255 becomes 127, as the cast drops the half.
        if (!lines_only) lattice_colour.a = static_cast<int>(colour.a * LATTICE_ALPHA_OVER_SURFACE);
        for (std::size_t mesh : lattice)
            instance(mesh, {.colour = lattice_colour, .unlit = true}, matrix, name + " (lines)");
    }

    static void push_surface_vertex(ExportMesh& mesh, const SurfaceVertex& v) {
        push(mesh.positions, v.position);
        push(mesh.normals, v.normal);
        mesh.uvs.push_back(static_cast<float>(v.uv[0]));
        mesh.uvs.push_back(static_cast<float>(v.uv[1]));
    }

    static ExportMesh plate_mesh() {
        ExportMesh mesh{.name = "World Grid plate"};
        for (const SurfaceVertex& v : flat_plate()) push_surface_vertex(mesh, v);
        // The plate is read as two quads of four vertices, beginning at 0 and 4. The second gives
        // the triangles (4, 5, 6) and (4, 6, 7).
        for (std::uint32_t quad : {0u, 4u})
            for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(quad + k);
        return mesh;
    }

    static ExportMesh globe_mesh() {
        ExportMesh mesh{.name = "World Grid globe"};
        for (const std::vector<SurfaceVertex>& strip : globe_surface()) {
            // Strips share one mesh, so their indices need the number of vertices already there.
            // For a strip starting at vertex 100, the quad at i = 2 gives (102, 103, 104) and
            // (104, 103, 105). A strip of fewer than four vertices holds no quad and adds no
            // indices.
            const auto first = static_cast<std::uint32_t>(mesh.vertex_count());
            for (const SurfaceVertex& v : strip) push_surface_vertex(mesh, v);
            // A quad strip's quad i is (2i, 2i+1, 2i+3, 2i+2), wound as its first triangle.
            for (std::uint32_t i = 0; i + 3 < strip.size(); i += 2)
                for (std::uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u})
                    mesh.indices.push_back(first + i + k);
        }
        return mesh;
    }

    static ExportMesh lattice_mesh(GridSegments segments, double z) {
        ExportMesh mesh{.name = "World Grid lattice", .kind = PrimitiveKind::Lines};
        for (const LineSegment& line : flat_lattice(segments, z)) {
            push(mesh.positions, line.a);
            push(mesh.positions, line.b);
        }
        // Segments share no vertices, so each vertex is used once, in order, and its index is its
        // own number.
        for (std::uint32_t i = 0; i < mesh.vertex_count(); ++i) mesh.indices.push_back(i);
        return mesh;
    }

    static ExportMesh graticule_mesh(GridSegments segments, double radius) {
        ExportMesh mesh{.name = "World Grid graticule", .kind = PrimitiveKind::Lines};
        const Graticule graticule = globe_graticule(segments, radius);
        // Turns a chain of points into separate segments. Four points starting at vertex 10 give
        // 10-11, 11-12 and 12-13, and a closed strip adds 13-10. Strips too short for a segment
        // return before their points are stored.
        auto add_strip = [&](const std::vector<Point3>& strip, bool closed) {
            if (strip.size() < 2) return;
            const auto first = static_cast<std::uint32_t>(mesh.vertex_count());
            for (const Point3& p : strip) push(mesh.positions, p);
            const auto count = static_cast<std::uint32_t>(strip.size());
            for (std::uint32_t i = 0; i + 1 < count; ++i) {
                mesh.indices.push_back(first + i);
                mesh.indices.push_back(first + i + 1);
            }
            if (closed) {
                mesh.indices.push_back(first + count - 1);
                mesh.indices.push_back(first);
            }
        };
        // Meridians stay open, while parallels are joined back to their first point as rings.
        for (const auto& meridian : graticule.meridians) add_strip(meridian, false);
        for (const auto& parallel : graticule.parallels) add_strip(parallel, true);
        return mesh;
    }

    // The square tube the link pass draws, its sides facing out.
    void add_prism(const Node& link, const Vec3& a, const Vec3& b) {
        // The loop holds the four corners as offsets from the axis, to be added to either end.
        // Without a loop the link is left out.
        const std::optional<PrismLoop> prism = link_prism_loop(a, b, link.ratio);
        if (!prism) return;
        const std::array<Vec3, 4>& loop = prism->corners;
        const Rgba colour = node_rgba(link);
        auto point = [](const Vec3& v) { return Point3{v.x(), v.y(), v.z()}; };
        // Each side has its own four vertices so that its normal stays flat across it. A prism
        // comes to 16 vertices and 8 triangles, with both ends open.
        for (int i = 0; i < 4; ++i) {
            const Vec3& k0 = loop[i];
            const Vec3& k1 = loop[(i + 1) % 4];
            // The sum of two neighbouring offsets points from the axis through the middle of the
            // side. Offsets (1, 1, 0) and (-1, 1, 0) add up to (0, 2, 0), giving the normal (0, 1,
            // 0).
            const Point3 normal = point((k0 + k1).normalized());
            const std::array<std::uint32_t, 4> corner = {
                prisms_.add(point(a + k0), colour, &normal),
                prisms_.add(point(a + k1), colour, &normal),
                prisms_.add(point(b + k1), colour, &normal),
                prisms_.add(point(b + k0), colour, &normal)};
            // The side must face away from the axis, whichever way the loop turns.
            const Vec3 p0 = a + k0, p1 = a + k1, p2 = b + k1;
            // With those offsets, a at the origin and b at (0, 0, 1), the cross product is (0, 2,
            // 0) and its dot product with the sum is 4, so the order stands. With b at (0, 0, -1)
            // it is -4, and both triangles are reversed.
            const bool outward = (p1 - p0).cross(p2 - p0).dot(k0 + k1) > 0.0;
            const std::array<std::size_t, 6> order =
                outward ? std::array<std::size_t, 6>{0, 1, 2, 0, 2, 3}
                        : std::array<std::size_t, 6>{0, 2, 1, 0, 3, 2};
            for (std::size_t k : order) prisms_.mesh.indices.push_back(corner[k]);
        }
    }

    Scene& scene_;
    // Held by reference, like the scene, so both must outlive the builder.
    const ExportInputs& inputs_;
    ExportModel model_;
    // Mesh indices by cache key. The prefixes "mesh:", "shape:", "lattice:" and "graticule:" keep
    // the different makers from claiming each other's keys.
    std::map<std::string, std::vector<std::size_t>> shapes_;
    std::map<std::string, bool> closed_;
    std::unordered_map<std::int64_t, std::size_t> frames_;  // by the parent's row
    std::map<std::tuple<int, int, int, int, std::int64_t, bool, bool>, std::size_t> materials_;
    WorldMesh lines_, points_, prisms_, surfaces_;
    SurfaceMesher mesher_;
};

}  // namespace

std::optional<ExportModel> collect_export_model(Scene& scene, const ExportInputs& inputs,
                                                const ExportProgress& progress) {
    const NodeList& list = scene.nodes();
    const DrawArrays& data = scene.draw_data();
    ModelBuilder builder(scene, inputs);
    const std::vector<std::size_t> glyph_rows =
        drawn_glyph_rows(list, inputs.show_hidden, inputs.draw_limit);
    // The extra one keeps the reported share below 1 until the last call. With 100 nodes of which
    // 40 are drawn glyphs, the last step stands at 140 of 141.
    const double total = static_cast<double>(list.size() + glyph_rows.size()) + 1.0;
    std::size_t done = 0;
    auto step = [&]() {
        // The callback is asked once every 4096 steps, and its answer decides whether to go on.
        // Without a callback the walk runs to the end.
        return ++done % PROGRESS_STEP != 0 || !progress || progress(done / total);
    };
    const SceneTransforms& transforms = scene.transforms();
    for (std::size_t row : glyph_rows) {
        // Rows past the end of the draw arrays have no matrix to place them by; they are skipped
        // but still counted as a step.
        if (row < data.size())
            builder.add_glyph(*list[row], to_mat4(data.matrix[row]),
                              builder.frame_of(transforms, row));
        if (!step()) return std::nullopt;
    }
    std::vector<std::size_t> plots, surfaces;
    // This pass covers all rows and not just the glyph rows, so the draw limit does not apply to
    // links, plots and surfaces here.
    for (std::size_t row = 0; row < list.size(); ++row) {
        const Node& n = *list[row];
        if (is_drawn_link(n, inputs.show_hidden)) builder.add_link(n);
        if (n.type != NODE_TYPE_LINK && is_shown(n, inputs.show_hidden)) {
            // Just noted for now: the points of a plot or surface are its children, which are
            // looked up after the walk for all such parents together.
            if (n.topo == TOPO_PLOT) plots.push_back(row);
            if (n.topo == TOPO_SURFACE) surfaces.push_back(row);
        }
        if (!step()) return std::nullopt;
    }
    if (!plots.empty() || !surfaces.empty()) {
        std::vector<std::int64_t> parent_ids;
        overlay_parent_ids(list, plots, surfaces, parent_ids);
        const ChildRows children = child_rows_by_parent(list, parent_ids);
        std::vector<OverlayPoint> points;
        // Refills one shared buffer, so its points must be used before the next call. It is
        // cleared first: a parent without children would otherwise be drawn with the points of the
        // one before it.
        auto gather = [&](std::size_t row) {
            points.clear();
            const auto found = children.find(list[row]->id);
            if (found != children.end())
                overlay_points(list, transforms, found->second, inputs.show_hidden, points);
        };
        for (std::size_t row : plots) {
            gather(row);
            builder.add_plot(points);
        }
        for (std::size_t row : surfaces) {
            gather(row);
            builder.add_surface(points);
        }
    }
    // The last chance to cancel, as the plots and surfaces above report no steps of their own.
    if (progress && !progress(1.0)) return std::nullopt;
    return builder.finish();
}

}  // namespace solvane
