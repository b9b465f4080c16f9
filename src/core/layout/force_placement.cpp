/*
 * Lays out chosen families of nodes with the force simulation, in two steps.
 * compute_force_placement turns the families into a graph of fixed and free points, runs
 * simulate_forces and returns world positions, leaving the nodes untouched. apply_force_placement
 * then turns those positions into translate and scale fields, working from parents down to
 * children. The two steps are tied together by row numbers, so both need the same node list and
 * hierarchy with no rows added or reordered in between, and the same base_scale.
 */
#include "core/layout/force_placement.h"

#include <Eigen/LU>
#include <algorithm>
#include <cmath>

#include "core/base/random.h"
#include "core/layout/force_layout.h"
#include "core/records/id_row_map.h"
#include "core/spatial/link_geometry.h"
#include "core/spatial/world_transforms.h"

namespace solvane {

namespace {

// Spring length in drawn radii of a unit glyph, and a moved glyph's radius in spring lengths.
constexpr double SPRING_RADII = 2.0;
constexpr double GLYPH_SHARE = 0.25;
constexpr std::int64_t NO_ROW = LayoutHierarchy::NO_ROW;

// The most the basis stretches a unit axis: columns of length 1, 2 and 3 give 3. For a rotation
// times a uniform scale it is that scale.
double longest_column(const Mat3& m) {
    return std::sqrt(m.colwise().squaredNorm().maxCoeff());
}

// A NaN or infinite entry fails the finite test. The bound is tiny because a uniform scale s has
// determinant s cubed: 1e-99 still passes, 1e-101 does not.
bool invertible(const Mat3& m) {
    const double det = m.determinant();
    return std::isfinite(det) && std::abs(det) > 1e-300;
}

Vec3 random_direction(Random& random) {
    // Uniform on the sphere: z uniform, longitude uniform.
    const double z = random.uniform_real(-1.0, 1.0);
    const double a = random.uniform_real(0.0, 2.0 * 3.141592653589793);
    // The circle at height z on the unit sphere: z = 0.6 gives r = 0.8, so the result has length
    // 1.
    const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

}  // namespace

// Judges the topology that effective_topology resolves to, not the stored value; values outside
// the list count as not cartesian.
bool is_cartesian_topology(std::int64_t topo) {
    switch (effective_topology(topo)) {
        case TOPO_NONE:
        case TOPO_PLANE:
        case TOPO_VIDEO:
        case TOPO_PLOT:
        case TOPO_SURFACE:
            return true;
        default:
            return false;
    }
}

// Entries of parent_rows other than NO_ROW index the nodes unchecked, so they must be valid rows.
std::optional<ForcePlacement> compute_force_placement(const NodeList& nodes,
                                                      const LayoutHierarchy& hierarchy,
                                                      std::span<const std::int64_t> parent_rows,
                                                      const LayoutOptions& options,
                                                      const LayoutProgress& progress) {
    const std::size_t n = nodes.size();
    const double base_scale = options.base_scale;
    // Families are gathered from the top down: a parent that lies in a family already gathered
    // moves with it rather than holding its own.
    std::vector<std::uint8_t> moved(n, 0);
    // Breadth first. Rows are marked when queued, so none is queued twice and a loop in the
    // hierarchy still ends. The queue grows while it is read, hence the index instead of
    // iterators.
    auto gather = [&](std::span<const std::size_t> first) {
        std::vector<std::size_t> queue;
        for (std::size_t row : first)
            if (moved[row] == 0) {
                moved[row] = 1;
                queue.push_back(row);
            }
        for (std::size_t i = 0; i < queue.size(); ++i)
            for (std::size_t child : hierarchy.children_of(queue[i]))
                if (moved[child] == 0) {
                    moved[child] = 1;
                    queue.push_back(child);
                }
    };
    const bool roots =
        std::find(parent_rows.begin(), parent_rows.end(), NO_ROW) != parent_rows.end();
    // Roots go first, so that a requested parent below one of them is already marked and does not
    // become an anchor.
    if (roots) gather(hierarchy.movable_roots);
    std::vector<std::pair<std::size_t, std::size_t>> by_depth;  // (depth, row)
    for (std::int64_t p : parent_rows) {
        if (p == NO_ROW || nodes[static_cast<std::size_t>(p)]->type == NODE_TYPE_GRID) continue;
        std::size_t depth = 0;
        // Counts the ancestors: 0 for a root, 2 for its grandchild. The bound by n ends the climb
        // if the parents form a loop.
        for (std::int64_t up = hierarchy.parent_row[static_cast<std::size_t>(p)];
             up != NO_ROW && depth < n; up = hierarchy.parent_row[static_cast<std::size_t>(up)])
            ++depth;
        by_depth.emplace_back(depth, static_cast<std::size_t>(p));
    }
    // Shallow parents must come first: with A and its child B both requested, A becomes an anchor
    // and its gather marks B, which is then skipped.
    std::sort(by_depth.begin(), by_depth.end());
    std::vector<std::size_t> anchors;
    for (const auto& [depth, row] : by_depth) {
        if (moved[row] != 0) continue;
        anchors.push_back(row);
        gather(hierarchy.children_of(row));
    }

    ForcePlacement placement;
    // Fixed parents need their world state, and a moved family hangs off it.
    std::optional<SceneTransforms> transforms;
    if (!anchors.empty()) transforms = compute_world_transforms(nodes, base_scale);
    double anchor_radius = 0.0;
    // apply_force_placement inverts an anchor's basis to get its children's translate, so an
    // anchor without an inverse cannot hold a family.
    std::erase_if(anchors,
                  [&](std::size_t row) { return !invertible(transforms->world_basis[row]); });
    for (std::size_t row : anchors)
        anchor_radius = std::max(anchor_radius, longest_column(transforms->world_basis[row]));

    // Points: the anchors first, then every moved node, parents before children.
    std::vector<std::int64_t> point_of_row(n, -1);
    // The inverse of point_of_row: point number to row, where the other maps row to point number
    // and holds -1 for rows that take no part.
    std::vector<std::size_t> point_rows;
    for (std::size_t row : anchors) {
        point_of_row[row] = static_cast<std::int64_t>(point_rows.size());
        point_rows.push_back(row);
    }
    // Points below this number are fixed and the rest are free; the slices taken from the result
    // rely on this split.
    const std::size_t first_moved = point_rows.size();
    auto visit = [&](std::size_t row) {
        if (point_of_row[row] >= 0) return;
        point_of_row[row] = static_cast<std::int64_t>(point_rows.size());
        point_rows.push_back(row);
    };
    // The same families again, now in the order the points are numbered.
    if (roots)
        for (std::size_t row : hierarchy.movable_roots) visit(row);
    for (std::size_t row : anchors)
        for (std::size_t child : hierarchy.children_of(row)) visit(child);
    for (std::size_t i = first_moved; i < point_rows.size(); ++i)
        for (std::size_t child : hierarchy.children_of(point_rows[i])) visit(child);
    // Nothing to move: the simulation is skipped, progress is not called, and
    // apply_force_placement returns 0 for the empty rows.
    if (point_rows.size() == first_moved) {
        placement.anchor_rows = anchors;
        return placement;
    }

    ForceGraph graph;
    // The largest anchor sets the scale of the whole layout. With a longest column of 3 and a
    // base_scale of 0.5 the unit is 1.5, the spring length 3 and the glyph radius 0.75.
    const double unit = (anchors.empty() ? 1.0 : anchor_radius) * base_scale;
    graph.spring_length = SPRING_RADII * unit;
    const std::size_t points = point_rows.size();
    graph.start.resize(points);
    graph.fixed.assign(points, 0);
    for (std::size_t i = 0; i < first_moved; ++i) {
        graph.fixed[i] = 1;
        graph.start[i] = transforms->world_pos[point_rows[i]];
    }
    // Families start gathered round their parents, so the springs have less to undo; the
    // roots start in a ball about as large as the layout will be.
    Random random(options.seed);
    // Volume grows with the number of points, so the radius grows with its cube root: 1000 points
    // get ten spring lengths.
    const double ball = graph.spring_length * std::cbrt(static_cast<double>(points));
    for (std::size_t i = first_moved; i < points; ++i) {
        const std::size_t row = point_rows[i];
        const std::int64_t parent = hierarchy.parent_row[row];
        const std::int64_t parent_point = parent == NO_ROW ? -1 : point_of_row[parent];
        if (parent_point >= 0) {
            graph.start[i] = graph.start[static_cast<std::size_t>(parent_point)] +
                             graph.spring_length * random_direction(random);
            graph.edges.push_back(
                {static_cast<std::uint32_t>(parent_point), static_cast<std::uint32_t>(i)});
        } else {
            // A uniform distance, not a uniform density: starts are denser towards the centre.
            graph.start[i] = ball * random.uniform01() * random_direction(random);
        }
    }
    // Link rows join their ends when both take part.
    IdRowMap row_of_id;
    row_of_id.reserve(n);
    for (const NodePtr& node : nodes) row_of_id.push_row_replacing(node->id);
    for (const NodePtr& node : nodes) {
        if (node->type != NODE_TYPE_LINK) continue;
        const auto a = row_of_id.find(node->parent_id);
        const auto b = row_of_id.find(link_b_end(*node));
        // Skips links with an end that is not found and links from a node to itself.
        if (!a || !b || *a == *b) continue;
        const std::int64_t pa = point_of_row[*a], pb = point_of_row[*b];
        // A spring between two fixed points would move neither. A link that repeats a parent link
        // is kept as a second edge, and the pair then pulls twice as hard.
        if (pa < 0 || pb < 0 || (graph.fixed[pa] != 0 && graph.fixed[pb] != 0)) continue;
        graph.edges.push_back({static_cast<std::uint32_t>(pa), static_cast<std::uint32_t>(pb)});
    }

    // Zero asks for the default, which counts the anchors as points too.
    const std::size_t iterations =
        options.force_iterations != 0 ? options.force_iterations : default_force_iterations(points);
    std::optional<std::vector<Vec3>> positions = simulate_forces(graph, iterations, progress);
    if (!positions) return std::nullopt;
    placement.anchor_rows = anchors;
    // Cuts off the anchors from both lists at the same place, so rows[i] and world[i] stay a pair.
    placement.rows.assign(point_rows.begin() + static_cast<std::ptrdiff_t>(first_moved),
                          point_rows.end());
    placement.world.assign(positions->begin() + static_cast<std::ptrdiff_t>(first_moved),
                           positions->end());
    placement.glyph_radius = GLYPH_SHARE * graph.spring_length;
    return placement;
}

std::size_t apply_force_placement(NodeList& nodes, const LayoutHierarchy& hierarchy,
                                  const ForcePlacement& placement, double base_scale) {
    if (placement.rows.empty()) return 0;
    const std::size_t n = nodes.size();
    // World state of the fixed parents, taken before anything changes.
    std::vector<std::int64_t> slot(n, -1);
    // Indexed by slot: anchors first, then the moved rows in placement order.
    std::vector<Vec3> world_pos;
    std::vector<Mat3> world_basis;
    if (!placement.anchor_rows.empty()) {
        const SceneTransforms transforms = compute_world_transforms(nodes, base_scale);
        for (std::size_t row : placement.anchor_rows) {
            slot[row] = static_cast<std::int64_t>(world_pos.size());
            world_pos.push_back(transforms.world_pos[row]);
            world_basis.push_back(transforms.world_basis[row]);
        }
    }
    for (std::size_t i = 0; i < placement.rows.size(); ++i) {
        slot[placement.rows[i]] = static_cast<std::int64_t>(world_pos.size());
        world_pos.push_back(placement.world[i]);
        // Eigen leaves this matrix uninitialised; parents-first order means it is written before a
        // child reads it.
        world_basis.emplace_back();  // filled once the row is placed
    }
    auto make_cartesian = [](Node& parent) {
        if (!is_cartesian_topology(parent.topo)) parent.topo = TOPO_NONE;
        // translate is divided by topo_scale below, so it must be finite and not zero. A negative
        // scale is kept, since the division cancels it.
        if (!std::isfinite(parent.topo_scale) || parent.topo_scale == 0.0)
            parent.topo_scale = DEFAULT_TOPO_SCALE;
    };
    std::vector<std::uint8_t> anchored(n, 0);
    for (std::size_t row : placement.anchor_rows) anchored[row] = 1;
    // Takes base_scale back out, as node scales do not include it: 0.75 / 0.5 = 1.5.
    const double unit_radius = placement.glyph_radius / base_scale;
    for (std::size_t i = 0; i < placement.rows.size(); ++i) {
        const std::size_t row = placement.rows[i];
        Node& node = *nodes[row];
        const Vec3& world = placement.world[i];
        const std::int64_t parent = hierarchy.parent_row[row];
        // The node keeps its own rotation, so its children's offsets must be carried back through
        // it.
        const Mat3 own =
            local_rotation_matrix(node.rotate_x, node.rotate_y, node.rotate_z, node.rotation_mode);
        Vec3 translate = world;
        Mat3 parent_basis = Mat3::Identity();
        double scale = unit_radius;
        if (parent != NO_ROW) {
            // Parents come first, so a moved parent is placed and sized already.
            const auto p = static_cast<std::size_t>(parent);
            Node& parent_node = *nodes[p];
            make_cartesian(parent_node);
            parent_basis = world_basis[static_cast<std::size_t>(slot[p])];
            // Solves world = parent position + basis * (translate * topo_scale) for translate.
            // With the parent at x = 10, a basis scale of 2 and a topo_scale of 1.5, a child at x
            // = 16 has offset 3 and translate 2.
            const Vec3 offset = parent_basis.inverse() * (world - world_pos[slot[p]]);
            translate = offset / parent_node.topo_scale;
            // A moved parent's basis already holds the common radius. An anchor has its own size,
            // which is divided out: 1.5 under a longest column of 3 gives 0.5.
            scale = anchored[p] == 0 ? 1.0 : unit_radius / longest_column(parent_basis);
        }
        node.translate_x = translate.x();
        node.translate_y = translate.y();
        node.translate_z = translate.z();
        node.scale_x = node.scale_y = node.scale_z = scale;
        // Stored for this node's children, which come later in the rows and read it as their
        // parent basis.
        world_basis[static_cast<std::size_t>(slot[row])] = parent_basis * own * scale;
    }
    return placement.rows.size();
}

}  // namespace solvane
