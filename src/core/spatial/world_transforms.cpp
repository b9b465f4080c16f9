#include "core/spatial/world_transforms.h"

#include <algorithm>
#include <vector>

#include "core/base/error.h"
#include "core/base/parallel.h"

namespace solvane {

namespace {

constexpr std::int64_t NO_ROW = -1;
constexpr std::int64_t UNRESOLVED = -1;
constexpr std::int64_t ON_WALK = -2;
// Below these many rows a second thread costs more than it saves.
constexpr std::size_t MIN_ROWS_PER_THREAD = 8192;

// Records are large and a parent's may lie far from its child's: asking for them a few rows
// ahead hides most of the memory latency of the passes over the records.
constexpr std::size_t PREFETCH_ROWS = 8;

void prefetch_records(const NodeList& nodes, const SceneTransforms& state, std::size_t row) {
    prefetch(nodes[row].get(), NODE_PLACEMENT_BYTES);
    if (const std::int64_t p = state.eff_parent[row]; p != NO_ROW)
        prefetch(nodes[p].get(), NODE_PLACEMENT_BYTES);
}

// Gives eff_parent, depth and row_of_id. Returns whether every parent comes before its children
// in the list, as in every file the application writes.
bool resolve_hierarchy(const NodeList& nodes, SceneTransforms& state) {
    const std::size_t n = nodes.size();
    // One pass over the records (for a large scene, reading them is most of the cost here):
    // ids into the map, parent ids parked in eff_parent until every id is known. Parents are
    // looked up by the last node with an id, row_of_id keeps the first; duplicates are rare, so
    // only they get a second map.
    state.row_of_id.clear();
    state.row_of_id.reserve(n);
    state.eff_parent.resize(n);
    std::unordered_map<std::int64_t, std::size_t> last_duplicate;
    for (std::size_t row = 0; row < n; ++row) {
        if (row + PREFETCH_ROWS < n) prefetch(nodes[row + PREFETCH_ROWS].get());
        const Node& node = *nodes[row];
        if (!state.row_of_id.push_row(node.id)) last_duplicate[node.id] = row;
        state.eff_parent[row] = node.parent_id;
    }
    auto parent_row = [&](std::int64_t id) -> std::int64_t {
        if (id == 0) return NO_ROW;  // "no parent", whatever ids the file holds
        if (!last_duplicate.empty())
            if (auto found = last_duplicate.find(id); found != last_duplicate.end())
                return static_cast<std::int64_t>(found->second);
        const auto found = state.row_of_id.find(id);
        return found ? static_cast<std::int64_t>(*found) : NO_ROW;
    };
    for (std::size_t row = 0; row < n; ++row) {
        const std::int64_t parent = parent_row(state.eff_parent[row]);
        state.eff_parent[row] = parent == static_cast<std::int64_t>(row) ? NO_ROW : parent;
    }

    // Parents first: depths in one sweep, and no cycle is possible.
    state.depth.resize(n);
    bool parents_first = true;
    for (std::size_t row = 0; row < n && parents_first; ++row) {
        const std::int64_t p = state.eff_parent[row];
        if (p == NO_ROW)
            state.depth[row] = 0;
        else if (p < static_cast<std::int64_t>(row))
            state.depth[row] = state.depth[p] + 1;
        else
            parents_first = false;
    }
    if (parents_first) return true;

    // Each unresolved row walks up to a resolved row, a root, or back onto its own walk; then
    // the walk is resolved top down. Rows reaching a root are settled however they are visited;
    // the first row that reaches a cycle is the lowest one on or below it, so each cycle is cut
    // at its first member reached from the lowest such row, and the result depends only on the
    // list order. Every row is walked once, without recursion, however deep the tree.
    state.depth.assign(n, UNRESOLVED);
    std::vector<std::size_t> walk;
    for (std::size_t start = 0; start < n; ++start) {
        if (state.depth[start] != UNRESOLVED) continue;
        walk.clear();
        std::size_t row = start;
        while (true) {
            if (state.depth[row] >= 0) break;
            if (state.depth[row] == ON_WALK) {
                state.eff_parent[row] = NO_ROW;
                state.depth[row] = 0;
                break;
            }
            state.depth[row] = ON_WALK;
            walk.push_back(row);
            if (state.eff_parent[row] == NO_ROW) {
                state.depth[row] = 0;
                break;
            }
            row = static_cast<std::size_t>(state.eff_parent[row]);
        }
        for (auto it = walk.rbegin(); it != walk.rend(); ++it)
            if (state.depth[*it] == ON_WALK)
                state.depth[*it] = state.depth[state.eff_parent[*it]] + 1;
    }
    return false;
}

// The per-row kernel, in two halves that every path (full pass, partial refresh, per-node
// queries) goes through, which is what makes their numbers identical.
//
// First half: what the row's own fields and its parent's record decide, independent of any
// other row's state, so all rows can go at once.
struct LocalRow {
    Mat3 scaled_local;  // child_local * diag(raw scale)
    Vec3 offset;        // from the parent; a root's world position
};

LocalRow place_locally(const NodeList& nodes, double base_scale, SceneTransforms& state,
                       std::size_t row) {
    const Node& node = *nodes[row];
    const std::int64_t p = state.eff_parent[row];
    const Node* parent = p == NO_ROW ? nullptr : nodes[p].get();

    const LocalPlacement local = local_placement(node, parent, base_scale);
    state.child_local[row] = local.child_local;
    state.under_grid[row] = parent != nullptr && parent->type == NODE_TYPE_GRID;
    return {local.child_local * Vec3(node.scale_x, node.scale_y, node.scale_z).asDiagonal(),
            local.offset};
}

// Second half: onto the parent's finished world state.
void place_in_world(SceneTransforms& state, std::size_t row, const LocalRow& local,
                    std::span<const Mat3> offset_bases) {
    const std::int64_t p = state.eff_parent[row];
    if (p == NO_ROW) {
        state.world_basis[row] = local.scaled_local;
        state.world_pos[row] = local.offset;
        return;
    }
    const Mat3& carrier = offset_bases.empty() ? state.world_basis[p] : offset_bases[p];
    state.world_pos[row] = state.world_pos[p] + carrier * local.offset;
    if (state.under_grid[row])
        state.world_basis[row] = state.parent_basis(row) * local.scaled_local;
    else
        state.world_basis[row] = state.world_basis[p] * local.scaled_local;
}

// A row whose parent is not finished yet keeps its first half in its own slots meanwhile.
void park(SceneTransforms& state, std::size_t row, const LocalRow& local) {
    state.world_basis[row] = local.scaled_local;
    state.world_pos[row] = local.offset;
}

void place_parked_in_world(SceneTransforms& state, std::size_t row,
                           std::span<const Mat3> offset_bases) {
    place_in_world(state, row, {state.world_basis[row], state.world_pos[row]}, offset_bases);
}

void resize_rows(SceneTransforms& state, std::size_t n) {
    state.world_basis.resize(n);
    state.child_local.resize(n);
    state.world_pos.resize(n);
    state.under_grid.resize(n);
}

}  // namespace

Mat3 SceneTransforms::parent_basis(std::size_t row) const {
    const std::int64_t p = eff_parent[row];
    if (p == NO_ROW) return Mat3::Identity();
    if (!under_grid[row]) return world_basis[p];
    // A grid's own parent basis, then its rotation; grids nested in grids compose from the
    // outermost down, without recursion.
    std::vector<std::size_t> grids{static_cast<std::size_t>(p)};
    while (under_grid[grids.back()]) grids.push_back(eff_parent[grids.back()]);
    const std::int64_t outer_parent = eff_parent[grids.back()];
    Mat3 basis = outer_parent == NO_ROW ? Mat3::Identity() : world_basis[outer_parent];
    for (auto it = grids.rbegin(); it != grids.rend(); ++it) basis = Mat3(basis * child_local[*it]);
    return basis;
}

std::size_t SceneTransforms::memory_bytes() const {
    return row_of_id.memory_bytes() + eff_parent.capacity() * sizeof(std::int64_t) +
           world_basis.capacity() * sizeof(Mat3) + child_local.capacity() * sizeof(Mat3) +
           world_pos.capacity() * sizeof(Vec3) + depth.capacity() * sizeof(std::int64_t) +
           under_grid.capacity() * sizeof(std::uint8_t);
}

void recompute_world_transforms(const NodeList& nodes, double base_scale, SceneTransforms& state,
                                std::span<const Mat3> offset_bases) {
    if (!offset_bases.empty() && offset_bases.size() != nodes.size())
        throw Error("Offset bases were given for " + std::to_string(offset_bases.size()) +
                    " node(s) of a scene of " + std::to_string(nodes.size()) + " node(s).");

    const bool parents_first = resolve_hierarchy(nodes, state);
    const std::size_t n = nodes.size();
    resize_rows(state, n);

    // The trigonometry, which is most of the cost, needs no other row's state, so the rows are
    // shared out in chunks. When parents come first, each chunk also finishes its rows while they
    // are in cache, except those whose parent lies in an earlier chunk (or waits itself): those
    // few are finished afterwards, in list order.
    BlockVector<std::uint8_t> waiting(parents_first ? n : 0, 0);
    parallel_chunks(n, MIN_ROWS_PER_THREAD, [&](std::size_t begin, std::size_t end) {
        for (std::size_t row = begin; row < end; ++row) {
            if (row + PREFETCH_ROWS < end) prefetch_records(nodes, state, row + PREFETCH_ROWS);
            const LocalRow local = place_locally(nodes, base_scale, state, row);
            const std::int64_t p = state.eff_parent[row];
            if (!parents_first ||
                (p != NO_ROW && (static_cast<std::size_t>(p) < begin || waiting[p] != 0))) {
                park(state, row, local);
                if (parents_first) waiting[row] = 1;
            } else {
                place_in_world(state, row, local, offset_bases);
            }
        }
    });
    if (parents_first) {
        for (std::size_t row = 0; row < n; ++row)
            if (waiting[row] != 0) place_parked_in_world(state, row, offset_bases);
        return;
    }

    // Otherwise level by level: a counting sort by depth, then every row onto its parent.
    std::int64_t max_depth = -1;
    for (std::int64_t depth : state.depth) max_depth = std::max(max_depth, depth);
    std::vector<std::size_t> level_start(static_cast<std::size_t>(max_depth + 2), 0);
    for (std::int64_t depth : state.depth) ++level_start[depth + 1];
    for (std::size_t level = 1; level < level_start.size(); ++level)
        level_start[level] += level_start[level - 1];
    BlockVector<std::size_t> order(n);
    for (std::size_t row = 0; row < n; ++row) order[level_start[state.depth[row]]++] = row;
    for (std::size_t row : order) place_parked_in_world(state, row, offset_bases);
}

SceneTransforms compute_world_transforms(const NodeList& nodes, double base_scale,
                                         std::span<const Mat3> offset_bases) {
    SceneTransforms state;
    recompute_world_transforms(nodes, base_scale, state, offset_bases);
    return state;
}

void update_world_transform_rows(const NodeList& nodes, double base_scale, SceneTransforms& state,
                                 std::span<const std::size_t> rows) {
    const std::size_t n = std::min(nodes.size(), state.size());
    std::vector<std::size_t> ordered;
    ordered.reserve(rows.size());
    for (std::size_t row : rows)
        if (row < n) ordered.push_back(row);
    // Parents before children; the second half of the kernel must run once per row.
    std::sort(ordered.begin(), ordered.end(), [&](std::size_t a, std::size_t b) {
        return state.depth[a] != state.depth[b] ? state.depth[a] < state.depth[b] : a < b;
    });
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    // Animated rows lie anywhere in a large state; fetching ahead keeps the cost per row the same
    // whatever the scene size.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (i + PREFETCH_ROWS < ordered.size()) {
            const std::size_t ahead = ordered[i + PREFETCH_ROWS];
            prefetch_records(nodes, state, ahead);
            prefetch(&state.world_basis[ahead], sizeof(Mat3));
            prefetch(&state.child_local[ahead], sizeof(Mat3));
        }
        park(state, ordered[i], place_locally(nodes, base_scale, state, ordered[i]));
    }
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (i + PREFETCH_ROWS < ordered.size())
            if (const std::int64_t p = state.eff_parent[ordered[i + PREFETCH_ROWS]]; p != NO_ROW) {
                prefetch(&state.world_basis[p], sizeof(Mat3));
                prefetch(&state.world_pos[p], sizeof(Vec3));
            }
        place_parked_in_world(state, ordered[i], {});
    }
}

