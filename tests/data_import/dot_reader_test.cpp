/*
 * Reads DOT text into an import graph and checks direction, labels, attributes, edge counts and
 * syntax errors. Two tests read a graph from a data file, check it as read, then turn it into
 * scene nodes and compare the scene with a copy of the graph taken beforehand. The last test
 * parses short strings one after another in one process, so that state left over from one parse
 * would show in the next.
 */
#include "data_import/dot_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "support/error_of.h"
#include "support/import_check.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

using test::error_of;

// Linear search by name that returns the first match. An absent attribute gives nullopt, which
// equals no ExtraValue, so callers can compare the result directly without testing for presence.
std::optional<ExtraValue> attribute(const ImportAttributes& attributes, const std::string& name) {
    for (const ImportAttribute& a : attributes)
        if (a.key.name() == name) return a.value;
    return std::nullopt;
}

// The key must exist in the graph. The result refers into `graph`, which therefore has to outlive
// it.
const ImportVertex& vertex(const ImportGraph& graph, const std::string& key) {
    return graph.vertices.at(graph.find_vertex(key).value());
}

TEST(Dot, ADirectedGraphWithClustersDefaultsAndEdgeAttributes) {
    ImportGraph graph = read_dot(fs::path(SOLVANE_TEST_DATA) / "build_pipeline.gv");
    EXPECT_TRUE(graph.directed);
    EXPECT_EQ(graph.vertices.size(), 8u);
    EXPECT_EQ(graph.edges.size(), 10u);
    EXPECT_EQ(vertex(graph, "unit_tests").label, "unit tests");
    EXPECT_EQ(vertex(graph, "compile").label, std::nullopt);  // "\N": its name
    EXPECT_EQ(attribute(vertex(graph, "fuzz").attributes, "fillcolor"), ExtraValue("orange"));
    EXPECT_EQ(attribute(vertex(graph, "compile").attributes, "shape"), ExtraValue("box"));
    EXPECT_EQ(attribute(vertex(graph, "start").attributes, "shape"), ExtraValue("Mdiamond"));
    // Counts rather than positions are checked, so the test does not depend on the order in which
    // the reader lists the edges.
    std::size_t dashed = 0, weighted = 0, self = 0;
    for (const ImportEdge& edge : graph.edges) {
        if (attribute(edge.attributes, "style") == ExtraValue("dashed")) {
            ++dashed;
            EXPECT_EQ(attribute(edge.attributes, "label"), ExtraValue("nightly"));
        }
        // Compared with an integer value, so the reader must have turned the weight's text into a
        // number.
        if (attribute(edge.attributes, "weight") == ExtraValue(std::int64_t{2})) ++weighted;
        if (edge.source == edge.target) ++self;
    }
    EXPECT_EQ(dashed, 1u);
    EXPECT_EQ(weighted, 1u);
    EXPECT_EQ(self, 1u);
    // Copied before the conversion, which gets the graph as non-const, so that the scene is
    // compared with what was read.
    const ImportGraph input = graph;
    const NodeList nodes = graph_to_nodes(graph, {});
    EXPECT_EQ(graph.notes.self_edges, 1u);
    test::expect_scene_holds_graph(input, nodes);
}

TEST(Dot, AnUndirectedGraphWithQuotedNamesAndNumbers) {
    ImportGraph graph = read_dot(fs::path(SOLVANE_TEST_DATA) / "campus_network.gv");
    EXPECT_FALSE(graph.directed);
    EXPECT_EQ(graph.vertices.size(), 8u);
    EXPECT_EQ(graph.edges.size(), 10u);
    EXPECT_EQ(vertex(graph, "core").label, "core router");
    EXPECT_EQ(attribute(vertex(graph, "core").attributes, "capacity"),
              ExtraValue(std::int64_t{40}));
    // The quotes around a name with a space are not part of the key.
    EXPECT_TRUE(graph.find_vertex("lab 101"));
    const ImportGraph input = graph;
    const NodeList nodes = graph_to_nodes(graph, {});
    // The labs have the most links: they root the only component.
    EXPECT_EQ(test::comparable(nodes[1]->extras.find("source_id")), "labs");
    EXPECT_EQ(nodes[1]->parent_id, 0);
    // Eight vertices in one component take seven edges as parent and child, which leaves three of
    // the ten as Links.
    EXPECT_EQ(test::count_scene(nodes).links, 3u);
    test::expect_scene_holds_graph(input, nodes);
}

TEST(Dot, SyntaxErrorsNameTheLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // The first text breaks on its third line, at the ';' that stands where a node is expected.
    // Empty text has no place to point at, so its message carries the file name alone.
    const std::vector<Case> cases = {
        {"missing head", "digraph G {\n  a -> b;\n  b -> ;\n}\n",
         "g.gv line 3: syntax error near ';'"},
        {"not dot", "hello world", "g.gv line 1: syntax error near 'hello'"},
        {"empty", "", "g.gv: not a DOT graph"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of([&] { (void)parse_dot(c.text, "g.gv"); }), c.message);
    }
    // The parser is left ready for the next graph, and what followed the first graph of a file
    // does not leak into the next file.
    EXPECT_EQ(parse_dot("graph { x -- y }", "ok.gv").edges.size(), 1u);
    // Only the first graph of a text is read: the second would have brought two more edges.
    EXPECT_EQ(parse_dot("graph { x -- y }\ngraph { p -- q -- r }\n", "two.gv").edges.size(), 1u);
    const ImportGraph next = parse_dot("digraph { a -> b }", "next.gv");
    EXPECT_TRUE(next.directed);
    EXPECT_TRUE(next.find_vertex("a"));
    // The bad edge is on the third line of this text, so the line count has to start anew for each
    // parse and not go on from the texts before.
    EXPECT_EQ(error_of([] { (void)parse_dot("digraph {\n\n a -> ; }", "late.gv"); }),
              "late.gv line 3: syntax error near ';'");
}

}  // namespace
}  // namespace solvane
