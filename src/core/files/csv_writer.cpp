// Writing node and tag files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "core/files/csv_writer.h"

#include "core/base/error.h"
#include "core/base/numeric.h"
#include "core/files/csv_reader.h"
#include "core/records/node_columns.h"

namespace solvane {

// ---------------------------------------------------------------------------------------------
// Atomic files
// ---------------------------------------------------------------------------------------------

namespace {

// A file written beside its target under a temporary name and renamed over it on `commit`. Until
// then the target is untouched; a writer destroyed without committing removes its temporary.
class AtomicFile {
  public:
    explicit AtomicFile(const std::filesystem::path& target) : target_(target) {
        // The temporary has to sit in the target's own folder because rename cannot move a file
        // across file systems. A bare name such as nodes.csv has no parent path, so its folder is
        // the current directory.
        const std::filesystem::path folder =
            target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
        // mkstemp needs the name to end in six X characters and overwrites them in place, which is
        // why the name is kept as a writable string and not as a path.
        temp_ = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
        fd_ = mkstemp(temp_.data());
        // Throwing here skips the destructor, which is right because no temporary exists yet to
        // close or remove.
        if (fd_ < 0) fail();
        // Callers flush after appending a row, so the buffer runs past one chunk by up to a row.
        // The second chunk of room spares a reallocation unless a row is itself larger than a
        // chunk.
        buffer_.reserve(CHUNK * 2);
    }
    // A copy would own the same descriptor and temporary name, and both destructors would close
    // and unlink them.
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Covers each way out. After a commit the descriptor is already -1 and the temporary name is
    // gone, so nothing is left to do; when an exception unwinds before that, the descriptor is
    // closed and the partial file removed.
    ~AtomicFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(temp_.c_str());
    }

    // Callers append straight to this string. The reference stays good across flushes, because
    // write_buffer empties the same string rather than replacing it.
    std::string& buffer() { return buffer_; }
    // Writes out the buffer once it holds a chunk's worth.
    void flush_if_full() {
        // Meant to be called between rows. The test is on size alone, so a short output may never
        // reach a chunk and is then written entirely by commit.
        if (buffer_.size() >= CHUNK) write_buffer();
    }

    // Must be called once, after the last append. The order of the steps matters: the remaining
    // bytes are written, synced and closed before the rename makes them visible under the target's
    // name.
    void commit() {
        write_buffer();
        // Syncing before the rename keeps a crash from leaving the target's name on a file whose
        // data never reached the disk. Close is checked too, since some file systems report a
        // write error only there.
        if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
            fd_ = -1;
            fail();
        }
        // Forgets the closed descriptor so that the destructor does not close the same number
        // again, which by then may belong to another file.
        fd_ = -1;
        // mkstemp creates the file readable by its owner only; give it the usual permissions.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temp_.c_str(), 0666 & ~mask);
        // On POSIX systems rename replaces an existing target in one step, so a reader opening it
        // finds either the old file or the complete new one. If it fails, committed_ is still
        // false and the destructor removes the temporary.
        if (::rename(temp_.c_str(), target_.c_str()) != 0) fail();
        committed_ = true;
    }

  private:
    static constexpr std::size_t CHUNK = 1 << 20;

    // Empties the buffer into the file. It returns only when every byte has been accepted;
    // otherwise it throws.
    void write_buffer() {
        const char* data = buffer_.data();
        std::size_t left = buffer_.size();
        // One write may accept fewer bytes than asked, so the loop moves on by what was taken and
        // offers the rest again.
        while (left > 0) {
            const ssize_t written = ::write(fd_, data, left);
            // A signal that arrives before any byte is written is not a failure, so the same write
            // is tried again.
            if (written < 0 && errno == EINTR) continue;
            // Zero counts as failure as well, because going on without progress would loop for
            // ever.
            if (written <= 0) fail();
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        // Clearing keeps the string's capacity, so later chunks reuse the same memory.
        buffer_.clear();
    }

    // Reads errno, so it must be called straight after the system call that failed. The message
    // names the target, as the temporary's name would mean nothing to the user.
    [[noreturn]] void fail() const {
        throw Error("Cannot write '" + target_.string() + "': " + std::strerror(errno));
    }

    std::filesystem::path target_;
    std::string temp_;
    // Holds -1 whenever there is no open descriptor that the destructor must close.
    int fd_ = -1;
    // Set only after a successful rename; until then the destructor treats the temporary as
    // leftover.
    bool committed_ = false;
    std::string buffer_;
};

}  // namespace

