/*
 * Checks how an import graph of keyed vertices and edges becomes a scene: a world node, then a
 * glyph for each vertex with parents before children, then link nodes for the edges that the tree
 * cannot hold. The tests build small graphs, convert them and find nodes again by the source_id
 * that the conversion stores. Since the conversion writes its notes into the graph it is given,
 * tests that compare scene and graph keep a copy of the input first.
 */
#include "core/data/import_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "support/import_check.h"

namespace solvane {
namespace {

using Edges = std::vector<std::pair<std::string, std::string>>;

// Adds the keys first, so a vertex's index equals its place in the list and tests can reach it as
// vertices[0]. Edges are given by key and keep their order, which matters where the first of
// several edges becomes the tree edge.
ImportGraph graph_of(const std::vector<std::string>& keys, const Edges& edges, bool hierarchy,
                     bool directed = true) {
    ImportGraph graph;
    graph.hierarchy = hierarchy;
    graph.directed = directed;
    for (const std::string& key : keys) (void)graph.add_vertex(key);
    for (const auto& [a, b] : edges) (void)graph.add_edge(a, b);
    return graph;
}

// Considers glyphs only, so that the world node and links are never returned. The reference stays
// valid as long as the node list does.
const Node& node_of(const NodeList& nodes, const std::string& key) {
    for (const NodePtr& node : nodes)
        if (node->type == NODE_TYPE_GLYPH &&
            test::comparable(node->extras.find("source_id")) == key)
            return *node;
    throw std::runtime_error("no node " + key);
}

// Gives an empty string for a root, whose parent_id of 0 matches no node.
std::string parent_key(const NodeList& nodes, const std::string& key) {
    const Node& child = node_of(nodes, key);
    for (const NodePtr& node : nodes)
        if (node->id == child.parent_id) return test::comparable(node->extras.find("source_id"));
    return "";
}

TEST(GraphToNodes, HierarchyKeepsItsParentsAndMakesGlyphs) {
    ImportGraph graph = graph_of({"r", "a", "b", "c"}, {{"r", "a"}, {"r", "b"}, {"a", "c"}}, true);
    graph.vertices[0].label = "Root";
    graph.vertices[1].attributes.push_back({ExtraKey("weight"), 2.5});
    const ImportGraph input = graph;
    const NodeList nodes = graph_to_nodes(graph, SceneStyle{GEO_CUBE, TOPO_TORUS});
    // The world node plus one glyph for each of the four vertices; all three edges fit into the
    // tree, so no link follows.
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[0]->type, NODE_TYPE_WORLD);
    EXPECT_EQ(nodes[0]->id, 1);
    // Fresh ids 2.. with parents before their children.
    for (std::size_t row = 1; row < nodes.size(); ++row) {
        const Node& node = *nodes[row];
        // The world takes id 1, so the glyph in row 1 gets id 2, and so on without gaps.
        EXPECT_EQ(node.id, std::int64_t(row + 1));
        EXPECT_EQ(node.type, NODE_TYPE_GLYPH);
        EXPECT_EQ(node.geometry, GEO_CUBE);
        EXPECT_EQ(node.topo, TOPO_TORUS);
        EXPECT_EQ(node.color_a, 255);
        // Together with the rising ids this proves that a parent always stands before its child; a
        // root passes with 0.
        EXPECT_LT(node.parent_id, node.id);
    }
    EXPECT_EQ(parent_key(nodes, "c"), "a");
    EXPECT_EQ(parent_key(nodes, "a"), "r");
    EXPECT_EQ(node_of(nodes, "r").text, "Root");
    EXPECT_EQ(node_of(nodes, "c").branch_level, 2);
    EXPECT_EQ(node_of(nodes, "a").extras.find("weight"), ExtraValue(2.5));
    EXPECT_EQ(graph.notes, ImportNotes{});
    test::expect_scene_holds_graph(input, nodes);
}

// Each edge ends up either as a parent relation or as a link, so nothing is lost; the notes tell
// why a link was needed. Vertices without edges simply become roots.
TEST(GraphToNodes, OddEdgesAreCountedAndKeptAsLinks) {
    struct Case {
        const char* name;
        bool hierarchy;
        Edges edges;
        ImportNotes notes;
        std::size_t links;
    };
    // A three-edge cycle keeps two tree edges and turns one into a link. In a plain graph the same
    // cycle is normal and leaves no note. There, b -> a is not a duplicate of a -> b, so only the
    // repeated a -> b is counted, though both extra edges become links.
    const std::vector<Case> cases = {
        {"duplicate", true, {{"a", "b"}, {"a", "b"}}, {.duplicate_edges = 1}, 1},
        {"self", true, {{"a", "b"}, {"b", "b"}}, {.self_edges = 1}, 1},
        {"second parent", true, {{"a", "c"}, {"b", "c"}}, {.extra_parents = 1}, 1},
        {"cycle", true, {{"a", "b"}, {"b", "c"}, {"c", "a"}}, {.cycles = 1}, 1},
        {"two cycles", true, {{"a", "b"}, {"b", "a"}, {"c", "d"}, {"d", "c"}}, {.cycles = 2}, 2},
        {"graph duplicate", false, {{"a", "b"}, {"b", "a"}, {"a", "b"}}, {.duplicate_edges = 1}, 2},
        {"graph cycle", false, {{"a", "b"}, {"b", "c"}, {"c", "a"}}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportGraph graph = graph_of({"a", "b", "c", "d"}, c.edges, c.hierarchy);
        const ImportGraph input = graph;
        const NodeList nodes = graph_to_nodes(graph, {});
        EXPECT_EQ(graph.notes, c.notes);
        EXPECT_EQ(test::count_scene(nodes).links, c.links);
        test::expect_scene_holds_graph(input, nodes);
    }
}

TEST(GraphToNodes, ACycleIsCutAtItsFirstNode) {
    // x hangs below the cycle a -> b -> c -> a; the walk from x reaches the cycle at a.
    ImportGraph graph =
        graph_of({"x", "a", "b", "c"}, {{"a", "b"}, {"b", "c"}, {"c", "a"}, {"a", "x"}}, true);
    const NodeList nodes = graph_to_nodes(graph, {});
    EXPECT_EQ(graph.notes.cycles, 1u);
    // The cut makes a the root. Its incoming edge c -> a is the one taken out of the tree, and it
    // returns below as a link from c to a.
    EXPECT_EQ(node_of(nodes, "a").parent_id, 0);
    EXPECT_EQ(parent_key(nodes, "x"), "a");
    EXPECT_EQ(parent_key(nodes, "c"), "b");
    // Links come after all glyphs, so the only link is the last node.
    const NodePtr& link = nodes.back();
    ASSERT_EQ(link->type, NODE_TYPE_LINK);
    EXPECT_EQ(link->parent_id, node_of(nodes, "c").id);
    EXPECT_EQ(test::child_id_of(*link), node_of(nodes, "a").id);
}

TEST(GraphToNodes, GraphsSpreadFromRootsThenFromTheBusiestNode) {
    // Directed: r has no incoming edge and roots its component. Undirected: the hub of the star
    // roots it, whatever the order of the vertices.
    ImportGraph directed =
        graph_of({"a", "b", "r"}, {{"r", "a"}, {"a", "b"}, {"b", "r"}, {"r", "b"}}, false);
    (void)directed.add_edge("q", "r");
    const NodeList first = graph_to_nodes(directed, {});
    // Only q has no incoming edge, since r is reached from both b and q. So q roots the component,
    // although it was added last, and r sits one level below it.
    EXPECT_EQ(node_of(first, "q").parent_id, 0);
    EXPECT_EQ(parent_key(first, "r"), "q");
    EXPECT_EQ(node_of(first, "r").branch_level, 1);

    // The hub touches three edges and each leaf one. Two of the edges point at the hub and one
    // away from it; with undirected edges all three leaves can still hang below it without a link.
    // x and y form a second component with its own root.
    ImportGraph star =
        graph_of({"leaf1", "leaf2", "hub", "leaf3", "x", "y"},
                 {{"leaf1", "hub"}, {"hub", "leaf2"}, {"leaf3", "hub"}, {"x", "y"}}, false, false);
    const ImportGraph input = star;
    const NodeList second = graph_to_nodes(star, {});
    EXPECT_EQ(node_of(second, "hub").parent_id, 0);
    for (const char* leaf : {"leaf1", "leaf2", "leaf3"}) EXPECT_EQ(parent_key(second, leaf), "hub");
    EXPECT_EQ(test::count_scene(second).links, 0u);
    test::expect_scene_holds_graph(input, second);
}

TEST(GraphToNodes, EdgeAttributesGoToTheChildOrTheLink) {
    ImportGraph graph = graph_of({"a", "b"}, {}, false);
    // The returned reference is used at once, before the next add_edge can move the stored edges.
    graph.add_edge("a", "b").attributes.push_back({ExtraKey("weight"), std::int64_t{3}});
    graph.add_edge("b", "a").attributes.push_back({ExtraKey("weight"), std::int64_t{4}});
    const NodeList nodes = graph_to_nodes(graph, {});
    // The edge a -> b became the tree edge, and a tree edge has no node of its own. Its attribute
    // therefore moves to the child b with the prefix edge_, which keeps it apart from a weight of
    // b itself. The link for b -> a carries its attribute under the plain name.
    EXPECT_EQ(node_of(nodes, "b").extras.find("edge_weight"), ExtraValue(std::int64_t{3}));
    ASSERT_EQ(nodes.back()->type, NODE_TYPE_LINK);
    EXPECT_EQ(nodes.back()->extras.find("weight"), ExtraValue(std::int64_t{4}));
}

// Guards against a recursive walk, which would use one stack frame per level and could overflow
// the stack at this depth.
TEST(GraphToNodes, AMillionLevelChainNeedsNoRecursion) {
    constexpr std::size_t levels = 1'000'000;
    ImportGraph graph;
    graph.hierarchy = true;
    graph.reserve(levels, levels);
    // The keys are all distinct, so vertex i has index i and the edges below can be written
    // directly as index pairs.
    for (std::size_t i = 0; i < levels; ++i) (void)graph.add_vertex(std::to_string(i));
    // The deepest node first, so that no order of the list makes the walk easy.
    for (std::size_t i = levels - 1; i > 0; --i) graph.edges.push_back({i - 1, i, {}});
    const NodeList nodes = graph_to_nodes(graph, {});
    ASSERT_EQ(nodes.size(), levels + 1);
    // The root is at level 0, so the last of the million nodes is at 999,999. In a plain chain its
    // parent is the node directly before it.
    EXPECT_EQ(nodes.back()->branch_level, std::int64_t(levels - 1));
    EXPECT_EQ(nodes.back()->parent_id, nodes.back()->id - 1);
}

TEST(GraphToNodes, ProgressCanCancel) {
    ImportGraph graph = graph_of({"a", "b"}, {{"a", "b"}}, true);
    std::vector<double> seen;
    const NodeList nodes = graph_to_nodes(graph, {}, [&](double f) {
        seen.push_back(f);
        return true;
    });
    ASSERT_FALSE(seen.empty());
    // Progress has to start at 0, end at 1 and never go back, even for a graph of two vertices.
    EXPECT_EQ(seen.front(), 0.0);
    EXPECT_EQ(seen.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // A new graph, because the first one has already been converted and may have changed.
    ImportGraph again = graph_of({"a", "b"}, {{"a", "b"}}, true);
    try {
        (void)graph_to_nodes(again, {}, [](double f) { return f < 0.5; });
        FAIL() << "not cancelled";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Import cancelled.");
    }
}

// A count of zero gives no line, so empty notes give an empty list, and the lines come in a fixed
// order.
TEST(GraphToNodes, NotesDescribeThemselves) {
    const ImportNotes notes{.duplicate_edges = 2, .cycles = 1, .unfollowed_links = 3};
    EXPECT_EQ(describe_notes(notes),
              (std::vector<std::string>{"2 duplicate edge(s) kept as links",
                                        "1 parent cycle(s) broken, each at its first node",
                                        "3 symbolic link(s) not followed"}));
    EXPECT_TRUE(describe_notes({}).empty());
}

TEST(GraphToNodes, AttributesNamedLikeTheNodeFilesOwnColumnsAreRenamed) {
    struct Case {
        const char* attribute;
        const char* column;
    };
    // Names that the node file uses itself get the prefix input_, and so does edge_w, since edge_
    // marks attributes taken over from tree edges. The match is case-sensitive, so Size stays as
    // it is; color is not a reserved name either.
    const std::vector<Case> cases = {
        {"weight", "weight"},
        {"size", "input_size"},
        {"type", "input_type"},
        {"child_id", "input_child_id"},
        {"text", "input_text"},
        {"topo", "input_topo"},
        {"source_id", "input_source_id"},
        {"edge_w", "input_edge_w"},
        {"Size", "Size"},
        {"selected", "input_selected"},
        {"link", "input_link"},
        {"color", "color"},
    };
    ImportGraph graph = graph_of({"a", "b"}, {}, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        EXPECT_EQ(scene_column_of_attribute(c.attribute), c.column);
        // The value is the attribute's original name, so after the conversion each column shows
        // which attribute landed in it.
        graph.vertices[0].attributes.push_back({ExtraKey(c.attribute), c.attribute});
        graph.add_edge("b", "a").attributes.push_back({ExtraKey(c.attribute), c.attribute});
    }
    const NodeList nodes = graph_to_nodes(graph, {});
    const Node& a = node_of(nodes, "a");
    // The node's own source_id must still hold the vertex key, because lookups such as node_of
    // depend on it; the attribute of the same name sits beside it.
    EXPECT_EQ(a.extras.find("source_id"), ExtraValue("a"));
    EXPECT_EQ(a.extras.find("input_source_id"), ExtraValue("source_id"));
    for (const Case& c : cases)
        EXPECT_EQ(a.extras.find(c.column), ExtraValue(c.attribute)) << c.column;
    // Of the parallel edges b -> a (one attribute each), the first is a's tree edge and every
    // other a Link, whose own child_id is not overwritten.
    EXPECT_EQ(a.extras.find("edge_weight"), ExtraValue("weight"));
    std::size_t links = 0, renamed = 0;
    for (const NodePtr& node : nodes) {
        if (node->type != NODE_TYPE_LINK) continue;
        ++links;
        // A link stores its target in child_id. An attribute of that name written over it would
        // make the link point elsewhere.
        EXPECT_EQ(test::child_id_of(*node), a.id);
        if (node->extras.contains("input_child_id")) {
            ++renamed;
            EXPECT_EQ(node->extras.find("input_child_id"), ExtraValue("child_id"));
        }
    }
    // Twelve parallel edges give one tree edge and eleven links, and only one of those carries the
    // child_id attribute.
    EXPECT_EQ(links, cases.size() - 1);
    EXPECT_EQ(renamed, 1u);
}

}  // namespace
}  // namespace solvane
