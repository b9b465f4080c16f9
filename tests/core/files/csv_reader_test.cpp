/*
 * Checks how node files, their companion tag files and plain CSV tables are read, and how file
 * names are stamped when saving. Most tests write a small text into a temporary folder, load it
 * and compare the nodes or the exact error message. The node tests build on one valid header and
 * row, to which they add columns or cells. Others cover pipes, devices, oversized files, progress
 * and cancelling, and the memory that short rows under a wide header take. The last ones cover
 * companion names, time stamps and the pairing of node and tag paths.
 */
#include "core/files/csv_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/files/csv_writer.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// These 20 columns must be present in a node file. Tests add to the end of this text, so extra
// columns start with a comma.
constexpr std::string_view REQUIRED_HEADER =
    "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,rotate_y,rotate_z,"
    "scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,geometry,hide,topo";
// One cell for each column above, in the same order: translate_x is 1.5, color_g is 128, geometry
// is 3 and topo is 2.
constexpr std::string_view REQUIRED_ROW = "1,5,0,0,1.5,2,3,10,20,30,1,1,1,255,128,0,255,3,0,2";

// Joins the header, the extra column names and the rows into one file text, with a line break
// after each line. extra_header needs its own leading comma, or it would run into the last
// required name.
std::string scene(std::string_view extra_header, std::initializer_list<std::string_view> rows) {
    std::string text(REQUIRED_HEADER);
    text += extra_header;
    text += "\n";
    for (std::string_view row : rows) text.append(row).append("\n");
    return text;
}

TEST(LoadNodeCsv, RequiredColumnsOnlyGiveAbsentColumnValues) {
    TempDir dir;
    const NodeList nodes = load_node_csv(dir.write("a_node.csv", scene("", {REQUIRED_ROW})));
    ASSERT_EQ(nodes.size(), 1u);
    const Node& n = *nodes[0];
    EXPECT_EQ(n.id, 1);
    EXPECT_EQ(n.type, 5);
    EXPECT_EQ(n.translate_x, 1.5);
    EXPECT_EQ(n.rotate_z, 30.0);
    EXPECT_EQ(n.color_g, 128);
    EXPECT_EQ(n.geometry, 3);
    EXPECT_EQ(n.topo, 2);
    // From here on the columns are absent from the file, so these are the values a node gets when
    // nothing was read for it.
    EXPECT_EQ(n.rotation_mode, ROTATION_MODE_HEADING_TILT_ROLL);
    EXPECT_EQ(n.ratio, 0.1);
    EXPECT_EQ(n.topo_scale, 1.0);
    EXPECT_EQ(n.subspace, 0);
    EXPECT_EQ(n.tag_color_b, 200);
    EXPECT_EQ(n.ref_grid_color_b, 71);
    EXPECT_TRUE(n.text.empty());
    EXPECT_TRUE(n.extras.empty());
}

TEST(LoadNodeCsv, HeaderWithoutRowsIsAnEmptyScene) {
    TempDir dir;
    EXPECT_TRUE(load_node_csv(dir.write("s.csv", scene("", {}))).empty());
}