// The contents are copied whole into the buffer and go out in commit, so this suits texts that
// comfortably fit in memory twice. An empty text gives an empty file.
void write_file_atomically(const std::filesystem::path& path, std::string_view contents) {
    AtomicFile file(path);
    file.buffer().append(contents);
    file.commit();
}

// Inside quotes a quote is written twice, so the five characters a,"b become "a,""b" in the file.
// An empty cell appends nothing, and surrounding spaces alone do not cause quoting.
void append_csv_cell(std::string& out, std::string_view cell) {
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(cell);
        return;
    }
    out.push_back('"');
    for (char c : cell) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// ---------------------------------------------------------------------------------------------
// Cell forms
// ---------------------------------------------------------------------------------------------

namespace {

enum class Form : std::uint8_t {
    I,  // integer digits
    R,  // fixed point, six decimals
    W,  // whole values as integers, others as R
    G,  // ten significant digits
    T,  // text as it is
    S,  // a user's own column: integers, reals in their shortest form, text; empty when absent
    B,  // the same for a column with empty cells, which reads back as reals whatever it holds
};

void append_integer(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room. It writes no terminator, and result.ptr marks the end.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// Lays out one double with no regard to locale, as to_chars does not use it. Infinities come out
// as inf or -inf in any form. Callers that want NaN as an empty cell must catch it before calling.
void append_real(std::string& out, double value, Form form) {
    if (std::isnan(value)) {
        out.append("nan");  // never "-nan"
        return;
    }
    char digits[400];  // %.6f of the largest double has 309 integer digits
    std::to_chars_result result{};
    switch (form) {
        case Form::G:
            result = std::to_chars(digits, digits + sizeof digits, value,
                                   std::chars_format::general, 10);
            break;
        case Form::B:
            result = std::to_chars(digits, digits + sizeof digits, value);
            break;
        // The search looks for any one of the four characters: 3.0 prints as 3, has none of them
        // and becomes 3.0, while 0.5, 1e+30 and inf are left alone. Form B skips this step and
        // keeps the bare 3.
        case Form::S:
            result = std::to_chars(digits, digits + sizeof digits, value);
            // In a column without empty cells a real written as bare digits would read back as an
            // integer.
            if (std::string_view(digits, result.ptr).find_first_of(".ein") ==
                std::string_view::npos) {
                *result.ptr++ = '.';
                *result.ptr++ = '0';
            }
            break;
        case Form::I:
        case Form::W:
            // Whole values outside 64 bits still write exactly, as integer digits.
            result =
                std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 0);
            break;
        default:
            result =
                std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
            break;
    }
    out.append(digits, result.ptr);
}

// Decides per form what happens to NaN, fractions and values beyond 64 bits, then leaves the
// digits to append_integer or append_real. NaN becomes an empty cell in I, S and B, but the word
// nan in R and G.
void append_number(std::string& out, double value, Form form) {
    switch (form) {
        case Form::I:
            // An empty cell read as not-a-number goes back as an empty cell, so files round-trip.
            if (std::isnan(value)) return;
            if (auto whole = checked_int64(value)) return append_integer(out, *whole);
            // Reached when checked_int64 gives no integer, as for 1e20: the value is cut toward
            // zero and still written as plain digits. What remains after this line is infinity,
            // which the next one writes as inf.
            if (std::isfinite(value)) return append_real(out, std::trunc(value), Form::I);
            return append_real(out, value, Form::R);
        case Form::S:
        case Form::B:
            if (std::isnan(value)) return;  // an empty cell reads back as not-a-number
            return append_real(out, value, form);
        // A whole 5.0 is written as 5 and 2.5 as 2.500000, so one W column can mix both spellings.
        case Form::W:
            if (is_whole(value)) {
                if (auto whole = checked_int64(value)) return append_integer(out, *whole);
                return append_real(out, value, Form::W);
            }
            return append_real(out, value, Form::R);
        default:
            return append_real(out, value, form);
    }
}

// Writes an extra by the kind it holds first and the column's form second. A missing value appends
// nothing, leaving an empty cell between its commas.
void append_value(std::string& out, const ExtraValue& value, Form form) {
    switch (value.kind()) {
        case ExtraValue::Kind::Missing:
            return;
        case ExtraValue::Kind::Text:
            return append_csv_cell(out, value.text());
        case ExtraValue::Kind::Integer:
            // Integers stay integers here because passing through a double would lose digits above
            // 2^53. In the R and G columns they are converted on purpose, so 5 in an R column
            // reads 5.000000 like its neighbours.
            if (form == Form::I || form == Form::W || form == Form::T || form == Form::S ||
                form == Form::B)
                return append_integer(out, value.integer());
            return append_number(out, static_cast<double>(value.integer()), form);
        case ExtraValue::Kind::Real:
            return append_number(out, value.real(), form);
    }
}

// ---------------------------------------------------------------------------------------------
// The node file's columns
// ---------------------------------------------------------------------------------------------

// Where a written cell comes from.
enum class Source : std::uint8_t {
    Field,     // the node field of the column's name
    Data,      // the node's id
    Facet,     // subspace + 1
    RecordId,  // extras value, else the node's id
    Extra,     // extras value, else the column's default
    Own,       // extras value of a column only the loaded file had, else empty
};

struct ColumnSpec {
    // Only a view, so the string behind it must outlive the column list: a literal for the
    // built-in columns, the interned key name for a user's own.
    std::string_view name;
    Form form;
    Source source;
    double fallback = 0.0;  // Source::Extra
};

constexpr ColumnSpec field(std::string_view name, Form form) {
    return {name, form, Source::Field};
}
constexpr ColumnSpec extra(std::string_view name, Form form, double fallback = 0.0) {
    return {name, form, Source::Extra, fallback};
}

using enum Form;

// The columns other tools of this file family read, in their order.
constexpr std::array<ColumnSpec, 94> STANDARD_COLUMNS = {{
    field("id", I),
    field("type", I),
    {"data", I, Source::Data},
    extra("selected", I),
    field("parent_id", I),
    field("branch_level", I),
    extra("child_id", I),
    extra("child_index", I),
    extra("child_count", I),
    extra("ch_input_id", I),
    extra("ch_output_id", I),
    extra("ch_last_updated", I),
    extra("average", I),
    extra("samples", I, 1),
    extra("aux_a_x", R),
    extra("aux_a_y", R),
    extra("aux_a_z", R),
    extra("aux_b_x", R),
    extra("aux_b_y", R),
    extra("aux_b_z", R),
    extra("color_shift", R),
    extra("rotate_vec_x", R),
    extra("rotate_vec_y", R),
    extra("rotate_vec_z", R),
    extra("rotate_vec_s", R),
    field("scale_x", R),
    field("scale_y", R),
    field("scale_z", R),
    field("translate_x", R),
    field("translate_y", R),
    field("translate_z", R),
    extra("tag_offset_x", R),
    extra("tag_offset_y", R),
    extra("tag_offset_z", R),
    field("rotate_rate_x", R),
    field("rotate_rate_y", R),
    field("rotate_rate_z", R),
    field("rotate_x", R),
    field("rotate_y", R),
    field("rotate_z", R),
    field("scale_rate_x", R),
    field("scale_rate_y", R),
    field("scale_rate_z", R),
    field("translate_rate_x", R),
    field("translate_rate_y", R),
    field("translate_rate_z", R),
    extra("translate_vec_x", R),
    extra("translate_vec_y", R),
    extra("translate_vec_z", R),
    extra("shader", I),
    field("geometry", I),
    extra("line_width", R, 1.0),
    extra("point_size", R),
    field("ratio", R),
    field("color_index", I),
    field("color_r", I),
    field("color_g", I),
    field("color_b", I),
    field("color_a", I),
    extra("color_fade", I),
    field("texture_id", I),
    field("hide", I),
    extra("freeze", I),
    field("topo", I),
    {"facet", I, Source::Facet},
    extra("auto_zoom_x", I),
    extra("auto_zoom_y", I),
    extra("auto_zoom_z", I),
    extra("trigger_hi_x", W),
    extra("trigger_hi_y", W),
    extra("trigger_hi_z", W),
    extra("trigger_lo_x", W),
    extra("trigger_lo_y", W),
    extra("trigger_lo_z", W),
    extra("set_hi_x", R),
    extra("set_hi_y", R),
    extra("set_hi_z", R),
    extra("set_lo_x", R),
    extra("set_lo_y", R),
    extra("set_lo_z", R),
    extra("proximity_x", R),
    extra("proximity_y", R),
    extra("proximity_z", R),
    extra("proximity_mode_x", I),
    extra("proximity_mode_y", I),
    extra("proximity_mode_z", I),
    extra("segments_x", I, 16),
    extra("segments_y", I, 16),
    extra("segments_z", I),
    extra("tag_mode", I),
    extra("format_id", I),
    extra("table_id", I),
    {"record_id", I, Source::RecordId},
    extra("size", I, 420),
}};

// Columns of this system's own, written only when some node needs them (otherwise the reader's
// value for an absent column is already right for every node).
struct OptionalColumns {
    std::vector<ColumnSpec> specs;

