/*
 * Composes each node's rotation, scale and offset with its parent's to give world bases and
 * positions, one row per node in list order. Parent ids are first resolved to rows and depths,
 * with cycles cut, and a sort by depth then lets every row read a parent that is already finished.
 * A partial refresh reuses the stored parents and depths and runs the same row kernel. The two
 * map-returning functions run the full pass and copy its results out by id.
 */
#include "core/world_transforms.h"

#include <algorithm>
#include <limits>

#include "core/error.h"

namespace solvane {

namespace {

// In `depth` the same value marks a row whose depth is not known yet.
constexpr std::int64_t NO_ROW = -1;
// Can't equal a start row, so an unstamped row never looks like part of the current walk.
constexpr std::size_t UNVISITED = std::numeric_limits<std::size_t>::max();

// Gives eff_parent, depth and row_of_id.
void resolve_hierarchy(const NodeList& nodes, SceneTransforms& state) {
    const std::size_t n = nodes.size();
    std::unordered_map<std::int64_t, std::size_t> last_row_of_id;
    last_row_of_id.reserve(n);
    state.row_of_id.reserve(n);
    for (std::size_t row = 0; row < n; ++row) {
        // Assignment keeps the last row with an id, for parent lookups, while emplace keeps the
        // first, for callers. With ids 7, 8, 7 a child of 7 hangs under row 2, but row_of_id gives
        // row 0.
        last_row_of_id[nodes[row]->id] = row;
        state.row_of_id.emplace(nodes[row]->id, row);
    }

    state.eff_parent.assign(n, NO_ROW);
    state.depth.assign(n, NO_ROW);
    for (std::size_t row = 0; row < n; ++row) {
        const auto found = last_row_of_id.find(nodes[row]->parent_id);
        // An unknown parent id leaves a root. The test compares rows, not ids: a node naming its
        // own id is still attached to a later node that shares it.
        if (found != last_row_of_id.end() && found->second != row)
            state.eff_parent[row] = static_cast<std::int64_t>(found->second);
    }

    // Depths spread from the roots down; children are listed per parent so that the whole
    // forest is one pass, however deep.
    std::vector<std::size_t> child_start(n + 1, 0);
    // Counts go one slot ahead, so that the running sum turns them into start positions: row r's
    // children fill child_start[r] up to child_start[r + 1]. For parents -1, 0, 0 the counts 0, 2,
    // 0, 0 become 0, 2, 2, 2, giving row 0 two children and the others none.
    for (std::size_t row = 0; row < n; ++row)
        if (state.eff_parent[row] != NO_ROW) ++child_start[state.eff_parent[row] + 1];
    for (std::size_t row = 0; row < n; ++row) child_start[row + 1] += child_start[row];
    std::vector<std::size_t> children(child_start[n]);
    {
        // Filling advances these positions, so it works on a copy; child_start must stay intact
        // for the traversal below.
        std::vector<std::size_t> fill(child_start.begin(), child_start.end() - 1);
        for (std::size_t row = 0; row < n; ++row)
            if (state.eff_parent[row] != NO_ROW) children[fill[state.eff_parent[row]]++] = row;
    }
    std::vector<std::size_t> pending;
    // An explicit stack keeps deep chains off the call stack. A row's depth is set before it is
    // pushed, since its children's depths are derived from it.
    auto spread_depths_below = [&](std::size_t top) {
        pending.push_back(top);
        while (!pending.empty()) {
            const std::size_t row = pending.back();
            pending.pop_back();
            for (std::size_t i = child_start[row]; i < child_start[row + 1]; ++i) {
                const std::size_t child = children[i];
                if (state.depth[child] != NO_ROW) continue;
                state.depth[child] = state.depth[row] + 1;
                pending.push_back(child);
            }
        }
    };
    for (std::size_t row = 0; row < n; ++row) {
        if (state.eff_parent[row] != NO_ROW) continue;
        state.depth[row] = 0;
        spread_depths_below(row);
    }

    // What is left lies on or below a parent cycle. Each cycle is cut at the first of its members
    // reached from the lowest unresolved row, so the result depends on nothing but list order.
    std::vector<std::size_t> walk_of(n, UNVISITED);
    std::vector<std::size_t> walk;
    for (std::size_t start = 0; start < n; ++start) {
        if (state.depth[start] != NO_ROW) continue;
        walk.clear();
        std::size_t row = start;
        // Stops at a row with a known depth or at one already stamped by this walk. Roots have
        // depth 0 by now, so every row stepped through has a parent and the cast never sees
        // NO_ROW.
        while (state.depth[row] == NO_ROW && walk_of[row] != start) {
            walk_of[row] = start;
            walk.push_back(row);
            row = static_cast<std::size_t>(state.eff_parent[row]);
        }
        // Still unresolved means the walk came back onto itself, and `row` is where it entered the
        // cycle. With parents 1, 2, 1 the walk from row 0 visits 0, 1, 2 and returns to 1: row 1
        // becomes a root, and rows 2 and 0 get depth 1.
        if (state.depth[row] == NO_ROW) {
            state.eff_parent[row] = NO_ROW;
            state.depth[row] = 0;
        }
        // Backwards, so that each row's parent has its depth first. The depth test also skips the
        // row just cut, whose eff_parent can no longer be used as an index.
        for (auto it = walk.rbegin(); it != walk.rend(); ++it)
            if (state.depth[*it] == NO_ROW)
                state.depth[*it] = state.depth[state.eff_parent[*it]] + 1;
    }
}

// One row's state from its own fields and its parent's current state. The full pass and the
// partial refresh both go through here, which is what makes their numbers identical.
void place_row(const NodeList& nodes, double base_scale, SceneTransforms& state, std::size_t row,
               std::span<const Mat3> offset_bases) {
    // Reads the parent's stored state as it stands, so the parent must have been placed before
    // this call.
    const Node& node = *nodes[row];
    const std::int64_t p = state.eff_parent[row];
    const Node* parent = p == NO_ROW ? nullptr : nodes[p].get();

    const Mat3 child_local =
        child_base_rotation(parent, node.translate_x, node.translate_y, node.subspace) *
        local_rotation_matrix(node.rotate_x, node.rotate_y, node.rotate_z, node.rotation_mode);
    // Scale is the rightmost factor and so stretches along the node's own axes. child_local is
    // stored without it, because a grid hands on its rotation alone.
    const Mat3 scaled_local =
        child_local * Vec3(node.scale_x, node.scale_y, node.scale_z).asDiagonal();
    state.child_local[row] = child_local;

    if (parent == nullptr) {
        state.parent_basis[row] = Mat3::Identity();
        state.world_basis[row] = scaled_local;
        state.world_pos[row] = Vec3(node.translate_x, node.translate_y, node.translate_z);
        return;
    }

    const Vec3 offset = placement_offset(parent, node.translate_x, node.translate_y,
                                         node.translate_z, base_scale, node.subspace);
    // The parent's world basis includes its scale, so a parent scaled by 2 puts a child with
    // offset 3 at distance 6. Given offset bases replace it for positions only; the world basis
    // below doesn't use them.
    const Mat3& carrier = offset_bases.empty() ? state.world_basis[p] : offset_bases[p];
    state.world_pos[row] = state.world_pos[p] + carrier * offset;

    // A grid's scale stretches where its children sit, but not the children themselves.
    const Mat3 parent_basis = parent->type == NODE_TYPE_GRID
                                  ? Mat3(state.parent_basis[p] * state.child_local[p])
                                  : state.world_basis[p];
    // Stored because a grid's children read it when their turn comes: nested grids then compose
    // one level at a time, without walking up the chain.
    state.parent_basis[row] = parent_basis;
    state.world_basis[row] = parent_basis * scaled_local;
}

// `rows` ordered so that every parent comes before its children.
void sort_by_depth(const SceneTransforms& state, std::vector<std::size_t>& rows) {
    // Rows of equal depth never read each other, so their relative order does not affect the
    // result.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](std::size_t a, std::size_t b) { return state.depth[a] < state.depth[b]; });
}

}  // namespace

// Gives the first node with the id, or nullopt if no node has it.
std::optional<std::size_t> SceneTransforms::row(std::int64_t id) const {
    const auto found = row_of_id.find(id);
    if (found == row_of_id.end()) return std::nullopt;
    return found->second;
}

SceneTransforms compute_world_transforms(const NodeList& nodes, double base_scale,
                                         std::span<const Mat3> offset_bases) {
    // An empty span selects the parents' world bases. Otherwise the span is indexed by parent row,
    // so it needs one entry per node.
    if (!offset_bases.empty() && offset_bases.size() != nodes.size())
        throw Error("Offset bases were given for " + std::to_string(offset_bases.size()) +
                    " node(s) of a scene of " + std::to_string(nodes.size()) + " node(s).");

    SceneTransforms state;
    resolve_hierarchy(nodes, state);
    const std::size_t n = nodes.size();
    state.world_basis.resize(n);
    state.parent_basis.resize(n);
    state.child_local.resize(n);
    state.world_pos.resize(n);

    // Level by level: a counting sort by depth, then every level in one sweep.
    std::int64_t max_depth = -1;
    // Starting from -1 gives an empty scene a single zero entry and nothing to place.
    for (std::int64_t depth : state.depth) max_depth = std::max(max_depth, depth);
    std::vector<std::size_t> level_start(static_cast<std::size_t>(max_depth + 2), 0);
    for (std::int64_t depth : state.depth) ++level_start[depth + 1];
    for (std::size_t level = 1; level < level_start.size(); ++level)
        level_start[level] += level_start[level - 1];
    std::vector<std::size_t> order(n);
    // Each start position advances as its level fills, which keeps list order within a level.
    // Depths 0, 1, 1, 0 give starts 0 and 2, and the order 0, 3, 1, 2.
    for (std::size_t row = 0; row < n; ++row) order[level_start[state.depth[row]]++] = row;

    for (std::size_t row : order) place_row(nodes, base_scale, state, row, offset_bases);
    return state;
}

void update_world_transform_rows(const NodeList& nodes, double base_scale, SceneTransforms& state,
                                 std::span<const std::size_t> rows) {
    const std::size_t n = std::min(nodes.size(), state.size());
    std::vector<std::size_t> ordered;
    ordered.reserve(rows.size());
    for (std::size_t row : rows)
        if (row < n) ordered.push_back(row);
    // A changed parent must be placed before its children read it. Descendants that are not in
    // `rows` keep their old values. A repeated row is placed again with the same result, as
    // placing reads nothing the row itself has stored.
    sort_by_depth(state, ordered);
    // No offset bases are passed, so refreshed positions follow the parents' world bases even if
    // the state was first computed with others.
    for (std::size_t row : ordered) place_row(nodes, base_scale, state, row, {});
}

WorldBases compute_world_bases(const NodeList& nodes) {
    // Offsets do not reach the bases, so any base scale gives the same matrices.
    const SceneTransforms state = compute_world_transforms(nodes, 1.0);
    WorldBases bases;
    // row_of_id has one entry per id, so among nodes sharing an id the first one's matrices are
    // returned.
    for (const auto& [id, row] : state.row_of_id) {
        bases.world_basis.emplace(id, state.world_basis[row]);
        bases.parent_basis.emplace(id, state.parent_basis[row]);
        bases.child_local.emplace(id, state.child_local[row]);
    }
    return bases;
}

std::unordered_map<std::int64_t, Vec3> compute_world_positions(
    const NodeList& nodes, double base_scale, const std::unordered_map<std::int64_t, Mat3>* bases) {
    // For a scene with nodes this span is never empty, so the parents' world bases are not used
    // for offsets: a parent without an entry adds its children's offsets neither rotated nor
    // scaled.
    std::vector<Mat3> offset_bases(nodes.size(), Mat3::Identity());
    if (bases != nullptr) {
        for (std::size_t row = 0; row < nodes.size(); ++row) {
            // Looked up by id, so nodes sharing an id all get the same matrix.
            const auto found = bases->find(nodes[row]->id);
            if (found != bases->end()) offset_bases[row] = found->second;
        }
    }
    const SceneTransforms state = compute_world_transforms(nodes, base_scale, offset_bases);
    std::unordered_map<std::int64_t, Vec3> positions;
    positions.reserve(state.row_of_id.size());
    for (const auto& [id, row] : state.row_of_id) positions.emplace(id, state.world_pos[row]);
    return positions;
}

}  // namespace solvane
