#include "core/layout/tree_layout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <vector>

#include "core/base/parallel.h"

namespace solvane {

namespace {

// A child's drawn radius as a share of the distance to its nearest sibling: 0.5 would touch.
constexpr double SIBLING_GAP = 0.45;
// The largest child, in its parent's scale: a lone child is half its parent's size, so that size
// shrinks with depth whatever the sibling counts.
constexpr double MAX_CHILD_SCALE = 0.5;
// Roots keep their size and stand on a square lattice in the ground plane, this many base
// scales apart: room for a root (1), its children (up to 2 more under a None parent) and theirs.
constexpr double ROOT_SPACING = 6.0;
constexpr double GOLDEN_ANGLE_DEGREES = 137.50776405003785;
constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;
constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr std::size_t BRUTE_FORCE_POINTS = 64;

// A distance along a linear axis as the translate value that gives it; a topo_scale of 0 (or
// one that is no number) folds the axis away, and every such child lands on the same spot.
double linear(double distance, double topo_scale) {
    return std::isfinite(topo_scale) && topo_scale != 0.0 ? distance / topo_scale : 0.0;
}

struct GridShape {
    std::size_t columns = 1, rows = 1;
};

// Columns x rows for `count` cells over a width x height, as square as the two allow.
GridShape choose_grid(std::size_t count, double width, double height) {
    if (count <= 1) return {};
    if (!(height > 0.0)) return {count, 1};
    if (!(width > 0.0)) return {1, count};
    const double ideal = std::sqrt(static_cast<double>(count) * width / height);
    const auto guess = static_cast<std::int64_t>(std::llround(ideal));
    GridShape best{count, 1};
    double best_spacing = -1.0;
    for (std::int64_t c = guess - 1; c <= guess + 1; ++c) {
        const auto columns = static_cast<std::size_t>(
            std::clamp<std::int64_t>(c, 1, static_cast<std::int64_t>(count)));
        const std::size_t rows = (count + columns - 1) / columns;
        const double spacing =
            std::min(width / static_cast<double>(columns), height / static_cast<double>(rows));
        if (spacing > best_spacing) {
            best_spacing = spacing;
            best = {columns, rows};
        }
    }
    return best;
}

// A centred lattice of cells over [-half_a, half_a] x [-half_b, half_b] of two translate axes.
SiblingPlan flat_lattice(std::size_t count, int axis_a, int axis_b, double half_a, double half_b,
                         double topo_scale) {
    const GridShape grid = choose_grid(count, 2.0 * half_a, 2.0 * half_b);
    const double step_a = 2.0 * half_a / static_cast<double>(grid.columns);
    const double step_b = 2.0 * half_b / static_cast<double>(grid.rows);
    SiblingPlan plan{.pattern = SlotPattern::Lattice, .count = count, .columns = grid.columns};
    plan.origin[axis_a] = linear(-half_a + 0.5 * step_a, topo_scale);
    plan.origin[axis_b] = linear(-half_b + 0.5 * step_b, topo_scale);
    plan.column_step[axis_a] = linear(step_a, topo_scale);
    plan.row_step[axis_b] = linear(step_b, topo_scale);
    return plan;
}

// Angle around (translate axis `around`, degrees) times a second axis along a length or a tube.
SiblingPlan wrapped_lattice(std::size_t count, int around, double circumference, int along,
                            double length, bool along_is_angle, double along_start,
                            double along_span) {
    const GridShape grid = choose_grid(count, circumference, length);
    SiblingPlan plan{.pattern = SlotPattern::Lattice, .count = count, .columns = grid.columns};
    plan.column_step[around] = 360.0 / static_cast<double>(grid.columns);
    const double step = along_span / static_cast<double>(grid.rows);
    plan.row_step[along] = step;
    plan.origin[along] = along_is_angle ? along_start : along_start + 0.5 * step;
    return plan;
}

SiblingPlan grid_parent_pattern(const Node& grid, std::size_t count) {
    if (grid_is_globe(grid))
        return {.pattern = SlotPattern::FibonacciAngles, .count = count, .radius = 0.0};
    // A map places its children by longitude and latitude over its own window.
    const GridExtents e = grid_extents(grid);
    const double width = e.lon_max - e.lon_min, height = e.lat_max - e.lat_min;
    const GridShape shape = choose_grid(count, std::abs(width), std::abs(height));
    const double step_x = width / static_cast<double>(shape.columns);
    const double step_y = height / static_cast<double>(shape.rows);
    SiblingPlan plan{.pattern = SlotPattern::Lattice, .count = count, .columns = shape.columns};
    plan.origin = {e.lon_min + 0.5 * step_x, e.lat_min + 0.5 * step_y, 0.0};
    plan.column_step = {step_x, 0.0, 0.0};
    plan.row_step = {0.0, step_y, 0.0};
    return plan;
}

SiblingPlan root_pattern(std::size_t count, double base_scale) {
    const GridShape grid = choose_grid(count, 1.0, 1.0);
    const double spacing = ROOT_SPACING * base_scale;
    SiblingPlan plan{.pattern = SlotPattern::Lattice, .count = count, .columns = grid.columns};
    plan.origin = {-0.5 * static_cast<double>(grid.columns - 1) * spacing,
                   -0.5 * static_cast<double>(grid.rows - 1) * spacing, 0.0};
    plan.column_step = {spacing, 0.0, 0.0};
    plan.row_step = {0.0, spacing, 0.0};
    return plan;
}

// Where the pattern puts the children; the scale is measured afterwards. Distances are in the
// parent's unscaled frame, where the parent's drawn radius is the base scale b.
SiblingPlan topology_pattern(const Node& parent, std::size_t count, double b) {
    const double t = parent.topo_scale;
    switch (effective_topology(parent.topo)) {
        case TOPO_NONE:
            return {.pattern = SlotPattern::FibonacciCartesian,
                    .count = count,
                    .radius = linear(2.0 * b, t)};
        case TOPO_CUBE:
        case TOPO_ZCUBE: {
            const std::size_t per_face = (count + CUBE_FACE_COUNT - 1) / CUBE_FACE_COUNT;
            const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(per_face)));
            const double cell = 2.0 * b / static_cast<double>(std::max<std::size_t>(side, 1));
            SiblingPlan plan{.pattern = SlotPattern::CubeFaces,
                             .count = count,
                             .columns = std::max<std::size_t>(side, 1),
                             .writes_subspace = true};
            const double start = linear(-b + 0.5 * cell, t);
            const double distance = parent.topo == TOPO_ZCUBE ? linear(b, t) : 0.0;
            plan.origin = {start, start, distance};
            plan.column_step = {linear(cell, t), 0.0, 0.0};
            plan.row_step = {0.0, linear(cell, t), 0.0};
            return plan;
        }
        case TOPO_SPHERE:
            return {.pattern = SlotPattern::FibonacciAngles, .count = count, .radius = 0.0};
        case TOPO_POINT:
        case TOPO_ZSPHERE:
            return {
                .pattern = SlotPattern::FibonacciAngles, .count = count, .radius = linear(b, t)};
        case TOPO_TORUS:
        case TOPO_ZTORUS: {
            const TorusRadii radii = torus_radii(parent.ratio, b);
            // Rings around the tube are tightest on its inner side.
            const double inner = std::max(radii.major - radii.minor, 0.0);
            SiblingPlan plan = wrapped_lattice(count, 0, TWO_PI * inner, 1,
                                               TWO_PI * std::abs(radii.minor), true, 0.0, 360.0);
            // A ratio that is no number places nothing anywhere; the values written stay numbers.
            const double tube = std::isfinite(radii.minor) ? radii.minor : 0.0;
            plan.origin.z() = parent.topo == TOPO_ZTORUS ? linear(tube, t) : 0.0;
            return plan;
        }
        case TOPO_CYLINDER:
        case TOPO_ZCYLINDER:
        case TOPO_ZROD: {
            SiblingPlan plan = wrapped_lattice(count, 0, TWO_PI * b, 1, 2.0 * b, false,
                                               linear(-b, t), linear(2.0 * b, t));
            plan.origin.z() = parent.topo == TOPO_CYLINDER ? 0.0 : linear(b, t);
            return plan;
        }
        case TOPO_PIN:
            return flat_lattice(count, 1, 2, b, b, t);
        case TOPO_ROD: {
            // Around the rod's drawn surface, along its length (translate_x 0 to 180).
            const double radius = ROD_RADIUS_FACTOR * b;
            SiblingPlan plan = wrapped_lattice(count, 1, TWO_PI * radius, 0,
                                               2.0 * ROD_HEIGHT_FACTOR * b, false, 0.0, 180.0);
            plan.origin.z() = linear(radius, t);
            return plan;
        }
        case TOPO_SPIRAL: {
            // More turns as the count grows, so that the spiral neither crowds nor towers.
            const double turns = std::max(1.0, std::ceil(0.5 * std::sqrt(count)));
            SiblingPlan plan{.pattern = SlotPattern::Lattice, .count = count, .columns = count};
            plan.column_step.x() =
                360.0 * turns / static_cast<double>(std::max<std::size_t>(count, 1));
            return plan;
        }
        default:  // Plane, Video, Plot, Surface: a lattice over the parent's face
            return flat_lattice(count, 0, 1, b, b, t);
    }
}

