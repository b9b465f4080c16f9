#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/records/node.h"

namespace solvane {

// Undo records: what one user gesture changed in the node list, stored as differences so that
// undoing and redoing restore the records exactly (fields, extras, ids, order) without keeping
// copies of the scene. Rows are positions in the list at the time of the step; steps replay in
// order, so they are valid whenever the list is in the state the step left it (or found it).
// Members carry `{}` so that designated initializers may leave any of them out without a warning.

// Changed field values of records edited in place, column by column: one column per field that
// changed, listing the rows and both values. A one-field edit of n records costs about 20 bytes
// a record. Index 0..51 are the fields of node_fields(); `text` and `link` keep their strings;
// changed extras keep both whole maps per row.
struct FieldEdits {
    struct NumberColumn {
        std::size_t field = 0;  // index into node_fields()
        std::vector<std::uint32_t> rows{};
        std::vector<std::int64_t> before{}, after{};  // reals kept as their bit patterns
    };
    struct TextColumn {
        std::size_t field = 0;
        std::vector<std::uint32_t> rows{};
        std::vector<std::string> before{}, after{};
    };
    struct ExtrasColumn {
        std::vector<std::uint32_t> rows{};
        std::vector<Extras> before{}, after{};
    };
    std::vector<NumberColumn> numbers{};
    std::vector<TextColumn> texts{};
    ExtrasColumn extras{};

    [[nodiscard]] bool empty() const;
    // Every row that some column names, ascending and without repeats.
    [[nodiscard]] std::vector<std::size_t> rows() const;
    // The indices (into node_fields()) of the changed fields; extras are not among them.
    [[nodiscard]] std::vector<std::size_t> fields() const;
    [[nodiscard]] bool changes_extras() const { return !extras.rows.empty(); }
};

// Records put into the list at these rows of the list after the step (ascending).
struct Insertion {
    std::vector<std::size_t> rows{};
    NodeList nodes{};
};

// Records taken out of the list from these rows of the list before the step (ascending).
struct Removal {
    std::vector<std::size_t> rows{};
    NodeList nodes{};
};

using ChangeStep = std::variant<FieldEdits, Insertion, Removal>;

// One undo entry: a gesture's steps, what to call it ("Move", "Delete 3 Nodes") and the selection
// (node ids) before the gesture and after it, which undo and redo give back. `written_files` are
// files the gesture created that its records depend on (a fetched map takes a place in its
// media folder's numbering, and the texture ids were shifted to match): the history moves them
// aside on undo and back on redo (see scene_history.h), so the folder always matches the ids.
struct SceneChange {
    std::string label{};
    std::vector<ChangeStep> steps{};
    std::vector<std::int64_t> selection_before{};
    std::vector<std::int64_t> selection_after{};
    std::vector<std::filesystem::path> written_files{};

    [[nodiscard]] bool empty() const;
    // Whether a step inserts or removes records (rather than only editing them in place).
    [[nodiscard]] bool changes_structure() const;
    // The heap and inline bytes the entry holds for itself; records shared with the list (those
    // of insertions and removals) count at their full size, since the entry may be their last
    // holder.
    [[nodiscard]] std::size_t memory_bytes() const;
};

// Redo: the steps in order. Undo: the steps reversed, each undone. Records edited in place stay
// the same objects; removed records come back as the very objects taken out. Fails with an Error
// when a step's rows do not fit the list (the list is not in the state the step expects); the
// failing step leaves the list as it was.
void apply_change(NodeList& nodes, const SceneChange& change);
void revert_change(NodeList& nodes, const SceneChange& change);

// Builds FieldEdits from records edited in place. Either `edit(row, change)` runs a change on a
// row, or `before(row)` is called ahead of changing it and the row is compared at `finish()`.
// Of each field a change touched only its value before the first change is kept, so a gesture
// over a whole scene holds a few bytes per changed field rather than a copy of every record;
// `finish()` compares those values with the records now in their rows, and leaves the recorder
// empty for the next gesture. Rows must not move in between.
class EditRecorder {
  public:
    void edit(NodeList& nodes, std::size_t row, const std::function<void(Node&)>& change);
    // A row seen again keeps its first snapshot.
    void before(const NodeList& nodes, std::size_t row);
    [[nodiscard]] bool empty() const { return originals_.empty() && snapshots_.empty(); }
    [[nodiscard]] FieldEdits finish(const NodeList& nodes);

  private:
    // The value a field of a row had before the gesture changed it. `value` is the field's bits
    // for numbers and an index into texts_ or extras_ otherwise; `next` chains the originals of
    // one row, whose first is heads_[row].
    struct Original {
        std::uint32_t row = 0;
        std::uint32_t field = 0;  // index into node_fields(), or EXTRAS for the extras
        std::uint32_t next = 0;
        std::int64_t value = 0;
    };
    // Keeps the fields in which `was` differs from the record now in `row`, unless the row
    // already holds an earlier value of that field.
    void keep_changes(const NodeList& nodes, std::size_t row, Node& was);
    [[nodiscard]] bool kept(std::size_t row, std::uint32_t field) const;

    std::vector<Original> originals_;
    std::vector<std::uint32_t> heads_;
    std::vector<std::string> texts_;
    std::vector<Extras> extras_;
    std::unordered_map<std::size_t, Node> snapshots_;  // rows of before(), compared at finish
    Node scratch_;                                     // the row edit() is changing
};

// Steps of structural changes, built from the list as it is now, before the change; applying the
// step (apply_change) then makes the change.
[[nodiscard]] Insertion append_step(const NodeList& nodes, const NodeList& added);
// The records of these rows (any order; repeats ignored).
[[nodiscard]] Removal removal_step(const NodeList& nodes, std::vector<std::size_t> rows);

}  // namespace solvane
