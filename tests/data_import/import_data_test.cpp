// Real files imported, saved and opened again: what comes back is what went in.
#include "data_import/import_data.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "support/import_check.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

// Imports, saves the node and tag files, and opens the node file again.
NodeList import_save_reopen(const ImportOptions& options, const test::TempDir& dir,
                            ImportResult* result = nullptr) {
    // The caller gets two versions of the scene: `result` holds the nodes as imported, in memory,
    // and the return value holds them as read back from the file. The file names are fixed, so a
    // second call with the same folder overwrites the first scene, and a test can open
    // scene_node.csv itself afterwards.
    ImportResult imported = import_data(options);
    const fs::path node_file = dir / "scene_node.csv";
    save_node_csv(imported.nodes, node_file);
    save_tag_csv(imported.nodes, dir / "scene_tag.csv");
    // Moved only here, as both saves above still read the nodes.
    if (result) *result = std::move(imported);
    return load_node_csv(node_file);
}

// The source is read twice, once into a plain graph that serves as the reference and once through
// the full import. The reopened nodes are then held against the reference, so a loss in the
// conversion, in the saving or in the loading fails alike.
void expect_round_trip(const ImportOptions& options, const test::TempDir& dir) {
    // Auto is resolved first, so the reference is read in the same format that detection gives for
    // this file.
    const ImportGraph input = read_import_graph(options, options.format == ImportFormat::Auto
                                                             ? detect_format(options.input)
                                                             : options.format);
    ImportResult result;
    const NodeList nodes = import_save_reopen(options, dir, &result);
    EXPECT_TRUE(result.laid_out);
    EXPECT_EQ(result.vertices, input.vertices.size());
    EXPECT_EQ(result.edges, input.edges.size());
    test::expect_scene_holds_graph(input, nodes);
    test::expect_siblings_apart(nodes);
}

// The files with a telling extension come first. The .xml files and those without an extension
// leave the choice to the content.
TEST(ImportData, FormatsAreDetectedByNameThenByContent) {
    test::TempDir dir;
    struct Case {
        const char* name;
        const char* contents;
        ImportFormat format;
    };
    // Upper case in an extension makes no difference. For .xml the root element decides, not the
    // file name. A byte order mark, blanks or an empty line ahead of the content must not hide it,
    // and text that fits no other format but has separators counts as a table.
    const std::vector<Case> cases = {
        {"a.CSV", "id,parent\n", ImportFormat::Table},
        {"a.tsv", "id\tparent\n", ImportFormat::Table},
        {"a.json", "{}", ImportFormat::Json},
        {"a.graphml", "<graphml/>", ImportFormat::GraphMl},
        {"a.gexf", "<gexf/>", ImportFormat::Gexf},
        {"a.gv", "digraph {}", ImportFormat::Dot},
        {"a.dot", "graph {}", ImportFormat::Dot},
        {"a.nwk", "(a,b);", ImportFormat::Newick},
        {"a.tre", "(a,b);", ImportFormat::Newick},
        {"data", "\xEF\xBB\xBF  {\"nodes\": []}", ImportFormat::Json},
        {"data.xml", "<?xml version=\"1.0\"?>\n<gexf>", ImportFormat::Gexf},
        {"graph.xml", "<?xml version=\"1.0\"?>\n<graphml>", ImportFormat::GraphMl},
        {"noext1", "strict digraph { a }", ImportFormat::Dot},
        {"noext2", "\n((a,b),c);", ImportFormat::Newick},
        {"noext3", "source;target\n", ImportFormat::Table},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detect_format(dir.write(c.name, c.contents)), c.format);
    }
    // Being a folder comes before the extension.
    fs::create_directory(dir / "folder.csv");
    EXPECT_EQ(detect_format(dir / "folder.csv"), ImportFormat::Folder);
    // The position in the name table is the value of the enum, so a name added out of order or
    // used twice breaks this loop.
    for (std::size_t i = 0; i < IMPORT_FORMAT_NAMES.size(); ++i)
        EXPECT_EQ(format_from_name(format_name(static_cast<ImportFormat>(i))),
                  static_cast<ImportFormat>(i));
    EXPECT_EQ(format_from_name("xls"), std::nullopt);
}

