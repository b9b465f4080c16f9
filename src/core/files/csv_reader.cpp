#include "core/files/csv_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <deque>
#include <limits>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/base/error.h"
#include "core/base/numeric.h"
#include "core/files/csv_row_pieces.h"
#include "core/files/csv_tokenizer.h"
#include "core/files/file_budgets.h"
#include "core/records/node_columns.h"

namespace solvane {

// ---------------------------------------------------------------------------------------------
// Generic tables
// ---------------------------------------------------------------------------------------------

std::optional<std::size_t> CsvColumn::slot(std::size_t row) const {
    // Without a rows list the column has a cell for each row, so the row number is the index.
    // Otherwise rows holds the ascending row numbers that reached the column, and the search finds
    // the cell's position: with rows 0, 2 and 5, row 2 gives slot 1 and row 3 gives nothing.
    if (!rows) return row;
    const auto it = std::lower_bound(rows->begin(), rows->end(), row);
    if (it == rows->end() || *it != row) return std::nullopt;
    return static_cast<std::size_t>(it - rows->begin());
}

ExtraValue CsvColumn::value(std::size_t row) const {
    switch (kind) {
        // No slot lookup is needed for integers: finish() makes a column Real or Text as soon as
        // one row lacks a cell, so an Integer column built there has a value for each row.
        case Kind::Integer:
            return integer(row);
        case Kind::Real:
            return real(row);
        case Kind::Text: {
            const std::optional<std::string>& cell = text(row);
            return cell ? ExtraValue(*cell) : ExtraValue();
        }
    }
    return {};
}

// Gives a number for a column of whichever kind. An absent cell, an empty one and text that does
// not parse all come back as not-a-number, so callers must test for that rather than expect an
// exception.
double CsvColumn::real(std::size_t row) const {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    switch (kind) {
        case Kind::Integer:
            return static_cast<double>(integer(row));
        case Kind::Real: {
            const std::optional<std::size_t> at = slot(row);
            return at ? reals[*at] : nan;
        }
        case Kind::Text: {
            const std::optional<std::string>& cell = text(row);
            return cell ? parse_real(*cell).value_or(nan) : nan;
        }
    }
    return nan;
}

// Call this only on a Text column: for the other kinds texts is empty while slot() may still
// return an index into it. value() and real() switch on kind first for that reason.
const std::optional<std::string>& CsvColumn::text(std::size_t row) const {
    // The function returns a reference, so a missing cell needs an object that outlives the call.
    static const std::optional<std::string> absent;
    const std::optional<std::size_t> at = slot(row);
    return at ? texts[*at] : absent;
}

// finish() fills just one of the three arrays, so the sum is the number of cells that were really
// read, without the rows that ended before the column.
std::size_t CsvColumn::stored_cells() const {
    return integers.size() + reals.size() + texts.size();
}

// The result points into columns and stays valid only while that vector is not changed. A null
// result means the header had no such name.
const CsvColumn* CsvTable::find(std::string_view name) const {
    for (const CsvColumn& column : columns)
        if (column.name == name) return &column;
    return nullptr;
}

namespace {

std::string label_of(const std::filesystem::path& path) {
    return path.filename().string();
}

// Cells past the header are allowed only when empty (a trailing comma).
void check_row_width(const CsvTokenizer& tokens, const std::vector<std::string_view>& cells,
                     std::size_t width) {
    // Rows shorter than the header pass. Under a header of 3 names, a row of 4 cells passes if the
    // fourth is empty and throws if it holds anything.
    for (std::size_t i = width; i < cells.size(); ++i)
        if (!cells[i].empty())
            throw Error(tokens.file_name() + " line " + std::to_string(tokens.row_line()) +
                        ": the row has " + std::to_string(cells.size()) +
                        " cells but the header has " + std::to_string(width));
}

// Header names with later duplicates mapped to nothing: the first occurrence is the column.
std::vector<std::optional<std::size_t>> first_occurrences(
    const std::vector<std::string_view>& header) {
    // The numbers handed out are dense, so they index the builders directly: the header a, b, a, c
    // gives 0, 1, nothing, 2.
    std::vector<std::optional<std::size_t>> slots(header.size());
    std::unordered_set<std::string_view> seen;
    std::size_t next = 0;
    for (std::size_t i = 0; i < header.size(); ++i)
        if (seen.insert(header[i]).second) slots[i] = next++;
    return slots;
}

// Accumulates one column's cells and settles its kind once every row has been seen. Cells are
// kept as views into the file text (copied only when the tokenizer had to undo quotes), so the
// original spelling survives when a later cell turns the column into text. Only the rows that
// reach the column give it a cell.
class ColumnBuilder {
  public:
    explicit ColumnBuilder(bool always_text) : always_text_(always_text) {}

