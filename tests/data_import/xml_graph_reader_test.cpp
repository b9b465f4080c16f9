#include "data_import/xml_graph_reader.h"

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

std::optional<ExtraValue> attribute(const ImportAttributes& attributes, const std::string& name) {
    for (const ImportAttribute& a : attributes)
        if (a.key.name() == name) return a.value;
    return std::nullopt;
}

constexpr const char* GRAPHML = R"(<?xml version="1.0" encoding="UTF-8"?>
<graphml xmlns="http://graphml.graphdrawing.org/xmlns">
  <key id="d0" for="node" attr.name="color" attr.type="string"><default>yellow</default></key>
  <key id="d1" for="node" attr.name="rank" attr.type="int"/>
  <key id="d2" for="node" attr.name="score" attr.type="double"/>
  <key id="d3" for="node" attr.name="alive" attr.type="boolean"/>
  <key id="d4" for="node" attr.name="label" attr.type="string"/>
  <key id="d5" for="edge" attr.name="weight" attr.type="float"><default>1.0</default></key>
  <key id="d6" for="graph" attr.name="title" attr.type="string"/>
  <graph id="G" edgedefault="undirected">
    <data key="d6">a small graph</data>
    <node id="n0"><data key="d0">green</data><data key="d1">3</data><data key="d4">Zero &amp; one</data></node>
    <node id="n1"><data key="d2">2.5</data><data key="d3">true</data></node>
    <node id="n2"><data key="d1">x7</data></node>
    <edge source="n0" target="n1"><data key="d5">2</data></edge>
    <edge id="e1" source="n1" target="n2"/>
    <edge source="n2" target="n3"/>
  </graph>
</graphml>)";

TEST(GraphMl, TypedDataWithDefaultsAndLabels) {
    const ImportGraph graph = parse_graphml(GRAPHML, "g.graphml");
    EXPECT_FALSE(graph.directed);
    ASSERT_EQ(graph.vertices.size(), 4u);  // n3 only named by an edge
    EXPECT_EQ(graph.notes.missing_endpoints, 1u);
    const ImportVertex& n0 = graph.vertices[0];
    EXPECT_EQ(n0.key, "n0");
    EXPECT_EQ(n0.label, "Zero & one");
    EXPECT_EQ(attribute(n0.attributes, "color"), ExtraValue("green"));
    EXPECT_EQ(attribute(n0.attributes, "rank"), ExtraValue(std::int64_t{3}));
    EXPECT_EQ(attribute(n0.attributes, "label"), std::nullopt);
    const ImportVertex& n1 = graph.vertices[1];
    EXPECT_EQ(n1.label, std::nullopt);
    EXPECT_EQ(attribute(n1.attributes, "color"), ExtraValue("yellow"));  // the default
    EXPECT_EQ(attribute(n1.attributes, "score"), ExtraValue(2.5));
    EXPECT_EQ(attribute(n1.attributes, "alive"), ExtraValue(std::int64_t{1}));
    // A value that does not read as its type keeps its text.
    EXPECT_EQ(attribute(graph.vertices[2].attributes, "rank"), ExtraValue("x7"));
    ASSERT_EQ(graph.edges.size(), 3u);
    EXPECT_EQ(attribute(graph.edges[0].attributes, "weight"), ExtraValue(2.0));
    EXPECT_EQ(attribute(graph.edges[1].attributes, "weight"), ExtraValue(1.0));
}

constexpr const char* GEXF = R"(<?xml version="1.0" encoding="UTF-8"?>
<gexf xmlns="http://www.gexf.net/1.2draft" version="1.2">
  <graph mode="static" defaultedgetype="directed">
    <attributes class="node">
      <attribute id="0" title="url" type="string"/>
      <attribute id="1" title="indegree" type="integer"/>
      <attribute id="2" title="frog" type="boolean"><default>true</default></attribute>
    </attributes>
    <attributes class="edge">
      <attribute id="0" title="kind" type="string"/>
    </attributes>
    <nodes>
      <node id="0" label="Gephi"><attvalues><attvalue for="0" value="https://gephi.org"/><attvalue for="1" value="1"/></attvalues></node>
      <node id="1" label="Webatlas"><attvalues><attvalue for="2" value="false"/></attvalues></node>
      <node id="2" label="RTGI"/>
    </nodes>
    <edges>
      <edge id="0" source="0" target="1" weight="0.5"><attvalues><attvalue for="0" value="cites"/></attvalues></edge>
      <edge id="1" source="1" target="2" label="back"/>
      <edge id="2" source="2" target="0"/>
    </edges>
  </graph>