TEST(ImportData, SniffAndPreviewForADialog) {
    test::TempDir dir;
    const fs::path table =
        dir.write("org.csv", "Node,Parent_ID,Title,budget\n1,,Board,9\n2,1,Ops,3\n3,1,Lab,4\n");
    const ImportSniff sniff = sniff_import(table);
    EXPECT_EQ(sniff.format, ImportFormat::Table);
    EXPECT_EQ(sniff.columns, (std::vector<std::string>{"Node", "Parent_ID", "Title", "budget"}));
    // The five slots are filled from the headers with their spelling kept. The first two serve a
    // parent table, the next two an edge list, and the last takes the label. "budget" fits none
    // and stays out.
    EXPECT_EQ(sniff.roles, (TableRoles{"Node", "Parent_ID", {}, {}, "Title"}));
    // The same headers read as an edge list: the two columns move from the first pair of slots to
    // the second, while the label stays.
    EXPECT_EQ(sniff_import(table, ImportFormat::Edges).roles,
              (TableRoles{{}, {}, "Node", "Parent_ID", "Title"}));
    const fs::path edges = dir.write("e.csv", "Source,Target,Kind\na,b,x\n");
    // No format is given here, so the headers alone must mark the file as an edge list. "Kind"
    // gets no role.
    EXPECT_EQ(sniff_import(edges).roles, (TableRoles{{}, {}, "Source", "Target", {}}));

    ImportOptions options;
    options.input = table;
    // The limit counts data rows without the header: of three rows, the last is left out.
    const ImportPreview preview = preview_import(options, 2);
    EXPECT_EQ(preview.columns, sniff.columns);
    EXPECT_EQ(preview.rows, (std::vector<std::vector<std::string>>{{"1", "", "Board", "9"},
                                                                   {"2", "1", "Ops", "3"}}));
    // A tree has no header, so its columns are made up. Ids follow the tree depth first: the
    // unnamed root is 1, x is 2 and a is 3, ahead of c, which is nearer to the root. The limit of
    // three drops b and c, and a length that the text does not give stays empty.
    options.input = dir.write("t.nwk", "((a:1,b:2.5)x,c);");
    const ImportPreview tree = preview_import(options, 3);
    EXPECT_EQ(tree.columns, (std::vector<std::string>{"id", "label", "branch_length"}));
    EXPECT_EQ(tree.rows, (std::vector<std::vector<std::string>>{
                             {"1", "", ""}, {"2", "x", ""}, {"3", "a", "1"}}));
    EXPECT_EQ(sniff_import(options.input).format, ImportFormat::Newick);
    // A tree offers no columns to assign roles to.
    EXPECT_TRUE(sniff_import(options.input).columns.empty());
}

TEST(ImportData, ProgressRisesAndCancelStopsTheImport) {
    test::TempDir dir;
    std::string text = "id,parent\n1,\n";
    // Row i hangs below i / 2, as 2 and 3 do below 1, which makes a binary tree where each parent
    // comes before its children.
    for (int i = 2; i <= 5000; ++i) text += std::to_string(i) + "," + std::to_string(i / 2) + "\n";
    ImportOptions options;
    options.input = dir.write("big.csv", text);
    std::vector<double> seen;
    // Returning true lets the import go on.
    const ImportResult result = import_data(options, [&](double f) {
        seen.push_back(f);
        return true;
    });
    // The 5000 rows and the one node that stands ahead of them.
    EXPECT_EQ(result.nodes.size(), 5001u);
    // Stops the test if there are too few reports, as the checks below need a last element and say
    // little about a rise over one or two values.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 1.0);
    // Progress ends at 1.0, so a report at or above each of these limits is sure to come and get
    // false for an answer. The three limits stop the import early, midway and late.
    for (const double stop : {0.1, 0.4, 0.9}) {
        SCOPED_TRACE(stop);
        try {
            (void)import_data(options, [stop](double f) { return f < stop; });
            FAIL() << "not cancelled";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Import cancelled.");
        }
    }
}