    // Rows must arrive in ascending order, since rows_ later becomes the list that slot() searches
    // by halves. Once the column is known to be text, further cells are stored without being
    // parsed, because no later cell can change that outcome.
    void add(std::size_t row, std::string_view cell, bool owned_by_tokenizer) {
        if (owned_by_tokenizer) cell = owned_.emplace_back(cell);
        cells_.push_back(cell);
        rows_.push_back(row);
        if (always_text_ || has_text_) return;
        switch (read_cell(cell).kind) {
            case CellValue::Kind::Text:
                has_text_ = true;
                break;
            case CellValue::Kind::Real:
            // An empty cell has no integer form, so it makes a numeric column Real, where it can
            // be stored as not-a-number.
            case CellValue::Kind::Empty:
                has_real_ = true;
                break;
            case CellValue::Kind::Integer:
                break;
        }
    }

    // Consumes the builder, as the row list is moved out. Text wins over real and real over
    // integer: the cells 1, 2.5 and x become three texts, 1 and 2.5 become two reals, and a column
    // of nothing but empty cells is Real.
    [[nodiscard]] CsvColumn finish(std::string name, std::size_t row_count) && {
        CsvColumn column{.name = std::move(name)};
        // A row that ends before the column reads as an empty cell.
        if (rows_.size() < row_count) {
            // The mark makes a purely integer column Real, so that the missing rows can read as
            // not-a-number. The row list is kept only in this case; a full column needs none.
            has_real_ = true;
            column.rows = std::move(rows_);
        }
        if (always_text_ || has_text_) {
            column.kind = CsvColumn::Kind::Text;
            column.texts.reserve(cells_.size());
            // The strings are copied here because the cells are views into file text that is
            // released when the table has been read.
            for (std::string_view cell : cells_)
                column.texts.push_back(cell.empty() ? std::nullopt
                                                    : std::optional<std::string>(cell));
        } else if (has_real_) {
            column.kind = CsvColumn::Kind::Real;
            column.reals.reserve(cells_.size());
            for (std::string_view cell : cells_) column.reals.push_back(as_real(read_cell(cell)));
        } else {
            column.kind = CsvColumn::Kind::Integer;
            column.integers.reserve(cells_.size());
            for (std::string_view cell : cells_) column.integers.push_back(read_cell(cell).integer);
        }
        return column;
    }

  private:
    static double as_real(const CellValue& cell) {
        switch (cell.kind) {
            case CellValue::Kind::Integer:
                return static_cast<double>(cell.integer);
            case CellValue::Kind::Real:
                return cell.real;
            default:
                return std::numeric_limits<double>::quiet_NaN();
        }
    }

    bool always_text_;
    bool has_text_ = false;
    bool has_real_ = false;
    std::vector<std::string_view> cells_;
    std::vector<std::size_t> rows_;  // the row of each cell
    // A deque, because adding at its end leaves existing strings where they are. In a vector,
    // growth would move short strings and leave the views in cells_ pointing at freed memory.
    std::deque<std::string> owned_;
};

void add_cell(ColumnBuilder& builder, std::size_t row, std::string_view text,
              std::string_view cell) {
    // A cell that had its quotes undone lies in storage outside the file text, so comparing
    // addresses tells whether it must be copied before the next row is read. An empty cell has no
    // characters to keep and is not copied.
    const bool in_text = cell.data() >= text.data() && cell.data() < text.data() + text.size();
    builder.add(row, cell, !cell.empty() && !in_text);
}

}  // namespace

CsvTable read_csv_table(const std::filesystem::path& path,
                        std::span<const std::string_view> text_columns,
                        std::optional<FileBudget> budget) {
    const FileText file(path, budget);
    const std::string_view text = file.view();
    CsvTokenizer tokens(text, label_of(path));
    std::vector<std::string_view> cells;
    if (!tokens.next_row(cells)) throw Error(label_of(path) + " has no header row");

    const std::vector<std::string> header(cells.begin(), cells.end());
    const auto slots = first_occurrences(cells);
    std::vector<std::string> names;
    std::vector<ColumnBuilder> builders;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (!slots[i]) continue;
        names.push_back(header[i]);
        builders.emplace_back(std::find(text_columns.begin(), text_columns.end(), header[i]) !=
                              text_columns.end());
    }

    CsvTable table;
    while (tokens.next_row(cells)) {
        check_row_width(tokens, cells, header.size());
        // Only the cells the row holds: a short row under a wide header costs what it is long.
        const std::size_t width = std::min(cells.size(), header.size());
        for (std::size_t i = 0; i < width; ++i)
            if (slots[i]) add_cell(builders[*slots[i]], table.row_count(), text, cells[i]);
        table.lines.push_back(tokens.row_line());
    }
    for (std::size_t i = 0; i < builders.size(); ++i)
        table.columns.push_back(
            std::move(builders[i]).finish(std::move(names[i]), table.row_count()));
    return table;
}

