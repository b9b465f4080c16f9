/*
 * Checks load_pdb_file end to end, by writing PDB text into a temporary folder, loading it and
 * inspecting the nodes or the error that come back. Small structures are described as AtomSpec
 * values, which atom_line lays out in fixed columns and pdb_text wraps into a whole file. The node
 * checks rest on one layout: the root first, then the atoms in file order, then the links, with
 * each id one more than its index. Failure cases go through message_of, which turns the outcome
 * into a string that can be compared. One test reads real structures from an installed data
 * directory instead, and the last one drives the progress callback.
 */
#include "core/import/pdb_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The real structures must be installed here. A missing file makes the load throw, so the test
// that uses them fails rather than being skipped.
const fs::path PDB_DATA = "/usr/share/pymol";

// The defaults describe a complete alpha carbon at the origin, so a test names only the fields it
// cares about. Designated initializers must follow the declaration order, so moving a field here
// breaks the calls below.
struct AtomSpec {
    const char* name = " CA ";  // columns 13-16, aligned as in real files
    const char* residue = "ALA";
    char chain = 'A';
    int number = 1;
    double x = 0.0, y = 0.0, z = 0.0;
    const char* element = " C";  // columns 77-78; "  " leaves it blank
    const char* record = "ATOM  ";
    char altloc = ' ';
};

// Field widths put each value in its PDB column: serial in 7-11, altloc in 17, chain in 22,
// residue number in 23-26, x, y and z from column 31 in eights, element in 77-78. The widths are
// minimums, so a serial above 99999 or a residue number above 9999 would push all later columns to
// the right.
std::string atom_line(int serial, const AtomSpec& a) {
    char line[96];
    // A line whose values fit their columns takes 78 characters and a newline, which leaves room
    // in the 96 bytes; snprintf would cut a longer one.
    std::snprintf(line, sizeof line,
                  "%-6s%5d %-4s%c%-3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n", a.record,
                  serial, a.name, a.altloc, a.residue, a.chain, a.number, a.x, a.y, a.z, 1.0, 20.0,
                  a.element);
    return line;
}

// Serials count from 1 in list order, so the atom at index i in the list carries serial i + 1.
std::string pdb_text(std::initializer_list<AtomSpec> atoms) {
    std::string text = "HEADER    TEST STRUCTURE\n";
    int serial = 1;
    for (const AtomSpec& atom : atoms) text += atom_line(serial++, atom);
    return text + "END\n";
}

// Returns the error text, or "(loaded)" when nothing was thrown, so success and failure compare in
// the same way. It catches Error alone; an exception of an unrelated type escapes and fails the
// test.
std::string message_of(const fs::path& path) {
    try {
        (void)load_pdb_file(path);
    } catch (const Error& error) {
        return error.what();
    }
    return "(loaded)";
}

// Skips the root at index 0, so atom 0 is node 1. A bad index throws from at() instead of reading
// past the end. The reference points into the result, which must stay alive while it is used.
const Node& atom_node(const PdbImportResult& result, int atom_index) {
    return *result.nodes.at(1 + atom_index);
}

