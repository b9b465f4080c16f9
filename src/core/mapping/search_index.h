#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/mapping/columns.h"
#include "core/records/id_row_map.h"

namespace solvane {

class SearchIndex;

// The nodes a search found, in scene order, and stepping through them.
class SearchMatches {
  public:
    SearchMatches() = default;

    [[nodiscard]] std::size_t count() const { return rows_.size(); }
    [[nodiscard]] bool empty() const { return rows_.empty(); }
    [[nodiscard]] const std::vector<std::int64_t>& ids() const { return ids_; }

    // The match after `current` (a node id) in scene order, wrapping from the last to the first;
    // the first match when `current` is absent or no node of the scene. Nothing without matches.
    [[nodiscard]] std::optional<std::int64_t> next(std::optional<std::int64_t> current) const;
    // The match before it, wrapping from the first to the last; the last when `current` is absent.
    [[nodiscard]] std::optional<std::int64_t> previous(std::optional<std::int64_t> current) const;
    // 1-based place of a matching id among the matches ("3 of 12"); nothing for other ids.
    [[nodiscard]] std::optional<std::size_t> position_of(std::int64_t id) const;

  private:
    friend class SearchIndex;
    // Where `current` falls among the matches: the first match at or after its row.
    [[nodiscard]] std::optional<std::size_t> row_of(std::int64_t id) const;

    std::shared_ptr<const IdRowMap> id_rows_;
    std::vector<std::uint32_t> rows_;
    std::vector<std::int64_t> ids_;
};

// Case-insensitive substring search over the nodes' labels (`text`), their tag links (`link`)
// and every extra column that holds text. The folded text of all of them is kept in one buffer,
// so a query is one scan of it; build the index again when the scene's records or their text
// change. World and Camera rows are not searched.
class SearchIndex {
  public:
    explicit SearchIndex(const NodeList& nodes);
    // Over these columns only (text fields or extra columns; numbers as the legend writes them).
    SearchIndex(const NodeList& nodes, std::span<const ColumnRef> columns);

    // Every node whose text contains `query`, ignoring case (text_fold.h). An empty query finds
    // nothing.
    [[nodiscard]] SearchMatches find(std::string_view query) const;

    [[nodiscard]] const std::vector<ColumnRef>& columns() const { return columns_; }
    [[nodiscard]] std::size_t memory_bytes() const;

  private:
    void build(const NodeList& nodes);

    std::vector<ColumnRef> columns_;
    std::string text_;                   // each row's folded cells, rows and cells separated
    std::vector<std::uint64_t> starts_;  // offset of each indexed row's text; one past the end last
    std::vector<std::uint32_t> rows_;    // the list row of each indexed row
    std::vector<std::int64_t> ids_;
    std::shared_ptr<IdRowMap> id_rows_;
};

// The text columns a default index searches: `text`, `link`, then the extra columns of text.
[[nodiscard]] std::vector<ColumnRef> default_search_columns(const NodeList& nodes);

}  // namespace solvane