    explicit OptionalColumns(const NodeList& nodes) {
        // Stops at the first node that satisfies the predicate; an empty node list satisfies none,
        // so no optional column is written for it.
        auto any = [&](auto predicate) {
            for (const NodePtr& node : nodes)
                if (predicate(*node)) return true;
            return false;
        };
        // The order of the calls below is the order of the columns in the file. Columns passed
        // together, such as the three channels of a colour, are written or left out as a group.
        auto add_if = [&](bool present, std::initializer_list<ColumnSpec> columns) {
            if (present) specs.insert(specs.end(), columns);
        };
        add_if(any([](const Node& n) { return !n.text.empty(); }), {field("text", T)});
        add_if(any([](const Node& n) { return !n.link.empty(); }), {field("link", T)});
        add_if(
            any([](const Node& n) { return n.rotation_mode != ROTATION_MODE_HEADING_TILT_ROLL; }),
            {field("rotation_mode", I)});
        add_if(any([](const Node& n) { return n.mesh_id != 0; }), {field("mesh_id", I)});
        add_if(any([](const Node& n) { return n.palette_id != 0; }), {field("palette_id", I)});
        add_if(any([](const Node& n) { return n.render_mode != RENDER_MODE_NORMAL; }),
               {field("render_mode", I)});
        add_if(any([](const Node& n) { return n.fog_enabled != 0; }), {field("fog_enabled", I)});
        // NaN compares unequal to 0.0, so a node with a NaN here also brings the column in.
        add_if(any([](const Node& n) { return n.fog_start != 0.0; }), {field("fog_start", R)});
        add_if(any([](const Node& n) { return n.fog_end != 0.0; }), {field("fog_end", R)});
        add_if(any([](const Node& n) { return n.show_text != 0; }), {field("show_text", I)});
        add_if(any([](const Node& n) { return n.topo_scale != DEFAULT_TOPO_SCALE; }),
               {field("topo_scale", G)});
        add_if(any([](const Node& n) { return n.tag_color_mode != TAG_COLOR_MODE_UNIFORM; }),
               {field("tag_color_mode", I)});
        add_if(any([](const Node& n) {
                   return Rgb{int(n.tag_color_r), int(n.tag_color_g), int(n.tag_color_b)} !=
                          TAG_DEFAULT_TEXT_RGB;
               }),
               {field("tag_color_r", I), field("tag_color_g", I), field("tag_color_b", I)});
        add_if(any([](const Node& n) { return n.tag_font_size != TAG_DEFAULT_FONT_SIZE; }),
               {field("tag_font_size", I)});
        add_if(any([](const Node& n) {
                   return Rgb{int(n.ref_grid_color_r), int(n.ref_grid_color_g),
                              int(n.ref_grid_color_b)} != REF_GRID_DEFAULT_RGB;
               }),
               {field("ref_grid_color_r", I), field("ref_grid_color_g", I),
                field("ref_grid_color_b", I)});
    }
};

// A column ready to write: its spec, and for field columns the record member it reads.
struct ColumnWriter {
    ColumnSpec spec;
    // Stays null for every source but Field; append_field follows it without a check, so a Field
    // spec must name something find_node_field knows.
    const NodeField* field = nullptr;
};

using ColumnOfKey = std::unordered_map<const std::string*, std::size_t>;

// The user's own columns (every extra that no written column takes) go after the others, in the
// order they first appear: the columns of each loaded file's table in file order, then values the
// records were given since. Without them one save would lose whatever the file carried.
void add_own_columns(const NodeList& nodes, std::vector<ColumnWriter>& columns,
                     ColumnOfKey& column_of_key) {
    // Names that already have a column, or that belong to a node field, are passed over. The index
    // is taken from the list's size just before the push, so the two statements must stay in this
    // order.
    auto add = [&](const ExtraKey& key) {
        const std::string* name = &key.name();
        if (column_of_key.contains(name) || find_node_field(*name) != nullptr) return;
        column_of_key.emplace(name, columns.size());
        columns.push_back({{*name, Form::S, Source::Own}});
    };
    std::vector<const ExtrasTable*> seen;  // a scene holds one table per file it came from
    // Neighbouring nodes often share a table, and remembering the previous one saves searching
    // seen for each of them.
    const ExtrasTable* last = nullptr;
    for (const NodePtr& node : nodes) {
        const ExtrasTable* table = node->extras.table();
        if (table != nullptr && table != last) {
            last = table;
            if (std::find(seen.begin(), seen.end(), table) == seen.end()) {
                seen.push_back(table);
                for (const ExtrasTable::Column& column : table->columns) add(column.key);
            }
        }
        // A change without a value records a removal and does not by itself call for a column.
        for (const Extras::Change& change : node->extras.changes())
            if (change.value) add(change.key);
    }
}

// Matches the two cases that append_number and append_value leave empty in forms S and B, so the
// two must be kept in step.
bool is_blank(const ExtraValue& value) {
    return value.is_missing() || (value.is_real() && std::isnan(value.real()));
}

// An own column with an empty cell reads back as reals (or text) whatever else it holds, so its
// whole reals need no mark: without one, a second save of what the first wrote is the same file.
void mark_own_columns_with_blanks(const NodeList& nodes, std::vector<ColumnWriter>& columns,
                                  const ColumnOfKey& column_of_key, std::size_t first_own) {
    const std::size_t own = columns.size() - first_own;
    if (own == 0) return;
    std::vector<char> blank(own, 0), filled(own, 0);
    std::size_t blanks = 0;
    std::unordered_map<const ExtrasTable*, std::vector<std::optional<std::size_t>>> table_columns;
    for (const NodePtr& node : nodes) {
        // Starts each node with all cells empty; its table fills some in, then its changes
        // overrule the table.
        std::fill(filled.begin(), filled.end(), 0);
        if (const ExtrasTable* table = node->extras.table()) {
            auto [it, added] = table_columns.try_emplace(table);
            if (added) {
                for (const ExtrasTable::Column& column : table->columns) {
                    const auto written = column_of_key.find(&column.key.name());
                    // Maps each table column to its place among the own columns, or to nothing
                    // when a built-in column or no column takes it. Done once per table, not per
                    // node.
                    it->second.push_back(written != column_of_key.end() &&
                                                 written->second >= first_own
                                             ? std::optional(written->second - first_own)
                                             : std::nullopt);
                }
            }
            for (std::size_t c = 0; c < it->second.size(); ++c)
                if (it->second[c])
                    filled[*it->second[c]] = !is_blank(table->value(c, node->extras.row()));
        }
        // Must follow the table pass, as a change wins over the table's cell. A removal makes the
        // cell empty again.
        for (const Extras::Change& change : node->extras.changes()) {
            const auto written = column_of_key.find(&change.key.name());
            if (written != column_of_key.end() && written->second >= first_own)
                filled[written->second - first_own] = change.value && !is_blank(*change.value);
        }
        // Counts each column the first time it is found empty. Once all own columns are marked,
        // further nodes cannot alter the result and both loops end.
        for (std::size_t k = 0; k < own; ++k) {
            if (filled[k] || blank[k]) continue;
            blank[k] = 1;
            if (++blanks == own) break;
        }
        if (blanks == own) break;
    }
    for (std::size_t k = 0; k < own; ++k)
        if (blank[k]) columns[first_own + k].spec.form = Form::B;
}

// The member's kind decides: integers and text ignore the column's form, and only reals use it.
void append_field(std::string& out, const Node& node, const ColumnWriter& column) {
    const NodeField& field = *column.field;
    switch (field.kind) {
        case NodeField::Kind::Integer:
            return append_integer(out, node.*field.integer);
        case NodeField::Kind::Real:
            return append_number(out, node.*field.real, column.spec.form);
        case NodeField::Kind::Text:
            return append_csv_cell(out, node.*field.text);
    }
}

}  // namespace