TEST(LoadNodeCsv, ExtraColumnsKeepTheirKindsAndSpelling) {
    TempDir dir;
    // A column's kind comes from its cells taken together. The two rows are built so that pairs of
    // cells pull in different directions: a whole number beside a fraction, an empty cell beside a
    // number, a number beside a word.
    const std::string row(REQUIRED_ROW);
    const NodeList nodes = load_node_csv(dir.write(
        "s.csv", scene(",whole,fraction,gappy,words,nans,na, Spaced ,mixed",
                       {row + ",7,1.5,,abc,nan,NA,1,12.50", row + ",-2,2,4,,NaN,N/A,2,x"})));
    ASSERT_EQ(nodes.size(), 2u);
    const Extras& first = nodes[0]->extras;
    const Extras& second = nodes[1]->extras;
    EXPECT_EQ(*first.find("whole"), ExtraValue(7));
    EXPECT_EQ(*second.find("whole"), ExtraValue(-2));
    EXPECT_EQ(*first.find("fraction"), ExtraValue(1.5));
    EXPECT_EQ(*second.find("fraction"), ExtraValue(2.0)) << "a fraction anywhere makes reals";
    // An empty cell has no whole-number form, so a single gap turns a column of integers into
    // reals, with not-a-number in the gap.
    EXPECT_TRUE(first.find("gappy")->is_real());
    EXPECT_TRUE(std::isnan(first.find("gappy")->real()));
    EXPECT_EQ(*second.find("gappy"), ExtraValue(4.0));
    EXPECT_EQ(*first.find("words"), ExtraValue("abc"));
    EXPECT_TRUE(second.find("words")->is_missing()) << "empty text cell is missing";
    EXPECT_TRUE(first.find("nans")->is_real());
    EXPECT_TRUE(std::isnan(second.find("nans")->real()));
    EXPECT_EQ(*first.find("na"), ExtraValue("NA")) << "NA is text";
    EXPECT_EQ(*second.find(" Spaced "), ExtraValue(2)) << "names are kept exactly";
    EXPECT_FALSE(first.find("Spaced"));
    EXPECT_EQ(*first.find("mixed"), ExtraValue("12.50"))
        << "numbers in a text column keep their spelling";
    EXPECT_EQ(*second.find("mixed"), ExtraValue("x"));

    // The shared table keeps numeric columns as bare numbers, text and mixed ones as values.
    const ExtrasTable& table = *first.table();
    // Tells which alternative of the variant a column is stored in, by its position.
    const auto kept_as = [&](std::string_view key) {
        return table.columns[*table.column_of(key)].values.index();
    };
    // Names for the variant's positions. Reordering its alternatives would break these numbers
    // without a compile error.
    constexpr std::size_t VALUES = 0, INTEGERS = 1, REALS = 2;
    for (const auto& [key, kept] :
         std::initializer_list<std::pair<std::string_view, std::size_t>>{{"whole", INTEGERS},
                                                                         {"fraction", REALS},
                                                                         {"gappy", REALS},
                                                                         {"nans", REALS},
                                                                         {"words", VALUES},
                                                                         {"mixed", VALUES}})
        EXPECT_EQ(kept_as(key), kept) << key;
}

TEST(LoadNodeCsv, FieldConversions) {
    TempDir dir;
    // The three colour cells are a positive real, a negative real and a number with an exponent,
    // all bound for integer fields.
    const std::string base = "1,5,0,0,1,2,3,0,0,0,1,1,1,2.9,-2.9,1e2,255,3,0,0";
    const NodeList nodes = load_node_csv(dir.write(
        "s.csv",
        scene(",facet,text,ratio", {base + ",0,hello,", base + ",6,\"a, \"\"b\"\"\n c\",0.5"})));
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->color_r, 2) << "reals truncate toward zero";
    EXPECT_EQ(nodes[0]->color_g, -2);
    EXPECT_EQ(nodes[0]->color_b, 100);
    EXPECT_EQ(nodes[0]->subspace, 0) << "facet 0 raises to subspace 0";
    // Subspace is facet minus 1, so 6 gives 5; a facet of 0 would give -1 and is raised to 0.
    EXPECT_EQ(nodes[1]->subspace, 5);
    EXPECT_EQ(nodes[0]->text, "hello");
    // The cell holds a comma, doubled quotes and a line break. Quoting must keep them in one cell,
    // with each pair of quotes read as one.
    EXPECT_EQ(nodes[1]->text, "a, \"b\"\n c");
    EXPECT_TRUE(std::isnan(nodes[0]->ratio)) << "an empty real cell stays not-a-number";
    EXPECT_EQ(nodes[1]->ratio, 0.5);
}

TEST(LoadNodeCsv, ExtremeFacetsDoNotOverflow) {
    TempDir dir;
    const std::string row(REQUIRED_ROW);
    // The smallest and largest 64-bit integers. Taking 1 from the smallest overflows, so the limit
    // has to be applied before the subtraction; the largest must also be read exactly, which a
    // detour through double could not do.
    const NodeList nodes = load_node_csv(dir.write(
        "s.csv", scene(",facet", {row + ",-9223372036854775808", row + ",9223372036854775807"})));
    EXPECT_EQ(nodes[0]->subspace, 0);
    EXPECT_EQ(nodes[1]->subspace, INT64_MAX - 1);
}

TEST(LoadNodeCsv, SubspaceColumnWinsOverFacet) {
    TempDir dir;
    const std::string row(REQUIRED_ROW);
    // Row by row: both given, facet empty, and a facet of 1e30, which fits no 64-bit integer. The
    // facet is not used, so neither of the last two may stop the load.
    const NodeList nodes = load_node_csv(dir.write(
        "s.csv", scene(",facet,subspace", {row + ",4,-2", row + ",,3", row + ",1e30,4"})));
    EXPECT_EQ(nodes[0]->subspace, -2) << "taken as read, not clamped";
    EXPECT_EQ(nodes[1]->subspace, 3) << "an unused facet may be empty";
    EXPECT_EQ(nodes[2]->subspace, 4) << "or a number that is no facet";
}

