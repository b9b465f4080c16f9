#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

#include "core/base/block_storage.h"

namespace solvane {

// Node id -> row, for a fixed list of rows. Open addressing over 4-byte slots that hold a row;
// the ids themselves are kept once per row. A million-row scene thus costs about 16 bytes per
// row, against some 50 for a node-based map and a million allocations.
class IdRowMap {
  public:
    // Enters the next row (0, 1, 2, ...) with this id. Returns false when an earlier row has the
    // id: lookups keep giving the earlier one.
    bool push_row(std::int64_t id);
    // The same, except that lookups give this row from now on even when an earlier row has the id.
    void push_row_replacing(std::int64_t id);
    [[nodiscard]] std::size_t rows() const { return ids_.size(); }
    void clear();
    // Prepares for `rows` entries without growing on the way.
    void reserve(std::size_t rows);

    [[nodiscard]] std::optional<std::size_t> find(std::int64_t id) const;
    [[nodiscard]] bool contains(std::int64_t id) const { return find(id).has_value(); }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t memory_bytes() const {
        return ids_.capacity() * sizeof(std::int64_t) + slots_.capacity() * sizeof(std::uint32_t);
    }

    // Visits (id, row) of every entry, in no particular order.
    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<std::int64_t, std::size_t>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        iterator(const IdRowMap* map, std::size_t slot) : map_(map), slot_(slot) { skip_empty(); }
        value_type operator*() const {
            const std::size_t row = map_->slots_[slot_] - 1;
            return {map_->ids_[row], row};
        }
        iterator& operator++() {
            ++slot_;
            skip_empty();
            return *this;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.slot_ == b.slot_; }

      private:
        void skip_empty() {
            while (slot_ < map_->slots_.size() && map_->slots_[slot_] == EMPTY) ++slot_;
        }
        const IdRowMap* map_;
        std::size_t slot_;
    };
    [[nodiscard]] iterator begin() const { return {this, 0}; }
    [[nodiscard]] iterator end() const { return {this, slots_.size()}; }

  private:
    static constexpr std::uint32_t EMPTY = 0;  // slots hold row + 1

    // Ids below the table size land on their own slot, so the dense ids that scenes are made of
    // never collide and neighbouring ids share cache lines; higher bits are folded in mixed.
    [[nodiscard]] std::size_t home_slot(std::int64_t id) const {
        const auto key = static_cast<std::uint64_t>(id);
        return static_cast<std::size_t>((key + (key >> shift_) * 0x9E3779B97F4A7C15ull) & mask_);
    }
    void grow();
    // The slot of this id, or the empty slot where it would go.
    [[nodiscard]] std::size_t slot_of(std::int64_t id) const;
    // Appends the id to the rows, growing first; returns its slot.
    std::size_t enter(std::int64_t id);

    BlockVector<std::int64_t> ids_;  // by row
    BlockVector<std::uint32_t> slots_;
    std::size_t mask_ = 0;
    int shift_ = 0;
    std::size_t size_ = 0;
};

}  // namespace solvane
