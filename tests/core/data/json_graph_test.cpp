/*
 * Feeds small JSON documents to the reader, either as text or through a temporary file, and checks
 * the ImportGraph that comes back. A document is read in one of two shapes: nested "children" give
 * a hierarchy, while "nodes" with "links" or "edges" give a general graph whose edge ends are
 * positions in the vertex list. Several tests then pass the graph on to graph_to_nodes and compare
 * the resulting scene with a copy of the graph taken beforehand. The others pin down the exact
 * error messages and the nesting limit.
 */
#include "core/data/json_graph.h"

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

// Returns the first vertex with this label. The reference points into the graph, so it is valid
// only while the graph's vertex list is left alone. An absent label throws, which fails the test
// at once instead of letting it go on with a wrong vertex.
const ImportVertex& vertex_named(const ImportGraph& graph, const std::string& label) {
    for (const ImportVertex& vertex : graph.vertices)
        if (vertex.label == label) return vertex;
    throw std::runtime_error("no vertex " + label);
}

// In the shape of d3's hierarchy examples (flare.json).
constexpr const char* FLARE = R"({
  "name": "flare",
  "children": [
    {"name": "analytics", "children": [
      {"name": "cluster", "children": [
        {"name": "AgglomerativeCluster", "value": 3938},
        {"name": "CommunityStructure", "value": 3812}
      ]},
      {"name": "graph", "children": [{"name": "BetweennessCentrality", "value": 3534}]}
    ]},
    {"name": "animate", "children": [
      {"name": "Easing", "value": 17010, "tags": ["motion", "time"]},
      {"name": "Tween", "value": 6006.5, "public": true}
    ]}
  ]
})";

TEST(JsonGraph, NestedChildrenMakeAHierarchy) {
    test::TempDir dir;
    ImportGraph graph = read_json_graph(dir.write("flare.json", FLARE));
    EXPECT_TRUE(graph.hierarchy);
    // Each object in the tree is a vertex: flare, two packages, two groups below analytics and
    // five leaves make 10. Each one except flare has an edge from its parent, hence 9 edges.
    ASSERT_EQ(graph.vertices.size(), 10u);
    EXPECT_EQ(graph.edges.size(), 9u);
    // Depth first in document order, siblings in order.
    EXPECT_EQ(graph.vertices[0].label, "flare");
    EXPECT_EQ(graph.vertices[1].label, "analytics");
    EXPECT_EQ(graph.vertices[2].label, "cluster");
    EXPECT_EQ(graph.vertices[3].label, "AgglomerativeCluster");
    const ImportVertex& easing = vertex_named(graph, "Easing");
    ASSERT_EQ(easing.attributes.size(), 2u);
    // Attributes come in the alphabetical order of their keys, not in document order: "value" is
    // written before "tags" but follows it here. The name is not among them, since it became the
    // label.
    EXPECT_EQ(easing.attributes[0].key.name(), "tags");
    // An array has no scalar form, so it is kept as compact JSON text, without the space that
    // stood after the comma.
    EXPECT_EQ(easing.attributes[0].value, ExtraValue("[\"motion\",\"time\"]"));
    EXPECT_EQ(easing.attributes[1].value, ExtraValue(std::int64_t{17010}));
    const ImportVertex& tween = vertex_named(graph, "Tween");
    EXPECT_EQ(tween.attributes[0].value, ExtraValue(std::int64_t{1}));  // public: true
    // A number with a fraction stays real, while 17010 above became an integer. The index is 1
    // because "public" sorts before "value".
    EXPECT_EQ(tween.attributes[1].value, ExtraValue(6006.5));
    // The copy is taken before the conversion, so the scene is compared with the graph as it was
    // read, whatever graph_to_nodes does to its argument.
    const ImportGraph input = graph;
    test::expect_scene_holds_graph(input, graph_to_nodes(graph, {}));
}