TEST(LoadNodeCsv, LegacyColumnNamesAreRenamedOnlyWhenFirst) {
    TempDir dir;
    // The first column is np_node_id, which marks the file as the older layout, so the np_ names
    // further along stand for id, geometry, topo and texture_id.
    const std::string legacy =
        "np_node_id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,"
        "rotate_y,rotate_z,scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,np_geometry_id,"
        "hide,np_topo_id,np_texture_id\n4,5,0,0,0,0,0,0,0,0,1,1,1,1,2,3,4,9,0,7,2\n";
    const NodeList nodes = load_node_csv(dir.write("legacy.csv", legacy));
    EXPECT_EQ(nodes[0]->id, 4);
    EXPECT_EQ(nodes[0]->geometry, 9);
    EXPECT_EQ(nodes[0]->topo, 7);
    EXPECT_EQ(nodes[0]->texture_id, 2);
    // A renamed column must not also be kept as an extra under its old name.
    EXPECT_TRUE(nodes[0]->extras.empty());

    const std::string row(REQUIRED_ROW);
    const NodeList plain =
        load_node_csv(dir.write("plain.csv", scene(",np_geometry_id", {row + ",9"})));
    // This header starts with id, so np_geometry_id is an ordinary extra column: geometry keeps
    // the 3 from the row and the 9 goes into the extras.
    EXPECT_EQ(plain[0]->geometry, 3);
    EXPECT_EQ(*plain[0]->extras.find("np_geometry_id"), ExtraValue(9));
}

