/*
 * Reads delimited text into a table held by column, then turns a table into an ImportGraph.
 * parse_text_table picks the delimiter from the first line and lets RowReader split the rows;
 * cells stay text until table_to_graph types those that become attributes. suggest_table_roles
 * proposes from the header which columns carry ids, parents or edge ends, and table_to_graph
 * builds an edge list or a hierarchy from the roles it is given. Each row keeps its line in the
 * text, so that errors found after parsing can still name it.
 */
#include "core/data/text_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_map>

#include "core/base/ascii_case.h"
#include "core/base/error.h"
#include "core/files/csv_tokenizer.h"

namespace solvane {

namespace {

// The delimiter the first line holds most of outside quotes; a comma when it holds none.
char detect_delimiter(std::string_view text) {
    std::array<std::size_t, 3> counts{};
    constexpr std::array<char, 3> candidates = {',', '\t', ';'};
    bool quoted = false;
    for (char c : text) {
        // A doubled quote flips this twice and so changes nothing. Line breaks inside quotes do
        // not end the first line.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        for (std::size_t i = 0; i < candidates.size(); ++i) counts[i] += c == candidates[i];
    }
    // max_element returns the first of equal counts, so a tie goes to the comma, then the tab,
    // then the semicolon. "a;b;c,d" counts 1, 0 and 2 and is split at semicolons.
    const auto best = std::max_element(counts.begin(), counts.end());
    return *best == 0 ? ',' : candidates[static_cast<std::size_t>(best - counts.begin())];
}

// Splits rows of one delimiter; cells are owned, so quoted cells need no second pass.
class RowReader {
  public:
    RowReader(std::string_view text, char delimiter, const std::string& file_name)
        : text_(text), delimiter_(delimiter), file_name_(file_name) {
        // Skips the UTF-8 byte order mark, which would otherwise become part of the first column's
        // name.
        if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    }

    // The next row that is not blank; false at the end. At most `max_cells` cells are taken.
    bool next(std::vector<std::string>& cells, std::size_t max_cells) {
        cells.clear();
        while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) end_line();
        if (pos_ >= text_.size()) return false;
        // Taken before the cells are read, because a quoted cell may hold line breaks that move
        // line_ on.
        row_line_ = line_;
        while (true) {
            // Tested before a cell is added, so a row of exactly `max_cells` passes.
            if (cells.size() == max_cells)
                throw Error(file_name_ + " line " + std::to_string(row_line_) + ": more than " +
                            std::to_string(max_cells) + " columns");
            cells.emplace_back();
            read_cell(cells.back());
            // read_cell stops at a delimiter, a line break or the end of the text. After a
            // delimiter another cell is read even if nothing follows, so "a," gives two cells, the
            // second empty.
            if (pos_ >= text_.size()) return true;
            const char c = text_[pos_];
            if (c == delimiter_) {
                ++pos_;
                continue;
            }
            end_line();  // CR, LF or CRLF
            return true;
        }
    }

    [[nodiscard]] std::size_t row_line() const { return row_line_; }

  private:
    // Must be called on a CR or LF. A CRLF pair is one line end and counts once.
    void end_line() {
        if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    // A quote opens a quoted field just as the first character of a cell; in a"b it is plain text.
    // This member hides the free read_cell that typed_cell uses to recognise numbers.
    void read_cell(std::string& cell) {
        if (pos_ < text_.size() && text_[pos_] == '"') {
            const std::size_t open_line = line_;
            ++pos_;
            while (true) {
                const std::size_t quote = text_.find('"', pos_);
                if (quote == std::string_view::npos)
                    throw Error(file_name_ + " line " + std::to_string(open_line) +
                                ": a quoted field is never closed");
                // Counts the line breaks inside the quotes: a CRLF by its LF, a CR by itself when
                // no LF follows within the piece.
                for (std::size_t i = pos_; i < quote; ++i)
                    if (text_[i] == '\n' ||
                        (text_[i] == '\r' && (i + 1 >= quote || text_[i + 1] != '\n')))
                        ++line_;
                cell.append(text_.substr(pos_, quote - pos_));
                pos_ = quote + 1;
                // Two quotes in a row stand for one, so "a""b" reads as a"b, and the search goes
                // on for the closing quote.
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    cell.push_back('"');
                    ++pos_;
                    continue;
                }
                break;
            }
            // Anything between the closing quote and the delimiter is kept as written.
            const std::size_t end = plain_end();
            cell.append(text_.substr(pos_, end - pos_));
            pos_ = end;
            return;
        }
        const std::size_t end = plain_end();
        cell.assign(text_.substr(pos_, end - pos_));
        pos_ = end;
    }