WorldBases compute_world_bases(const NodeList& nodes) {
    // Offsets do not reach the bases, so any base scale gives the same matrices.
    const SceneTransforms state = compute_world_transforms(nodes, 1.0);
    WorldBases bases;
    for (const auto [id, row] : state.row_of_id) {
        bases.world_basis.emplace(id, state.world_basis[row]);
        bases.parent_basis.emplace(id, state.parent_basis(row));
        bases.child_local.emplace(id, state.child_local[row]);
    }
    return bases;
}

std::unordered_map<std::int64_t, Vec3> compute_world_positions(
    const NodeList& nodes, double base_scale, const std::unordered_map<std::int64_t, Mat3>* bases) {
    std::vector<Mat3> offset_bases(nodes.size(), Mat3::Identity());
    if (bases != nullptr) {
        for (std::size_t row = 0; row < nodes.size(); ++row) {
            const auto found = bases->find(nodes[row]->id);
            if (found != bases->end()) offset_bases[row] = found->second;
        }
    }
    const SceneTransforms state = compute_world_transforms(nodes, base_scale, offset_bases);
    std::unordered_map<std::int64_t, Vec3> positions;
    positions.reserve(state.row_of_id.size());
    for (const auto [id, row] : state.row_of_id) positions.emplace(id, state.world_pos[row]);
    return positions;
}

}  // namespace solvane