TEST(LoadNodeCsv, LayoutVariantsReadTheSame) {
    TempDir dir;
    const std::string row(REQUIRED_ROW);
    // The plainest layout is loaded once, and each variant below must give an equal node.
    const NodeList reference = load_node_csv(dir.write("ref.csv", scene(",notes", {row + ",x"})));
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string header = std::string(REQUIRED_HEADER) + ",notes";
    // Cells past the end of the header are allowed while they are empty. When a column name comes
    // twice the first one counts, so notes holds x and not y.
    const Case cases[] = {
        {"CRLF rows", header + "\r\n" + row + ",x\r\n"},
        {"byte-order mark", "\xEF\xBB\xBF" + header + "\n" + row + ",x\n"},
        {"blank lines", "\n" + header + "\n\n\r\n" + row + ",x\n\n"},
        {"no final line break", header + "\n" + row + ",x"},
        {"trailing empty cells", header + "\n" + row + ",x,,\n"},
        {"quoted numbers",
         header + "\n\"1\",5,0,0,1.5,2,3,10,20,30,1,1,1,255,128,0,255,3,0,2,\"x\"\n"},
        {"duplicate column ignored", header + ",notes\n" + row + ",x,y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeList nodes = load_node_csv(dir.write("v.csv", c.text));
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(*nodes[0], *reference[0]);
    }
}

TEST(LoadNodeCsv, ShortRowsGetEmptyCells) {
    TempDir dir;
    const std::string row(REQUIRED_ROW);
    const NodeList nodes = load_node_csv(dir.write("s.csv", scene(",notes,ratio", {row})));
    // The row stops before notes, so that column has no value at all. A column with nothing in it
    // is read as reals, not as text.
    EXPECT_TRUE(nodes[0]->extras.find("notes")->is_real());
    EXPECT_TRUE(std::isnan(nodes[0]->ratio));
}

TEST(LoadNodeCsv, BadFilesNameFileLineAndColumn) {
    TempDir dir;
    const std::string row(REQUIRED_ROW);
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"empty file", "", "scene_node.csv has no header row"},
        {"blank lines only", "\n\r\n\n", "scene_node.csv has no header row"},
        {"missing columns named at once", "id,type,hide\n1,5,0\n",
         "scene_node.csv is missing required columns: parent_id, branch_level, translate_x, "
         "translate_y, translate_z, rotate_x, rotate_y, rotate_z, scale_x, scale_y, scale_z, "
         "color_r, color_g, color_b, color_a, geometry, topo"},
        {"text in an integer column", scene("", {row, "2,5,0,0,0,0,0,0,0,0,1,1,1,abc,0,0,0,0,0,0"}),
         "scene_node.csv line 3, column color_r: \"abc\" is not a number"},
        {"empty integer cell", scene("", {"1,,0,0,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0"}),
         "scene_node.csv line 2, column type: the cell is empty but the column holds whole "
         "numbers"},
        {"nan in an integer column", scene("", {"1,nan,0,0,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0"}),
         "scene_node.csv line 2, column type: the cell is empty but the column holds whole "
         "numbers"},
        {"infinite id", scene("", {"inf,5,0,0,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0"}),
         "scene_node.csv line 2, column id: \"inf\" is not a whole number in range"},
        {"id beyond 64 bits", scene("", {"1e19,5,0,0,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0"}),
         "scene_node.csv line 2, column id: \"1e19\" is not a whole number in range"},
        {"text in a real column", scene("", {"1,5,0,0,x1,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0"}),
         "scene_node.csv line 2, column translate_x: \"x1\" is not a number"},
        {"text in a facet column beside a subspace column",
         scene(",subspace,facet", {row + ",1,2", row + ",1,abc"}),
         "scene_node.csv line 3, column facet: \"abc\" is not a number"},
        {"long cell shortened",
         scene("", {"1,5,0,0," + std::string(100, 'q') + ",0,0,0,0,0,1,1,1,0,0,0,0,0,0,0"}),
         "scene_node.csv line 2, column translate_x: \"" + std::string(40, 'q') +
             "...\" is not a number"},
        {"too many cells", scene("", {row + ",9"}),
         "scene_node.csv line 2: the row has 21 cells but the header has 20"},
        {"quoted line breaks count lines", scene(",text", {row + ",\"a\nb\"", row + ",x,y"}),
         "scene_node.csv line 4: the row has 22 cells but the header has 21"},
        {"unclosed quote", scene(",text", {row + ",\"open"}),
         "scene_node.csv line 2: a quoted field is never closed"},
        {"lone quote", "\"", "scene_node.csv line 1: a quoted field is never closed"},
        {"binary garbage", std::string("\x00\xff\xfe,\x01\n\x80\x81", 8),
         "scene_node.csv is missing required columns: id, type, parent_id, branch_level, "
         "translate_x, translate_y, translate_z, rotate_x, rotate_y, rotate_z, scale_x, scale_y, "
         "scale_z, color_r, color_g, color_b, color_a, geometry, hide, topo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes over the same name for each case, so the messages can all begin with
        // scene_node.csv.
        const auto path = dir.write("scene_node.csv", c.text);
        try {
            (void)load_node_csv(path);
            ADD_FAILURE() << "loaded";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(LoadNodeCsv, UnreadableFile) {
    TempDir dir;
    EXPECT_THROW((void)load_node_csv(dir / "absent_node.csv"), Error);
    EXPECT_THROW((void)load_node_csv(dir.path()), Error);
}

// A pipe with no writer, a device and a folder under a node file's name end at once with what
// they are; none is waited on or read to its (missing) end.
TEST(LoadNodeCsv, APipeADeviceOrAFolderIsRefusedWithWhatItIs) {
    TempDir dir;
    fs::create_directory(dir / "folder_node.csv");
    struct Case {
        fs::path path;
        std::string reason;
    };
    // Opening a pipe for reading normally waits for a writer, and /dev/zero has no end, so the
    // kind of file has to be found out before a plain open and read. The link shows that its
    // target is judged, not the link itself.
    const Case cases[] = {
        {test::make_fifo(dir / "pipe_node.csv"), "it is a named pipe, not a file"},
        {test::link_to_zero(dir / "zero_node.csv"), "it is a character device, not a file"},
        {"/dev/zero", "it is a character device, not a file"},
        {dir / "folder_node.csv", "it is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        try {
            (void)load_node_csv(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot read '" + c.path.string() + "': " + c.reason);
        }
    }
}

// The size has to be checked before the content is read, or the test would need gigabytes of
// memory. The file starts with a valid scene, so nothing but its size can be the reason for the
// refusal.
TEST(LoadNodeCsv, ANodeFilePastItsBudgetIsRefusedWithItsSize) {
    TempDir dir;
    const fs::path path =
        test::sparse_file(dir / "huge_node.csv", std::uint64_t{5} << 30, scene("", {REQUIRED_ROW}));
    try {
        (void)load_node_csv(path);
        ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read '" + path.string() +
                                             "': it is 5 GiB, more than the 4 GiB a node file "
                                             "may hold");
    }
}

// A companion found by name is held to its own budget, and the nodes load without it, saying why.
TEST(ReadNodeFile, ACompanionTagFileThatCannotBeReadIsNamedInTheNotes) {
    TempDir dir;
    const fs::path nodes = dir.write("scene_node.csv", scene("", {REQUIRED_ROW}));
    // make puts the faulty tag file at the path it is given, and reason is the last part of the
    // note expected for it.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    const Case cases[] = {
        {"sparse 5 GiB",
         [](const fs::path& p) { test::sparse_file(p, std::uint64_t{5} << 30, "record_id\n"); },
         "it is 5 GiB, more than the 256 MiB a tag file may hold"},
        {"named pipe", [](const fs::path& p) { test::make_fifo(p); },
         "it is a named pipe, not a file"},
        {"link to /dev/zero", [](const fs::path& p) { test::link_to_zero(p); },
         "it is a character device, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name follows from scene_node.csv, with _node replaced by _tag, so the reader finds
        // this file without being told about it.
        const fs::path tags = dir / "scene_tag.csv";
        // Clears what the previous case left, so that make has a free name to create.
        fs::remove(tags);
        c.make(tags);
        const NodeFileRead read = read_node_file(nodes);
        // The node must load although its tags could not.
        ASSERT_EQ(read.nodes.size(), 1u);
        EXPECT_EQ(read.notes, std::vector<std::string>{"tags not loaded: Cannot read '" +
                                                       tags.string() + "': " + c.reason});
    }
    // With no companion present there is nothing to report: a missing tag file is normal, an
    // unreadable one is worth a note.
    fs::remove(dir / "scene_tag.csv");
    EXPECT_TRUE(read_node_file(nodes).notes.empty());
}

TEST(ReadNodeFile, ProgressRisesToTheEndAndCancelStopsTheRead) {
    TempDir dir;
    std::string text = scene("", {});
    // 200000 rows make the file large enough to give several pieces real work.
    for (int i = 1; i <= 200'000; ++i)
        text += std::to_string(i) + ",5,0,0,1.5,2,3,10,20,30,1,1,1,255,128,0,255,3,0,2\n";
    const fs::path path = dir.write("many_node.csv", text);
    // One piece reads the file in a single run, and four split it, so reports can come from
    // different parts of the read.
    for (std::size_t pieces : {1u, 4u}) {
        SCOPED_TRACE(pieces);
        std::vector<double> seen;
        const NodeFileRead read =
            read_node_file(path, {.pieces = pieces, .progress = [&](double done) {
                                      // The vector and the counter below are changed without a
                                      // lock, so the test counts on reports not arriving at the
                                      // same time.
                                      seen.push_back(done);
                                      return true;
                                  }});
        EXPECT_EQ(read.nodes.size(), 200'000u);
        ASSERT_FALSE(seen.empty());
        for (double done : seen) {
            EXPECT_GT(done, 0.0);
            EXPECT_LE(done, 1.0);
        }
        // Counts how often the reader still asks after it has been told to stop.
        int calls = 0;
        EXPECT_THROW((void)read_node_file(path, {.pieces = pieces,
                                                 .progress =
                                                     [&](double) {
                                                         ++calls;
                                                         return false;
                                                     }}),
                     LoadCancelled);
        EXPECT_EQ(calls, 1);  // asked once; every piece stops at its next report
    }
}

TEST(LoadNodeCsv, HugeSingleLineIsRejectedNotCrashed) {
    TempDir dir;
    std::string text(std::string(REQUIRED_HEADER) + "\n");
    // 104857600 digits in a single cell with no line break. They all fall into the id column,
    // where no 64-bit integer can hold them.
    text.append(100u << 20, '7');
    EXPECT_THROW((void)load_node_csv(dir.write("big.csv", text)), Error);
}

// --- Companion tag files ---------------------------------------------------------------------

struct TagCase {
    // A title as it stands in the tag file, and the text and link that the node should get from
    // it. An empty link means that none was found.
    const char* name;
    std::string title;
    std::string text;
    std::string link;
};

TEST(LoadNodeCsv, TagTitlesBecomeTextAndLink) {
    // A title that matches the anchor pattern gives its label as text and its address as link. One
    // that starts with a known scheme is both at once. Anything else is kept as plain text, apart
    // from blanks and quotes around it. The anchor with a target attribute falls outside the
    // pattern and so stays as it was typed.
    const TagCase cases[] = {
        {"plain", "Hello", "Hello", ""},
        {"anchor with quoted address", "<a href=\"https://example.org/x\">Site</a>", "Site",
         "https://example.org/x"},
        {"anchor ignoring case and apostrophes", "see <A  HREF='www.x.org'> Label </A> here",
         "Label", "www.x.org"},
        {"anchor with another attribute does not match",
         "<a href=\"http://x.org\" target=\"_blank\">Site</a>",
         "<a href=\"http://x.org\" target=\"_blank\">Site</a>", ""},
        {"anchor with empty label keeps the whole title", "<a href=\"http://x.org\"></a>",
         "<a href=\"http://x.org\"></a>", "http://x.org"},
        {"web address", "https://example.org", "https://example.org", "https://example.org"},
        {"ftp address", "ftp://files", "ftp://files", "ftp://files"},
        {"scheme is case-sensitive", "HTTP://x", "HTTP://x", ""},
        {"surrounding blanks and quotes", "  \"\"quoted\"  ", "quoted", ""},
        {"empty", "", "", ""},
    };
    TempDir dir;
    std::string tags = "id,table_id,record_id,title\n";
    std::string nodes(std::string(REQUIRED_HEADER) + "\n");
    int id = 1;
    for (const TagCase& c : cases) {
        std::string cell;
        // Quotes the title where CSV needs it, since several cases hold quotes that would
        // otherwise end the cell early.
        append_csv_cell(cell, c.title);
        // Ties tag to node by number: the first tag row has id 0 and record_id 1, and goes with
        // node 1. The id may only advance in the next statement, after both have used it.
        tags += std::to_string(id - 1) + ",0," + std::to_string(id) + "," + cell + "\n";
        nodes += std::to_string(id++) + ",5,0,0,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0\n";
    }
    dir.write("s_tag.csv", tags);
    const NodeList loaded = load_node_csv(dir.write("s_node.csv", nodes));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Nodes keep the order of the file, so node i belongs to case i.
        EXPECT_EQ(loaded[i]->text, cases[i].text);
        EXPECT_EQ(loaded[i]->link, cases[i].link);
    }
}

TEST(LoadNodeCsv, TagRowsJoinOnRecordIdThenId) {
    TempDir dir;
    // Row by row these are a normal match, a fallback by id, a row of another table, two rows
    // whose record id is empty or no number, a second title for record 100, and a title for node
    // 4. The two unusable rows must be passed over without spoiling the rest.
    dir.write("s_tag.csv",
              "id,table_id,record_id,title\n"
              "0,0,100,by record\n"
              "1,0,2,by id\n"
              "2,1,3,other table\n"
              "3,0,,no record\n"
              "4,0,x,bad record\n"
              "5,0,100,replaces by record\n"
              "6,0,4,first\n");
    const NodeList nodes = load_node_csv(dir.write(
        "s_node.csv", std::string(REQUIRED_HEADER) + ",record_id\n"
                                                     "1,5,0,0,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0,100\n"
                                                     "2,5,0,0,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0,55\n"
                                                     "3,5,0,0,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0,3\n"
                                                     "4,5,0,0,0,0,0,0,0,0,1,1,1,0,0,0,0,0,0,0,\n"));
    // Two tag rows name record 100 and the later one wins. The nodes' record_id column has an
    // empty cell in its last row, so by the column rules above it is read as reals, and 100 still
    // has to match.
    EXPECT_EQ(nodes[0]->text, "replaces by record");
    EXPECT_EQ(nodes[1]->text, "by id") << "no tag for record 55: falls back to the id";
    EXPECT_EQ(nodes[2]->text, "") << "table 1 is skipped";
    EXPECT_EQ(nodes[3]->text, "first") << "unreadable record id: matched by id";
}

TEST(LoadNodeCsv, TagFileIsIgnoredWhenNodesCarryText) {
    TempDir dir;
    dir.write("s_tag.csv", "id,table_id,record_id,title\n0,0,1,from tags\n");
    const std::string row(REQUIRED_ROW);
    // A link column is enough to show that the node file carries its own texts, even with an empty
    // cell. The second load replaces the same file with one that has no such column, and then the
    // tags are used.
    EXPECT_EQ(load_node_csv(dir.write("s_node.csv", scene(",link", {row + ","})))[0]->text, "");
    EXPECT_EQ(load_node_csv(dir.write("s_node.csv", scene("", {row})))[0]->text, "from tags");
}

TEST(LoadNodeCsv, BrokenTagFilesArePassedOver) {
    // In order: no header at all, no record_id column, a quote that is never closed, and bytes
    // that are not text.
    const std::string broken[] = {"", "id,title\n0,x\n", "record_id,title\n\"open\n",
                                  std::string("\xff\x00\x01", 3)};
    for (const std::string& tags : broken) {
        // A new folder for each case, so a tag file left from the case before cannot play a part.
        TempDir dir;
        dir.write("s_tag.csv", tags);
        const NodeList nodes = load_node_csv(dir.write("s_node.csv", scene("", {REQUIRED_ROW})));
        // A broken tag file costs the texts but must not stop the nodes from loading.
        EXPECT_EQ(nodes[0]->text, "");
    }
}

// --- Generic tables ----------------------------------------------------------------------------

TEST(ReadCsvTable, TypedColumnsAndLines) {
    TempDir dir;
    const CsvTable table =
        read_csv_table(dir.write("t.csv", "a,b,c,d\n1,2.5,x,\n\n3,,\"y\nz\",7\n"),
                       std::array<std::string_view, 1>{"d"});
    ASSERT_EQ(table.row_count(), 2u);
    EXPECT_EQ(table.lines, (std::vector<std::size_t>{2, 4}));
    EXPECT_EQ(table.find("a")->kind, CsvColumn::Kind::Integer);
    EXPECT_EQ(table.find("b")->kind, CsvColumn::Kind::Real);
    EXPECT_TRUE(std::isnan(table.find("b")->real(1)));
    EXPECT_EQ(table.find("c")->text(1), "y\nz");
    // Column d was asked for as text, so its single 7 stays text instead of making the column
    // numeric.
    EXPECT_EQ(table.find("d")->kind, CsvColumn::Kind::Text);
    // An empty text cell reads as absent, which keeps it apart from a cell with real content.
    EXPECT_EQ(table.find("d")->text(0), std::nullopt);
    EXPECT_EQ(table.find("d")->value(1), ExtraValue("7"));
    EXPECT_EQ(table.find("nope"), nullptr);
}

TEST(ReadCsvTable, ShortRowsReadAsEmptyCells) {
    TempDir dir;
    const CsvTable table = read_csv_table(dir.write("t.csv", "a,b,c,d,e\n1,2,x,4\n5\n6,,y\n"),
                                          std::array<std::string_view, 1>{"e"});
    ASSERT_EQ(table.row_count(), 3u);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* column;
        CsvColumn::Kind kind;
        std::vector<ExtraValue> cells;
    };
    // The header has five columns but the rows have four, one and three cells. Only a has a value
    // in each row and stays Integer. The gaps turn b and d into reals with not-a-number, while in
    // the text columns c and e they read as missing.
    const Case cases[] = {
        {"a", CsvColumn::Kind::Integer, {std::int64_t{1}, std::int64_t{5}, std::int64_t{6}}},
        {"b", CsvColumn::Kind::Real, {2.0, nan, nan}},
        {"c", CsvColumn::Kind::Text, {ExtraValue("x"), ExtraValue(), ExtraValue("y")}},
        {"d", CsvColumn::Kind::Real, {4.0, nan, nan}},
        {"e", CsvColumn::Kind::Text, {ExtraValue(), ExtraValue(), ExtraValue()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const CsvColumn& column = *table.find(c.column);
        EXPECT_EQ(column.kind, c.kind);
        for (std::size_t row = 0; row < c.cells.size(); ++row) {
            const ExtraValue value = column.value(row);
            // Not-a-number is unequal to itself, so those cells need a test of their own; a plain
            // comparison would fail on a correct value.
            if (c.cells[row].is_real() && std::isnan(c.cells[row].real()))
                EXPECT_TRUE(value.is_real() && std::isnan(value.real())) << row;
            else
                EXPECT_EQ(value, c.cells[row]) << row;
        }
    }
    EXPECT_EQ(table.find("c")->text(1), std::nullopt);
    EXPECT_TRUE(std::isnan(table.find("d")->real(2)));
    // Nothing is stored for cells the file does not have; the missing values above are worked out
    // when they are read.
    EXPECT_EQ(table.find("e")->stored_cells(), 0u);
}

// A tag file with a wide header and one-cell rows once cost columns x rows in memory and time.
TEST(ReadCsvTable, ShortRowsUnderAWideHeaderCostWhatTheFileHolds) {
    // Filled out, 4000 columns by 40000 rows would be 160 million cells, while the rows in the
    // file take just 2 bytes each.
    constexpr std::size_t COLUMNS = 4000;
    constexpr std::size_t ROWS = 40000;
    std::string text = "record_id,table_id,title";
    // Starts at 3 because three named columns come first, which makes c3999 the last of the 4000.
    for (std::size_t i = 3; i < COLUMNS; ++i) text += ",c" + std::to_string(i);
    text += "\n";
    for (std::size_t row = 0; row < ROWS; ++row) text += "1\n";
    // The text is built first and written in one go, so its size is at hand for the bound checked
    // below.
    TempDir dir;
    const CsvTable table =
        read_csv_table(dir.write("wide_tag.csv", text), std::array<std::string_view, 1>{"title"});
    ASSERT_EQ(table.row_count(), ROWS);
    ASSERT_EQ(table.columns.size(), COLUMNS);
    std::size_t cells = 0;
    std::size_t row_entries = 0;
    for (const CsvColumn& column : table.columns) {
        // Adds up what the table really keeps: the cells, and the row numbers that a column may
        // hold beside them.
        cells += column.stored_cells();
        row_entries += column.rows ? column.rows->size() : 0;
    }
    EXPECT_EQ(cells, ROWS);
    // The cells present are in record_id, which has one for each row, so no list of row numbers is
    // needed to tell where they belong.
    EXPECT_EQ(row_entries, 0u);
    EXPECT_LE(cells + row_entries, text.size());
    EXPECT_EQ(table.find("record_id")->integer(ROWS - 1), 1);
    // Reading past the stored cells must still work at the last row: a text column gives no value
    // and a numeric one gives not-a-number.
    EXPECT_EQ(table.find("title")->text(ROWS - 1), std::nullopt);
    EXPECT_TRUE(std::isnan(table.find("c3999")->real(ROWS - 1)));
}

// --- File names ----------------------------------------------------------------------------------

TEST(SceneFileNames, CompanionAndStamps) {
    // The stem must end in _node exactly. The case of the extension is kept, but _Node does not
    // count, and neither does a stem with a stamp behind _node.
    EXPECT_EQ(companion_tag_path("/d/hl_node.csv"), std::filesystem::path("/d/hl_tag.csv"));
    EXPECT_EQ(companion_tag_path("scene_node.CSV"), std::filesystem::path("scene_tag.CSV"));
    EXPECT_EQ(companion_tag_path("/d/hl_Node.csv"), std::nullopt);
    EXPECT_EQ(companion_tag_path("/d/hl_node20260806141503.csv"), std::nullopt);

    EXPECT_EQ(unstamped_stem("/d/hl_node20260806141503.csv"), "hl_node");
    // Exactly 14 digits are taken off the end, so 16 digits leave the first two. Fewer, as in
    // 2026, are part of the name.
    EXPECT_EQ(unstamped_stem("/d/1234567890123456.csv"), "12");
    EXPECT_EQ(unstamped_stem("/d/hl_node2026.csv"), "hl_node2026");

    const std::string stamp = save_stamp();
    // 14 digits hold the year, month, day, hour, minute and second.
    ASSERT_EQ(stamp.size(), 14u);
    EXPECT_TRUE(std::all_of(stamp.begin(), stamp.end(), ::isdigit));

    const StampedPaths paths = stamp_node_and_tag_paths("/d/hl_node20260806141503.csv");
    const std::string node = paths.node.filename().string();
    ASSERT_TRUE(paths.tag);
    EXPECT_EQ(paths.node.parent_path(), std::filesystem::path("/d"));
    // The length is 7 for hl_node, 14 for the new stamp and 4 for .csv. A longer name would mean
    // that the old stamp had been kept in front of the new one.
    EXPECT_TRUE(node.starts_with("hl_node") && node.ends_with(".csv") && node.size() == 7 + 14 + 4);
    // Everything from position 7 on is the stamp and the extension, so the pair must share one
    // stamp. Taking the time separately for each could split them across a second.
    EXPECT_EQ(paths.tag->filename().string(), "hl_tag" + node.substr(7));
    // The name does not end in _node, so it has no companion and just the node path is filled.
    EXPECT_FALSE(stamp_node_and_tag_paths("/d/scene.csv").tag);
}

// Callers that take the time themselves (a batch writing many files) stamp that time.
TEST(SceneFileNames, StampOfAGivenLocalTime) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 126 and 7 stand for August 2026.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 7;
    local.tm_mday = 6;
    local.tm_hour = 14;
    local.tm_min = 15;
    local.tm_sec = 3;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    // mktime reads the fields as local time and the stamp is written in local time, so the
    // expected digits are the same in whatever zone the test runs.
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    EXPECT_EQ(save_stamp(when), "20260806141503");
    // Parts of a second are cut off and not rounded, or the stamp would already show 04.
    EXPECT_EQ(save_stamp(when + std::chrono::milliseconds(999)), "20260806141503");

    const StampedPaths paths =
        stamp_node_and_tag_paths("/d/hl_node20200101000000.csv", when + std::chrono::seconds(1));
    // The old stamp of 2020 is replaced, and the added second shows that the time given is used
    // and not the clock.
    EXPECT_EQ(paths.node, std::filesystem::path("/d/hl_node20260806141504.csv"));
    EXPECT_EQ(paths.tag, std::filesystem::path("/d/hl_tag20260806141504.csv"));
}

}  // namespace
}  // namespace solvane