void save_node_csv(const NodeList& nodes, const std::filesystem::path& path) {
    std::vector<ColumnWriter> columns;
    for (const ColumnSpec& spec : STANDARD_COLUMNS) columns.push_back({spec});
    // The temporary lives until the loop ends because the range is bound directly to its member;
    // fetched through a member function returning a reference, the list would be gone before the
    // first pass.
    for (const ColumnSpec& spec : OptionalColumns(nodes).specs) columns.push_back({spec});
    // Extras are matched to columns through their interned keys.
    ColumnOfKey column_of_key;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Field columns read the node itself and so stay out of column_of_key; an extra that bears
        // a field's name finds no column there and is not written.
        if (columns[i].spec.source == Source::Field)
            columns[i].field = find_node_field(columns[i].spec.name);
        else
            column_of_key[&ExtraKey(columns[i].spec.name).name()] = i;
    }
    // Must be taken before the own columns are added: every index from here on is one of them,
    // which is how the marking step tells them apart.
    const std::size_t first_own = columns.size();
    add_own_columns(nodes, columns, column_of_key);
    mark_own_columns_with_blanks(nodes, columns, column_of_key, first_own);

    AtomicFile file(path);
    std::string& out = file.buffer();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) out.push_back(',');
        // The user's own column names may hold commas or quotes, so the header is quoted by the
        // same rule as the cells.
        append_csv_cell(out, columns[i].spec.name);
    }
    out.append("\r\n");

    // Which written column each column of a shared extras table feeds, worked out once per
    // table (a scene holds one table per file it was loaded or merged from).
    std::unordered_map<const ExtrasTable*, std::vector<std::optional<std::size_t>>> table_columns;
    auto columns_of_table = [&](const ExtrasTable& table) -> const auto& {
        // The returned reference stays valid while later tables are added, since an unordered_map
        // does not move its elements when it grows.
        auto [it, added] = table_columns.try_emplace(&table);
        if (added) {
            for (const ExtrasTable::Column& column : table.columns) {
                auto written = column_of_key.find(&column.key.name());
                it->second.push_back(written == column_of_key.end()
                                         ? std::nullopt
                                         : std::optional<std::size_t>(written->second));
            }
        }
        return it->second;
    };

    // One pointer per column to the extra that fills it in the current row. Null means the node
    // has none, which brings in the column's default; a pointer to a missing value is different
    // and writes an empty cell.
    std::vector<const ExtraValue*> overrides(columns.size());
    // Gives the table's values an address for overrides to point at. It is sized once, so those
    // pointers hold while the row is written.
    std::vector<ExtraValue> table_cells(columns.size());  // the row's cells of its file's table
    for (const NodePtr& node_ptr : nodes) {
        const Node& node = *node_ptr;
        // Without this reset a node would inherit the extras of the node before it.
        std::fill(overrides.begin(), overrides.end(), nullptr);
        if (const ExtrasTable* table = node.extras.table()) {
            const auto& written = columns_of_table(*table);
            for (std::size_t c = 0; c < written.size(); ++c) {
                if (!written[c]) continue;
                table_cells[*written[c]] = table->value(c, node.extras.row());
                overrides[*written[c]] = &table_cells[*written[c]];
            }
        }
        // Runs after the table so that a record's own change replaces the loaded cell. A removal
        // sets the pointer back to null: a standard column then shows its default and an own
        // column is empty.
        for (const Extras::Change& change : node.extras.changes()) {
            auto it = column_of_key.find(&change.key.name());
            if (it != column_of_key.end())
                overrides[it->second] = change.value ? &*change.value : nullptr;
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) out.push_back(',');
            const ColumnWriter& column = columns[i];
            switch (column.spec.source) {
                case Source::Field:
                    append_field(out, node, column);
                    break;
                case Source::Data:
                    append_integer(out, node.id);
                    break;
                case Source::Facet:
                    if (node.subspace < INT64_MAX)
                        append_integer(out, node.subspace + 1);
                    else
                        append_number(out, static_cast<double>(node.subspace) + 1.0, Form::I);
                    break;
                case Source::RecordId:
                    if (overrides[i] != nullptr)
                        append_value(out, *overrides[i], column.spec.form);
                    else
                        append_integer(out, node.id);
                    break;
                case Source::Extra:
                    // The default follows the column's form as well: 16 for segments_x is written
                    // as 16, and 1.0 for line_width as 1.000000.
                    if (overrides[i] != nullptr)
                        append_value(out, *overrides[i], column.spec.form);
                    else
                        append_number(out, column.spec.fallback, column.spec.form);
                    break;
                case Source::Own:
                    if (overrides[i] != nullptr) append_value(out, *overrides[i], column.spec.form);
                    break;
            }
        }
        out.append("\r\n");
        // Flushing between rows keeps memory near one chunk however many nodes there are.
        file.flush_if_full();
    }
    // Until this line the target has not been touched, so an exception in the loop above leaves
    // the old file as it was.
    file.commit();
}

