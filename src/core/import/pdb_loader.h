#pragma once

#include <cstdint>
#include <filesystem>

#include "core/base/progress.h"

#include "core/records/node.h"

namespace solvane {

// A protein structure as a ball-and-stick scene: a hidden root, one sphere per atom and one
// link per inferred bond.
struct PdbImportResult {
    NodeList nodes;  // root (id 1), atoms (ids 2, 3, ...), then bonds
    std::int64_t atom_count = 0;
    std::int64_t bond_count = 0;
    std::int64_t chain_count = 0;
};

inline constexpr double PDB_ATOM_RADIUS_SCALE = 0.4;
inline constexpr double PDB_BOND_TOLERANCE = 1.2;
inline constexpr double PDB_BOND_SEARCH_RADIUS = 3.0;
// Closer atoms are overlapping copies (bad coordinates), not bonded partners.
inline constexpr double PDB_MIN_BOND_LENGTH = 0.4;
// Real structures have about one bond per atom; far more means corrupt coordinates, and the
// scene would be too large to draw.
inline constexpr double PDB_MAX_BONDS_PER_ATOM = 16.0;

struct PdbElementStyle {
    double covalent_radius = 0.0;  // angstrom
    Rgb color;
};

// The radius and colour of an element symbol (upper case); a default for unlisted elements.
[[nodiscard]] PdbElementStyle pdb_element_style(std::string_view element);

// The most atoms a structure may have: each becomes a node and about as many bonds become links,
// and past this the scene no longer answers at an interactive rate. A larger file is refused
// before it is parsed.
inline constexpr std::size_t PDB_MAX_ATOMS = 500'000;

// Reads the first model of a PDB file, centred on the origin, with bonds inferred from
// distances. Throws Error naming the file when it cannot be read, is not a regular file, is
// larger than PDB_FILE_BUDGET, has more than PDB_MAX_ATOMS atoms or holds none; LoadCancelled
// when `progress` asks to stop.
[[nodiscard]] PdbImportResult load_pdb_file(const std::filesystem::path& path,
                                            ProgressFn progress = {});

}  // namespace solvane