TEST(JsonGraph, NodesAndLinksMakeAGraph) {
    struct Case {
        const char* name;
        std::string text;
        bool directed;
    };
    // The same ring of three vertices, a to b, b to c and c to a, written in four dialects. They
    // differ in how an edge names its ends: by id, by position in "nodes", or by a whole node
    // object holding the id. A graph counts as directed unless the file says otherwise, as only
    // the networkx case does.
    const std::vector<Case> cases = {
        {"ids (3d-force-graph)",
         R"({"nodes": [{"id": "a", "group": 1}, {"id": "b", "group": 2}, {"id": "c"}],
             "links": [{"source": "a", "target": "b", "value": 5}, {"source": "b", "target": "c"},
                       {"source": "c", "target": "a"}]})",
         true},
        {"indices (d3 force)",
         R"({"nodes": [{"name": "a", "group": 1}, {"name": "b", "group": 2}, {"name": "c"}],
             "links": [{"source": 0, "target": 1, "value": 5}, {"source": 1, "target": 2},
                       {"source": 2, "target": 0}]})",
         true},
        {"networkx node-link", R"({"directed": false, "multigraph": false, "graph": {},
             "nodes": [{"id": 0, "group": 1}, {"id": 1, "group": 2}, {"id": 2}],
             "links": [{"source": 0, "target": 1, "value": 5}, {"source": 1, "target": 2},
                       {"source": 2, "target": 0}]})",
         false},
        {"resolved ends, edges", R"({"nodes": [{"id": "a", "group": 1}, {"id": "b", "group": 2},
             {"id": "c"}], "edges": [{"source": {"id": "a"}, "target": {"id": "b"}, "value": 5},
             {"source": "b", "target": "c"}, {"source": "c", "target": "a"}]})",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportGraph graph = parse_json_graph(c.text, "g.json");
        EXPECT_FALSE(graph.hierarchy);
        EXPECT_EQ(graph.directed, c.directed);
        ASSERT_EQ(graph.vertices.size(), 3u);
        ASSERT_EQ(graph.edges.size(), 3u);
        // Ends are positions in the vertex list whichever way the file named them, so one set of
        // checks serves all four cases.
        EXPECT_EQ(graph.edges[0].source, 0u);
        EXPECT_EQ(graph.edges[0].target, 1u);
        // "source" and "target" are used up as the ends, which leaves "value" as the only
        // attribute.
        ASSERT_EQ(graph.edges[0].attributes.size(), 1u);
        EXPECT_EQ(graph.edges[0].attributes[0].value, ExtraValue(std::int64_t{5}));
        EXPECT_EQ(graph.vertices[1].attributes[0].value, ExtraValue(std::int64_t{2}));
        EXPECT_EQ(graph.notes.missing_endpoints, 0u);
        const ImportGraph input = graph;
        const NodeList nodes = graph_to_nodes(graph, {});
        // A tree over three vertices can hold two of the three edges, so exactly one is left to
        // become a link node.
        EXPECT_EQ(test::count_scene(nodes).links, 1u);
        test::expect_scene_holds_graph(input, nodes);
    }
}

TEST(JsonGraph, MistakesNameTheLineOrTheEntry) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"syntax", "{\"nodes\": [\n  {\"id\": 1},\n]}",
         "g.json line 3: syntax error while parsing value - unexpected ']'; expected '[', '{', "
         "or a literal"},
        {"number overflow", R"({"nodes": [{"id": 1, "mass": 1e309}]})",
         "g.json: number overflow parsing '1e309'"},
        {"no source", R"({"nodes": [{"id": 1}], "links": [{"target": 1}]})",
         "g.json: links[0] has no source"},
        {"repeated id", R"({"nodes": [{"id": 1}, {"id": 1}]})",
         "g.json: nodes[1] repeats id \"1\""},
        {"not an object", R"({"nodes": [3]})", "g.json: nodes[0] is not an object"},
        {"bad children", R"({"name": "r", "children": 3})",
         "g.json: the children of the top object are not an array"},
        {"top array", "[1, 2]",
         "g.json: the top value is not an object with \"children\" or \"nodes\""},
        {"index by name", R"({"nodes": [{"name": "a"}], "links": [{"source": "a", "target": 0}]})",
         "g.json: links[0] names its source by something other than a node index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of([&] { (void)parse_json_graph(c.text, "g.json"); }), c.message);
    }
}

TEST(JsonGraph, DeepNestingIsRefusedBeforeParsing) {
    std::string deep;
    // Each round opens an object and an array, so this makes 200,000 levels, and none is closed.
    // That the message speaks of depth and not of an unfinished document shows that the depth is
    // checked first.
    for (int i = 0; i < 100'000; ++i) deep += "{\"children\":[";
    EXPECT_EQ(error_of([&] { (void)parse_json_graph(deep, "deep.json"); }),
              "deep.json line 1: values are nested more than 10000 levels deep");
    // Brackets inside strings do not count.
    EXPECT_EQ(parse_json_graph(R"({"name": "[[[{{{", "children": []})", "s.json").vertices[0].label,
              "[[[{{{");
}

TEST(JsonGraph, ADeepButAllowedTreeReadsWithoutRecursion) {
    std::string text;
    // Each level nests an object and an array, so the text is 8,000 deep, below the limit of
    // 10,000. Raising this to more than 5,000 would test the refusal instead.
    constexpr int levels = 4'000;
    for (int i = 0; i < levels; ++i)
        text += "{\"name\":\"n" + std::to_string(i) + "\",\"children\":[";
    for (int i = 0; i < levels; ++i) text += "]}";
    ImportGraph graph = parse_json_graph(text, "d.json");
    ASSERT_EQ(graph.vertices.size(), std::size_t(levels));
    const NodeList nodes = graph_to_nodes(graph, {});
    // The tree is a single chain, so the last node is the deepest. With the root at level 0,
    // vertex n3999 sits at level 3999.
    EXPECT_EQ(nodes.back()->branch_level, levels - 1);
}

}  // namespace
}  // namespace solvane