// ---------------------------------------------------------------------------------------------
// Tag files
// ---------------------------------------------------------------------------------------------

namespace {

struct Tag {
    std::string text;
    std::string link;
};
using TagMap = std::unordered_map<std::int64_t, Tag>;

std::optional<std::int64_t> cell_as_integer(const CsvColumn& column, std::size_t row) {
    // An Integer column is read directly, so large ids do not pass through a double. The other
    // kinds go through real(), where an absent or unreadable cell becomes not-a-number before
    // checked_int64 judges it.
    if (column.kind == CsvColumn::Kind::Integer) return column.integer(row);
    return checked_int64(column.real(row));
}

bool is_space(char c) {
    // The cast matters because isspace is undefined for negative values other than EOF, which a
    // plain char can hold for bytes above 127.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// The prefix must be given in lower case, since only the characters of s are lowered. The caller
// keeps at no greater than s.size(); beyond that the unsigned subtraction would wrap and the
// length test would pass.
bool starts_with_ci(std::string_view s, std::size_t at, std::string_view prefix) {
    if (s.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != prefix[i]) return false;
    return true;
}

// Matches <a\s+href=["']?ADDRESS["']?>LABEL</a> at `at`, ignoring case.
std::optional<Tag> match_anchor(std::string_view title, std::size_t at) {
    if (!starts_with_ci(title, at, "<a")) return std::nullopt;
    std::size_t i = at + 2;
    const std::size_t spaces = i;
    while (i < title.size() && is_space(title[i])) ++i;
    // At least one space is required after the tag name, so longer tag names beginning with the
    // same letter do not match, and href has to be the first attribute.
    if (i == spaces || !starts_with_ci(title, i, "href=")) return std::nullopt;
    i += 5;
    auto is_quote = [](char c) { return c == '"' || c == '\''; };
    if (i < title.size() && is_quote(title[i])) ++i;
    const std::size_t address_start = i;
    while (i < title.size() && !is_quote(title[i]) && title[i] != '>' && !is_space(title[i])) ++i;
    // An anchor with no address is not a match, so the title is then treated as ordinary text.
    if (i == address_start) return std::nullopt;
    const std::string_view address = title.substr(address_start, i - address_start);
    if (i < title.size() && is_quote(title[i])) ++i;
    if (i >= title.size() || title[i] != '>') return std::nullopt;
    const std::size_t label_start = ++i;
    while (i < title.size() && title[i] != '<') ++i;
    // The label runs to the next opening angle bracket, and that bracket must start the closing
    // tag. A label containing another tag is therefore no match.
    if (!starts_with_ci(title, i, "</a>")) return std::nullopt;
    const std::string_view label = trim(title.substr(label_start, i - label_start));
    // A blank label would leave the tag without words, so the whole title is used as its text
    // while the link still comes from the anchor.
    return Tag{label.empty() ? std::string(title) : std::string(label), std::string(address)};
}

// Reduces a raw title to a text and a link. Outer spaces go first and then the double quotes at
// both ends, however many there are; what remains is tried as an anchor, then as a bare address,
// and otherwise becomes text with an empty link.
Tag parse_title(std::string_view raw) {
    std::string_view title = trim(raw);
    while (!title.empty() && title.front() == '"') title.remove_prefix(1);
    while (!title.empty() && title.back() == '"') title.remove_suffix(1);
    // The anchor may start anywhere in the title and the first match wins. Words around it are
    // dropped, so a title of See, an anchor labelled Map and then here gives just Map as the text.
    for (std::size_t at = 0; at + 1 < title.size(); ++at)
        if (auto anchor = match_anchor(title, at)) return *anchor;
    // A bare address has no label, so it serves as both text and link. This test is case-sensitive
    // and looks only at the start of the title.
    for (std::string_view scheme : {"http://", "https://", "www.", "ftp://"})
        if (title.starts_with(scheme)) return {std::string(title), std::string(title)};
    return {std::string(title), {}};
}

// Tag files are optional companions: one that cannot be read leaves the nodes untagged, and
// says why in `notes`.
TagMap read_tag_file(const std::filesystem::path& path, std::vector<std::string>& notes) {
    TagMap tags;
    CsvTable table;
    try {
        constexpr std::array<std::string_view, 1> text{"title"};
        table = read_csv_table(path, text, TAG_FILE_BUDGET);
    } catch (const Error& e) {
        notes.push_back("tags not loaded: " + std::string(e.what()));
        return tags;
    }
    const CsvColumn* record_id = table.find("record_id");
    if (record_id == nullptr) return tags;
    const CsvColumn* table_id = table.find("table_id");
    const CsvColumn* title = table.find("title");
    for (std::size_t row = 0; row < table.row_count(); ++row) {
        const std::optional<std::int64_t> record = cell_as_integer(*record_id, row);
        const std::optional<std::int64_t> table_number =
            table_id ? cell_as_integer(*table_id, row) : std::optional<std::int64_t>(0);
        if (!record || !table_number || *table_number != 0) continue;
        const std::optional<std::string>& cell = title ? title->text(row) : std::nullopt;
        tags[*record] = parse_title(cell ? *cell : std::string_view());
    }
    return tags;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Node files
// ---------------------------------------------------------------------------------------------

namespace {

// Where a file column goes in the record.
struct ColumnTarget {
    enum class Kind : std::uint8_t { Integer, Real, Text, Facet, Extra, Ignored };
    Kind kind = Kind::Ignored;
    std::int64_t Node::*integer = nullptr;
    double Node::*real = nullptr;
    std::string Node::*text = nullptr;
    std::size_t extra = 0;  // index among the extra columns
};

// Facets count from 1; anything below is the first sub-space.
std::int64_t subspace_of_facet(std::int64_t facet) {
    // Facet 3 becomes sub-space 2 and facet 1 becomes 0, as do 0 and negative numbers.
    return facet > 0 ? facet - 1 : 0;
}

// An extra column while its cells are read: each cell is stored with the kind it reads as on its
// own, and the column remembers what it has seen so its kind can be settled at the end. A column
// holds one value until a cell differs from it.
struct ExtraColumn {
    ExtraKey key;
    bool has_text = false;
    bool has_number = false;
    bool has_real = false;  // a fraction, an exponent or "nan"
    bool has_empty = false;
    std::size_t rows = 0;
    std::size_t expected_rows = 0;  // room to make when the column stops repeating its value
    // The size is 0 before the first cell, then 1 while the value repeats, and otherwise equal to
    // rows. Code that indexes by row has to expand the single value first.
    DirectBlockVector<ExtraValue> values{};  // one value while every cell so far was the same

    void add(std::string_view cell) {
        ExtraValue value = read(cell);
        // The count goes up before the comparison, so rows already includes the current cell in
        // the branches below.
        if (rows++ == 0 || values.size() > 1) {
            values.push_back(std::move(value));
        } else if (!(value == values[0])) {
            // The single value is written out once for each earlier row before the new one
            // follows. For 5, 5, 5, 7 the fourth cell finds rows at 4, makes three copies of 5 and
            // then adds 7. The value is copied first because reserve may move the element it came
            // from.
            const ExtraValue first = values[0];
            values.reserve(std::max(rows, expected_rows));
            values.resize(rows - 1, first);
            values.push_back(std::move(value));
        }
    }

    // Takes on the cells of the rows that follow this column's.
    void append(ExtraColumn&& more) {
        // The marks are merged before the early returns, so they cover the cells of both sides
        // whichever way the values are joined.
        has_text |= more.has_text;
        has_number |= more.has_number;
        has_real |= more.has_real;
        has_empty |= more.has_empty;
        if (more.rows == 0) return;
        if (rows == 0) {
            rows = more.rows;
            values = std::move(more.values);
            return;
        }
        if (values.size() == 1 && more.values.size() == 1 && values[0] == more.values[0]) {
            rows += more.rows;
            return;
        }
        // Either side may still hold its one repeated value.
        const ExtraValue first = values[0];
        // After this, values has exactly one element per row of this column, and the other side is
        // added in full too. Three rows of 5 followed by two rows of 8 become 5, 5, 5, 8, 8. The
        // resize changes nothing when the values were already written out.
        values.reserve(std::max(rows + more.rows, expected_rows));
        values.resize(rows, first);
        if (more.values.size() == 1)
            values.insert(values.end(), more.rows, more.values[0]);
        else
            values.insert(values.end(), std::make_move_iterator(more.values.begin()),
                          std::make_move_iterator(more.values.end()));
        rows += more.rows;
    }

    // The cells as the shared table keeps them, once every cell has been seen: bare numbers
    // when there is no text, reals when any cell is a fraction or empty.
    decltype(ExtrasTable::Column::values) take_cells() {
        // A text column keeps its mixed values, so any numbers in it must have been respelled
        // beforehand. The values are moved out, which makes this a call to make once per column.
        if (has_text || values.empty()) return std::move(values);
        if (has_real || has_empty) {
            return numbers<double>([](const ExtraValue& value) {
                if (value.is_integer()) return static_cast<double>(value.integer());
                return value.is_real() ? value.real() : std::nan("");
            });
        }
        // With no text, fraction or empty cell seen, each value is an integer and can be read as
        // one without a test.
        return numbers<std::int64_t>([](const ExtraValue& value) { return value.integer(); });
    }

    template <class T, class Convert>
    ExtrasTable::Cells<T> numbers(Convert convert) {
        ExtrasTable::Cells<T> cells;
        cells.reserve(values.size());
        for (const ExtraValue& value : values) cells.push_back(convert(value));
        // Frees the old values before the next column is converted, so that both forms of all
        // columns are not held at once.
        values = {};
        return cells;
    }

    ExtraValue read(std::string_view cell) {
        if (cell.empty()) {
            has_empty = true;
            return {};
        }
        const CellValue value = read_cell(cell);
        switch (value.kind) {
            case CellValue::Kind::Integer:
                has_number = true;
                return value.integer;
            case CellValue::Kind::Real:
                has_number = has_real = true;
                return value.real;
            case CellValue::Kind::Empty:
                // The cell has characters but reads as Empty, as nan does. It counts as a number,
                // unlike a truly empty cell, so that its spelling is restored if the column turns
                // out to be text.
                has_number = has_real = true;
                return std::nan("");
            case CellValue::Kind::Text:
                break;
        }
        has_text = true;
        return std::string(cell);
    }
};

// The records and extra cells of a run of consecutive rows.
struct NodeRows {
    DirectBlockVector<NodePtr> nodes;
    std::vector<ExtraColumn> extra_columns;
};

// At most how many rows text holds: one per line. Rows are counted to size the memory for them
// once, not to check them, so a line break in a quoted cell may make this too many.
std::size_t most_rows(std::string_view text) {
    // Starts at 1 for a last line without a line break: two lines with one break between them give
    // 2. With a break at the end as well the result is 3, one more than needed, which only costs
    // room.
    std::size_t lines = 1;
    for (const char *p = text.data(), *end = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))));
         ++p)
        ++lines;
    return lines;
}