double smallest_abs(std::initializer_list<double> values) {
    double m = std::numeric_limits<double>::infinity();
    for (double v : values) m = std::min(m, std::abs(v));
    return m;
}

double largest_abs(std::initializer_list<double> values) {
    double m = 0.0;
    for (double v : values) m = std::max(m, std::abs(v));
    return m;
}

// How much of a distance in the parent's frame reaches the world, against the children's drawn
// radii: a World Grid stretches its children's offsets but not their size; an uneven parent
// scale shrinks some distances by its smallest axis while a child's drawn radius follows its
// largest. A parent this layout sizes itself is even.
double placement_spread(const Node& parent, bool parent_scale_rewritten) {
    if (parent.type == NODE_TYPE_GRID)
        return grid_is_globe(parent)
                   ? smallest_abs({parent.scale_x, parent.scale_y, parent.scale_z})
                   : smallest_abs({parent.scale_x, parent.scale_y});
    if (parent_scale_rewritten) return 1.0;
    const double largest = largest_abs({parent.scale_x, parent.scale_y, parent.scale_z});
    if (!(largest > 0.0) || !std::isfinite(largest)) return 1.0;
    return smallest_abs({parent.scale_x, parent.scale_y, parent.scale_z}) / largest;
}

// One pass of a uniform grid of cells of side `cell`: the smallest distance below `cell`
// between two points of neighbouring cells, or nothing when no two are that close. Cells are
// keyed x, y, z from the high bits down, so the three z-neighbours of a column are one range.
constexpr int CELL_BITS = 21;
constexpr std::int64_t CELL_LIMIT = std::int64_t{1} << CELL_BITS;