TEST(ImportData, TablesRoundTripWithTheirRoles) {
    struct Case {
        const char* name;
        std::string contents;
        TableRoles roles;
        ImportFormat format;
    };
    // org.csv has a quoted comma, doubled quotes and an empty cell. org.txt names its columns, as
    // "key" and "up" are passed as roles. flows.tsv runs in a circle from farm back to farm. In
    // pairs.csv the headers a and b say nothing, so the format is set, and its edges include a
    // cycle and an edge from x to itself. named.csv sets only the label, which leaves the two ends
    // to be found from "From" and "To".
    const std::vector<Case> cases = {
        {"org.csv",
         "ID,Parent,Name,budget,site\n1,,Board,100.5,HQ\n2,1,Research,40,\n3,1,Sales,35,East\n"
         "4,2,\"Lab, North\",12,\"Bldg \"\"7\"\"\"\n5,2,Lab South,11,West\n6,3,Retail,5,East\n",
         {},
         ImportFormat::Auto},
        {"org.txt",
         "key;up;title\na;;Root\nb;a;B\nc;a;C\nd;b;D\n",
         {"key", "up", {}, {}, "title"},
         ImportFormat::Table},
        {"flows.tsv",
         "src\tdst\tkg\nfarm\tmill\t300\nmill\tbakery\t250\nfarm\tbakery\t20\n"
         "bakery\tshop\t240\nshop\tfarm\t1\n",
         {},
         ImportFormat::Auto},
        {"pairs.csv", "a,b\nx,y\ny,z\nz,x\nx,x\n", {}, ImportFormat::Edges},
        {"named.csv",
         "From,To,Caption,w\nx,y,first,1\ny,z,second,2\n",
         {{}, {}, {}, {}, "Caption"},
         ImportFormat::Auto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no scene file from the case before can be read by
        // mistake.
        test::TempDir dir;
        ImportOptions options;
        options.input = dir.write(c.name, c.contents);
        options.roles = c.roles;
        options.format = c.format;
        expect_round_trip(options, dir);
    }
}

TEST(ImportData, ThePackageDependencyGraphRoundTrips) {
    test::TempDir dir;
    ImportOptions options;
    options.input = fs::path(SOLVANE_TEST_DATA) / "apt_depends_graph.csv";
    ImportResult result;
    const NodeList nodes = import_save_reopen(options, dir, &result);
    // A package that several depend on (libc6 above all) hangs below one of them and is linked
    // from the others.
    const TextTable table = read_text_table(options.input);
    // Counted from the table itself, where the second column holds the target of each dependency,
    // to have a figure that does not come from the import.
    std::size_t into_libc = 0;
    for (const std::string& target : table.columns[1]) into_libc += target == "libc6" ? 1 : 0;
    // With fewer than two dependents there would be no Link to libc6 and the count below would
    // prove nothing.
    ASSERT_GE(into_libc, 2u);
    // Links refer to nodes by id, so the id given to libc6 has to be found through the key kept in
    // source_id.
    std::int64_t libc = 0;
    for (const NodePtr& node : nodes)
        if (node->type == NODE_TYPE_GLYPH && node->text.empty() &&
            test::comparable(node->extras.find("source_id")) == "libc6")
            libc = node->id;
    std::size_t links_to_libc = 0;
    for (const NodePtr& node : nodes)
        if (node->type == NODE_TYPE_LINK && test::child_id_of(*node) == libc) ++links_to_libc;
    // One dependency became the place of libc6 in the tree and each of the others a Link: with
    // five dependents there would be four Links.
    EXPECT_EQ(links_to_libc, into_libc - 1);
    for (const NodePtr& node : nodes)
        if (node->type == NODE_TYPE_LINK) {
            // The attributes of an edge must survive on the Link made from it.
            EXPECT_TRUE(node->extras.contains("relation"));
        }
    expect_round_trip(options, dir);
}

TEST(ImportData, JsonNewickAndDotRoundTrip) {
    test::TempDir dir;
    // Two shapes of JSON: a tree nested through "children", where a leaf may carry "value" or
    // "size", and separate lists of nodes and links. In the second, four nodes need three tree
    // edges, so one of the four links has to become a Link.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"flare.json", R"({"name": "flare", "children": [{"name": "analytics", "children": [
            {"name": "cluster", "value": 3938}, {"name": "graph", "value": 3534}]},
            {"name": "animate", "children": [{"name": "Easing", "value": 17010},
            {"name": "Tween", "value": 6006}]}, {"name": "flex", "size": 7.5}]})"},
        {"force.json", R"({"nodes": [{"id": "Myriel", "group": 1}, {"id": "Napoleon", "group": 1},
            {"id": "Mlle.Baptistine", "group": 1}, {"id": "Valjean", "group": 2}],
            "links": [{"source": "Napoleon", "target": "Myriel", "value": 1},
            {"source": "Mlle.Baptistine", "target": "Myriel", "value": 8},
            {"source": "Valjean", "target": "Myriel", "value": 5},
            {"source": "Valjean", "target": "Mlle.Baptistine", "value": 3}]})"},
    };
    for (const auto& [name, contents] : files) {
        SCOPED_TRACE(name);
        ImportOptions options;
        options.input = dir.write(name, contents);
        expect_round_trip(options, dir);
    }
    // Read straight from the test data; only the scene files go into the temporary folder.
    for (const char* fixture : {"hominoidea.nwk", "build_pipeline.gv", "campus_network.gv"}) {
        SCOPED_TRACE(fixture);
        ImportOptions options;
        options.input = fs::path(SOLVANE_TEST_DATA) / fixture;
        expect_round_trip(options, dir);
    }
}

