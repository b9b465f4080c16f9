/*
 * Records edits to a node list, replays them for undo and redo, and estimates the memory they
 * hold. EditRecorder keeps the first old value of each changed field while a gesture runs, then
 * finish compares those values with the current records and builds per-field columns of rows with
 * before and after values. append_step and removal_step build the structural steps beside them,
 * without touching the list. apply_change replays a change's steps first to last and revert_change
 * last to first, because the row numbers in each step refer to the list as the steps before it
 * left it. A step is checked against the list before it writes.
 */
#include "core/editing/scene_change.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "core/base/error.h"
#include "core/records/node_columns.h"

namespace solvane {

namespace {

// ---------------------------------------------------------------------------------------------
// Field values as the columns keep them
// ---------------------------------------------------------------------------------------------

// Reals travel as their bits, so that restoring one is exact: -0.0 stays -0.0 and a
// not-a-number keeps its payload.
std::int64_t number_of(const Node& node, const NodeField& field) {
    // Everything that is not an Integer is read through the real member, so callers must handle
    // Text fields before coming here.
    return field.kind == NodeField::Kind::Integer ? node.*field.integer
                                                  : std::bit_cast<std::int64_t>(node.*field.real);
}

// The inverse of number_of: the value must come from the same field, or a real's bits would be
// stored as an integer.
void set_number(Node& node, const NodeField& field, std::int64_t value) {
    if (field.kind == NodeField::Kind::Integer)
        node.*field.integer = value;
    else
        node.*field.real = std::bit_cast<double>(value);
}

// Stricter than Extras' ==, which takes 0.0 for -0.0 and any not-a-number for another: a change
// between those must still be recorded to be undone exactly.
bool identical(const ExtraValue& a, const ExtraValue& b) {
    // Only two reals need the comparison by bits; for other pairs, including a real against
    // another kind, == decides.
    if (a.is_real() && b.is_real())
        return std::bit_cast<std::uint64_t>(a.real()) == std::bit_cast<std::uint64_t>(b.real());
    return a == b;
}

bool identical(const Extras& a, const Extras& b) {
    // The usual case, a record on its file's row with no changes of its own, needs no lookups.
    if (a.table() == b.table() && a.row() == b.row() && a.changes().empty() && b.changes().empty())
        return true;
    // With equal sizes, finding each entry of one side in the other is enough, provided a key
    // occurs once per record. The order of the entries does not matter.
    return a.size() == b.size() && std::all_of(a.begin(), a.end(), [&](const Extras::Entry& e) {
               const std::optional<ExtraValue> other = b.find(e.key.name());
               return other && identical(*other, e.value);
           });
}

// ---------------------------------------------------------------------------------------------
// Replaying steps
// ---------------------------------------------------------------------------------------------

// The passes below index without checks, so a step that does not fit the list (a caller
// replaying it on the wrong state) must fail before them rather than corrupt memory.
[[noreturn]] void throw_mismatch() {
    throw Error("Cannot undo or redo this change: the node list is not in the state it expects.");
}

// Strictly ascending rows, all below `end`.
bool fits(const std::vector<std::size_t>& rows, std::size_t end) {
    // The search looks for a neighbour pair whose left row is not smaller, so {2, 2} and {3, 1}
    // both fail. Once the order holds, the last row is the largest and the only one to compare:
    // {1, 3} fits an end of 4 but not of 3.
    return std::adjacent_find(rows.begin(), rows.end(), std::greater_equal<>()) == rows.end() &&
           (rows.empty() || rows.back() < end);
}

// Columns are ascending by construction, so their last rows bound them.
bool fits(const FieldEdits& edits, std::size_t end) {
    auto inside = [end](const auto& column) {
        return column.rows.empty() || column.rows.back() < end;
    };
    // The same lambda serves number, text and extras columns, since it needs nothing but their
    // rows.
    return std::all_of(edits.numbers.begin(), edits.numbers.end(), inside) &&
           std::all_of(edits.texts.begin(), edits.texts.end(), inside) && inside(edits.extras);
}

// Writes the after values when going forward and the before values when going back. Records are
// changed in place, so whoever shares a record sees the new values too.
void set_fields(NodeList& nodes, const FieldEdits& edits, bool forward) {
    if (!fits(edits, nodes.size())) throw_mismatch();
    // A column stores its field as an index into this table, the same one the recorder walks. The
    // order of the table must therefore stay the same between recording and replaying.
    const std::span<const NodeField> fields = node_fields();
    for (const FieldEdits::NumberColumn& column : edits.numbers) {
        const NodeField& field = fields[column.field];
        const std::vector<std::int64_t>& values = forward ? column.after : column.before;
        for (std::size_t i = 0; i < column.rows.size(); ++i)
            set_number(*nodes[column.rows[i]], field, values[i]);
    }
    for (const FieldEdits::TextColumn& column : edits.texts) {
        std::string Node::*text = fields[column.field].text;
        const std::vector<std::string>& values = forward ? column.after : column.before;
        for (std::size_t i = 0; i < column.rows.size(); ++i)
            nodes[column.rows[i]].get()->*text = values[i];
    }
    const FieldEdits::ExtrasColumn& extras = edits.extras;
    const std::vector<Extras>& values = forward ? extras.after : extras.before;
    for (std::size_t i = 0; i < extras.rows.size(); ++i) nodes[extras.rows[i]]->extras = values[i];
}

// Puts `added[i]` at `rows[i]` of the grown list. One pass from the back moves every record
// after the first new row once, however many rows are inserted.
void insert_rows(NodeList& nodes, const std::vector<std::size_t>& rows, const NodeList& added) {
    // The rows are positions in the grown list, hence the larger bound. For a list of 3 and two
    // new records, rows {1, 3} are checked against 5.
    if (rows.size() != added.size() || !fits(rows, nodes.size() + rows.size())) throw_mismatch();
    std::size_t source = nodes.size();
    std::size_t pending = rows.size();
    nodes.resize(nodes.size() + rows.size());
    // With A B C, rows {1, 3} and new X Y, the slots fill from the back: C to 4, Y to 3, B to 2, X
    // to 1, giving A X B Y C. Then nothing is pending and A is already in place. While a row is
    // pending, the source lies below the target, so no record is overwritten before it has moved.
    for (std::size_t target = nodes.size(); pending > 0;) {
        --target;
        if (rows[pending - 1] == target)
            nodes[target] = added[--pending];
        else
            nodes[target] = std::move(nodes[--source]);
    }
}

// Takes the records at `rows` out, closing the gaps in one pass.
void erase_rows(NodeList& nodes, const std::vector<std::size_t>& rows) {
    // Needed before rows.front() below, which is undefined on an empty vector.
    if (rows.empty()) return;
    if (!fits(rows, nodes.size())) throw_mismatch();
    std::size_t target = rows.front();
    std::size_t next = 0;
    // With A X B Y C and rows {1, 3}, X is skipped, B moves to 1, Y is skipped and C moves to 2,
    // leaving a length of 3. The first row visited is always a skipped one, so the target stays
    // behind the source and no slot is moved onto itself.
    for (std::size_t source = rows.front(); source < nodes.size(); ++source) {
        if (next < rows.size() && rows[next] == source)
            ++next;
        else
            nodes[target++] = std::move(nodes[source]);
    }
    nodes.resize(target);
}

// Insertion and Removal are mirror images: undoing one does what redoing the other does, so two
// list operations cover all four cases.
void replay_step(NodeList& nodes, const ChangeStep& step, bool forward) {
    if (const auto* edits = std::get_if<FieldEdits>(&step)) {
        set_fields(nodes, *edits, forward);
    } else if (const auto* insertion = std::get_if<Insertion>(&step)) {
        if (forward)
            insert_rows(nodes, insertion->rows, insertion->nodes);
        else
            erase_rows(nodes, insertion->rows);
    } else {
        const Removal& removal = std::get<Removal>(step);
        if (forward)
            erase_rows(nodes, removal.rows);
        else
            insert_rows(nodes, removal.rows, removal.nodes);
    }
}

// ---------------------------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------------------------

// A shared_ptr's control block: its virtual table pointer and two counts.
constexpr std::size_t CONTROL_BLOCK_BYTES = 2 * sizeof(void*);

template <class T, class Allocator>
std::size_t heap_bytes(const std::vector<T, Allocator>& items) {
    // Capacity rather than size, because reserved but unused slots occupy memory too. What the
    // items themselves own outside their slots is not included.
    return items.capacity() * sizeof(T);
}

// Short strings live inside the string object itself.
std::size_t heap_bytes(const std::string& text) {
    // The capacity of an empty string is what fits without an allocation, measured once. If it is
    // 15, a string of capacity 15 counts 0 bytes and one of capacity 30 counts 31, the extra byte
    // being the terminator.
    static const std::size_t inline_capacity = std::string().capacity();
    return text.capacity() > inline_capacity ? text.capacity() + 1 : 0;
}

// The record's own changes only: the file's table is shared by all of its records and stays
// with the scene.
std::size_t heap_bytes(const Extras& extras) {
    std::size_t bytes = heap_bytes(extras.changes());
    for (const Extras::Change& change : extras.changes())
        if (change.value && change.value->is_text())
            bytes += CONTROL_BLOCK_BYTES + sizeof(std::string) + heap_bytes(change.value->text());
    return bytes;
}

// sizeof(Node) covers the plain fields; the two strings and the extras add what they allocate
// beyond it.
std::size_t record_bytes(const Node& node) {
    return CONTROL_BLOCK_BYTES + sizeof(Node) + heap_bytes(node.text) + heap_bytes(node.link) +
           heap_bytes(node.extras);
}

// For vectors whose items own memory themselves, such as strings and extras: the slots, then each
// item's own allocations.
template <class T>
std::size_t heap_bytes_with_items(const std::vector<T>& items) {
    std::size_t bytes = heap_bytes(items);
    for (const T& item : items) bytes += heap_bytes(item);
    return bytes;
}

std::size_t step_bytes(const FieldEdits& edits) {
    std::size_t bytes = heap_bytes(edits.numbers) + heap_bytes(edits.texts);
    for (const FieldEdits::NumberColumn& column : edits.numbers)
        bytes += heap_bytes(column.rows) + heap_bytes(column.before) + heap_bytes(column.after);
    for (const FieldEdits::TextColumn& column : edits.texts)
        bytes += heap_bytes(column.rows) + heap_bytes_with_items(column.before) +
                 heap_bytes_with_items(column.after);
    const FieldEdits::ExtrasColumn& extras = edits.extras;
    return bytes + heap_bytes(extras.rows) + heap_bytes_with_items(extras.before) +
           heap_bytes_with_items(extras.after);
}

// Records are counted in full even while the scene holds the same ones, so a step's figure does
// not drop or rise as it is undone and redone.
std::size_t held_bytes(const std::vector<std::size_t>& rows, const NodeList& nodes) {
    std::size_t bytes = heap_bytes(rows) + heap_bytes(nodes);
    for (const NodePtr& node : nodes) bytes += record_bytes(*node);
    return bytes;
}
std::size_t step_bytes(const Insertion& insertion) {
    return held_bytes(insertion.rows, insertion.nodes);
}
std::size_t step_bytes(const Removal& removal) {
    return held_bytes(removal.rows, removal.nodes);
}

// Looks at rows alone; the records of a structural step run parallel to them.
bool step_is_empty(const ChangeStep& step) {
    if (const auto* edits = std::get_if<FieldEdits>(&step)) return edits->empty();
    if (const auto* insertion = std::get_if<Insertion>(&step)) return insertion->rows.empty();
    return std::get<Removal>(step).rows.empty();
}

template <class... Vectors>
void shrink(Vectors&... vectors) {
    (vectors.shrink_to_fit(), ...);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FieldEdits and SceneChange
// ---------------------------------------------------------------------------------------------

bool FieldEdits::empty() const {
    auto no_rows = [](const auto& column) { return column.rows.empty(); };
    return std::all_of(numbers.begin(), numbers.end(), no_rows) &&
           std::all_of(texts.begin(), texts.end(), no_rows) && no_rows(extras);
}

// A row edited in several columns is listed once: number rows {1, 4} and text rows {4, 6} give {1,
// 4, 6}.
std::vector<std::size_t> FieldEdits::rows() const {
    std::vector<std::size_t> all;
    auto add = [&all](const auto& column) {
        all.insert(all.end(), column.rows.begin(), column.rows.end());
    };
    std::for_each(numbers.begin(), numbers.end(), add);
    std::for_each(texts.begin(), texts.end(), add);
    add(extras);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// Extras have no index in the field table and are left out, so edits that touch nothing but extras
// give an empty list. No duplicates need removing, because finish makes at most one column per
// field.
std::vector<std::size_t> FieldEdits::fields() const {
    std::vector<std::size_t> indices;
    for (const NumberColumn& column : numbers) indices.push_back(column.field);
    for (const TextColumn& column : texts) indices.push_back(column.field);
    std::sort(indices.begin(), indices.end());
    return indices;
}

// Written files count as a change even with no steps, while a different selection or label alone
// does not.
bool SceneChange::empty() const {
    return written_files.empty() && std::all_of(steps.begin(), steps.end(), step_is_empty);
}

// An insertion or removal without rows leaves the list as it was and does not count.
bool SceneChange::changes_structure() const {
    return std::any_of(steps.begin(), steps.end(), [](const ChangeStep& step) {
        return !std::holds_alternative<FieldEdits>(step) && !step_is_empty(step);
    });
}

std::size_t SceneChange::memory_bytes() const {
    std::size_t bytes = sizeof(SceneChange) + heap_bytes(label) + heap_bytes(steps) +
                        heap_bytes(selection_before) + heap_bytes(selection_after) +
                        heap_bytes(written_files);
    for (const std::filesystem::path& file : written_files) bytes += heap_bytes(file.native());
    // The vector of steps above counted only the variants' slots; the matching step_bytes overload
    // adds what each one owns. A new kind of step needs its own overload for this to compile.
    for (const ChangeStep& step : steps)
        bytes += std::visit([](const auto& s) { return step_bytes(s); }, step);
    return bytes;
}

void apply_change(NodeList& nodes, const SceneChange& change) {
    for (const ChangeStep& step : change.steps) replay_step(nodes, step, true);
}

// Later steps may refer to rows that earlier ones created, so they have to be undone first.
void revert_change(NodeList& nodes, const SceneChange& change) {
    for (auto step = change.steps.rbegin(); step != change.steps.rend(); ++step)
        replay_step(nodes, *step, false);
}

// ---------------------------------------------------------------------------------------------
// EditRecorder
// ---------------------------------------------------------------------------------------------

namespace {

// Marks the end of a row's chain in originals_, and a row that has none.
constexpr std::uint32_t NO_ORIGINAL = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// Runs the change on the record at once and compares it with a copy taken just before, so the
// caller need not say which fields it touches. A row outside the list throws from at().
void EditRecorder::edit(NodeList& nodes, std::size_t row,
                        const std::function<void(Node&)>& change) {
    Node& node = *nodes.at(row);
    // A row of before() is compared at finish: its snapshot is already the older value.
    if (snapshots_.contains(row)) {
        change(node);
        return;
    }
    scratch_ = node;
    change(node);
    keep_changes(nodes, row, scratch_);
}

// For changes made outside edit: call it before touching the record. The first snapshot of a row
// stays. If edit already changed some fields of the row, their older originals win at finish and
// the snapshot serves the other fields.
void EditRecorder::before(const NodeList& nodes, std::size_t row) {
    if (!snapshots_.contains(row)) snapshots_.emplace(row, *nodes.at(row));
}

// Each row's originals form a linked list through originals_, newest first, starting at
// heads_[row]. A row past the end of heads_ has had nothing kept yet.
bool EditRecorder::kept(std::size_t row, std::uint32_t field) const {
    if (row >= heads_.size()) return false;
    for (std::uint32_t at = heads_[row]; at != NO_ORIGINAL; at = originals_[at].next)
        if (originals_[at].field == field) return true;
    return false;
}

// Keeps the old value of each field that differs between `was` and the current record, unless an
// older one is held already. If a field goes from 1 to 2 and later to 3, the second call finds 1
// kept and ignores the 2. Texts and extras are moved out of `was`, which must not be read
// afterwards.
void EditRecorder::keep_changes(const NodeList& nodes, std::size_t row, Node& was) {
    const Node& now = *nodes.at(row);
    const std::span<const NodeField> fields = node_fields();
    // Extras take the index one past the last real field, which also sorts them behind all columns
    // in finish.
    const auto extras_field = static_cast<std::uint32_t>(fields.size());
    // At least doubling keeps the cost low when rows are edited in ascending order, where growing
    // to row + 1 would resize at each call.
    if (heads_.size() <= row) heads_.resize(std::max(row + 1, heads_.size() * 2), NO_ORIGINAL);
    auto keep = [&](std::uint32_t field, std::int64_t value) {
        // Lists of 2^32 records would need terabytes, so every row fits the columns' type.
        originals_.push_back({static_cast<std::uint32_t>(row), field, heads_[row], value});
        // The new entry has taken the old head as its next, so it now becomes the head. If row 4
        // had head 2 and the entry lands at 7, the chain reads 7, 2 and on.
        heads_[row] = static_cast<std::uint32_t>(originals_.size() - 1);
    };
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const NodeField& field = fields[f];
        const auto index = static_cast<std::uint32_t>(f);
        if (field.kind == NodeField::Kind::Text) {
            if (was.*field.text == now.*field.text || kept(row, index)) continue;
            texts_.push_back(std::move(was.*field.text));
            // For a text the kept number is its position in texts_, so the text has to be pushed
            // first. Extras work the same way with extras_.
            keep(index, static_cast<std::int64_t>(texts_.size() - 1));
        } else {
            const std::int64_t before = number_of(was, field);
            if (before == number_of(now, field) || kept(row, index)) continue;
            keep(index, before);
        }
    }
    if (!identical(was.extras, now.extras) && !kept(row, extras_field)) {
        extras_.push_back(std::move(was.extras));
        keep(extras_field, static_cast<std::int64_t>(extras_.size() - 1));
    }
}

FieldEdits EditRecorder::finish(const NodeList& nodes) {
    // Must come before the sort: keep_changes follows links that are positions in originals_, and
    // sorting scrambles them.
    for (auto& [row, was] : snapshots_) keep_changes(nodes, row, was);
    snapshots_.clear();

    // Column by column, rows ascending.
    std::sort(originals_.begin(), originals_.end(), [](const Original& a, const Original& b) {
        // A row and field pair is kept at most once, so within a field the rows come out strictly
        // ascending, which replaying relies on.
        return a.field != b.field ? a.field < b.field : a.row < b.row;
    });
    const std::span<const NodeField> fields = node_fields();
    FieldEdits edits;
    // Each pass handles one run of equal field indices, from start up to end, and turns it into
    // one column.
    for (std::size_t start = 0; start < originals_.size();) {
        const std::uint32_t f = originals_[start].field;
        std::size_t end = start;
        while (end < originals_.size() && originals_[end].field == f) ++end;
        if (f == fields.size()) {
            for (std::size_t i = start; i < end; ++i) {
                const Original& original = originals_[i];
                Extras& before = extras_[static_cast<std::size_t>(original.value)];
                const Extras& after = nodes.at(original.row)->extras;
                // A value that changed and came back, say 5 to 7 to 5, leaves nothing to undo. The
                // text and number columns drop such rows in the same way, and a column left
                // without rows is not added.
                if (identical(before, after)) continue;
                edits.extras.rows.push_back(original.row);
                edits.extras.before.push_back(std::move(before));
                edits.extras.after.push_back(after);
            }
        } else if (fields[f].kind == NodeField::Kind::Text) {
            FieldEdits::TextColumn column{.field = f};
            for (std::size_t i = start; i < end; ++i) {
                const Original& original = originals_[i];
                std::string& before = texts_[static_cast<std::size_t>(original.value)];
                const std::string& after = (*nodes.at(original.row)).*fields[f].text;
                if (before == after) continue;
                column.rows.push_back(original.row);
                column.before.push_back(std::move(before));
                column.after.push_back(after);
            }
            if (!column.rows.empty()) {
                shrink(column.rows, column.before, column.after);
                edits.texts.push_back(std::move(column));
            }
        } else {
            FieldEdits::NumberColumn column{.field = f};
            // The run's length is an upper bound; rows dropped below leave spare room, which
            // shrink then asks to have released.
            column.rows.reserve(end - start);
            column.before.reserve(end - start);
            column.after.reserve(end - start);
            for (std::size_t i = start; i < end; ++i) {
                const Original& original = originals_[i];
                const std::int64_t after = number_of(*nodes.at(original.row), fields[f]);
                if (original.value == after) continue;
                column.rows.push_back(original.row);
                column.before.push_back(original.value);
                column.after.push_back(after);
            }
            if (!column.rows.empty()) {
                shrink(column.rows, column.before, column.after);
                edits.numbers.push_back(std::move(column));
            }
        }
        start = end;
    }
    // The next gesture starts empty, without the memory of this one.
    originals_ = {};
    heads_ = {};
    texts_ = {};
    extras_ = {};
    shrink(edits.numbers, edits.texts, edits.extras.rows, edits.extras.before, edits.extras.after);
    return edits;
}

// ---------------------------------------------------------------------------------------------
// Structural steps
// ---------------------------------------------------------------------------------------------

Insertion append_step(const NodeList& nodes, const NodeList& added) {
    Insertion insertion{.rows = std::vector<std::size_t>(added.size()), .nodes = added};
    for (std::size_t i = 0; i < added.size(); ++i) insertion.rows[i] = nodes.size() + i;
    return insertion;
}

// Accepts rows in any order and with repeats, so {4, 1, 4} becomes {1, 4}, the strictly ascending
// form that replaying demands. The step keeps the records themselves, so undoing the removal puts
// the same ones back.
Removal removal_step(const NodeList& nodes, std::vector<std::size_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // After sorting, the last row is the largest, so this one test covers them all before the list
    // is indexed without checks below.
    if (!rows.empty() && rows.back() >= nodes.size())
        throw Error("Cannot remove row " + std::to_string(rows.back()) + ": the scene has only " +
                    std::to_string(nodes.size()) + " nodes.");
    Removal removal{.rows = std::move(rows), .nodes = {}};
    removal.nodes.reserve(removal.rows.size());
    for (std::size_t row : removal.rows) removal.nodes.push_back(nodes[row]);
    return removal;
}

}  // namespace solvane
