#pragma once

#include <cstdint>

#include "core/files/regular_file.h"

namespace solvane {

// The most each kind of file may hold, measured against what a scene can use: a node file of
// 4 GiB is some 25 million nodes, more than a view draws at an interactive rate, and each
// companion is held well below it. A file past its budget is refused with its size before a byte
// is read, so a huge or sparse file cannot fill memory.
inline constexpr std::uint64_t MIB = std::uint64_t{1} << 20;
inline constexpr FileBudget NODE_FILE_BUDGET{"a node file", 4096 * MIB};
inline constexpr FileBudget TAG_FILE_BUDGET{"a tag file", 256 * MIB};
inline constexpr FileBudget TRACKS_FILE_BUDGET{"a tracks table", 1024 * MIB};
inline constexpr FileBudget CHANNEL_MAP_BUDGET{"a channel map", 64 * MIB};
inline constexpr FileBudget AUDIO_MANIFEST_BUDGET{"an audio manifest", 64 * 1024};
inline constexpr FileBudget RATINGS_FILE_BUDGET{"a ratings file", 64 * MIB};
inline constexpr FileBudget PDB_FILE_BUDGET{"a PDB file", 256 * MIB};
inline constexpr FileBudget MESH_FILE_BUDGET{"a mesh file", 1024 * MIB};

}  // namespace solvane
