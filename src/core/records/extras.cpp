/*
 * Implements extras as a shared, read-only table row overlaid with a record's private changes.
 * Lookups consult the changes first and then the table; writes touch the changes alone, so records
 * sharing a table do not affect each other. A change without a value marks a table entry as
 * erased. Iteration, size and equality all work on the merged view, in which hidden table columns
 * and erased entries are skipped.
 */
#include "core/records/extras.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

#include "core/base/numeric.h"

namespace solvane {

namespace {

// Column names live for the whole process; a node-based set never moves its strings.
const std::string* intern(std::string_view name) {
    static std::mutex mutex;
    static std::unordered_set<std::string> names;
    std::lock_guard lock(mutex);
    // Emplacing a known name returns the stored string, so keys can be compared by pointer.
    return &*names.emplace(name).first;
}

}  // namespace

ExtraKey::ExtraKey(std::string_view name) : name_(intern(name)) {}

std::optional<double> ExtraValue::as_number() const {
    switch (kind()) {
        case Kind::Integer:
            return static_cast<double>(integer());
        case Kind::Real:
            return real();
        case Kind::Text:
            return parse_real(text());
        case Kind::Missing:
            break;
    }
    return std::nullopt;
}

std::optional<std::int64_t> ExtraValue::as_id() const {
    // Returned directly because large integers lose digits as doubles.
    if (is_integer()) return integer();
    if (auto number = as_number()) return checked_int64(*number);
    return std::nullopt;
}

bool operator==(const ExtraValue& a, const ExtraValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case ExtraValue::Kind::Missing:
            return true;
        case ExtraValue::Kind::Integer:
            return a.integer() == b.integer();
        case ExtraValue::Kind::Real:
            // Not-a-number is unequal to itself under ==, hence the extra test.
            return a.real() == b.real() || (std::isnan(a.real()) && std::isnan(b.real()));
        case ExtraValue::Kind::Text:
            return a.text() == b.text();
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

std::optional<std::size_t> ExtrasTable::column_of(std::string_view key) const {
    // Relies on the index, so before index_columns has run no column is found.
    auto it = column_index_.find(key);
    if (it == column_index_.end()) return std::nullopt;
    return it->second;
}

// The index keys are views of interned names, so they stay valid if the columns vector moves. When
// two columns share a name, emplace keeps the first.
void ExtrasTable::index_columns() {
    column_index_.clear();
    for (std::size_t i = 0; i < columns.size(); ++i)
        column_index_.emplace(columns[i].key.name(), i);
}

// ---------------------------------------------------------------------------------------------

Extras::Extras(const Extras& other)
    : table_(other.table_),
      row_(other.row_),
      changes_(other.changes_ ? std::make_unique<std::vector<Change>>(*other.changes_) : nullptr) {}

Extras& Extras::operator=(const Extras& other) {
    // The copy is completed before the move, so a failed allocation leaves this object as it was.
    if (this != &other) *this = Extras(other);
    return *this;
}

const std::vector<Extras::Change>& Extras::changes() const {
    // A shared empty list lets readers loop without allocating one for an unchanged record.
    static const std::vector<Change> none;
    return changes_ ? *changes_ : none;
}

std::vector<Extras::Change>& Extras::own_changes() {
    if (!changes_) changes_ = std::make_unique<std::vector<Change>>();
    return *changes_;
}

// Null means the record has not touched the key; a change with an empty value means it erased it.
// Callers must keep the two apart.
const Extras::Change* Extras::find_change(std::string_view key) const {
    for (const Change& change : changes())
        if (change.key.name() == key) return &change;
    return nullptr;
}

std::optional<ExtraValue> Extras::find(std::string_view key) const {
    // An erased entry returns its empty value here, which stops the lookup from reaching the
    // table.
    if (const Change* change = find_change(key)) return change->value;
    if (table_ == nullptr) return std::nullopt;
    const std::optional<std::size_t> column = table_->column_of(key);
    if (!column) return std::nullopt;
    return table_->value(*column, row_);
}

// Even a caller that just reads causes a table value to be copied into the changes. The pointer
// can dangle once another change is added or removed.
ExtraValue* Extras::find(ExtraKey key) {
    if (changes_)
        for (Change& change : *changes_)
            if (change.key == key) return change.value ? &*change.value : nullptr;
    const std::optional<std::size_t> column = table_ ? table_->column_of(key.name()) : std::nullopt;
    if (!column) return nullptr;
    std::vector<Change>& changes = own_changes();
    changes.push_back({key, table_->value(*column, row_)});
    return &*changes.back().value;
}

// Setting an erased key fills its existing change again, so a key keeps a single change.
void Extras::set(ExtraKey key, ExtraValue value) {
    std::vector<Change>& changes = own_changes();
    for (Change& change : changes) {
        if (change.key == key) {
            change.value = std::move(value);
            return;
        }
    }
    changes.push_back({key, std::move(value)});
}

bool Extras::erase(std::string_view key) {
    const bool in_table = table_ != nullptr && table_->column_of(key).has_value();
    if (changes_) {
        auto it = std::find_if(changes_->begin(), changes_->end(),
                               [&](const Change& change) { return change.key.name() == key; });
        if (it != changes_->end()) {
            // Read before the change is reset or removed. Erasing a table key twice returns true,
            // then false, as the second call finds an empty change.
            const bool was_present = it->value.has_value();
            if (in_table)
                it->value.reset();  // keep hiding the table's value
            else
                changes_->erase(it);
            return was_present;
        }
    }
    if (!in_table) return false;
    // The table is shared and cannot be altered, so an empty change is recorded to hide its value.
    own_changes().push_back({ExtraKey(key), std::nullopt});
    return true;
}

// Counts by walking the merged view, where each table column is searched for among the changes;
// empty() costs the same.
std::size_t Extras::size() const {
    return static_cast<std::size_t>(std::distance(begin(), end()));
}

bool operator==(const Extras& a, const Extras& b) {
    if (a.size() != b.size()) return false;
    return std::all_of(a.begin(), a.end(), [&](const Extras::Entry& entry) {
        const std::optional<ExtraValue> other = b.find(entry.key.name());
        return other && *other == entry.value;
    });
}

Extras::const_iterator::const_iterator(const Extras* extras, std::size_t position)
    : extras_(extras), position_(position) {
    // Moves a begin iterator to the first visible entry. At the end position the loop does not
    // run.
    skip_hidden();
}

// Builds the entry by value, so edits to it do not reach the record. Positions past the table
// width index the changes: with 3 columns, position 4 is change 1.
Extras::Entry Extras::const_iterator::operator*() const {
    const std::size_t width = extras_->table_width();
    if (position_ < width) {
        const ExtrasTable& table = *extras_->table_;
        return {table.columns[position_].key, table.value(position_, extras_->row_)};
    }
    const Change& change = extras_->changes()[position_ - width];
    // Dereferenced without a check because skip_hidden does not stop at an erased change.
    return {change.key, *change.value};
}

Extras::const_iterator& Extras::const_iterator::operator++() {
    ++position_;
    skip_hidden();
    return *this;
}

// Table columns the record changed show up among its changes; erased entries not at all.
void Extras::const_iterator::skip_hidden() {
    // With columns A and B, B replaced and C added, positions 0 to 3 are A, old B, new B and C.
    // Position 1 is skipped, leaving three entries.
    const std::size_t width = extras_->table_width();
    const std::size_t end = extras_->end_position();
    while (position_ < end) {
        if (position_ < width) {
            if (extras_->find_change(extras_->table_->columns[position_].key.name()) == nullptr)
                return;
        } else if (extras_->changes()[position_ - width].value) {
            return;
        }
        ++position_;
    }
}

}  // namespace solvane
