/*
 * Writes a three-atom PDB file, imports it, and follows two numeric atom columns through a colour
 * mapping and a CSV round trip. The checks count on the row order root, atoms, bonds, so atom i is
 * at row 1 + i both before saving and after loading.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "core/import/pdb_loader.h"
#include "core/mapping/apply_mapping.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

std::string atom(int serial, double x, double occupancy, double b_factor) {
    char line[96];
    // PDB fields are found by column position, so widths and spaces must stay exact: x starts at
    // column 31, occupancy at 55 and the B-factor at 61. A serial above 9999 would widen the
    // residue number and shift everything after it.
    std::snprintf(line, sizeof line,
                  "ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f%6.2f%6.2f           C\n", serial,
                  serial, x, 0.0, 0.0, occupancy, b_factor);
    return line;
}

TEST(PdbAtomColumns, BFactorAndOccupancyBecomeExtraColumnsThatMapAndSave) {
    test::TempDir dir;
    const auto path =
        dir.write("three.pdb", "HEADER    TEST\n" + atom(1, 0.0, 1.0, 12.5) +
                                   atom(2, 1.5, 0.5, 40.25) + atom(3, 3.0, 0.37, 80.0) + "END\n");
    const PdbImportResult pdb = load_pdb_file(path);
    ASSERT_EQ(pdb.atom_count, 3);
    const double b_factors[] = {12.5, 40.25, 80.0};
    // Values need at most two decimals, or %6.2f would round them and the exact comparisons below
    // would fail.
    const double occupancies[] = {1.0, 0.5, 0.37};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Node& node = *pdb.nodes[1 + i];
        EXPECT_EQ(node.extras.find("b_factor"), ExtraValue(b_factors[i]));
        EXPECT_EQ(node.extras.find("occupancy"), ExtraValue(occupancies[i]));
    }
    // Bonds and the root carry none.
    EXPECT_FALSE(pdb.nodes[0]->extras.contains("b_factor"));
    EXPECT_FALSE(pdb.nodes.back()->extras.contains("b_factor"));

    // "Colour by B-factor": the atoms run along the colour map, the bonds keep their colour.
    NodeList nodes = pdb.nodes;
    MappingSettings settings;
    settings.column = extra_column("b_factor");
    const MappingResult result = compute_mapping(nodes, settings);
    EXPECT_EQ(result.legend.mapped, 3u);
    // The bonds have no b_factor column at all, so they count as neither mapped nor missing.
    EXPECT_EQ(result.legend.missing, 0u);
    EXPECT_EQ(result.legend.lower, 12.5);
    EXPECT_EQ(result.legend.upper, 80.0);

    save_node_csv(nodes, dir / "protein_node.csv");
    const NodeList loaded = load_node_csv(dir / "protein_node.csv");
    ASSERT_EQ(loaded.size(), nodes.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded[1 + i]->extras.find("b_factor")->as_number(), b_factors[i]);
        EXPECT_EQ(loaded[1 + i]->extras.find("occupancy")->as_number(), occupancies[i]);
    }
    // A CSV column spans the whole table, so a bond that had no b_factor before saving comes back
    // with an empty cell, read as NaN. The fallback of 0.0 makes a cell without a number fail the
    // check.
    const std::optional<ExtraValue> bond = loaded.back()->extras.find("b_factor");
    ASSERT_TRUE(bond.has_value());
    EXPECT_TRUE(std::isnan(bond->as_number().value_or(0.0)));  // an empty cell
}

}  // namespace
}  // namespace solvane