    [[nodiscard]] std::size_t plain_end() const {
        std::size_t end = pos_;
        while (end < text_.size() && text_[end] != delimiter_ && text_[end] != '\n' &&
               text_[end] != '\r')
            ++end;
        return end;
    }

    std::string_view text_;
    char delimiter_;
    const std::string& file_name_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t row_line_ = 0;
};

// Numbers get their type; anything else keeps the text of the cell as written.
ExtraValue typed_cell(const std::string& cell) {
    const CellValue value = read_cell(cell);
    switch (value.kind) {
        case CellValue::Kind::Integer:
            return value.integer;
        case CellValue::Kind::Real:
            return value.real;
        case CellValue::Kind::Empty:
        case CellValue::Kind::Text:
            break;
    }
    return cell;
}

}  // namespace

// Ignores ASCII case and returns the first match, so of two columns named alike the later one
// cannot be reached by name.
std::optional<std::size_t> TextTable::column_of(std::string_view name) const {
    const std::string wanted = ascii_lower(name);
    for (std::size_t i = 0; i < header.size(); ++i)
        if (ascii_lower(header[i]) == wanted) return i;
    return std::nullopt;
}

TextTable parse_text_table(std::string_view text, const std::string& file_name,
                           std::optional<std::size_t> max_rows) {
    TextTable table;
    table.delimiter = detect_delimiter(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text);
    RowReader rows(text, table.delimiter, file_name);
    // Text that is empty or holds nothing but line breaks has no header and is refused.
    if (!rows.next(table.header, MAX_TABLE_COLUMNS)) throw Error(file_name + " has no header row");
    const std::size_t width = table.header.size();
    table.columns.resize(width);
    std::vector<std::string> cells;
    // The limit is tested first, so no row past it is read and an error further down goes
    // unreported.
    while ((!max_rows || table.row_count() < *max_rows) && rows.next(cells, MAX_TABLE_COLUMNS)) {
        // A trailing delimiter leaves empty cells past the header: those are harmless.
        while (cells.size() > width && cells.back().empty()) cells.pop_back();
        // With a header of 3, "1,2,3,," has been cut from five cells to three by now, while a
        // filled fourth cell is an error.
        if (cells.size() > width)
            throw Error(file_name + " line " + std::to_string(rows.row_line()) + ": " +
                        std::to_string(cells.size()) + " cells under a header of " +
                        std::to_string(width));
        // Short rows are filled up with empty cells, so that all columns have the same length and
        // one row index fits them all.
        cells.resize(width);
        for (std::size_t c = 0; c < width; ++c) table.columns[c].push_back(std::move(cells[c]));
        table.lines.push_back(rows.row_line());
    }
    return table;
}

TextTable read_text_table(const std::filesystem::path& path, std::optional<std::size_t> max_rows) {
    // Has to outlive the parse, which reads through a view; the table owns copies of its cells.
    const FileText text(path);
    return parse_text_table(text.view(), path.filename().string(), max_rows);
}

TableRoles suggest_table_roles(const std::vector<std::string>& header) {
    // The names are the outer loop, so their order decides and not that of the columns: a header
    // "src,from" gives `from`. They must be in lower case to match, and the column is returned as
    // the header spells it.
    const auto first_of = [&](std::initializer_list<std::string_view> names) {
        for (std::string_view name : names)
            for (const std::string& column : header)
                if (ascii_lower(column) == name) return std::optional<std::string>(column);
        return std::optional<std::string>();
    };
    TableRoles roles;
    roles.source = first_of({"source", "from", "src"});
    roles.target = first_of({"target", "to", "dst"});
    if (roles.source && roles.target) {
        roles.label = first_of({"label", "title"});
        return roles;
    }
    // One of the two alone is no edge list, and leaving it set would make table_to_graph throw.
    roles.source.reset();
    roles.target.reset();
    roles.id = first_of({"id", "node", "key"});
    roles.parent = first_of({"parent", "parent_id", "parentid"});
    roles.label = first_of({"label", "name", "title"});
    // The label column then serves as key too, so its values must be unique, or table_to_graph
    // refuses the repeated id.
    if (!roles.id && roles.label) roles.id = roles.label;
    return roles;
}