// ---------------------------------------------------------------------------------------------
// Tag files
// ---------------------------------------------------------------------------------------------

void save_tag_csv(const NodeList& nodes, const std::filesystem::path& path) {
    AtomicFile file(path);
    std::string& out = file.buffer();
    out.append("id,table_id,record_id,title\r\n");
    // Counts rows written, not nodes: if the second of three nodes has neither text nor link, the
    // ids are 0 and 1 with no gap.
    std::int64_t row = 0;
    for (const NodePtr& node : nodes) {
        if (node->text.empty() && node->link.empty()) continue;
        append_integer(out, row++);
        out.append(",0,");
        const std::optional<ExtraValue> record = node->extras.find("record_id");
        // A missing or NaN record_id falls back to the node's id here, whereas the node file keeps
        // such a cell empty.
        if (record && !record->is_missing() && !(record->is_real() && std::isnan(record->real())))
            append_value(out, *record, Form::I);
        else
            append_integer(out, node->id);
        out.push_back(',');
        // With a link the title becomes an HTML anchor around the text. Its own quotes make
        // append_csv_cell quote the whole cell and double them.
        append_csv_cell(out, node->link.empty()
                                 ? node->text
                                 : "<a href=\"" + node->link + "\">" + node->text + "</a>");
        out.append("\r\n");
        file.flush_if_full();
    }
    file.commit();
}

bool is_node_file_column(std::string_view name) {
    // The field lookup also covers the optional columns, since each of them is a node field. The
    // scan below adds the standard names that are not fields, such as samples or facet.
    if (find_node_field(name) != nullptr) return true;
    return std::any_of(STANDARD_COLUMNS.begin(), STANDARD_COLUMNS.end(),
                       [name](const ColumnSpec& column) { return column.name == name; });
}

}  // namespace solvane