std::optional<double> min_distance_below(std::span<const Vec3> points, const Vec3& low,
                                         double cell) {
    const std::size_t n = points.size();
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(n);
    auto key_of = [](std::int64_t x, std::int64_t y, std::int64_t z) {
        return (static_cast<std::uint64_t>(x) << (2 * CELL_BITS)) |
               (static_cast<std::uint64_t>(y) << CELL_BITS) | static_cast<std::uint64_t>(z);
    };
    std::vector<std::array<std::int64_t, 3>> coords(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (int a = 0; a < 3; ++a)
            coords[i][a] = static_cast<std::int64_t>(std::floor((points[i][a] - low[a]) / cell));
        keyed[i] = {key_of(coords[i][0], coords[i][1], coords[i][2]),
                    static_cast<std::uint32_t>(i)};
    }
    std::sort(keyed.begin(), keyed.end());

    std::mutex mutex;
    double best = std::numeric_limits<double>::infinity();
    parallel_chunks(n, 16384, [&](std::size_t begin, std::size_t end) {
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t i = begin; i < end; ++i) {
            const auto [x, y, z] = coords[i];
            for (std::int64_t dx = -1; dx <= 1; ++dx)
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    if (x + dx < 0 || y + dy < 0) continue;
                    const std::uint64_t first =
                        key_of(x + dx, y + dy, std::max<std::int64_t>(z - 1, 0));
                    const std::uint64_t last = key_of(x + dx, y + dy, z + 1);
                    auto it = std::lower_bound(keyed.begin(), keyed.end(),
                                               std::pair<std::uint64_t, std::uint32_t>{first, 0});
                    for (; it != keyed.end() && it->first <= last; ++it)
                        if (it->second != i)
                            nearest = std::min(nearest, (points[it->second] - points[i]).norm());
                }
        }
        const std::lock_guard lock(mutex);
        best = std::min(best, nearest);
    });
    if (best < cell) return best;
    return std::nullopt;
}

}  // namespace

