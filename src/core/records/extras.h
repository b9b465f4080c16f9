#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/base/block_storage.h"

namespace solvane {

// A column name of the `extras` map. Names are interned once per process, so a million nodes
// that carry the same extra columns share their names instead of holding millions of strings.
class ExtraKey {
  public:
    explicit ExtraKey(std::string_view name);
    [[nodiscard]] const std::string& name() const { return *name_; }
    friend bool operator==(ExtraKey a, ExtraKey b) { return a.name_ == b.name_; }

  private:
    const std::string* name_;
};

// One cell of an extra column, as the reader produced it. Integer, real, text and missing stay
// apart: an empty cell of a numeric column is a real not-a-number, an empty cell of a text
// column is missing.
class ExtraValue {
  public:
    enum class Kind : std::uint8_t { Missing, Integer, Real, Text };

    ExtraValue() = default;
    ExtraValue(std::int64_t value) : value_(value) {}  // NOLINT: implicit by design
    ExtraValue(int value) : value_(std::int64_t{value}) {}
    ExtraValue(double value) : value_(value) {}
    ExtraValue(std::string text) : value_(std::make_shared<const std::string>(std::move(text))) {}
    ExtraValue(const char* text) : ExtraValue(std::string(text)) {}

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(value_.index()); }
    [[nodiscard]] bool is_missing() const { return kind() == Kind::Missing; }
    [[nodiscard]] bool is_integer() const { return kind() == Kind::Integer; }
    [[nodiscard]] bool is_real() const { return kind() == Kind::Real; }
    [[nodiscard]] bool is_text() const { return kind() == Kind::Text; }

    // Precondition: the value is of that kind.
    [[nodiscard]] std::int64_t integer() const { return std::get<std::int64_t>(value_); }
    [[nodiscard]] double real() const { return std::get<double>(value_); }
    [[nodiscard]] const std::string& text() const { return *std::get<TextPtr>(value_); }

    // The value as a real: integers and reals as they are (a not-a-number stays one), text that
    // reads as a number as that number; nothing for missing values and other text.
    [[nodiscard]] std::optional<double> as_number() const;

    // The value as an id: the number truncated toward zero; nothing when there is no number,
    // or it is not finite, or it does not fit in 64 bits.
    [[nodiscard]] std::optional<std::int64_t> as_id() const;

    // Same kind and same value; two not-a-numbers are equal, so a file read twice compares equal.
    friend bool operator==(const ExtraValue& a, const ExtraValue& b);

  private:
    using TextPtr = std::shared_ptr<const std::string>;  // text is rare; keep the value small
    std::variant<std::monostate, std::int64_t, double, TextPtr> value_;
};

// The extra columns of one loaded file, shared by the records read from it. Most extra columns
// of a saved scene hold one value in every row; such a column keeps that value once, which is
// what keeps a million-node scene small. A column of integers only, or of reals only, keeps bare
// numbers: a third of the room of general values.
struct ExtrasTable {
    // One value per row, or one for every row.
    template <class T>
    using Cells = DirectBlockVector<T>;
    struct Column {
        ExtraKey key;
        std::variant<Cells<ExtraValue>, Cells<std::int64_t>, Cells<double>> values;
    };

    std::vector<Column> columns;

    [[nodiscard]] ExtraValue value(std::size_t column, std::size_t row) const {
        return std::visit(
            [row](const auto& cells) { return ExtraValue(cells[cells.size() == 1 ? 0 : row]); },
            columns[column].values);
    }
    [[nodiscard]] std::optional<std::size_t> column_of(std::string_view key) const;

    // Builds the name index; call once every column is in.
    void index_columns();

  private:
    std::unordered_map<std::string_view, std::size_t> column_index_;
};

// Every column of a loaded file that the record has no field for, by header name exactly as
// written: the record's row of its file's shared table, with its own changes on top.
class Extras {
  public:
    struct Entry {
        ExtraKey key;
        ExtraValue value;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    // A change of the record's own: a new or replaced value, or (nothing) a table entry erased.
    struct Change {
        ExtraKey key;
        std::optional<ExtraValue> value;
    };

    Extras() = default;
    Extras(std::shared_ptr<const ExtrasTable> table, std::size_t row)
        : table_(std::move(table)), row_(row) {}
    Extras(const Extras& other);
    Extras& operator=(const Extras& other);
    Extras(Extras&&) noexcept = default;
    Extras& operator=(Extras&&) noexcept = default;
    ~Extras() = default;

    [[nodiscard]] std::optional<ExtraValue> find(std::string_view key) const;
    // A value to change in place; a value of the shared table is first copied into the record.
    [[nodiscard]] ExtraValue* find(ExtraKey key);
    [[nodiscard]] bool contains(std::string_view key) const { return find(key).has_value(); }
    void set(std::string_view key, ExtraValue value) { set(ExtraKey(key), std::move(value)); }
    void set(ExtraKey key, ExtraValue value);
    // Adds an entry without looking for an existing one. Precondition: `key` is not present.
    void append(ExtraKey key, ExtraValue value) {
        own_changes().push_back({key, std::move(value)});
    }
    bool erase(std::string_view key);

    [[nodiscard]] std::size_t size() const;
    [[nodiscard]] bool empty() const { return size() == 0; }

    // What the writer reads directly: the shared table (or null) with this record's row, and the
    // record's own changes, which take precedence.
    [[nodiscard]] const ExtrasTable* table() const { return table_.get(); }
    [[nodiscard]] std::size_t row() const { return row_; }
    [[nodiscard]] const std::vector<Change>& changes() const;

    // Visits every entry: the table's columns not changed by the record, then its own values.
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Entry;

        const_iterator() = default;
        const_iterator(const Extras* extras, std::size_t position);
        [[nodiscard]] Entry operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.position_ == b.position_;
        }

      private:
        void skip_hidden();

        const Extras* extras_ = nullptr;
        std::size_t position_ = 0;  // table columns first, then changes
    };
    [[nodiscard]] const_iterator begin() const { return {this, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, end_position()}; }

    // Equal when both hold the same keys with equal values, in any order.
    friend bool operator==(const Extras& a, const Extras& b);

  private:
    [[nodiscard]] const Change* find_change(std::string_view key) const;
    [[nodiscard]] std::size_t table_width() const { return table_ ? table_->columns.size() : 0; }
    [[nodiscard]] std::size_t end_position() const { return table_width() + changes().size(); }
    [[nodiscard]] std::vector<Change>& own_changes();

    std::shared_ptr<const ExtrasTable> table_;
    std::size_t row_ = 0;
    // Made on the first change: most records of a large scene have none, and an empty list in
    // each would cost a million of them 16 MB more than an empty pointer.
    std::unique_ptr<std::vector<Change>> changes_;
};

}  // namespace solvane
