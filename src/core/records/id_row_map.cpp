#include "core/records/id_row_map.h"

#include <bit>
#include <limits>
#include <utility>

#include "core/base/error.h"

namespace solvane {

void IdRowMap::clear() {
    ids_.clear();
    slots_.assign(slots_.size(), EMPTY);
    size_ = 0;
}

void IdRowMap::reserve(std::size_t rows) {
    if (rows >= std::numeric_limits<std::uint32_t>::max())
        throw Error("A scene of " + std::to_string(rows) + " nodes is too large.");
    ids_.reserve(rows);
    // At most half full, so probes stay short.
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(16, 2 * rows));
    if (wanted <= slots_.size()) return;
    // The entries move as they are, so that whichever row an id found before it still finds.
    const BlockVector<std::uint32_t> entries = std::exchange(slots_, {});
    slots_.assign(wanted, EMPTY);
    mask_ = wanted - 1;
    shift_ = std::countr_zero(wanted);
    for (const std::uint32_t entry : entries)
        if (entry != EMPTY) slots_[slot_of(ids_[entry - 1])] = entry;
}

void IdRowMap::grow() {
    reserve(std::max<std::size_t>(16, 2 * ids_.size()));
}

std::size_t IdRowMap::slot_of(std::int64_t id) const {
    std::size_t slot = home_slot(id);
    while (slots_[slot] != EMPTY && ids_[slots_[slot] - 1] != id) slot = (slot + 1) & mask_;
    return slot;
}

std::size_t IdRowMap::enter(std::int64_t id) {
    if (2 * (ids_.size() + 1) > slots_.size()) grow();
    ids_.push_back(id);
    return slot_of(id);
}

bool IdRowMap::push_row(std::int64_t id) {
    const std::size_t slot = enter(id);
    // The row just entered cannot be found yet: a full slot holds an earlier row.
    if (slots_[slot] != EMPTY) return false;
    slots_[slot] = static_cast<std::uint32_t>(ids_.size());
    ++size_;
    return true;
}

void IdRowMap::push_row_replacing(std::int64_t id) {
    const std::size_t slot = enter(id);
    if (slots_[slot] == EMPTY) ++size_;
    slots_[slot] = static_cast<std::uint32_t>(ids_.size());
}

std::optional<std::size_t> IdRowMap::find(std::int64_t id) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t slot = slot_of(id);
    if (slots_[slot] == EMPTY) return std::nullopt;
    return slots_[slot] - 1;
}

}  // namespace solvane