TreeSlot tree_slot(const SiblingPlan& plan, std::size_t index) {
    switch (plan.pattern) {
        case SlotPattern::FibonacciAngles:
        case SlotPattern::FibonacciCartesian: {
            const double n = static_cast<double>(std::max<std::size_t>(plan.count, 1));
            const double z = 1.0 - (2.0 * static_cast<double>(index) + 1.0) / n;
            const double latitude = std::asin(std::clamp(z, -1.0, 1.0)) * DEGREES_PER_RADIAN;
            const double longitude =
                std::fmod(static_cast<double>(index) * GOLDEN_ANGLE_DEGREES, 360.0) - 180.0;
            if (plan.pattern == SlotPattern::FibonacciAngles)
                return {longitude, latitude, plan.radius, 0};
            const Vec3 p = kml_offset(longitude, latitude, 0.0, plan.radius);
            return {p.x(), p.y(), p.z(), 0};
        }
        case SlotPattern::CubeFaces: {
            const std::size_t cell = index / CUBE_FACE_COUNT;
            const Vec3 t = plan.origin +
                           static_cast<double>(cell % plan.columns) * plan.column_step +
                           static_cast<double>(cell / plan.columns) * plan.row_step;
            return {t.x(), t.y(), t.z(), static_cast<std::int64_t>(index % CUBE_FACE_COUNT)};
        }
        case SlotPattern::Lattice:
            break;
    }
    const Vec3 t = plan.origin + static_cast<double>(index % plan.columns) * plan.column_step +
                   static_cast<double>(index / plan.columns) * plan.row_step;
    return {t.x(), t.y(), t.z(), 0};
}

double min_pair_distance(std::span<const Vec3> points) {
    const std::size_t n = points.size();
    if (n < 2) return std::numeric_limits<double>::infinity();
    if (n <= BRUTE_FORCE_POINTS) {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                best = std::min(best, (points[i] - points[j]).norm());
        return best;
    }
    Vec3 low = points[0], high = points[0];
    for (const Vec3& p : points) {
        low = low.cwiseMin(p);
        high = high.cwiseMax(p);
    }
    std::array<double, 3> extent{high.x() - low.x(), high.y() - low.y(), high.z() - low.z()};
    for (double e : extent)
        if (!std::isfinite(e)) return std::numeric_limits<double>::quiet_NaN();
    std::sort(extent.begin(), extent.end(), std::greater<>());
    if (!(extent[0] > 0.0)) return 0.0;
    // About one point a cell for points on a surface or a line; a cell too small only costs a
    // pass, since each pass that finds no pair doubles it.
    const double count = static_cast<double>(n);
    double cell = extent[1] > 0.0 ? std::sqrt(extent[0] * extent[1] / count) : extent[0] / count;
    // Cell coordinates must fit their bits, one spare for the neighbour beyond the last.
    cell = std::max(cell, extent[0] / static_cast<double>(CELL_LIMIT - 2));
    while (true) {
        if (const auto best = min_distance_below(points, low, cell)) return *best;
        cell *= 2.0;
    }
}

SiblingPlan plan_siblings(const Node* parent, std::size_t count, double base_scale,
                          bool parent_scale_rewritten) {
    if (parent == nullptr) return root_pattern(count, base_scale);
    SiblingPlan plan = parent->type == NODE_TYPE_GRID
                           ? grid_parent_pattern(*parent, count)
                           : topology_pattern(*parent, count, base_scale);
    std::vector<Vec3> points(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TreeSlot slot = tree_slot(plan, i);
        points[i] = placement_offset(parent, slot.tx, slot.ty, slot.tz, base_scale, slot.subspace);
    }
    const double nearest = min_pair_distance(points);
    const double spread = placement_spread(*parent, parent_scale_rewritten);
    plan.scale = MAX_CHILD_SCALE;
    if (std::isfinite(nearest) && nearest > 0.0)
        plan.scale = std::min(plan.scale, SIBLING_GAP * nearest * spread / base_scale);
    return plan;
}

