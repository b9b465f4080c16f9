#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace solvane {

// Every row's children, packed: the children of row r are rows[offsets[r] .. offsets[r + 1]).
// Built once per hierarchy so that walking down from a few rows costs only what lies below them.
struct ChildIndex {
    std::vector<std::size_t> offsets;
    std::vector<std::size_t> rows;
};

// From each row's parent row (-1, or a row out of range or the row itself, for a root).
[[nodiscard]] ChildIndex child_index(std::span<const std::int64_t> parent_rows);

// The given rows with all their descendants, in increasing order and without repeats; rows out
// of range are left out.
[[nodiscard]] std::vector<std::size_t> descendant_closure(const ChildIndex& children,
                                                          std::span<const std::size_t> rows);

}  // namespace solvane