</gexf>)";

TEST(Gexf, TypedAttributesWeightsAndLabels) {
    ImportGraph graph = parse_gexf(GEXF, "g.gexf");
    EXPECT_TRUE(graph.directed);
    ASSERT_EQ(graph.vertices.size(), 3u);
    EXPECT_EQ(graph.vertices[0].label, "Gephi");
    EXPECT_EQ(attribute(graph.vertices[0].attributes, "url"), ExtraValue("https://gephi.org"));
    EXPECT_EQ(attribute(graph.vertices[0].attributes, "indegree"), ExtraValue(std::int64_t{1}));
    EXPECT_EQ(attribute(graph.vertices[0].attributes, "frog"), ExtraValue(std::int64_t{1}));
    EXPECT_EQ(attribute(graph.vertices[1].attributes, "frog"), ExtraValue(std::int64_t{0}));
    ASSERT_EQ(graph.edges.size(), 3u);
    EXPECT_EQ(attribute(graph.edges[0].attributes, "weight"), ExtraValue(0.5));
    EXPECT_EQ(attribute(graph.edges[0].attributes, "kind"), ExtraValue("cites"));
    EXPECT_EQ(attribute(graph.edges[1].attributes, "label"), ExtraValue("back"));
    const ImportGraph input = graph;
    const NodeList nodes = graph_to_nodes(graph, {});
    EXPECT_EQ(test::count_scene(nodes).links, 1u);
    test::expect_scene_holds_graph(input, nodes);
}

TEST(XmlGraphs, AnEntityBombIsRefusedAtItsDeclaration) {
    // Each level names the one before ten times: &j; would be ten billion characters.
    std::string fixed;
    for (int level = 1; level < 10; ++level) {
        std::string refs;
        for (int k = 0; k < 10; ++k) refs += std::string("&") + char('a' + level - 1) + ";";
        fixed += "  <!ENTITY " + std::string(1, char('a' + level)) + " \"" + refs + "\">\n";
    }
    const std::string bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE graphml [\n  <!ENTITY a \"aaaaaaaaaa\">\n" + fixed +
        "]>\n<graphml><graph><node id=\"n\"><data key=\"d\">&j;</data></node></graph></graphml>\n";
    const std::string message = error_of([&] { (void)parse_graphml(bomb, "bomb.graphml"); });
    // The place is where the declaration ends, before any entity is used.
    EXPECT_EQ(message,
              "bomb.graphml line 13, column 2: a document type declaration is refused (its "
              "entities could expand without bound)");
    EXPECT_EQ(error_of([&] { (void)parse_gexf(bomb, "bomb.gexf"); }).substr(0, 28),
              "bomb.gexf line 13, column 2:");
}

TEST(XmlGraphs, MalformedDocumentsNameTheLineAndColumn) {
    struct Case {
        const char* name;
        std::string text;
        bool gexf;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"unclosed", "<graphml>\n<graph>\n<node id=\"a\">\n</graph>", false,
         "g line 4, column 8: Opening and ending tag mismatch."},
        {"no source", "<graphml><graph>\n<edge target=\"a\"/></graph></graphml>", false,
         "g line 2, column 18: <edge> has no source attribute"},
        {"not graphml", "<gexf/>", false, "g line 1, column 7: the document is not GraphML"},
        {"not gexf", "<graphml/>", true, "g line 1, column 10: the document is not GEXF"},
        {"twice", "<gexf><graph><nodes><node id=\"1\"/><node id=\"1\"/></nodes></graph></gexf>",
         true, "g line 1, column 48: node \"1\" is declared twice"},
        {"empty", "", false, "g line 1, column 0: Premature end of document."},
        {"unknown entity", "<graphml><graph><node id=\"&x;\"/></graph></graphml>", false,
         "g line 1, column 29: Entity 'x' not declared."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of([&] {
                      (void)(c.gexf ? parse_gexf(c.text, "g") : parse_graphml(c.text, "g"));
                  }),
                  c.message);
    }
}

}  // namespace
}  // namespace solvane