namespace {

// Everything a sibling plan depends on, bit for bit: parents alike in these share one plan, so
// that a large tree measures each kind of family once.
using PlanKey = std::array<std::uint64_t, 14>;

PlanKey plan_key(const Node* parent, std::size_t count, bool parent_scale_rewritten) {
    PlanKey key{};
    key[0] = count;
    if (parent == nullptr) return key;
    const GridExtents e = parent->type == NODE_TYPE_GRID ? grid_extents(*parent) : GridExtents{};
    key[1] = 1 + static_cast<std::uint64_t>(parent->type == NODE_TYPE_GRID) +
             2 * static_cast<std::uint64_t>(parent_scale_rewritten);
    key[2] = static_cast<std::uint64_t>(parent->type == NODE_TYPE_GRID
                                            ? (grid_is_globe(*parent) ? -1 : -2)
                                            : effective_topology(parent->topo));
    const std::array<double, 11> values{parent->topo_scale, parent->ratio,   parent->scale_x,
                                        parent->scale_y,    parent->scale_z, e.lon_min,
                                        e.lon_max,          e.lat_min,       e.lat_max};
    for (std::size_t i = 0; i < values.size(); ++i)
        key[3 + i] = std::bit_cast<std::uint64_t>(values[i]);
    return key;
}

}  // namespace

LayoutResult lay_out_tree(NodeList& nodes, const LayoutHierarchy& hierarchy,
                          std::span<const std::int64_t> parent_rows, double base_scale,
                          const LayoutProgress& progress) {
    if (progress && !progress(0.0)) return {.placed = 0, .cancelled = true};
    const std::size_t n = nodes.size();
    // Whose scale this layout writes: children of the parents laid out (roots for NO_ROW).
    std::vector<std::uint8_t> rewritten(n, 0);
    for (std::int64_t p : parent_rows) {
        const std::span<const std::size_t> family =
            p == LayoutHierarchy::NO_ROW ? std::span<const std::size_t>(hierarchy.movable_roots)
                                         : hierarchy.children_of(static_cast<std::size_t>(p));
        for (std::size_t child : family) rewritten[child] = 1;
    }

    struct Family {
        std::int64_t parent_row;
        std::span<const std::size_t> children;
        std::size_t plan;
    };
    std::vector<Family> families;
    std::map<PlanKey, std::size_t> plan_of_key;
    std::vector<std::pair<const Node*, PlanKey>> plan_inputs;
    for (std::int64_t p : parent_rows) {
        const bool roots = p == LayoutHierarchy::NO_ROW;
        const std::span<const std::size_t> family =
            roots ? std::span<const std::size_t>(hierarchy.movable_roots)
                  : hierarchy.children_of(static_cast<std::size_t>(p));
        if (family.empty()) continue;
        const Node* parent = roots ? nullptr : nodes[static_cast<std::size_t>(p)].get();
        const bool even = !roots && rewritten[static_cast<std::size_t>(p)] != 0;
        const PlanKey key = plan_key(parent, family.size(), even);
        const auto [found, fresh] = plan_of_key.try_emplace(key, plan_inputs.size());
        if (fresh) plan_inputs.emplace_back(parent, key);
        families.push_back({p, family, found->second});
    }

    std::vector<SiblingPlan> plans(plan_inputs.size());
    parallel_each(plans.size(), [&](std::size_t i) {
        const auto& [parent, key] = plan_inputs[i];
        plans[i] = plan_siblings(parent, key[0], base_scale, (key[1] & 2) != 0);
    });
    // Past this point the nodes change, so this is the last chance to stop.
    if (progress && !progress(0.8)) return {.placed = 0, .cancelled = true};

    parallel_each(families.size(), [&](std::size_t f) {
        const Family& family = families[f];
        const SiblingPlan& plan = plans[family.plan];
        for (std::size_t i = 0; i < family.children.size(); ++i) {
            Node& child = *nodes[family.children[i]];
            const TreeSlot slot = tree_slot(plan, i);
            child.translate_x = slot.tx;
            child.translate_y = slot.ty;
            child.translate_z = slot.tz;
            if (plan.writes_subspace) child.subspace = slot.subspace;
            // A rod is drawn ROD_HEIGHT_FACTOR times as long as its scale.
            const double scale =
                child.topo == TOPO_ROD ? plan.scale / ROD_HEIGHT_FACTOR : plan.scale;
            child.scale_x = child.scale_y = child.scale_z = scale;
        }
    });
    std::size_t placed = 0;
    for (const Family& family : families) placed += family.children.size();
    if (progress) progress(1.0);
    return {.placed = placed, .cancelled = false};
}

}  // namespace solvane
