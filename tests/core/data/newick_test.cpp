/*
 * Parses Newick trees, one from a data file and the rest from strings, and checks the graph they
 * become. Edges run from parent to child, and a branch length is stored as an attribute of the
 * child vertex, so the helpers find a vertex by label first and then look up its incoming edge or
 * its attributes. The remaining tests cover the nesting limit and the position given in each
 * error.
 */
#include "core/data/newick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "support/error_of.h"
#include "support/import_check.h"

namespace solvane {
namespace {

using test::error_of;

// Gives the index of the first vertex with this label. A vertex without a label matches nothing,
// not even an empty string.
std::optional<std::size_t> find_label(const ImportGraph& graph, const std::string& label) {
    for (std::size_t v = 0; v < graph.vertices.size(); ++v)
        if (graph.vertices[v].label == label) return v;
    return std::nullopt;
}

// A label that is not in the graph throws from value(), so it cannot pass for a root. An
// unlabelled parent gives an empty string, which keeps it apart from "(root)".
std::string parent_label(const ImportGraph& graph, const std::string& label) {
    const std::size_t v = find_label(graph, label).value();
    for (const ImportEdge& edge : graph.edges)
        if (edge.target == v) return graph.vertices[edge.source].label.value_or("");
    return "(root)";
}

// Returns -1.0 when the vertex has no branch length, as the test of the root below relies on. An
// unknown label throws.
double branch_length(const ImportGraph& graph, const std::string& label) {
    for (const ImportAttribute& attribute :
         graph.vertices[find_label(graph, label).value()].attributes)
        if (attribute.key.name() == "branch_length") return attribute.value.real();
    return -1.0;
}

TEST(Newick, ARealCladeWithInternalLabelsAndBranchLengths) {
    ImportGraph graph = read_newick(std::filesystem::path(SOLVANE_TEST_DATA) / "hominoidea.nwk");
    EXPECT_TRUE(graph.hierarchy);
    // 9 species under 7 named clades.
    EXPECT_EQ(graph.vertices.size(), 16u);
    EXPECT_EQ(graph.edges.size(), 15u);
    EXPECT_EQ(parent_label(graph, "Homo sapiens"), "Hominini");
    EXPECT_EQ(parent_label(graph, "Pan_paniscus"), "Pan");
    EXPECT_EQ(parent_label(graph, "Pan"), "Hominini");
    EXPECT_EQ(parent_label(graph, "Symphalangus_syndactylus"), "Hylobatidae");
    EXPECT_EQ(parent_label(graph, "Hominidae"), "Hominoidea");
    EXPECT_EQ(parent_label(graph, "Hominoidea"), "(root)");
    // The comparison is exact: the length in the file and the literal here must round to the same
    // double.
    EXPECT_EQ(branch_length(graph, "Homo sapiens"), 0.0067);
    EXPECT_EQ(branch_length(graph, "Hylobatidae"), 0.0115);
    EXPECT_EQ(branch_length(graph, "Hominoidea"), -1.0);  // the root has none
    const ImportGraph input = graph;
    test::expect_scene_holds_graph(input, graph_to_nodes(graph, {}));
}

TEST(Newick, UnnamedNodesQuotesCommentsAndSeveralTrees) {
    const ImportGraph graph =
        parse_newick("(,'it''s'[a comment],(C:1e-2 , D : 2):0.5);\n(E,F)G;", "t.nwk");
    // The first tree has six vertices: its root, the empty leaf before the first comma, it's, the
    // unnamed inner node, C and D. The second adds G, E and F. Two roots have no incoming edge, so
    // 9 vertices leave 7 edges.
    ASSERT_EQ(graph.vertices.size(), 9u);
    EXPECT_EQ(graph.edges.size(), 7u);
    EXPECT_EQ(graph.vertices[1].label, std::nullopt);
    // A doubled quote inside a quoted label stands for one quote, and the comment after the label
    // is dropped.
    EXPECT_EQ(graph.vertices[2].label, "it's");
    EXPECT_EQ(branch_length(graph, "C"), 0.01);
    EXPECT_EQ(branch_length(graph, "D"), 2.0);
    EXPECT_EQ(parent_label(graph, "E"), "G");
    EXPECT_EQ(parent_label(graph, "G"), "(root)");
    EXPECT_EQ(graph.vertices[0].key, "1");
}

TEST(Newick, ADeepCaterpillarReadsWithoutRecursion) {
    // Builds a tree exactly as deep as is allowed. For a depth of 2 the text would be ((x,y),y);
    // with one x, two y and two inner nodes, which is 2 * 2 + 1 vertices.
    constexpr int depth = int(MAX_NEWICK_NESTING);
    std::string text(depth, '(');
    text += "x";
    for (int i = 0; i < depth; ++i) text += ",y)";
    text += ";";
    const ImportGraph graph = parse_newick(text, "deep.nwk");
    EXPECT_EQ(graph.vertices.size(), std::size_t(2 * depth + 1));
    // One more bracket in front puts the first one over the limit at column 100001. It is also
    // never closed, but the depth is what gets reported.
    EXPECT_EQ(error_of([&] { (void)parse_newick("(" + text, "deeper.nwk"); }),
              "deeper.nwk line 1, column 100001: brackets are nested more than 100000 deep");
}

TEST(Newick, MalformedTreesNameTheLineAndColumn) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Lines and columns count from 1 and point at the cause, not at where parsing gave up. In the
    // first case the inner pair is closed, so the outer '(' at column 1 is blamed, not the ';'. In
    // the second the text ends without a ';', and that also ends the tree.
    const std::vector<Case> cases = {
        {"unclosed", "(A,(B,C);",
         "t.nwk line 1, column 1: this '(' is never closed (1 "
         "bracket(s) open at the end of the tree)"},
        {"unclosed at the end", "\n  ((A,B)",
         "t.nwk line 2, column 3: this '(' is never closed "
         "(1 bracket(s) open at the end of the tree)"},
        {"extra close", "(A,B));", "t.nwk line 1, column 6: a ')' closes no '('"},
        {"comma outside", "A,B;", "t.nwk line 1, column 2: a comma outside brackets"},
        {"bad length", "(A:x,B);",
         "t.nwk line 1, column 4: the branch length \"x\" is not a number"},
        {"two labels", "(A,B)C D;",
         "t.nwk line 1, column 8: a label where a ',', ')' or ';' should be"},
        {"open quote", "('A,B);", "t.nwk line 1, column 2: a quoted label is never closed"},
        {"open comment", "(A,B)[note;", "t.nwk line 1, column 6: a '[' comment is never closed"},
        {"nothing", "  [only a comment]\n", "t.nwk holds no tree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of([&] { (void)parse_newick(c.text, "t.nwk"); }), c.message);
    }
}

}  // namespace
}  // namespace solvane