TEST(ImportData, TheForceLayoutPlacesAGraphAndKeepsItsEdges) {
    test::TempDir dir;
    ImportOptions options;
    options.input = fs::path(SOLVANE_TEST_DATA) / "campus_network.gv";
    options.layout = ImportLayout::Force;
    // Fixed, as the comparison of two imports at the end needs the same seed in both.
    options.seed = 7;
    // Read without a layout step, as the reference for the edges that the scene must keep.
    const ImportGraph input = read_import_graph(options, ImportFormat::Dot);
    ImportResult result;
    const NodeList nodes = import_save_reopen(options, dir, &result);
    EXPECT_TRUE(result.laid_out);
    test::expect_scene_holds_graph(input, nodes);
    // Every glyph has a place of its own.
    const SceneTransforms transforms = compute_world_transforms(nodes, DEFAULT_BASE_SCALE);
    for (std::size_t a = 0; a < nodes.size(); ++a)
        for (std::size_t b = a + 1; b < nodes.size(); ++b)
            if (nodes[a]->type == NODE_TYPE_GLYPH && nodes[b]->type == NODE_TYPE_GLYPH) {
                // A tolerance and not a test for equality, so that two glyphs apart by rounding
                // alone count as being in the same place.
                EXPECT_GT((transforms.world_pos[a] - transforms.world_pos[b]).norm(), 1e-6)
                    << nodes[a]->id << " " << nodes[b]->id;
            }
    // The same seed gives the same scene.
    const ImportResult again = import_data(options);
    // The loop below indexes both lists by the same row, so unequal sizes must end the test first.
    ASSERT_EQ(again.nodes.size(), result.nodes.size());
    // Compares the nodes and not the pointers, which differ between two imports. Both sides come
    // straight from the import, so rounding in the file plays no part.
    for (std::size_t row = 0; row < again.nodes.size(); ++row)
        EXPECT_EQ(*again.nodes[row], *result.nodes[row]);
}

TEST(ImportData, AFolderTreeRoundTrips) {
    test::TempDir dir;
    // In the shape of a package's documentation folder.
    dir.write("doc/cmake/copyright", std::string(900, 'c'));
    dir.write("doc/cmake/changelog.Debian.gz", std::string(120, 'z'));
    dir.write("doc/cmake/html/index.html", "<html></html>");
    dir.write("doc/cmake/html/_static/basic.css", "body {}");
    dir.write("doc/cmake/html/_static/searchtools.js", "var x;");
    dir.write("doc/ninja-build/copyright", std::string(700, 'c'));
    ImportOptions options;
    options.input = dir / "doc";
    const test::TempDir out;
    expect_round_trip(options, out);
    // The check above keeps its nodes to itself, so the scene it saved is opened again.
    const NodeList nodes = load_node_csv(out / "scene_node.csv");
    EXPECT_EQ(nodes[1]->text, "doc");
    // A folder's size is the sum over everything below it, at any depth: 900 + 120 + 13 + 7 + 6 +
    // 700 = 1746.
    EXPECT_EQ(test::comparable(nodes[1]->extras.find("bytes")), "1746");
    EXPECT_EQ(test::comparable(nodes[1]->extras.find("kind")), "folder");
}