class NodeFileReader {
  public:
    // Below this many bytes a piece costs more in thread start-up than it saves.
    static constexpr std::size_t MIN_PIECE_BYTES = std::size_t{1} << 19;
    // Pieces per core: a few, so that a slower core takes fewer, but not so many that each
    // piece's own half-filled blocks add up.
    static constexpr std::size_t PIECES_PER_CORE = 4;

    // Rows between progress reports: often enough for a dialog, rare enough to cost nothing.
    static constexpr std::size_t ROWS_PER_REPORT = std::size_t{1} << 14;

    NodeFileReader(const std::filesystem::path& path, std::optional<std::size_t> pieces,
                   ProgressFn progress)
        : path_(path), label_(label_of(path)), pieces_(pieces), gate_(std::move(progress)) {}

    NodeList read() {
        const FileText file(path_, NODE_FILE_BUDGET);
        text_ = file.view();
        CsvTokenizer tokens(text_, label_);
        std::vector<std::string_view> cells;
        if (!tokens.next_row(cells)) throw Error(label_ + " has no header row");
        map_header(cells);
        const TagMap tags = has_text_or_link_ ? TagMap() : companion_tags();

        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t pieces = pieces_.value_or(
            std::clamp<std::size_t>(text_.size() / MIN_PIECE_BYTES, 1, cores * PIECES_PER_CORE));
        std::vector<NodeRows> parts = read_row_pieces<NodeRows>(
            text_, label_, tokens.position(), tokens.line(), pieces,
            [this](CsvTokenizer& piece, NodeRows& rows) { read_rows(piece, rows); });
        std::size_t row_count = 0;
        for (const NodeRows& part : parts) row_count += part.nodes.size();
        NodeList nodes;
        nodes.reserve(row_count);
        extra_columns_ = std::move(parts.front().extra_columns);
        for (ExtraColumn& column : extra_columns_) column.expected_rows = row_count;
        // Each piece's arrays are freed as soon as they are taken in, so that they do not add up.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            nodes.insert(nodes.end(), std::make_move_iterator(parts[i].nodes.begin()),
                         std::make_move_iterator(parts[i].nodes.end()));
            parts[i].nodes = {};
            if (i == 0) continue;
            for (std::size_t c = 0; c < extra_columns_.size(); ++c)
                extra_columns_[c].append(std::move(parts[i].extra_columns[c]));
            parts[i].extra_columns = {};
        }
        attach_extras(nodes);
        if (!tags.empty()) attach_tags(nodes, tags);
        return nodes;
    }

    // What was passed over while reading: a companion that could not be read.
    std::vector<std::string> take_notes() { return std::move(notes_); }

  private:
    // Takes its own copy of the names because legacy ones are replaced in place. A legacy file is
    // recognised by its first column alone.
    void map_header(std::vector<std::string_view> header) {
        if (!header.empty() && header[0] == "np_node_id") {
            for (std::string_view& name : header) name = renamed_legacy_column(name);
        }
        // Runs after the renaming, so a legacy name that maps to one already present counts as a
        // duplicate. Its target stays Ignored, yet it keeps a place in targets_ and names_ so that
        // both remain aligned with the file's cells.
        const auto slots = first_occurrences(header);
        std::unordered_set<std::string_view> present;
        for (std::size_t i = 0; i < header.size(); ++i) {
            ColumnTarget target;
            if (slots[i]) {
                present.insert(header[i]);
                target = target_for(header[i]);
            }
            names_.emplace_back(header[i]);
            targets_.push_back(target);
        }
        // All missing names are gathered first, so one message reports them together.
        std::string missing;
        for (std::string_view name : REQUIRED_NODE_COLUMNS)
            if (!present.contains(name))
                missing += (missing.empty() ? "" : ", ") + std::string(name);
        if (!missing.empty()) throw Error(label_ + " is missing required columns: " + missing);
        has_text_or_link_ = present.contains("text") || present.contains("link");
        has_subspace_ = present.contains("subspace");
        has_rotation_mode_ = present.contains("rotation_mode");
    }

    ColumnTarget target_for(std::string_view name) {
        if (name == "facet") return {.kind = ColumnTarget::Kind::Facet};
        if (const NodeField* field = find_node_field(name)) {
            switch (field->kind) {
                case NodeField::Kind::Integer:
                    return {.kind = ColumnTarget::Kind::Integer, .integer = field->integer};
                case NodeField::Kind::Real:
                    return {.kind = ColumnTarget::Kind::Real, .real = field->real};
                case NodeField::Kind::Text:
                    return {.kind = ColumnTarget::Kind::Text, .text = field->text};
            }
        }
        // A name that is no node field becomes an extra column rather than an error. The column is
        // added before its index is taken, hence the minus one.
        extra_columns_.push_back({.key = ExtraKey(name)});
        return {.kind = ColumnTarget::Kind::Extra, .extra = extra_columns_.size() - 1};
    }

    TagMap companion_tags() {
        const auto tag_path = companion_tag_path(path_);
        std::error_code ec;
        if (!tag_path || !std::filesystem::exists(*tag_path, ec)) return {};
        return read_tag_file(*tag_path, notes_);
    }

    // Being noreturn, this lets the cell readers end in a call to it without returning a value,
    // and keeps their switch cases from running on into the next.
    [[noreturn]] void fail(std::size_t line, std::size_t column, const std::string& what) const {
        throw Error(label_ + " line " + std::to_string(line) + ", column " + names_[column] + ": " +
                    what);
    }

    std::int64_t integer_cell(std::size_t line, std::size_t column, std::string_view cell) const {
        // The quick parse comes first, and only cells it does not accept pay for the general one.
        // A cell read as a real is still accepted when checked_int64 can turn it into a whole
        // number.
        if (const auto plain = parse_plain_integer(cell)) return *plain;
        const CellValue value = read_cell(cell);
        switch (value.kind) {
            case CellValue::Kind::Integer:
                return value.integer;
            case CellValue::Kind::Real:
                if (auto whole = checked_int64(value.real)) return *whole;
                fail(line, column, quote_for_message(cell) + " is not a whole number in range");
            case CellValue::Kind::Empty:
                fail(line, column, "the cell is empty but the column holds whole numbers");
            case CellValue::Kind::Text:
                break;
        }
        fail(line, column, quote_for_message(cell) + " is not a number");
    }

    double real_cell(std::size_t line, std::size_t column, std::string_view cell) const {
        if (const auto plain = parse_plain_decimal(cell)) return *plain;
        // An empty real cell is a missing value, not an error, in contrast to integer_cell(),
        // which refuses one.
        if (cell.empty()) return std::numeric_limits<double>::quiet_NaN();
        if (auto value = parse_real(cell)) return *value;  // "nan" reads as not-a-number
        fail(line, column, quote_for_message(cell) + " is not a number");
    }

    // Safe to run on several pieces at once: the reader's own state is only read.
    void read_rows(CsvTokenizer& tokens, NodeRows& rows) const {
        const std::size_t expected =
            most_rows(text_.substr(tokens.position(), tokens.limit() - tokens.position()));
        rows.extra_columns = extra_columns_;
        for (ExtraColumn& column : rows.extra_columns) column.expected_rows = expected;
        rows.nodes.reserve(expected);
        NodeArena arena(expected);
        std::vector<std::string_view> cells;
        std::size_t until_report = ROWS_PER_REPORT;
        while (tokens.next_row(cells)) {
            if (gate_.active() && --until_report == 0) {
                until_report = ROWS_PER_REPORT;
                gate_.report(static_cast<double>(tokens.position()) /
                             static_cast<double>(std::max<std::size_t>(text_.size(), 1)));
            }
            check_row_width(tokens, cells, targets_.size());
            NodePtr node = arena.make();
            read_row(tokens.row_line(), cells, *node, rows.extra_columns);
            rows.nodes.push_back(std::move(node));
        }
    }

    void read_row(std::size_t line, const std::vector<std::string_view>& cells, Node& record,
                  std::vector<ExtraColumn>& extra_columns) const {
        // The targets are walked rather than the cells, so a short row still visits each column.
        Node* node = &record;
        // A file without the column was written under the heading/tilt/roll convention.
        if (!has_rotation_mode_) node->rotation_mode = ROTATION_MODE_HEADING_TILT_ROLL;
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            const ColumnTarget& target = targets_[i];
            // A row that ends early reads as if its missing cells were empty: a text field becomes
            // empty, a real becomes not-a-number, and an integer column raises an error.
            const std::string_view cell = i < cells.size() ? cells[i] : std::string_view();
            switch (target.kind) {
                case ColumnTarget::Kind::Integer:
                    (*node).*target.integer = integer_cell(line, i, cell);
                    break;
                case ColumnTarget::Kind::Real:
                    (*node).*target.real = real_cell(line, i, cell);
                    break;
                case ColumnTarget::Kind::Text:
                    (*node).*target.text = cell;
                    break;
                case ColumnTarget::Kind::Facet:
                    // With a subspace column the facet is not used, but a cell that is no number
                    // still means a broken file, so it is checked as any numeric cell is.
                    if (has_subspace_)
                        (void)real_cell(line, i, cell);
                    else
                        node->subspace = subspace_of_facet(integer_cell(line, i, cell));
                    break;
                case ColumnTarget::Kind::Extra: {
                    // Called once per row even when the cell is missing, which keeps the column's
                    // row count equal to the number of nodes. The join and the row numbers in the
                    // shared table rely on this.
                    extra_columns[target.extra].add(cell);
                    break;
                }
                case ColumnTarget::Kind::Ignored:
                    break;
            }
        }
    }

    // Gives each extra column its one kind now that every cell has been seen, and hands the
    // columns to the records as their shared table.
    void attach_extras(const NodeList& nodes) {
        // A file without extra columns needs no table, and its nodes keep the extras they were
        // made with.
        if (extra_columns_.empty()) return;
        std::vector<std::size_t> respelled;  // file columns whose numbers must become text
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            if (targets_[i].kind != ColumnTarget::Kind::Extra) continue;
            ExtraColumn& column = extra_columns_[targets_[i].extra];
            // Columns with only text and empty cells are already stored as written. Only numbers
            // lose their spelling on reading, so only a mixture needs the second pass.
            if (column.has_text && column.has_number) respelled.push_back(i);
        }
        if (!respelled.empty()) respell_as_text(nodes.size(), respelled);

        auto table = std::make_shared<ExtrasTable>();
        for (ExtraColumn& column : extra_columns_)
            table->columns.push_back({column.key, column.take_cells()});
        // Comes after all columns are in place and before any record is given the table.
        table->index_columns();
        constexpr std::size_t ahead = 8;  // records are cold by now: ask for them early
        for (std::size_t row = 0; row < nodes.size(); ++row) {
            if (row + ahead < nodes.size()) prefetch(&nodes[row + ahead]->extras, sizeof(Extras));
            // The records share the one table and differ only in the row they refer to, so nodes
            // must still be in file order at this point.
            nodes[row]->extras = Extras(table, row);
        }
    }

    // A column with both numbers and text is a text column: its numbers keep their spelling as
    // written. This needs the cells again, which only such columns pay for.
    void respell_as_text(std::size_t rows, const std::vector<std::size_t>& file_columns) {
        for (std::size_t i : file_columns) {
            ExtraColumn& column = extra_columns_[targets_[i].extra];
            // Drops the parsed values and writes out one empty value per row, so the loop below
            // can assign by row number. Cells that are empty in the file simply stay that way.
            column.values.assign(rows, ExtraValue());
        }
        // Starts again at the top of the text and therefore has to step over the header row first.
        // In a column holding 007, x and 1.50, the first and last cells become those exact strings
        // instead of 7 and 1.5.
        CsvTokenizer tokens(text_, label_);
        std::vector<std::string_view> cells;
        (void)tokens.next_row(cells);
        for (std::size_t row = 0; row < rows && tokens.next_row(cells); ++row) {
            for (std::size_t i : file_columns) {
                const std::string_view cell = i < cells.size() ? cells[i] : std::string_view();
                if (!cell.empty())
                    extra_columns_[targets_[i].extra].values[row] = std::string(cell);
            }
        }
    }

    // Must run after attach_extras(), since the record id is looked up among the extras. Nodes
    // without a matching tag are left unchanged.
    static void attach_tags(const NodeList& nodes, const TagMap& tags) {
        for (const NodePtr& node : nodes) {
            const std::optional<ExtraValue> record = node->extras.find("record_id");
            const std::optional<std::int64_t> record_id =
                record ? record->as_id() : std::optional<std::int64_t>(node->id);
            auto it = record_id ? tags.find(*record_id) : tags.end();
            // A record_id that is no valid id, or that has no tag, falls back to the node's own
            // id.
            if (it == tags.end()) it = tags.find(node->id);
            if (it == tags.end()) continue;
            node->text = it->second.text;
            node->link = it->second.link;
        }
    }

    std::filesystem::path path_;
    std::string label_;
    std::string_view text_;  // the file, while it is read
    std::vector<std::string> names_;
    std::vector<ColumnTarget> targets_;
    std::optional<std::size_t> pieces_;  // nothing: by the file's size
    std::vector<ExtraColumn> extra_columns_;
    bool has_text_or_link_ = false;
    bool has_subspace_ = false;
    bool has_rotation_mode_ = false;
    mutable ProgressGate gate_;  // reports from every piece's thread
    std::vector<std::string> notes_;
};

}  // namespace

