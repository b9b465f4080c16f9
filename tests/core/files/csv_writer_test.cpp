/*
 * Saves scenes as node and tag CSV files in a temporary folder, then compares the bytes with
 * expected text or loads them again and compares the nodes. A saved node row starts with one fixed
 * run of columns, followed by optional ones and then by the user's own. Nodes carry real fields
 * plus extras, named values that may belong to a fixed column or to a user's, so the round-trip
 * tests compare the two separately. Two helpers split written text into rows and cells and know
 * nothing of quoting. The failure tests check that an interrupted save keeps the old file and
 * leaves no temporary beside it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "core/base/error.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

using test::read_file;
using test::TempDir;

// The exact order of the columns in a file where no node needs more. It has no trailing comma, so
// a test appends its additional names as ",text,notes". A column added to the writer's fixed set
// must be added here and in the full row of the first test.
constexpr std::string_view STANDARD_HEADER =
    "id,type,data,selected,parent_id,branch_level,child_id,child_index,child_count,ch_input_id,"
    "ch_output_id,ch_last_updated,average,samples,aux_a_x,aux_a_y,aux_a_z,aux_b_x,aux_b_y,aux_b_z,"
    "color_shift,rotate_vec_x,rotate_vec_y,rotate_vec_z,rotate_vec_s,scale_x,scale_y,scale_z,"
    "translate_x,translate_y,translate_z,tag_offset_x,tag_offset_y,tag_offset_z,rotate_rate_x,"
    "rotate_rate_y,rotate_rate_z,rotate_x,rotate_y,rotate_z,scale_rate_x,scale_rate_y,scale_rate_z,"
    "translate_rate_x,translate_rate_y,translate_rate_z,translate_vec_x,translate_vec_y,"
    "translate_vec_z,shader,geometry,line_width,point_size,ratio,color_index,color_r,color_g,"
    "color_b,color_a,color_fade,texture_id,hide,freeze,topo,facet,auto_zoom_x,auto_zoom_y,"
    "auto_zoom_z,trigger_hi_x,trigger_hi_y,trigger_hi_z,trigger_lo_x,trigger_lo_y,trigger_lo_z,"
    "set_hi_x,set_hi_y,set_hi_z,set_lo_x,set_lo_y,set_lo_z,proximity_x,proximity_y,proximity_z,"
    "proximity_mode_x,proximity_mode_y,proximity_mode_z,segments_x,segments_y,segments_z,tag_mode,"
    "format_id,table_id,record_id,size";

// Splits on CRLF only, so a lone newline inside a quoted cell does not break a row:
// "a\r\nb\nc\r\n" gives two rows. Empty text gives none.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every row ends in CRLF";
        // EXPECT_NE records the failure but does not leave the function. Without this break, npos
        // + 2 would wrap round to 1 and the loop would start again near the front of the text,
        // without end.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Cuts at every comma, quoted or not, so positions are right only up to the first quoted cell that
// contains a comma. The tests use it for cells that come before such text.
std::vector<std::string> split_cells(const std::string& row) {
    std::vector<std::string> cells;
    std::stringstream in(row);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    // getline reports no empty cell after a final comma: for "a,b," the loop yields two cells, and
    // the third is added here. An empty row has no cells at all.
    if (!row.empty() && row.back() == ',') cells.emplace_back();
    return cells;
}

// The written cell of `column` in the first data row.
std::string cell_of(const std::string& file_text, std::string_view column) {
    // The at() calls throw when the header or the first data row is absent, which fails the test
    // instead of reading past the end.
    const auto lines = split_lines(file_text);
    const auto header = split_cells(lines.at(0));
    const auto row = split_cells(lines.at(1));
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == column) return row.at(i);
    // A misspelt column is recorded as a failure of its own, so the empty string returned next
    // cannot pass for an empty cell.
    ADD_FAILURE() << "no column " << column;
    return {};
}

// A node that needs no optional column: with this rotation mode and the other fields at their
// defaults, saving it gives the standard header alone. Each call makes a new node, so a test may
// change one without touching the others.
NodePtr plain_node(std::int64_t id) {
    return std::make_shared<Node>(Node{.id = id,
                                       .type = NODE_TYPE_GLYPH,
                                       .scale_x = 1,
                                       .scale_y = 1,
                                       .scale_z = 1,
                                       .color_a = 255,
                                       .geometry = GEO_SPHERE,
                                       .rotation_mode = ROTATION_MODE_HEADING_TILT_ROLL});
}

TEST(SaveNodeCsv, MinimalFileWritesTheStandardColumnsWithDefaults) {
    TempDir dir;
    const auto in = dir.write("in.csv",
                              "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,"
                              "rotate_x,rotate_y,rotate_z,scale_x,scale_y,scale_z,color_r,color_g,"
                              "color_b,color_a,geometry,hide,topo\n"
                              "7,5,0,0,0.1234567,-0.5,1,0,0,0,1,1,1,10,20,30,255,3,0,1\n");
    // Loading first matters here: the input names only twenty columns, so the rest of the row
    // shows what the writer fills in by itself.
    save_node_csv(load_node_csv(in), dir / "out.csv");
    const std::string text = read_file(dir / "out.csv");
    const auto lines = split_lines(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], STANDARD_HEADER) << "no optional column";
    // data and record_id take the node's id, 7, while samples and facet become 1. Real columns
    // print six decimals even for zero, so 0.1234567 is rounded to 0.123457, and whole-number
    // columns print none.
    EXPECT_EQ(lines[1],
              "7,5,7,0,0,0,0,0,0,0,0,0,0,1,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
              "0.000000,0.000000,0.000000,0.000000,0.000000,1.000000,1.000000,1.000000,0.123457,"
              "-0.500000,1.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
              "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
              "0.000000,0.000000,0,3,1.000000,0.000000,0.100000,0,10,20,30,255,0,0,0,0,1,1,0,0,0,"
              "0,0,0,0,0,0,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,"
              "0.000000,0,0,0,16,16,0,0,0,0,7,420");
}

TEST(SaveNodeCsv, OptionalColumnsAppearWhenSomeNodeNeedsThem) {
    TempDir dir;
    // The optional values are spread over two nodes on purpose: one node that needs a column is
    // enough to add it for every row.
    NodeList nodes{plain_node(1), plain_node(2)};
    nodes[1]->rotation_mode = ROTATION_MODE_EULER_XYZ;
    nodes[1]->topo_scale = TOPO_SCALE_ORTAVO;
    nodes[1]->tag_color_g = 1;
    nodes[0]->link = "http://x.org";
    save_node_csv(nodes, dir / "o.csv");
    const auto lines = split_lines(read_file(dir / "o.csv"));
    // Only the green part of the tag colour was changed, yet all three of its columns appear,
    // because they are written as a group.
    EXPECT_EQ(lines[0], std::string(STANDARD_HEADER) +
                            ",link,rotation_mode,topo_scale,tag_color_r,tag_color_g,tag_color_b");
    // The first node needed only the link, so the other optional columns hold its defaults:
    // rotation mode 1, scale 1 and tag colour 255, 255, 200.
    EXPECT_TRUE(lines[1].ends_with(",http://x.org,1,1,255,255,200"));
    // The empty first cell is the link this node lacks. The scale gets ten significant digits,
    // because the six decimals of other reals would leave 0.005556 and load back as a different
    // number.
    EXPECT_TRUE(lines[2].ends_with(",,0,0.005555555556,255,1,200"));

    const NodeList back = load_node_csv(dir / "o.csv");
    EXPECT_EQ(back[1]->topo_scale, 0.005555555556);
    EXPECT_EQ(back[1]->rotation_mode, ROTATION_MODE_EULER_XYZ);
    EXPECT_EQ(back[0]->rotation_mode, ROTATION_MODE_HEADING_TILT_ROLL);
}

TEST(SaveNodeCsv, CellForms) {
    // One extra set on a plain node and the text its cell must hold. The column has to be in the
    // written header, or cell_of reports a failure.
    struct Case {
        const char* name;
        const char* column;
        ExtraValue value;
        std::string written;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The column, not only the value, decides the form: the integer 3 in aux_a_x becomes 3.000000,
    // while 90 in trigger_hi_y stays 90. Truncation is toward zero, so -2.9 gives -2 and not -3.
    // Not-a-number is spelled out in a real column but leaves child_id empty. 1e20 is beyond the
    // 64-bit integer range of about 9.2e18, so it cannot pass through an integer on its way to
    // text.
    const Case cases[] = {
        {"W whole", "trigger_lo_x", -180.0, "-180"},
        {"W fraction", "trigger_lo_x", 10.25, "10.250000"},
        {"W integer", "trigger_hi_y", 90, "90"},
        {"R integer", "aux_a_x", 3, "3.000000"},
        {"R not-a-number", "aux_a_x", std::nan(""), "nan"},
        {"R infinity", "aux_a_x", -inf, "-inf"},
        {"I real truncates", "child_id", -2.9, "-2"},
        {"I empty cell stays empty", "child_id", std::nan(""), ""},
        {"I missing stays empty", "samples", ExtraValue(), ""},
        {"I text unchanged", "shader", "abc", "abc"},
        {"I huge whole value", "selected", 1e20, "100000000000000000000"},
        {"I infinity", "selected", inf, "inf"},
        {"record id from extras", "record_id", 99, "99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        NodePtr node = plain_node(5);
        // The extra bears the name of a standard column, so it must replace the default in that
        // column's own cell.
        node->extras.set(c.column, c.value);
        save_node_csv({node}, dir / "o.csv");
        EXPECT_EQ(cell_of(read_file(dir / "o.csv"), c.column), c.written);
    }
}

TEST(SaveNodeCsv, UnknownExtrasFollowTheOtherColumnsAndKnownOnesRoundTrip) {
    TempDir dir;
    // A mix of names: notes is unknown, text is a field with an optional column, and child_id,
    // trigger_lo_x, selected, shader and facet belong to the standard header. Some cells are empty
    // in one row and filled in the other, so missing values are covered too.
    const auto in = dir.write(
        "in.csv",
        "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,rotate_y,"
        "rotate_z,scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,geometry,hide,topo,"
        "notes,child_id,trigger_lo_x,selected,shader,text,facet\n"
        "1,5,0,0,0,0,0,0,0,0,1,1,1,1,2,3,255,3,0,0,n1,2,-30,,x,\"a \"\"q\"\", b\",3\n"
        "2,7,1,1,0,0,0,0,0,0,1,1,1,1,2,3,255,27,0,0,n2,1,10.25,4,,,0\n");
    const NodeList first = load_node_csv(in);
    ASSERT_TRUE(first[0]->extras.contains("notes"));
    save_node_csv(first, dir / "saved_node.csv");
    const auto lines = split_lines(read_file(dir / "saved_node.csv"));
    // Of the input's last seven columns only two are appended. The other five go to their standard
    // places, and the unknown one comes after the optional one.
    EXPECT_EQ(lines.at(0), std::string(STANDARD_HEADER) + ",text,notes");
    EXPECT_TRUE(lines.at(1).ends_with(",n1")) << lines.at(1);

    const NodeList second = load_node_csv(dir / "saved_node.csv");
    ASSERT_EQ(second.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        Node expected = *first[i];
        // Standard columns the file lacked come back with their written defaults.
        Node actual = *second[i];
        // Walks the extras of the first load only, because the reloaded node has more of them:
        // each standard column that is not a field comes back as one.
        for (const auto& entry : first[i]->extras) {
            SCOPED_TRACE(entry.key.name());
            ASSERT_TRUE(actual.extras.contains(entry.key.name()));
            EXPECT_EQ(*actual.extras.find(entry.key.name()), entry.value);
        }
        // Once the extras are checked one by one, they are made equal, so that the node comparison
        // below judges the fields alone.
        actual.extras = expected.extras;
        EXPECT_EQ(actual, expected);
    }
    // facet is written as subspace plus one, so the 3 in the input is subspace 2 both before and
    // after the save.
    EXPECT_EQ(second[0]->subspace, 2);
    // The input had no samples column. The default 1 that the first save wrote is now an ordinary
    // extra of the reloaded node.
    EXPECT_EQ(*second[1]->extras.find("samples"), ExtraValue(1));

    // A second save of the reloaded scene is byte for byte the first.
    save_node_csv(second, dir / "again_node.csv");
    EXPECT_EQ(read_file(dir / "again_node.csv"), read_file(dir / "saved_node.csv"));
}

// A user's own columns survive a save: each kind keeps its values and its kind.
TEST(SaveNodeCsv, OwnColumnsComeBackWithTheirValuesOnEveryNode) {
    TempDir dir;
    const std::string standard =
        "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,rotate_y,"
        "rotate_z,scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,geometry,hide,topo";
    // The sixteen values from translate_x to topo, the same in all three rows. Each row writes its
    // own path, id, type, parent_id and branch_level before them.
    const std::string fields = "0,0,0,0,0,0,1,1,1,1,2,3,255,3,0,0";
    // Each added column tests one kind: integers too large for a double, reals with an exponent,
    // quoted text, digits with leading zeros, numbers mixed with words, and reals that happen to
    // be whole. The last column has a comma in its name, and several columns have an empty cell.
    const auto in =
        dir.write("in_node.csv",
                  "path," + standard +
                      ",bytes,ratio_x,kind,code,mixed,whole_reals,\"a,b\"\n"
                      "/usr/a.txt,1,5,0,0," +
                      fields + ",1024,0.1,\"big, \"\"red\"\"\",007,12,2.0,x\n" +
                      "/usr/b.txt,2,5,1,1," + fields + ",-9007199254740993,1e-07,,8,abc,3.0,\n" +
                      "\"/usr/c,d.txt\",3,5,1,1," + fields + ",0,,\"two\nlines\",9,,-0.5,y\n");
    const NodeList loaded = load_node_csv(in);
    ASSERT_EQ(loaded.size(), 3u);
    save_node_csv(loaded, dir / "out_node.csv");
    const std::string text = read_file(dir / "out_node.csv");
    const auto header_end = text.find("\r\n");
    // path stood first in the input but moves behind the standard columns. The user's columns keep
    // their order among themselves, and the name with a comma is quoted again.
    EXPECT_EQ(
        text.substr(0, header_end),
        std::string(STANDARD_HEADER) + ",path,bytes,ratio_x,kind,code,mixed,whole_reals,\"a,b\"");
    const auto lines = split_lines(text);
    // 007 was read as an integer, so its leading zeros are gone, whereas 2.0 keeps its decimal
    // mark and so remains a real when loaded again.
    EXPECT_TRUE(lines.at(1).ends_with(",/usr/a.txt,1024,0.1,\"big, \"\"red\"\"\",7,12,2.0,x"))
        << lines.at(1);
    // The row ends in a comma because its last cell is empty. The empty kind cell is likewise
    // written as nothing, without quotes.
    EXPECT_TRUE(lines.at(2).ends_with(",/usr/b.txt,-9007199254740993,1e-07,,8,abc,3.0,"))
        << lines.at(2);

    const NodeList back = load_node_csv(dir / "out_node.csv");
    ASSERT_EQ(back.size(), loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        SCOPED_TRACE(i);
        for (const auto& [key, value] : loaded[i]->extras) {
            SCOPED_TRACE(key.name());
            const std::optional<ExtraValue> again = back[i]->extras.find(key.name());
            // Stops here when the value is gone, since the next line dereferences the optional.
            ASSERT_TRUE(again);
            EXPECT_EQ(*again, value);
        }
    }
    EXPECT_EQ(*back[2]->extras.find("path"), ExtraValue("/usr/c,d.txt"));
    // This is -(2^53 + 1), the first negative whole number a double cannot hold. A path through
    // double would return a value ending in 992.
    EXPECT_EQ(*back[1]->extras.find("bytes"), ExtraValue(std::int64_t{-9007199254740993}));
    EXPECT_TRUE(back[0]->extras.find("whole_reals")->is_real());
    EXPECT_EQ(*back[2]->extras.find("kind"), ExtraValue("two\nlines"));
    // An empty cell in a text column is a missing value, not a text of length zero.
    EXPECT_TRUE(back[1]->extras.find("kind")->is_missing());
}

// Nodes from two files, and values given since loading, each get their column; a node without
// one leaves its cell empty.
TEST(SaveNodeCsv, OwnColumnsOfSeveralFilesAndNewValuesInOrderOfFirstAppearance) {
    TempDir dir;
    NodeList nodes{plain_node(1), plain_node(2), plain_node(3)};
    auto table_a = std::make_shared<ExtrasTable>();
    // Each table has a single row, and its cells are typed by column. The columns are added first
    // and indexed last, before any node refers to the table.
    table_a->columns.push_back({ExtraKey("zeta"), ExtrasTable::Cells<std::int64_t>{5}});
    table_a->columns.push_back({ExtraKey("selected"), ExtrasTable::Cells<std::int64_t>{1}});
    table_a->index_columns();
    auto table_b = std::make_shared<ExtrasTable>();
    table_b->columns.push_back({ExtraKey("alpha"), ExtrasTable::Cells<double>{0.25}});
    table_b->columns.push_back({ExtraKey("zeta"), ExtrasTable::Cells<std::int64_t>{6}});
    table_b->index_columns();
    // Both nodes use row 0, but of different tables, so zeta has to be matched by name: it is the
    // first column in one table and the second in the other.
    nodes[0]->extras = Extras(table_a, 0);
    nodes[1]->extras = Extras(table_b, 0);
    nodes[2]->extras.set("note", "later");
    nodes[0]->extras.set("hide", 3);  // the name of a field: never a second column
    save_node_csv(nodes, dir / "o_node.csv");
    const auto lines = split_lines(read_file(dir / "o_node.csv"));
    ASSERT_EQ(lines.size(), 4u);
    // zeta comes from the first node, alpha from the second and note from the third. The second
    // table's zeta adds nothing new, and selected and hide already have standard columns.
    EXPECT_EQ(lines[0], std::string(STANDARD_HEADER) + ",zeta,alpha,note");
    EXPECT_TRUE(lines[1].ends_with(",5,,")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with(",6,0.25,")) << lines[2];
    EXPECT_TRUE(lines[3].ends_with(",,,later")) << lines[3];
    // A value held in a table reaches its standard column just as one given with set does.
    EXPECT_EQ(cell_of(read_file(dir / "o_node.csv"), "selected"), "1");

    // The empty cells make "alpha" and "zeta" read back as reals; saved again, the file is the
    // same, whole values with no mark.
    nodes[0]->extras.set("alpha", 2.0);
    save_node_csv(nodes, dir / "p_node.csv");
    EXPECT_TRUE(split_lines(read_file(dir / "p_node.csv"))[1].ends_with(",5,2,")) << "no mark";
    // The reloaded nodes hold their values differently from the hand-made ones, with typed columns
    // read from one file, yet the bytes must not change.
    save_node_csv(load_node_csv(dir / "p_node.csv"), dir / "q_node.csv");
    EXPECT_EQ(read_file(dir / "q_node.csv"), read_file(dir / "p_node.csv"));
}

// The facet is one more than the subspace, so here it is 2^63, which a signed 64-bit integer
// cannot hold. The sum has to be formed in a wider or unsigned type.
TEST(SaveNodeCsv, LargestSubspaceWritesItsFacetWithoutOverflow) {
    TempDir dir;
    NodePtr node = plain_node(1);
    node->subspace = INT64_MAX;
    save_node_csv({node}, dir / "o.csv");
    EXPECT_EQ(cell_of(read_file(dir / "o.csv"), "facet"), "9223372036854775808");
}

TEST(SaveTagCsv, RowsForNodesWithTextOrLink) {
    TempDir dir;
    NodeList nodes{plain_node(1), plain_node(2), plain_node(3), plain_node(4)};
    nodes[0]->text = "Plain, with comma";
    nodes[2]->text = "Site";
    nodes[2]->link = "https://x.org";
    nodes[2]->extras.set("record_id", 30);
    nodes[3]->link = "http://y.org";
    // A record_id that is present but missing its value must act as if it were not set, so this
    // node's row falls back to its id, 4.
    nodes[3]->extras.set("record_id", ExtraValue());
    save_tag_csv(nodes, dir / "t_tag.csv");
    // The second node has neither text nor link and gets no row. The id column counts rows from 0
    // and is not the node's id. A link turns the title into an anchor, whose quotes are doubled
    // because the cell itself is quoted.
    EXPECT_EQ(read_file(dir / "t_tag.csv"),
              "id,table_id,record_id,title\r\n"
              "0,0,1,\"Plain, with comma\"\r\n"
              "1,0,30,\"<a href=\"\"https://x.org\"\">Site</a>\"\r\n"
              "2,0,4,\"<a href=\"\"http://y.org\"\"></a>\"\r\n");
}

TEST(SaveTagCsv, TextAndLinksComeBackThroughTheTagFile) {
    TempDir dir;
    NodeList nodes{plain_node(1), plain_node(2), plain_node(3)};
    nodes[0]->text = "Site";
    nodes[0]->link = "https://x.org/a?b=1";
    nodes[1]->link = "http://y.org";
    nodes[2]->text = "just text";
    // A node file without text columns picks the companion up.
    save_tag_csv(nodes, dir / "s_tag.csv");
    // The list holds pointers, so copying it alone would share the nodes, and clearing the texts
    // would empty the originals as well.
    NodeList bare = clone_nodes(nodes);
    for (NodePtr& node : bare) node->text.clear(), node->link.clear();
    // With every text and link cleared, the node file has neither column. What the load below
    // returns can then come only from s_tag.csv, which shares the "s" of its name.
    save_node_csv(bare, dir / "s_node.csv");
    const NodeList back = load_node_csv(dir / "s_node.csv");
    EXPECT_EQ(back[0]->text, "Site");
    EXPECT_EQ(back[0]->link, "https://x.org/a?b=1");
    EXPECT_EQ(back[1]->text, "<a href=\"http://y.org\"></a>") << "an empty label keeps the anchor";
    EXPECT_EQ(back[1]->link, "http://y.org");
    EXPECT_EQ(back[2]->text, "just text");
}

TEST(SaveNodeCsv, FailedSaveLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const auto target = dir.write("keep_node.csv", "old contents");
    NodeList nodes{plain_node(1)};
    // Without write permission on the folder no new file can be made in it, although the existing
    // target could still be opened for writing. The save must therefore fail before it touches the
    // target.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    const bool privileged = ::geteuid() == 0;  // root writes anyway: only the message check is void
    if (!privileged) {
        EXPECT_THROW(save_node_csv(nodes, target), Error);
        EXPECT_EQ(read_file(target), "old contents");
    }
    ::chmod(dir.path().c_str(), 0700);

    // The target being a folder fails at the rename: the temporary must be gone.
    std::filesystem::create_directory(dir / "folder.csv");
    // The entry inside keeps the folder from being empty, so no rename can replace it.
    std::filesystem::create_directory(dir / "folder.csv" / "inside");
    try {
        save_node_csv(nodes, dir / "folder.csv");
        ADD_FAILURE() << "saved over a folder";
    } catch (const Error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Cannot write '"));
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no set order, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    // The list must match exactly: a temporary left by either failed save would show up as a third
    // name, whatever it is called.
    EXPECT_EQ(names, (std::vector<std::string>{"folder.csv", "keep_node.csv"}));
    // A missing parent folder is an error too; the save does not create it.
    EXPECT_THROW(save_tag_csv(nodes, dir / "missing" / "t.csv"), Error);
}

// A disk that fills up part-way through a save: the node and tag files both keep their old
// bytes and no temporary is left beside them.
TEST(SaveNodeCsv, SaveThatRunsOutOfSpaceKeepsThePreviousFile) {
    TempDir dir;
    NodeList nodes;
    // Enough rows for both files to pass the 1024 given below: even the shortest tag row,
    // "0,0,1,label 1" with its line end, takes 15 bytes, so 200 of them need at least 3000.
    for (std::int64_t id = 1; id <= 200; ++id) {
        nodes.push_back(plain_node(id));
        nodes.back()->text = "label " + std::to_string(id);
    }
    struct Case {
        const char* name;
        // Both save functions have this signature, so one loop can put them through the same
        // check.
        void (*save)(const NodeList&, const std::filesystem::path&);
    };
    const Case cases[] = {{"node file", save_node_csv}, {"tag file", save_tag_csv}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = dir.write(std::string(c.name) + ".csv", "old contents\r\n");
        test::expect_failed_write_keeps_file(target, 1024, [&] { c.save(nodes, target); });
    }
}

TEST(WriteFileAtomically, ReplacesContentsWithUsualPermissions) {
    TempDir dir;
    const auto path = dir.write("f.txt", "old");
    write_file_atomically(path, "new");
    EXPECT_EQ(read_file(path), "new");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // A temporary made with mkstemp has mode 0600, and a rename carries the mode along. The
    // group-read bit therefore shows whether the mode was widened.
    EXPECT_NE(info.st_mode & S_IRGRP, 0u) << "not left owner-only like a temporary";
}

}  // namespace
}  // namespace solvane

namespace solvane {
namespace {

// A generated scene with every topology, both rotation conventions, grids, links and tags: what
// loads must save, load back equal and save again byte for byte.
TEST(SaveNodeCsv, SyntheticSceneRoundTrips) {
    TempDir dir;
    const NodeList original =
        load_node_csv(std::filesystem::path(SOLVANE_TEST_DATA) / "synthetic_node.csv");
    // Stops at once if the data file changed or was read short, before any node is compared by
    // index.
    ASSERT_EQ(original.size(), 300u);
    save_node_csv(original, dir / "a_node.csv");
    save_tag_csv(original, dir / "a_tag.csv");
    const NodeList reloaded = load_node_csv(dir / "a_node.csv");
    ASSERT_EQ(reloaded.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i) {
        SCOPED_TRACE(original[i]->id);
        // The file's extras come back with their values (whole values of a W or I column come
        // back as integers); the standard columns it lacked are new.
        for (const auto& [key, value] : original[i]->extras) {
            const std::optional<ExtraValue> back = reloaded[i]->extras.find(key.name());
            ASSERT_TRUE(back) << key.name();
            // Text and missing values must match in kind as well. Numbers are compared by value,
            // because 3.0 written as 3 comes back as an integer.
            if (value.is_text() || value.is_missing())
                EXPECT_EQ(*back, value) << key.name();
            else
                EXPECT_EQ(back->as_number(), value.as_number()) << key.name();
        }
        // Works on a copy, because the reloaded nodes must keep their own extras for the second
        // save below.
        Node fields = *reloaded[i];
        fields.extras = original[i]->extras;
        // The generator writes at most six decimals, so every real comes back exactly.
        EXPECT_EQ(fields, *original[i]);
    }
    // The reloaded nodes now carry the written defaults as extras. Equal bytes show that saving a
    // default explicitly gives the same cell as leaving it out.
    save_node_csv(reloaded, dir / "b_node.csv");
    EXPECT_EQ(read_file(dir / "b_node.csv"), read_file(dir / "a_node.csv"));
}

}  // namespace
}  // namespace solvane
