/*
 * Flattens the chosen columns of the visual nodes into one folded buffer and answers a query with
 * a substring scan over it. build() fills text_, starts_, rows_ and ids_ in step, one entry per
 * indexed row, and find() uses starts_ to turn a hit's byte offset back into a row. The matches
 * keep ascending list rows, which next(), previous() and position_of() search by bisection. They
 * also share the id map, so they can step from a node that did not match.
 */
#include "core/mapping/search_index.h"

#include <algorithm>
#include <cmath>

#include "core/mapping/text_fold.h"

namespace solvane {

namespace {

// Cells and rows are kept apart by bytes that never occur in folded query text.
constexpr char CELL_SEPARATOR = '\x1f';
constexpr char ROW_SEPARATOR = '\x1e';

}  // namespace

std::vector<ColumnRef> default_search_columns(const NodeList& nodes) {
    std::vector<ColumnRef> columns = {field_column("text"), field_column("link")};
    for (const ColumnInfo& info : list_columns(nodes))
        if (info.column.source == ColumnSource::Extra && !info.numeric)
            columns.push_back(info.column);
    return columns;
}

SearchIndex::SearchIndex(const NodeList& nodes) : columns_(default_search_columns(nodes)) {
    build(nodes);
}

SearchIndex::SearchIndex(const NodeList& nodes, std::span<const ColumnRef> columns)
    : columns_(columns.begin(), columns.end()) {
    build(nodes);
}

void SearchIndex::build(const NodeList& nodes) {
    const std::size_t n = nodes.size();
    std::vector<ColumnData> data;
    data.reserve(columns_.size());
    for (const ColumnRef& column : columns_) data.push_back(read_column(nodes, column));

    id_rows_ = std::make_shared<IdRowMap>();
    id_rows_->reserve(n);
    rows_.reserve(n);
    ids_.reserve(n);
    starts_.reserve(n + 1);
    std::size_t bytes = 0;
    for (const ColumnData& column : data)
        for (const std::string_view text : column.texts) bytes += text.size() + 1;
    // Folding keeps byte lengths, so text cells are counted exactly; the numbers formatted below
    // can still make the buffer grow.
    text_.reserve(bytes + n);
    for (std::size_t row = 0; row < n; ++row) {
        const Node& node = *nodes[row];
        // Pushed before the type check, so that the map's row numbers stay those of the node list
        // even where a row is not indexed.
        id_rows_->push_row(node.id);
        if (is_non_visual_type(node.type)) continue;
        rows_.push_back(static_cast<std::uint32_t>(row));
        ids_.push_back(node.id);
        starts_.push_back(text_.size());
        for (const ColumnData& column : data) {
            if (column.has_text()) {
                append_folded(text_, column.texts[row]);
            } else if (std::isfinite(column.numbers[row])) {
                text_.append(format_value(column.numbers[row]));
            }
            text_.push_back(CELL_SEPARATOR);
        }
        // The row separator replaces the last cell separator: cells "ab" and "c" take 5 bytes, and
        // the next row starts 5 further on. Without columns each row still gets one byte, which
        // keeps starts_ strictly ascending.
        if (data.empty())
            text_.push_back(ROW_SEPARATOR);
        else
            text_.back() = ROW_SEPARATOR;
    }
    // The closing offset lets find() read starts_[indexed + 1] for the last row too.
    starts_.push_back(text_.size());
    text_.shrink_to_fit();
}

std::size_t SearchIndex::memory_bytes() const {
    // Counts reserved capacity rather than bytes in use; columns_ is left out.
    return text_.capacity() + starts_.capacity() * sizeof(std::uint64_t) +
           rows_.capacity() * sizeof(std::uint32_t) + ids_.capacity() * sizeof(std::int64_t) +
           (id_rows_ ? id_rows_->memory_bytes() : 0);
}

SearchMatches SearchIndex::find(std::string_view query) const {
    SearchMatches matches;
    // Shared ownership keeps the map alive for matches that outlast the index.
    matches.id_rows_ = id_rows_;
    std::string needle;
    // Without separators in the needle no hit can span two cells or rows; a query made only of
    // them finds nothing.
    for (const char c : folded(query))
        if (c != CELL_SEPARATOR && c != ROW_SEPARATOR) needle.push_back(c);
    if (needle.empty() || rows_.empty()) return matches;

    const std::string_view text = text_;
    std::size_t indexed = 0;  // the indexed row the scan is in
    for (std::size_t at = text.find(needle); at != std::string_view::npos;) {
        // Hits come in ascending order: step forward to the hit's row, by a galloping search.
        if (starts_[indexed + 1] <= at) {
            // With starts_ 0, 5, 9, 14, 20, 26 and a hit at 15 from row 0, low goes 1, 2 and stops
            // as starts_[4] is 20; bisecting 9, 14, 20 then gives row 3.
            std::size_t step = 1;
            std::size_t low = indexed + 1;
            while (low + step < rows_.size() && starts_[low + step] <= at) {
                low += step;
                step *= 2;
            }
            const auto first = starts_.begin() + static_cast<std::ptrdiff_t>(low);
            const auto last = starts_.begin() +
                              static_cast<std::ptrdiff_t>(std::min(low + step, rows_.size()) + 1);
            indexed =
                static_cast<std::size_t>(std::upper_bound(first, last, at) - starts_.begin()) - 1;
        }
        matches.rows_.push_back(rows_[indexed]);
        matches.ids_.push_back(ids_[indexed]);
        ++indexed;
        if (indexed >= rows_.size()) break;
        // Resuming at the next row's start lists each row once, however many hits it holds.
        at = text.find(needle, starts_[indexed]);
    }
    return matches;
}

// Gives the list row of a node id whether or not it matched; default-constructed matches have no
// map and find nothing.
std::optional<std::size_t> SearchMatches::row_of(std::int64_t id) const {
    if (!id_rows_) return std::nullopt;
    return id_rows_->find(id);
}

std::optional<std::int64_t> SearchMatches::next(std::optional<std::int64_t> current) const {
    if (rows_.empty()) return std::nullopt;
    const std::optional<std::size_t> row = current ? row_of(*current) : std::nullopt;
    if (!row) return ids_.front();
    // With matches in rows 2, 5 and 9, both row 5 and the unmatched row 6 lead to 9, and row 9
    // wraps to 2.
    const auto after = std::upper_bound(rows_.begin(), rows_.end(), *row);
    return after == rows_.end() ? ids_.front()
                                : ids_[static_cast<std::size_t>(after - rows_.begin())];
}

std::optional<std::int64_t> SearchMatches::previous(std::optional<std::int64_t> current) const {
    if (rows_.empty()) return std::nullopt;
    const std::optional<std::size_t> row = current ? row_of(*current) : std::nullopt;
    if (!row) return ids_.back();
    // The first match at or after the row, so the one before it is the answer: from row 5 or 4
    // that is 2, and from row 2 it wraps to 9.
    const auto before = std::lower_bound(rows_.begin(), rows_.end(), *row);
    return before == rows_.begin() ? ids_.back()
                                   : ids_[static_cast<std::size_t>(before - rows_.begin()) - 1];
}

std::optional<std::size_t> SearchMatches::position_of(std::int64_t id) const {
    const std::optional<std::size_t> row = row_of(id);
    if (!row) return std::nullopt;
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), *row);
    // For a row that did not match, the bisection lands on a later match or the end, hence the
    // equality test.
    if (at == rows_.end() || *at != *row) return std::nullopt;
    return static_cast<std::size_t>(at - rows_.begin()) + 1;
}

}  // namespace solvane