NodeList load_node_csv(const std::filesystem::path& path) {
    return NodeFileReader(path, std::nullopt, {}).read();
}

NodeList load_node_csv(const std::filesystem::path& path, std::size_t pieces) {
    return NodeFileReader(path, std::max<std::size_t>(pieces, 1), {}).read();
}

NodeFileRead read_node_file(const std::filesystem::path& path, NodeReadOptions options) {
    NodeFileReader reader(path, options.pieces, std::move(options.progress));
    NodeFileRead result{reader.read(), {}};
    result.notes = reader.take_notes();
    return result;
}

// ---------------------------------------------------------------------------------------------
// File names and save stamps
// ---------------------------------------------------------------------------------------------

std::optional<std::filesystem::path> companion_tag_path(const std::filesystem::path& node_path) {
    const std::string stem = node_path.stem().string();
    if (!stem.ends_with("node")) return std::nullopt;
    // The last four characters, node, are replaced by tag and the folder and extension are kept:
    // city_node.csv leads to city_tag.csv. Whether that file exists is for the caller to check.
    return node_path.parent_path() /
           (stem.substr(0, stem.size() - 4) + "tag" + node_path.extension().string());
}

std::string unstamped_stem(const std::filesystem::path& path) {
    const std::string stem = path.stem().string();
    std::size_t digits = 0;
    while (digits < stem.size() &&
           std::isdigit(static_cast<unsigned char>(stem[stem.size() - 1 - digits])))
        ++digits;
    // Only the last 14 digits are taken for a stamp. A stem of city plus 16 digits keeps the first
    // two of them, and city12 is returned whole. Saving a stamped file again thus replaces its
    // stamp instead of adding a second one.
    return digits >= 14 ? stem.substr(0, stem.size() - 14) : stem;
}

