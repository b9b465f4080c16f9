#pragma once

#include <string>
#include <string_view>

namespace solvane {

// Appends `text` with its capitals made small, for case-insensitive matching: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic (the scripts of nearly all labels seen). Every folded
// character keeps its UTF-8 length, so offsets into the folded text are offsets into `text`.
// Other bytes, invalid UTF-8 among them, pass through unchanged.
void append_folded(std::string& out, std::string_view text);
[[nodiscard]] std::string folded(std::string_view text);

}  // namespace solvane
