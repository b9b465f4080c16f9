/*
 * Packs a parent-per-row list into child lists by a counting sort, then walks those lists to
 * gather whole subtrees. child_index counts the children, sums the counts into offsets and fills
 * in the rows; descendant_closure reads the result.
 */
#include "core/spatial/child_index.h"

#include <algorithm>

namespace solvane {

namespace {

bool has_parent(std::int64_t parent, std::size_t row, std::size_t n) {
    return parent >= 0 && static_cast<std::size_t>(parent) < n &&
           static_cast<std::size_t>(parent) != row;
}

}  // namespace

ChildIndex child_index(std::span<const std::int64_t> parent_rows) {
    const std::size_t n = parent_rows.size();
    ChildIndex children;
    // Each count goes one slot past its parent, so the running sum leaves offsets[r] at the start
    // of r's children. Parents {-1, 0, 0} count to {0, 2, 0, 0} and sum to {0, 2, 2, 2}.
    children.offsets.assign(n + 1, 0);
    for (std::size_t row = 0; row < n; ++row)
        if (has_parent(parent_rows[row], row, n))
            ++children.offsets[static_cast<std::size_t>(parent_rows[row]) + 1];
    for (std::size_t row = 0; row < n; ++row) children.offsets[row + 1] += children.offsets[row];
    children.rows.resize(children.offsets[n]);
    std::vector<std::size_t> next(children.offsets.begin(), children.offsets.end() - 1);
    for (std::size_t row = 0; row < n; ++row)
        if (has_parent(parent_rows[row], row, n))
            children.rows[next[static_cast<std::size_t>(parent_rows[row])]++] = row;
    return children;
}

std::vector<std::size_t> descendant_closure(const ChildIndex& children,
                                            std::span<const std::size_t> rows) {
    const std::size_t n = children.offsets.empty() ? 0 : children.offsets.size() - 1;
    std::vector<char> taken(n, 0);
    std::vector<std::size_t> closure;
    for (std::size_t row : rows)
        if (row < n && !taken[row]) {
            taken[row] = 1;
            closure.push_back(row);
        }
    // The closure list doubles as the work list: each row's children are appended once.
    for (std::size_t i = 0; i < closure.size(); ++i) {
        const std::size_t row = closure[i];
        for (std::size_t c = children.offsets[row]; c < children.offsets[row + 1]; ++c) {
            const std::size_t child = children.rows[c];
            // The mark also ends the walk on a parent cycle: if rows 0 and 1 are each other's
            // parent, starting at 0 adds 1 and stops.
            if (!taken[child]) {
                taken[child] = 1;
                closure.push_back(child);
            }
        }
    }
    std::sort(closure.begin(), closure.end());
    return closure;
}

}  // namespace solvane