std::string save_stamp() {
    return save_stamp(std::chrono::system_clock::now());
}

std::string save_stamp(std::chrono::system_clock::time_point when) {
    const std::time_t time = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // Uses local time, and the caller's own buffer rather than the shared one that plain localtime
    // returns.
    localtime_r(&time, &local);
    char stamp[16];
    // Four digits for the year and two for each of the other five parts make 14 characters, which
    // fit in the 16 with the terminator. unstamped_stem() counts on that length, so the two must
    // change together.
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    return stamp;
}

StampedPaths stamp_node_and_tag_paths(const std::filesystem::path& path) {
    // The clock is read once and passed on, so the node and tag paths cannot end up with different
    // stamps.
    return stamp_node_and_tag_paths(path, std::chrono::system_clock::now());
}

StampedPaths stamp_node_and_tag_paths(const std::filesystem::path& path,
                                      std::chrono::system_clock::time_point when) {
    const std::string base = unstamped_stem(path);
    const std::string stamp = save_stamp(when);
    const std::string extension = path.extension().string();
    // From city_node.csv come city_node and city_tag, each followed by the same stamp and the
    // extension. A name whose unstamped stem does not end in node, such as map.csv, gets a stamped
    // path but no tag path.
    StampedPaths paths{path.parent_path() / (base + stamp + extension), std::nullopt};
    if (base.ends_with("node"))
        paths.tag =
            path.parent_path() / (base.substr(0, base.size() - 4) + "tag" + stamp + extension);
    return paths;
}

}  // namespace solvane