// GraphML and GEXF written by a second program, with what it wrote listed beside them.
constexpr const char* NETWORKX_SCRIPT = R"PY(
import json, sys
import networkx as nx
out = sys.argv[1]
G = nx.les_miserables_graph()
for i, (n, d) in enumerate(sorted(G.nodes(data=True))):
    d["degree"] = G.degree(n)
    d["share"] = G.degree(n) / 8.0 + 0.25
    d["group"] = "g%d" % (i % 4)
    d["main"] = (i % 3 == 0)
    if i % 2: d["label"] = n.upper()
nx.write_graphml(G, out + "/miserables.graphml")
nx.write_gexf(G, out + "/miserables.gexf")
D = nx.gn_graph(40, seed=3)
D.add_edges_from([(0, 7), (12, 5), (30, 2)])
for n, d in D.nodes(data=True):
    d["name_len"] = len(str(n)); d["odd"] = bool(n % 2)
for u, v, d in D.edges(data=True):
    d["w"] = (u * 7 + v) % 5 + 0.5
nx.write_graphml(D, out + "/growth.graphml")
nx.write_gexf(D, out + "/growth.gexf")
def listing(g, gexf):
    def value(x):
        return int(x) if isinstance(x, bool) else x
    nodes = []
    for n, d in g.nodes(data=True):
        label = d.get("label", str(n) if gexf else None)
        nodes.append({"id": str(n), "label": label,
                      "attributes": {k: value(x) for k, x in d.items() if k != "label"}})
    edges = [{"source": str(u), "target": str(v), "attributes": {k: value(x) for k, x in d.items()}}
             for u, v, d in g.edges(data=True)]
    return {"directed": g.is_directed(), "nodes": nodes, "edges": edges}
for name, g in (("miserables", G), ("growth", D)):
    for ext in ("graphml", "gexf"):
        json.dump(listing(g, ext == "gexf"), open(out + "/" + name + "." + ext + ".json", "w"))
)PY";

// Brings a value of the listing into the text form used for node attributes, so that the two can
// be compared as strings. Numbers pass through double, as JSON does not tell 3 from 3.0. Booleans
// need no case of their own, because the script writes them as 0 or 1. Null or a missing value
// gives an empty string.
std::string comparable_json(const QJsonValue& value) {
    if (value.isDouble()) return test::comparable(ExtraValue(value.toDouble()));
    if (value.isString()) return test::comparable(ExtraValue(value.toString().toStdString()));
    return "";
}