TEST(LoadPdbFile, BondsFollowCovalentRadiiWithinTheSearchRadius) {
    struct Case {
        const char* name;
        const char* element;
        double distance;
        std::int64_t bonds;
    };
    // The pairs sit on both sides of three limits. Carbons stop bonding between 1.8 and 1.9, the
    // lower cut-off lies between 0.39 and 0.41, and the potassium rows show the search radius
    // ending a bond somewhere between 2.9 and 3.5.
    const Case cases[] = {
        {"two carbons 1.8 apart (limit 1.824)", " C", 1.8, 1},
        {"two carbons 1.9 apart", " C", 1.9, 0},
        {"two carbons 0.3 apart overlap, no bond", " C", 0.3, 0},
        {"two carbons 0.39 apart", " C", 0.39, 0},
        {"two carbons 0.41 apart", " C", 0.41, 1},
        {"two potassiums 3.5 apart: beyond the search radius", " K", 3.5, 0},
        {"two potassiums 2.9 apart", " K", 2.9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        // The first atom stays at the origin and the second moves along x alone, so its x is the
        // distance itself. All the distances survive the three decimals of the file format.
        const fs::path path = folder.write(
            "pair.pdb", pdb_text({{.name = " C1 ", .element = c.element},
                                  {.name = " C2 ", .x = c.distance, .element = c.element}}));
        const PdbImportResult result = load_pdb_file(path);
        EXPECT_EQ(result.atom_count, 2);
        EXPECT_EQ(result.bond_count, c.bonds);
        // The root and two atoms make three nodes, and a bond adds one link: 3 for a separate
        // pair, 4 for a bonded one.
        EXPECT_EQ(result.nodes.size(), 3u + static_cast<std::size_t>(c.bonds));
    }
}

TEST(LoadPdbFile, ElementsPickRadiusAndColour) {
    struct Case {
        const char* name;
        AtomSpec atom;
        double scale;
        Rgb color;
    };
    // With a blank element field the loader has to get oxygen from the atom name. The selenium row
    // pins the fallback size and colour for an element outside the table.
    const Case cases[] = {
        {"water oxygen with a blank element field",
         {.name = " O  ", .residue = "HOH", .element = "  ", .record = "HETATM"},
         0.264,
         {255, 13, 13}},
        {"selenium is not in the table",
         {.name = "SE  ", .residue = "MSE", .element = "SE"},
         0.308,
         {255, 20, 147}},
        {"chlorine", {.name = "CL  ", .residue = "CL", .element = "CL"}, 0.408, {31, 240, 31}},
        {"nitrogen", {.name = " N  ", .element = " N"}, 0.284, {48, 80, 248}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const PdbImportResult result = load_pdb_file(folder.write("one.pdb", pdb_text({c.atom})));
        ASSERT_EQ(result.atom_count, 1);
        const Node& atom = atom_node(result, 0);
        EXPECT_NEAR(atom.scale_x, c.scale, 1e-12);
        EXPECT_EQ(atom.scale_y, atom.scale_x);
        EXPECT_EQ(atom.scale_z, atom.scale_x);
        // The extra parentheses keep the preprocessor from splitting the braced values at their
        // commas into further macro arguments.
        EXPECT_EQ((Rgb{int(atom.color_r), int(atom.color_g), int(atom.color_b)}), c.color);
        EXPECT_EQ(atom.color_a, 255);
    }
}

TEST(LoadPdbFile, BuildsRootAtomsAndLinks) {
    TempDir folder;
    // The ids follow from this order: root 1, N 2, CA 3, C 4, water oxygen 5, then links 6 and 7.
    // CA-C is about 1.50 long, from offsets of 0.55 and 1.4, and the water lies 18 or more from
    // the rest, so it stays unbonded.
    const fs::path path = folder.write(
        "peptide.pdb", pdb_text({{.name = " N  ", .number = 12, .x = 0.0, .element = " N"},
                                 {.name = " CA ", .number = 12, .x = 1.45, .element = " C"},
                                 {.name = " C  ", .number = 12, .x = 2.0, .y = 1.4},
                                 {.name = " O  ",
                                  .residue = "HOH",
                                  .chain = 'B',
                                  .number = 7,
                                  .x = 20.0,
                                  .element = " O",
                                  .record = "HETATM"}}));
    const PdbImportResult result = load_pdb_file(path);
    EXPECT_EQ(result.atom_count, 4);
    EXPECT_EQ(result.chain_count, 2);
    ASSERT_EQ(result.bond_count, 2);  // N-CA and CA-C; N-C is 2.44 apart
    ASSERT_EQ(result.nodes.size(), 7u);

    const Node& root = *result.nodes[0];
    EXPECT_EQ(root.id, 1);
    EXPECT_EQ(root.type, NODE_TYPE_GLYPH);
    EXPECT_EQ(root.parent_id, 0);
    EXPECT_EQ(root.geometry, GEO_POINT);
    EXPECT_EQ(root.hide, 1);
    EXPECT_EQ((Rgba{int(root.color_r), int(root.color_g), int(root.color_b), int(root.color_a)}),
              (Rgba{200, 200, 200, 255}));
    EXPECT_EQ(root.scale_x, 1.0);

    const Node& ca = atom_node(result, 1);
    EXPECT_EQ(ca.id, 3);
    EXPECT_EQ(ca.type, NODE_TYPE_GLYPH);
    EXPECT_EQ(ca.parent_id, 1);
    EXPECT_EQ(ca.branch_level, 1);
    EXPECT_EQ(ca.geometry, GEO_SPHERE);
    EXPECT_EQ(ca.hide, 0);
    EXPECT_EQ(ca.topo, 0);
    // The label joins chain, residue name, residue number and atom name, with the column padding
    // of " CA " removed.
    EXPECT_EQ(ca.text, "A:ALA12 CA");
    EXPECT_EQ(atom_node(result, 3).text, "B:HOH7 O");

    struct Bond {
        std::int64_t id, near_end, far_end;
    };
    // Each row gives the link's id and the node ids, not atom indices, of its two ends. The lower
    // end is the parent and the higher one is stored as child_id.
    const Bond expected[] = {{6, 2, 3}, {7, 3, 4}};
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        // Links begin after the root and four atoms, at index 5.
        const Node& link = *result.nodes[5 + k];
        EXPECT_EQ(link.id, expected[k].id);
        EXPECT_EQ(link.type, NODE_TYPE_LINK);
        EXPECT_EQ(link.parent_id, expected[k].near_end);
        // Stops the test here if the key is absent, because the next line dereferences the result
        // of find.
        ASSERT_TRUE(link.extras.contains("child_id"));
        EXPECT_EQ(*link.extras.find("child_id"), ExtraValue(expected[k].far_end));
        EXPECT_EQ(link.geometry, GEO_CYLINDER);
        EXPECT_EQ(link.ratio, 0.05);
        EXPECT_EQ(link.branch_level, 1);
        EXPECT_EQ(link.translate_x, 0.0);
        EXPECT_EQ(link.scale_z, 1.0);
        EXPECT_EQ(link.color_r, 220);
    }
}

TEST(LoadPdbFile, CentresAtomsOnTheOrigin) {
    TempDir folder;
    const PdbImportResult result = load_pdb_file(
        folder.write("offset.pdb", pdb_text({{.x = 100.0, .y = -50.0, .z = 7.0},
                                             {.name = " CB ", .x = 101.5, .y = -50.0, .z = 7.0},
                                             {.name = " CG ", .x = 110.0, .y = -40.0, .z = 9.0}})));
    double sum[3] = {};
    for (int i = 0; i < 3; ++i) {
        sum[0] += atom_node(result, i).translate_x;
        sum[1] += atom_node(result, i).translate_y;
        sum[2] += atom_node(result, i).translate_z;
    }
    // Coordinates that sum to zero on each axis have their mean at the origin. The x values 100,
    // 101.5 and 110 average 103.833, so the first atom lands near -3.833. The tolerance absorbs
    // rounding.
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-9);
    // The spacing of 1.5 must survive, which shows that the atoms were shifted and not scaled.
    EXPECT_NEAR(atom_node(result, 1).translate_x - atom_node(result, 0).translate_x, 1.5, 1e-9);
}

