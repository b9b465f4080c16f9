/*
 * Follows a delimited text file through its stages. parse_text_table splits it into a header and
 * columns of cells, suggest_table_roles guesses from the header which columns hold ids, parents or
 * edge ends, and table_to_graph uses those roles to build either a hierarchy or an edge-list
 * graph. The file line of each row is kept in the table, so that errors found in the later stage
 * can still name it. The last test goes on to graph_to_nodes, to see what becomes of a cycle.
 */
#include "core/data/text_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "support/error_of.h"
#include "support/import_check.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

using test::error_of;

TEST(TextTable, DetectsItsDelimiterAndReadsQuotedCells) {
    struct Case {
        const char* name;
        std::string text;
        char delimiter;
    };
    // The same two-column table in three spellings. The comma case has CRLF line ends. The tab
    // case starts with a byte order mark and has quotes in the middle of an unquoted cell, which
    // are plain text there. The semicolon case has a blank line to skip and a comma that must not
    // be taken for the delimiter.
    const std::vector<Case> cases = {
        {"comma", "id,name\r\n1,\"a, b\"\r\n2,\"say \"\"hi\"\"\"\r\n", ','},
        {"tab", "\xEF\xBB\xBFid\tname\n1\ta, b\n2\tsay \"hi\"\n", '\t'},
        {"semicolon", "id;name\n\n1;a, b\n2;\"say \"\"hi\"\"\"\n", ';'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextTable table = parse_text_table(c.text, "t.csv");
        EXPECT_EQ(table.delimiter, c.delimiter);
        EXPECT_EQ(table.header, (std::vector<std::string>{"id", "name"}));
        ASSERT_EQ(table.row_count(), 2u);
        // Cells are addressed by column first, then by row, and the header is not counted as a
        // row.
        EXPECT_EQ(table.columns[1][0], "a, b");
        EXPECT_EQ(table.columns[1][1], "say \"hi\"");
    }
}

TEST(TextTable, CellsMayHoldLineBreaksAndRowsMayBeShort) {
    const TextTable table = parse_text_table("a,b,c\n1,\"two\nlines\"\n\n3,,\n4,5,6,\n", "t.csv");
    ASSERT_EQ(table.row_count(), 3u);
    EXPECT_EQ(table.lines, (std::vector<std::size_t>{2, 5, 6}));
    EXPECT_EQ(table.columns[1][0], "two\nlines");
    // The first row has only two cells, and the missing third reads as empty.
    EXPECT_EQ(table.columns[2][0], "");
    // The trailing comma opens a fourth, empty cell under a header of three. That is accepted,
    // unlike the surplus cell with text in the test of malformed files.
    EXPECT_EQ(table.columns[2][2], "6");
    // Column names are matched without regard to case.
    EXPECT_EQ(table.column_of("B"), 1u);
    EXPECT_EQ(table.column_of("d"), std::nullopt);
    // The third argument caps the number of rows read: two of the three are kept.
    EXPECT_EQ(parse_text_table("a\n1\n2\n3\n", "t.csv", 2).row_count(), 2u);
}

TEST(TextTable, MalformedFilesNameTheLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // An open quote swallows the rest of the file, so the line reported is the one where it was
    // opened. In the last case a line of MAX_TABLE_COLUMNS commas separates one cell more than
    // that, just over the limit.
    const std::vector<Case> cases = {
        {"unterminated quote", "id,name\n1,a\n2,\"b\n3,c\n",
         "t.csv line 3: a quoted field is never closed"},
        {"too wide", "id,name\n1,a\n2,b,c\n", "t.csv line 3: 3 cells under a header of 2"},
        {"empty", "\n\n", "t.csv has no header row"},
        {"header too wide", std::string(MAX_TABLE_COLUMNS, ',') + "\n",
         "t.csv line 1: more than 100000 columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of([&] { (void)parse_text_table(c.text, "t.csv"); }), c.message);
    }
    EXPECT_EQ(error_of([] { (void)read_text_table("/nonexistent/t.csv"); }),
              "Cannot read '/nonexistent/t.csv': No such file or directory");
}

TEST(TextTableRoles, SuggestedByHeaderNamesInAnyCase) {
    struct Case {
        std::vector<std::string> header;
        TableRoles roles;
    };
    // The roles are, in order, id, parent, source, target and label, given in the header's own
    // spelling. In the fifth case no column is named as an id, so "name" serves as both id and
    // label. In the last a source without a target suggests nothing.
    const std::vector<Case> cases = {
        {{"ID", "Parent", "Name", "size"}, {"ID", "Parent", {}, {}, "Name"}},
        {{"node", "parentId", "title"}, {"node", "parentId", {}, {}, "title"}},
        {{"From", "To", "Weight", "Label"}, {{}, {}, "From", "To", "Label"}},
        {{"src", "dst"}, {{}, {}, "src", "dst", {}}},
        {{"name", "parent_id"}, {"name", "parent_id", {}, {}, "name"}},
        {{"source", "value"}, {{}, {}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header[0]);
        EXPECT_EQ(suggest_table_roles(c.header), c.roles);
    }
}

TEST(TableToGraph, AParentColumnMakesAHierarchyWithTypedAttributes) {
    const TextTable table = parse_text_table(
        "id,parent,name,size,ratio,note\n"
        "1,,root,10,0.5,top\n2,1,a,3,,\n3,1,b,4,1e3,x\n4,3,c,5,2,\n",
        "t.csv");
    const ImportGraph graph = table_to_graph(table, suggest_table_roles(table.header), "t.csv");
    EXPECT_TRUE(graph.hierarchy);
    ASSERT_EQ(graph.vertices.size(), 4u);
    ASSERT_EQ(graph.edges.size(), 3u);
    // Edges follow the rows that have a parent, so the third one comes from the last row, whose id
    // is 4 and whose parent is 3. Ends are vertex positions, so the keys are read through them.
    EXPECT_EQ(graph.vertices[graph.edges[2].source].key, "3");
    EXPECT_EQ(graph.vertices[graph.edges[2].target].key, "4");
    const ImportVertex& root = graph.vertices[0];
    EXPECT_EQ(root.label, "root");
    // The id, parent and name columns are used up by their roles, which leaves size, ratio and
    // note as attributes.
    ASSERT_EQ(root.attributes.size(), 3u);
    EXPECT_EQ(root.attributes[0].key.name(), "size");
    EXPECT_EQ(root.attributes[0].value, ExtraValue(std::int64_t{10}));
    EXPECT_EQ(root.attributes[1].value, ExtraValue(0.5));
    EXPECT_EQ(root.attributes[2].value, ExtraValue("top"));
    // Empty cells are left out.
    EXPECT_EQ(graph.vertices[1].attributes.size(), 1u);
    EXPECT_EQ(graph.notes, ImportNotes{});
}

TEST(TableToGraph, ParentsThatNameNoRowAndZeroParents) {
    // Row 1 names parent 0, but no row has that id, so it becomes a root. Row 3 names 7, which is
    // also absent: a vertex is made for it and counted as a missing endpoint. The edges are 1 to 2
    // and 7 to 3.
    const TextTable table = parse_text_table("id,parent\n1,0\n2,1\n3,7\n", "t.csv");
    const ImportGraph graph = table_to_graph(table, {"id", "parent", {}, {}, {}}, "t.csv");
    EXPECT_EQ(graph.vertices.size(), 4u);  // 7 was made
    EXPECT_EQ(graph.edges.size(), 2u);     // 0 means no parent
    EXPECT_EQ(graph.notes.missing_endpoints, 1u);
    // When some row has id 0, 0 is a parent like any other.
    const TextTable with_zero = parse_text_table("id,parent\n0,\n1,0\n", "t.csv");
    EXPECT_EQ(table_to_graph(with_zero, {"id", "parent", {}, {}, {}}, "t.csv").edges.size(), 1u);
}

TEST(TableToGraph, EdgeListsMakeGraphsWithEdgeAttributes) {
    const TextTable table = parse_text_table("from,to,weight\na,b,2\nb,c,3\na,c,\n", "e.csv");
    const ImportGraph graph = table_to_graph(table, suggest_table_roles(table.header), "e.csv");
    EXPECT_FALSE(graph.hierarchy);
    // An edge list has no rows for its vertices, so a, b and c are made from the ends, once each
    // however often they occur. That is normal here and does not count as a missing endpoint.
    EXPECT_EQ(graph.vertices.size(), 3u);
    ASSERT_EQ(graph.edges.size(), 3u);
    ASSERT_EQ(graph.edges[1].attributes.size(), 1u);
    EXPECT_EQ(graph.edges[1].attributes[0].value, ExtraValue(std::int64_t{3}));
    EXPECT_TRUE(graph.edges[2].attributes.empty());
    EXPECT_EQ(graph.notes.missing_endpoints, 0u);
}

TEST(TableToGraph, WrongRolesAndCellsAreNamed) {
    struct Case {
        const char* name;
        std::string text;
        TableRoles roles;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"repeated id",
         "id,parent\n1,\n2,1\n1,2\n",
         {"id", "parent", {}, {}, {}},
         "t.csv line 4: id \"1\" is already used on line 2"},
        {"empty id",
         "id,parent\n1,\n,1\n",
         {"id", "parent", {}, {}, {}},
         "t.csv line 3: the id cell is empty"},
        {"empty end",
         "s,t\na,b\nc,\n",
         {{}, {}, "s", "t", {}},
         "t.csv line 3: the target cell is empty"},
        {"no such column",
         "id,parent\n1,\n",
         {"id", "up", {}, {}, {}},
         "t.csv has no column \"up\" for the parent"},
        {"one end only",
         "s,t\na,b\n",
         {{}, {}, "s", {}, {}},
         "t.csv: an edge list needs both a source and a target column"},
        {"no roles",
         "x,y\n1,2\n",
         {},
         "t.csv: no id and parent columns, nor source and target columns: name them with --id "
         "and --parent, or --source and --target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing stays outside error_of, so that the message can only come from table_to_graph.
        const TextTable table = parse_text_table(c.text, "t.csv");
        EXPECT_EQ(error_of([&] { (void)table_to_graph(table, c.roles, "t.csv"); }), c.message);
    }
}

TEST(TableToGraph, ACyclicParentColumnBecomesATreeWithOneLink) {
    // The parents form the ring a to b to c to a, with d hanging from b. Four vertices need three
    // tree edges, so one of the four edges is left over and becomes the link.
    const TextTable table = parse_text_table("id,parent\na,c\nb,a\nc,b\nd,b\n", "t.csv");
    ImportGraph graph = table_to_graph(table, {"id", "parent", {}, {}, {}}, "t.csv");
    const ImportGraph input = graph;
    const NodeList nodes = graph_to_nodes(graph, {});
    EXPECT_EQ(graph.notes.cycles, 1u);
    EXPECT_EQ(test::count_scene(nodes).links, 1u);
    test::expect_scene_holds_graph(input, nodes);
}

}  // namespace
}  // namespace solvane
