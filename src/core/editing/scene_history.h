#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/editing/scene_change.h"

namespace solvane {

inline constexpr std::size_t DEFAULT_HISTORY_BYTES = 256u * 1024u * 1024u;

// The undo history of one scene: entries up to a position (undoable) and after it (redoable), a
// clean mark for the state last saved or loaded, and a memory bound past which the oldest
// entries are dropped (never the newest, however large).
//
// Files an entry wrote (SceneChange::written_files) follow the records: undo renames each to a
// hidden name beside it (parked_file_path), redo renames it back, and a redo entry that can no
// longer be reached deletes its parked file. When the history ends (clear, or destruction with
// the scene closed), the files are brought back to the clean state, the one on disk, so that a
// scene closed unsaved finds its folder as it was saved.
class SceneHistory {
  public:
    explicit SceneHistory(std::size_t byte_limit = DEFAULT_HISTORY_BYTES)
        : byte_limit_(byte_limit) {}
    SceneHistory(const SceneHistory&) = delete;
    SceneHistory& operator=(const SceneHistory&) = delete;
    ~SceneHistory();

    // Records a change already made to the list; drops what could have been redone. Empty
    // changes are ignored.
    void push(SceneChange change);

    [[nodiscard]] bool can_undo() const { return position_ > 0; }
    [[nodiscard]] bool can_redo() const { return position_ < entries_.size(); }
    // Labels of the entries undo and redo would act on; empty when there is none.
    [[nodiscard]] std::string undo_label() const;
    [[nodiscard]] std::string redo_label() const;

    // Reverts (or reapplies) one entry on the list and returns it, or null when there is none.
    // Undo stores `selection_now`, when given, as the entry's selection after, so that redo
    // gives back the selection a change ended with (a new node selected after its creation).
    const SceneChange* undo(NodeList& nodes,
                            std::optional<std::vector<std::int64_t>> selection_now = {});
    const SceneChange* redo(NodeList& nodes);

    // Forgets every entry (a new scene); the new state is clean.
    void clear();
    // The current state is what is on disk now.
    void mark_clean() { clean_ = position_; }
    [[nodiscard]] bool is_clean() const { return clean_ == position_; }

    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] std::size_t memory_bytes() const { return bytes_; }
    [[nodiscard]] std::size_t byte_limit() const { return byte_limit_; }

  private:
    void drop_oldest_over_limit();
    void settle_files();

    std::vector<SceneChange> entries_;
    std::vector<std::size_t> entry_bytes_;
    std::size_t position_ = 0;
    std::optional<std::size_t> clean_ = 0;  // none once the clean state's entry was dropped
    std::size_t bytes_ = 0;
    std::size_t byte_limit_;
};

// Where an undone entry keeps a file it wrote: beside it, hidden, under a name no media listing
// takes (".{name}.undone").
[[nodiscard]] std::filesystem::path parked_file_path(const std::filesystem::path& file);

}  // namespace solvane