TEST(LoadPdbFile, TakesTheFirstModelOnly) {
    TempDir folder;
    std::string text = "MODEL        1\n";
    text += atom_line(1, {.x = 0.0});
    text += atom_line(2, {.name = " CB ", .x = 1.5});
    text += "ENDMDL\nMODEL        2\n";
    // The second model differs in size and chain, so reading it too would show as 7 atoms and 2
    // chains instead of 2 and 1.
    for (int i = 0; i < 5; ++i) text += atom_line(i + 1, {.chain = 'C', .x = 3.0 * i});
    text += "ENDMDL\nEND\n";
    const PdbImportResult result = load_pdb_file(folder.write("models.pdb", text));
    EXPECT_EQ(result.atom_count, 2);
    EXPECT_EQ(result.chain_count, 1);
    EXPECT_EQ(result.bond_count, 1);
}

TEST(LoadPdbFile, BadFilesFailNamingTheFile) {
    TempDir folder;
    std::string garbage(3000, '\0');
    // A fixed pattern keeps the case repeatable. Because 37 is odd, the low byte passes through
    // all 256 values before repeating, so the text includes nulls and line ends.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 37 + 11);
    std::string stacked;
    // All 1000 atoms share one point but have their own residue numbers, so they are not
    // duplicates of one atom. At distance zero no pair bonds, so the bond limit can't catch this;
    // the crowding itself has to be detected.
    for (int i = 0; i < 1000; ++i) stacked += atom_line(i + 1, {.number = i + 1, .x = 1.0});
    std::string lattice;
    int serial = 1;
    // At a spacing of 0.6, the carbon limit of 1.824 reaches just past three steps. An inner atom
    // then has 122 neighbours in range, or 61 bonds per atom when each pair counts once, far above
    // the 16 allowed.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            for (int z = 0; z < 10; ++z)
                lattice += atom_line(serial++,
                                     {.number = serial, .x = 0.6 * x, .y = 0.6 * y, .z = 0.6 * z});
    struct Case {
        const char* file;
        std::string contents;
        const char* message;  // {path} stands for the file
    };
    const Case cases[] = {
        // The parser always gives a first model, so these have a model without atoms.
        {"empty.pdb", "", "No atoms found in '{path}'"},
        {"header_only.pdb", "HEADER    NOTHING HERE\nEND\n", "No atoms found in '{path}'"},
        {"garbage.pdb", garbage, "No atoms found in '{path}'"},
        {"empty_model.pdb", "MODEL        1\nENDMDL\nEND\n", "No atoms found in '{path}'"},
        {"nan.pdb",
         "ATOM      1  CA  ALA A   1         nan   0.000   0.000  1.00 20.00           C\n",
         "Invalid atom coordinates in '{path}': atom 1"},
        {"stacked.pdb", stacked,
         "Too many atoms close together in '{path}': the atom coordinates look corrupt"},
        {"lattice.pdb", lattice,
         "Too many bonds in '{path}': more than 16 per atom on average, the atom coordinates "
         "look corrupt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = folder.write(c.file, c.contents);
        std::string expected = c.message;
        // The 6 is the length of "{path}". Each message must contain that marker, since replace
        // throws when find returns npos.
        expected.replace(expected.find("{path}"), 6, path.string());
        EXPECT_EQ(message_of(path), expected);
    }
}

TEST(LoadPdbFile, UnreadableOrTruncatedFilesNeverCrash) {
    TempDir folder;
    const fs::path missing = folder.path() / "missing.pdb";
    // Only the start is compared, because the reason after the colon is not fixed by this test.
    EXPECT_TRUE(
        message_of(missing).starts_with("Cannot read PDB file '" + missing.string() + "': "))
        << message_of(missing);
    // A record cut short inside its coordinates either reads or fails with the file's name.
    const fs::path truncated =
        folder.write("truncated.pdb", atom_line(1, {}) + atom_line(2, {.x = 1.5}).substr(0, 35));
    // The cut at 35 characters falls inside the x field, columns 31-38, leaving "   1." of "
    // 1.500" and no line end.
    const std::string message = message_of(truncated);
    EXPECT_TRUE(message == "(loaded)" || message.find(truncated.string()) != std::string::npos)
        << message;
}

// The parser reads an SSBOND or LINK record's distance from fixed columns 74-78; records that
// end inside that field once read past the line (seen as sanitizer reports).
TEST(LoadPdbFile, BondRecordsEndingInsideTheDistanceFieldNeverReadPastTheLine) {
    const std::string ssbond =
        "SSBONDHETATM   86  Na+ HOH Y  51      -2.859 102.206  50  891  0 34.6   O";
    const std::string link =
        "LINK  HETATM   59  H                       26-OCT-98   3AL    1          ";
    std::vector<std::pair<std::string, std::string>> cases = {
        {"ssbond.pdb", ssbond + "\n"},
        {"link.pdb", link + "\n"},
    };
    // Every length that ends inside the field, with each kind of line end, alone and after an atom.
    for (const std::string& record : {ssbond, link})
        for (std::size_t length = 73; length <= 77; ++length)
            for (const char* ending : {"\n", "\r\n", ""}) {
                std::string line = record.substr(0, std::min(length, record.size()));
                // Padding with digits makes a cut distance field look like the start of a number.
                // Length 73 stops just before the field, and 77 leaves four of its five columns.
                line.resize(length, '9');
                const std::string name = record.substr(0, 4) + std::to_string(length) +
                                         (*ending == '\r' ? "crlf"
                                          : *ending       ? "lf"
                                                          : "") +
                                         ".pdb";
                cases.emplace_back(name, line + ending);
                // The leading atom gives the loader something to import besides the bond record,
                // whereas the record alone may end in an error about missing atoms. Both outcomes
                // are accepted below.
                cases.emplace_back("atom_" + name, atom_line(1, {}) + line + ending);
            }
    TempDir folder;
    for (const auto& [file, contents] : cases) {
        SCOPED_TRACE(file);
        const fs::path path = folder.write(file, contents);
        const std::string message = message_of(path);
        EXPECT_TRUE(message == "(loaded)" || message.find(path.string()) != std::string::npos)
            << message;
    }
}

// The atoms a first-conformer reading keeps: one per (chain, residue, insertion, name).
std::size_t distinct_atoms_of(const fs::path& path) {
    // Altloc in column 17 is left out of the key, so alternate locations of an atom count once.
    // The five characters from index 22 hold the residue number and insertion code together. Atom
    // lines need at least 22 characters, or substr throws.
    std::ifstream in(path);
    std::set<std::tuple<std::string, std::string, std::string>> keys;
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("ATOM  ") || line.starts_with("HETATM"))
            keys.emplace(line.substr(21, 1), line.substr(22, 5), line.substr(12, 4));
    return keys.size();
}