TEST(ImportData, GraphMlAndGexfWrittenByNetworkxRoundTrip) {
    test::TempDir dir;
    dir.write("make.py", NETWORKX_SCRIPT);
    // The script runs only if networkx can be imported, and a nonzero exit from the chain skips
    // the test. The script gets the folder as its argument and leaves four graph files there, each
    // with its listing.
    const std::string command = "python3 -c 'import networkx' 2>/dev/null && python3 " +
                                (dir / "make.py").string() + " " + dir.path().string();
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "python3-networkx is not installed";
    for (const char* name :
         {"miserables.graphml", "miserables.gexf", "growth.graphml", "growth.gexf"}) {
        SCOPED_TRACE(name);
        ImportOptions options;
        options.input = dir / name;
        // Also leaves scene_node.csv in the folder, which is loaded below. Each pass of the loop
        // overwrites it, so the load has to come after this call and before the next.
        expect_round_trip(options, dir);

        // Against the writer's own listing: every node with its label and attributes, every
        // edge with its attributes.
        QFile listing(QString::fromStdString((dir / (std::string(name) + ".json")).string()));
        ASSERT_TRUE(listing.open(QIODevice::ReadOnly));
        const QJsonObject expected = QJsonDocument::fromJson(listing.readAll()).object();
        const NodeList nodes = load_node_csv(dir / "scene_node.csv");
        // Holds pointers into `nodes`, which must stay unchanged while this map is in use.
        std::unordered_map<std::string, const Node*> by_key;
        std::unordered_map<std::int64_t, std::string> key_of_id;
        for (const NodePtr& node : nodes) {
            // Links and the scene's own rows stand for no vertex.
            if (node->type != NODE_TYPE_GLYPH) continue;
            const std::string key = test::comparable(node->extras.find("source_id"));
            by_key[key] = node.get();
            key_of_id[node->id] = key;
        }
        const QJsonArray expected_nodes = expected["nodes"].toArray();
        // Together with the lookup of each listed key below, equal counts rule out extra nodes as
        // well as missing ones.
        EXPECT_EQ(by_key.size(), std::size_t(expected_nodes.size()));
        for (const QJsonValue& entry : expected_nodes) {
            const QJsonObject object = entry.toObject();
            const std::string key = comparable_json(object["id"]);
            // Must stop the test here: operator[] on a missing key would insert a null pointer,
            // and the next line would follow it.
            ASSERT_TRUE(by_key.contains(key)) << key;
            const Node& node = *by_key[key];
            // The listing gives null for a GraphML node without a label, which turns into empty
            // text here. For GEXF it gives the id instead, as that format always has a label.
            EXPECT_EQ(node.text, object["label"].toString().toStdString()) << key;
            const QJsonObject attributes = object["attributes"].toObject();
            for (auto it = attributes.begin(); it != attributes.end(); ++it)
                EXPECT_EQ(test::comparable(node.extras.find(it.key().toStdString())),
                          comparable_json(it.value()))
                    << key << " " << it.key().toStdString();
        }
        // Edges: a tree edge keeps its attributes on its child as edge_*, a Link on itself.
        std::map<std::pair<std::string, std::string>, std::vector<std::string>> found;
        const bool directed = expected["directed"].toBool();
        // In an undirected graph the two ends have no order, so they are sorted to give a-b and
        // b-a one key. In a directed graph they stay as given.
        const auto pair_of = [&](std::string a, std::string b) {
            if (!directed && b < a) std::swap(a, b);
            return std::make_pair(a, b);
        };
        for (const NodePtr& node : nodes) {
            // A glyph with parent 0 is the root of a component, so no edge stands behind its
            // place.
            if (node->type == NODE_TYPE_GLYPH && node->parent_id != 0) {
                // The growth graph names this attribute "w" and the miserables graph "weight"; an
                // empty result means that the other name applies.
                std::string w = test::comparable(node->extras.find("edge_w"));
                if (w.empty()) w = test::comparable(node->extras.find("edge_weight"));
                found[pair_of(key_of_id[node->parent_id], key_of_id[node->id])].push_back(w);
            }
            if (node->type == NODE_TYPE_LINK) {
                std::string w = test::comparable(node->extras.find("w"));
                if (w.empty()) w = test::comparable(node->extras.find("weight"));
                // A Link runs from its parent to the node that child_id_of gives, and both ids are
                // turned back into source keys.
                found[pair_of(key_of_id[node->parent_id], key_of_id[test::child_id_of(*node)])]
                    .push_back(w);
            }
        }
        std::map<std::pair<std::string, std::string>, std::vector<std::string>> wanted;
        for (const QJsonValue& entry : expected["edges"].toArray()) {
            const QJsonObject object = entry.toObject();
            const QJsonObject attributes = object["attributes"].toObject();
            // The same choice between the two names as for the nodes above, so both maps hold the
            // same attribute.
            const QJsonValue w = attributes.contains("w") ? attributes["w"] : attributes["weight"];
            wanted[pair_of(comparable_json(object["source"]), comparable_json(object["target"]))]
                .push_back(comparable_json(w));
        }
        // A directed graph's forest may use an edge against its direction: compare both ways.
        const auto unoriented = [](auto edges) {
            std::map<std::pair<std::string, std::string>, std::vector<std::string>> out;
            for (auto& [pair, values] : edges) {
                auto key =
                    pair.first < pair.second ? pair : std::make_pair(pair.second, pair.first);
                out[key].insert(out[key].end(), values.begin(), values.end());
            }
            // The scene and the listing meet edges in different orders, so parallel edges compare
            // equal only once their weights are sorted.
            for (auto& [pair, values] : out) std::sort(values.begin(), values.end());
            return out;
        };
        EXPECT_EQ(unoriented(found), unoriented(wanted));
    }
}

}  // namespace
}  // namespace solvane
