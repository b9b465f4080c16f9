#include "core/records/id_row_map.h"

#include <bit>
#include <limits>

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
    const std::size_t entered = ids_.size();
    slots_.assign(wanted, EMPTY);
    mask_ = wanted - 1;
    shift_ = std::countr_zero(wanted);
    size_ = 0;
    for (std::size_t row = 0; row < entered; ++row) {
        std::size_t slot = home_slot(ids_[row]);
        while (slots_[slot] != EMPTY && ids_[slots_[slot] - 1] != ids_[row])
            slot = (slot + 1) & mask_;
        if (slots_[slot] == EMPTY) {
            slots_[slot] = static_cast<std::uint32_t>(row + 1);
            ++size_;
        }
    }
}

void IdRowMap::grow() {
    reserve(std::max<std::size_t>(16, 2 * ids_.size()));
}

bool IdRowMap::push_row(std::int64_t id) {
    if (2 * (ids_.size() + 1) > slots_.size()) grow();
    const std::size_t row = ids_.size();
    ids_.push_back(id);
    std::size_t slot = home_slot(id);
    while (slots_[slot] != EMPTY) {
        if (ids_[slots_[slot] - 1] == id) return false;
        slot = (slot + 1) & mask_;
    }
    slots_[slot] = static_cast<std::uint32_t>(row + 1);
    ++size_;
    return true;
}

std::optional<std::size_t> IdRowMap::find(std::int64_t id) const {
    if (slots_.empty()) return std::nullopt;
    std::size_t slot = home_slot(id);
    while (slots_[slot] != EMPTY) {
        const std::size_t row = slots_[slot] - 1;
        if (ids_[row] == id) return row;
        slot = (slot + 1) & mask_;
    }
    return std::nullopt;
}

}  // namespace solvane
