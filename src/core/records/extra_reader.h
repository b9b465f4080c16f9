#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/records/extras.h"

namespace solvane {

// An extra column's value of each record, read record after record. Records on a file's shared
// table without changes of their own (nearly all of a loaded scene) are read through the table's
// column, found once per table instead of once per record.
class ExtraReader {
  public:
    explicit ExtraReader(std::string_view key) : key_(key) {}

    [[nodiscard]] std::optional<ExtraValue> read(const Extras& extras) {
        if (!extras.changes().empty() || extras.table() == nullptr) return extras.find(key_);
        if (extras.table() != table_) {
            table_ = extras.table();
            column_ = table_->column_of(key_);
        }
        if (!column_) return std::nullopt;
        return table_->value(*column_, extras.row());
    }

  private:
    std::string_view key_;
    const ExtrasTable* table_ = nullptr;
    std::optional<std::size_t> column_;
};

}  // namespace solvane