TEST(LoadPdbFile, RealProteinsImportWithPlausibleBonds) {
    struct Case {
        const char* file;
        std::int64_t chains;
    };
    const Case cases[] = {
        {"test/dat/1tii.pdb", 8},  // thousands of atoms, waters in a blank chain
        {"test/dat/3al1.pdb", 3},  // alternate locations
        // The old layout: "1HPV 186" in columns 73-80 where charges are now.
        {"data/tut/1hpv.pdb", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = PDB_DATA / c.file;
        const PdbImportResult result = load_pdb_file(path);
        EXPECT_EQ(static_cast<std::size_t>(result.atom_count), distinct_atoms_of(path));
        // Heavy-atom structures have about one bond per atom.
        EXPECT_GT(result.bond_count, result.atom_count * 8 / 10);
        // With the line above this allows 0.8 to 1.3 bonds per atom: 1000 atoms need more than 800
        // and fewer than 1300.
        EXPECT_LT(result.bond_count, result.atom_count * 13 / 10);
        EXPECT_EQ(result.chain_count, c.chains);
        ASSERT_EQ(result.nodes.size(),
                  static_cast<std::size_t>(1 + result.atom_count + result.bond_count));
        // Ids start at 1, so the pair (0, 0) sorts before the first real bond.
        std::int64_t previous_near = 0, previous_far = 0;
        for (std::size_t k = 0; k < result.nodes.size(); ++k) {
            const Node& node = *result.nodes[k];
            ASSERT_EQ(node.id, static_cast<std::int64_t>(k + 1));
            if (node.type != NODE_TYPE_LINK) continue;
            const std::int64_t far = *node.extras.find("child_id")->as_id();
            // Bond ids follow (i, j) order whatever the search order.
            EXPECT_TRUE(std::tie(previous_near, previous_far) < std::tie(node.parent_id, far));
            // The strict comparison above also rules out the same pair appearing twice in a row,
            // and so, with the order kept, anywhere in the list.
            std::tie(previous_near, previous_far) = std::tie(node.parent_id, far);
            const Node& a = *result.nodes[node.parent_id - 1];
            const Node& b = *result.nodes[far - 1];
            // Centring moves all atoms by the same amount, so lengths taken from node positions
            // equal those in the file.
            const double length =
                std::hypot(a.translate_x - b.translate_x, a.translate_y - b.translate_y,
                           a.translate_z - b.translate_z);
            EXPECT_GE(length, PDB_MIN_BOND_LENGTH);
            EXPECT_LE(length, PDB_BOND_SEARCH_RADIUS);
        }
    }
}

TEST(LoadPdbFile, APipeADeviceOrAHugeFileIsRefusedBeforeParsing) {
    TempDir folder;
    struct Case {
        fs::path path;
        std::string reason;
    };
    // Opening a pipe that has no writer would block, and the zero device never reaches an end, so
    // both must be refused by kind before any read. The sparse file reports 1 GiB without filling
    // that much disk.
    const Case cases[] = {
        {test::make_fifo(folder.path() / "pipe.pdb"), "it is a named pipe, not a file"},
        {test::link_to_zero(folder.path() / "zero.pdb"), "it is a character device, not a file"},
        {test::sparse_file(folder.path() / "huge.pdb", std::uint64_t{1} << 30, "HEADER\n"),
         "it is 1 GiB, more than the 256 MiB a PDB file may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(message_of(c.path),
                  "Cannot read PDB file '" + c.path.string() + "': " + c.reason);
    }
}

TEST(LoadPdbFile, MoreAtomsThanTheLimitAreRefusedBeforeParsing) {
    TempDir folder;
    std::string text;
    text.reserve((PDB_MAX_ATOMS + 1) * 5);
    // The loop includes the limit itself and so writes 500,001 records. They hold no coordinates,
    // so the expected message depends on counting record names before parsing. At five bytes each
    // they take about 2.5 MB, well under the file size limit.
    for (std::size_t i = 0; i <= PDB_MAX_ATOMS; ++i) text += "ATOM\n";
    const fs::path path = folder.write("crowded.pdb", text);
    EXPECT_EQ(message_of(path), "Too many atoms in '" + path.string() +
                                    "': 500,001, more than the 500,000 a structure may have");
    // Only the first model counts: later models are not imported.
    const fs::path models =
        folder.write("models.pdb", pdb_text({{.x = 0.0}, {.x = 1.5}}) + "ENDMDL\n" + text);
    EXPECT_EQ(message_of(models), "(loaded)");
}

TEST(LoadPdbFile, ProgressRisesAndCancelKeepsNothing) {
    TempDir folder;
    std::string text = "HEADER    TEST STRUCTURE\n";
    // A sheet 100 atoms wide and 90 deep, where neighbours 1.5 apart bond and diagonals at 2.12 do
    // not. That is about two bonds per atom, below the corruption limit, while the size gives the
    // loader enough work to report several times.
    for (int i = 0; i < 9'000; ++i)
        text += atom_line(i + 1, {.number = i + 1, .x = 1.5 * (i % 100), .y = 1.5 * (i / 100)});
    const fs::path path = folder.write("sheet.pdb", text + "END\n");
    std::vector<double> seen;
    const PdbImportResult result = load_pdb_file(path, [&](double done) {
        seen.push_back(done);
        return true;
    });
    EXPECT_EQ(result.atom_count, 9'000);
    // Stops the test before front() and back() could be called on an empty vector.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.front(), 0.0);
    EXPECT_GE(seen.back(), 0.9);
    // Stopped in the bond search: the first report past the parse says no.
    int calls = 0;
    EXPECT_THROW((void)load_pdb_file(path, [&](double) { return ++calls < 3; }), LoadCancelled);
    // The first two reports return true and the third false. A count of exactly 3 shows that the
    // callback is not called again after it refuses.
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace solvane
