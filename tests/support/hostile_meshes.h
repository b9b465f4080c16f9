#pragma once

#include <string_view>

namespace solvane::test {

// A PLY whose face lists disagree with its header: the mesh library's triangulation step fails
// an assertion and aborts the process that reads it.
inline constexpr std::string_view ABORTING_PLY =
    "ply\nformat ascii 1.0          \nelement vertex 8    \nproperty float32 z         \n"
    "element face 6             \nproperty list uint8 int32 vertex_i    \n"
    "property list uint8 int32 vertex_index \nend_header\n0 0 0\n0 0 1\n0 1 1\n0 1\n"
    "1 111 \n  10\n4 0 1 2 3\n\n4 3 *7 4 0\n";

}  // namespace solvane::test
