#include "core/editing/scene_history.h"

#include <system_error>
#include <utility>

namespace solvane {

namespace {

// File moves never fail an undo: the records are what the user asked for, and a file the user
// moved or deleted meanwhile is simply not there to move.
void park_files(const SceneChange& change) {
    for (const std::filesystem::path& file : change.written_files) {
        std::error_code ec;
        if (std::filesystem::exists(file, ec))
            std::filesystem::rename(file, parked_file_path(file), ec);
    }
}

void restore_files(const SceneChange& change) {
    for (const std::filesystem::path& file : change.written_files) {
        std::error_code ec;
        if (std::filesystem::exists(parked_file_path(file), ec))
            std::filesystem::rename(parked_file_path(file), file, ec);
    }
}

void forget_parked_files(const SceneChange& change) {
    for (const std::filesystem::path& file : change.written_files) {
        std::error_code ec;
        std::filesystem::remove(parked_file_path(file), ec);
    }
}

}  // namespace

std::filesystem::path parked_file_path(const std::filesystem::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".undone");
}

SceneHistory::~SceneHistory() {
    settle_files();
}

void SceneHistory::settle_files() {
    if (clean_) {
        // Done since the save: undone on disk. Undone since the save: done again.
        for (std::size_t i = position_; i > *clean_; --i) park_files(entries_[i - 1]);
        for (std::size_t i = position_; i < *clean_; ++i) restore_files(entries_[i]);
    }
    for (const SceneChange& entry : entries_) forget_parked_files(entry);
}

void SceneHistory::push(SceneChange change) {
    if (change.empty()) return;
    // The states after the dropped entries cannot be reached again, a clean one included.
    if (clean_ && *clean_ > position_) clean_.reset();
    for (std::size_t i = position_; i < entries_.size(); ++i) {
        bytes_ -= entry_bytes_[i];
        forget_parked_files(entries_[i]);
    }
    entries_.resize(position_);
    entry_bytes_.resize(position_);

    entry_bytes_.push_back(change.memory_bytes());
    bytes_ += entry_bytes_.back();
    entries_.push_back(std::move(change));
    ++position_;
    drop_oldest_over_limit();
}

void SceneHistory::drop_oldest_over_limit() {
    // With a limit of 100 and sizes 60, 50 and 40, dropping the first entry brings 150 down to 90
    // and the loop stops.
    std::size_t dropped = 0;
    std::size_t bytes = bytes_;
    while (bytes > byte_limit_ && dropped + 1 < position_) bytes -= entry_bytes_[dropped++];
    if (dropped == 0) return;
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(dropped));
    entry_bytes_.erase(entry_bytes_.begin(),
                       entry_bytes_.begin() + static_cast<std::ptrdiff_t>(dropped));
    position_ -= dropped;
    bytes_ = bytes;
    // A mark equal to `dropped` becomes 0, the state before the oldest entry left; a smaller one
    // names a state undo can no longer reach.
    if (clean_ && *clean_ < dropped)
        clean_.reset();
    else if (clean_)
        *clean_ -= dropped;
}

std::string SceneHistory::undo_label() const {
    return can_undo() ? entries_[position_ - 1].label : std::string();
}

std::string SceneHistory::redo_label() const {
    return can_redo() ? entries_[position_].label : std::string();
}

const SceneChange* SceneHistory::undo(NodeList& nodes,
                                      std::optional<std::vector<std::int64_t>> selection_now) {
    if (!can_undo()) return nullptr;
    SceneChange& entry = entries_[position_ - 1];
    revert_change(nodes, entry);
    park_files(entry);
    --position_;
    if (!selection_now) return &entry;
    entry.selection_after = std::move(*selection_now);
    // The selection changed the entry's size. The limit applies at the next push: undo must not
    // drop the entry that redo is about to need.
    bytes_ -= entry_bytes_[position_];
    entry_bytes_[position_] = entry.memory_bytes();
    bytes_ += entry_bytes_[position_];
    return &entry;
}

const SceneChange* SceneHistory::redo(NodeList& nodes) {
    if (!can_redo()) return nullptr;
    const SceneChange& entry = entries_[position_];
    apply_change(nodes, entry);
    restore_files(entry);
    ++position_;
    return &entry;
}

void SceneHistory::clear() {
    settle_files();
    entries_.clear();
    entry_bytes_.clear();
    position_ = 0;
    clean_ = 0;
    bytes_ = 0;
}

}  // namespace solvane