ImportGraph table_to_graph(const TextTable& table, const TableRoles& roles,
                           const std::string& file_name) {
    // Nothing comes back just for a role that was not given; a role whose column is absent throws.
    // The code below can therefore take an empty result as "not asked for".
    const auto column = [&](const std::optional<std::string>& name,
                            std::string_view role) -> std::optional<std::size_t> {
        if (!name) return std::nullopt;
        const std::optional<std::size_t> found = table.column_of(*name);
        if (!found)
            throw Error(file_name + " has no column \"" + *name + "\" for the " +
                        std::string(role));
        return found;
    };
    const auto id = column(roles.id, "id");
    const auto parent = column(roles.parent, "parent");
    const auto source = column(roles.source, "source");
    const auto target = column(roles.target, "target");
    const auto label = column(roles.label, "label");
    // Source and target settle the form: with both given the table is an edge list, even when an
    // id is named as well.
    const bool edges = source || target;
    if (edges && !(source && target))
        throw Error(file_name + ": an edge list needs both a source and a target column");
    if (!edges && !id)
        throw Error(file_name +
                    ": no id and parent columns, nor source and target columns: name them "
                    "with --id and --parent, or --source and --target");

    std::vector<std::size_t> attribute_columns;
    std::vector<ExtraKey> attribute_keys;
    for (std::size_t c = 0; c < table.header.size(); ++c) {
        // An empty optional equals no index, so roles that were not given exclude no column.
        if (c == id || c == parent || c == source || c == target || c == label) continue;
        attribute_columns.push_back(c);
        // Keys are made once per column and copied for each row.
        attribute_keys.emplace_back(table.header[c]);
    }
    const auto attributes_of = [&](std::size_t row) {
        ImportAttributes attributes;
        for (std::size_t k = 0; k < attribute_columns.size(); ++k) {
            const std::string& cell = table.columns[attribute_columns[k]][row];
            // An empty cell adds no attribute, rather than one with empty text.
            if (!cell.empty()) attributes.push_back({attribute_keys[k], typed_cell(cell)});
        }
        return attributes;
    };

    ImportGraph graph;
    const std::size_t rows = table.row_count();
    if (edges) {
        graph.reserve(rows, rows);
        for (std::size_t row = 0; row < rows; ++row) {
            const std::string& from = table.columns[*source][row];
            const std::string& to = table.columns[*target][row];
            if (from.empty() || to.empty())
                throw Error(file_name + " line " + std::to_string(table.lines[row]) + ": the " +
                            (from.empty() ? "source" : "target") + " cell is empty");
            // The rows of an edge list are the sole source of its vertices, so a key seen for the
            // first time is expected and not counted as a missing endpoint.
            ImportEdge& edge = graph.add_edge(from, to, false);
            edge.attributes = attributes_of(row);
            // An edge has no label field, so the text becomes an attribute named `label`, added
            // last and not turned into a number.
            if (label && !table.columns[*label][row].empty())
                edge.attributes.push_back({ExtraKey("label"), table.columns[*label][row]});
        }
        return graph;
    }

    graph.hierarchy = true;
    graph.reserve(rows, rows);
    // Indexed by vertex, which here is also the row: each row adds exactly one vertex or throws.
    // It lets a repeated id name the line that used it first.
    std::vector<std::size_t> line_of_vertex;
    line_of_vertex.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) {
        const std::string& key = table.columns[*id][row];
        const std::size_t line = table.lines[row];
        if (key.empty())
            throw Error(file_name + " line " + std::to_string(line) + ": the id cell is empty");
        const std::size_t before = graph.vertices.size();
        const std::size_t v = graph.add_vertex(key);
        if (v != before)
            throw Error(file_name + " line " + std::to_string(line) + ": id " +
                        quote_for_message(key) + " is already used on line " +
                        std::to_string(line_of_vertex[v]));
        line_of_vertex.push_back(line);
        // Used up before the next add_vertex, which may move the vertices.
        ImportVertex& vertex = graph.vertices[v];
        if (label && !table.columns[*label][row].empty()) vertex.label = table.columns[*label][row];
        vertex.attributes = attributes_of(row);
    }
    // A second pass, once all ids are known, so that a parent may stand on a later line than its
    // children.
    if (parent) {
        // Row r is vertex r: only the parent needs looking up.
        const bool zero_is_an_id = graph.find_vertex("0").has_value();
        for (std::size_t row = 0; row < rows; ++row) {
            const std::string& up = table.columns[*parent][row];
            // An empty cell marks a root, and so does "0" unless some row has the id "0".
            if (up.empty() || (up == "0" && !zero_is_an_id)) continue;
            std::optional<std::size_t> from = graph.find_vertex(up);
            if (!from) {
                ++graph.notes.missing_endpoints;
                // The new vertex comes after those of the rows, so row numbers stay valid as
                // indices: with 3 rows it is vertex 3. Later rows naming the same parent find it,
                // so it is counted once.
                from = graph.add_vertex(up);
            }
            graph.edges.push_back({*from, row, {}});
        }
    }
    return graph;
}

}  // namespace solvane
