// The real solvane-import executable, run as a user would.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/csv_reader.h"
#include "core/mapping/colour_maps.h"
#include "core/mapping/mapping_store.h"
#include "support/import_check.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

using test::ProcessResult;

// The tool, run inside `folder`.
ProcessResult run(const test::TempDir& folder, const std::vector<std::string>& args) {
    return test::run_program(SOLVANE_IMPORT_EXECUTABLE, folder, args);
}

TEST(ImportTool, ATableBecomesALaidOutSceneWithItsTagFile) {
    test::TempDir dir;
    dir.write("org.tsv",
              "ID\tParent\tName\tbudget\n1\t\tBoard\t100\n2\t1\tResearch\t40\n3\t1\tSales\t35\n"
              "4\t2\tLab \"North\"\t12.5\n");
    const ProcessResult result =
        run(dir, {"org.tsv", "--out", "org_node.csv", "--shape", "cube", "--topology", "Torus"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "Imported 4 node(s) and 3 edge(s) (3 in the tree, 0 as links) from org.tsv (table) "
              "to org_node.csv\n");
    ASSERT_TRUE(fs::exists(dir / "org_tag.csv"));
    const NodeList nodes = load_node_csv(dir / "org_node.csv");
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(nodes[1]->text, "Board");
    EXPECT_EQ(nodes[1]->geometry, GEO_CUBE);
    EXPECT_EQ(nodes[1]->topo, TOPO_TORUS);
    EXPECT_EQ(test::comparable(nodes[4]->extras.find("budget")), "12.5");
    EXPECT_EQ(nodes[4]->text, "Lab \"North\"");
    // Laid out: the children of the board are not all at its centre.
    EXPECT_NE(nodes[2]->translate_x, nodes[3]->translate_x);
    EXPECT_LT(nodes[2]->scale_x, 1.0);
}

TEST(ImportTool, OptionsNameTheColumnsAndTheFormat) {
    test::TempDir dir;
    dir.write("links.txt", "a;b;w\nx;y;1\ny;z;2\nz;x;3\n");
    const ProcessResult result = run(dir, {"links.txt", "--out=l_node.csv", "--format", "edges",
                                           "--source", "A", "--target", "b", "--layout", "none"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "Imported 3 node(s) and 3 edge(s) (2 in the tree, 1 as links) from links.txt "
              "(edges) to l_node.csv\n");
    const NodeList nodes = load_node_csv(dir / "l_node.csv");
    EXPECT_EQ(test::count_scene(nodes).links, 1u);
    for (const NodePtr& node : nodes) EXPECT_EQ(node->translate_x, 0.0);
}

TEST(ImportTool, NotesAreReported) {
    test::TempDir dir;
    dir.write("cycle.csv", "id,parent\n1,3\n2,1\n3,2\n4,9\n");
    const ProcessResult result = run(dir, {"cycle.csv", "--out", "c_node.csv"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::vector<std::string> lines = test::lines_of(result.out);
    ASSERT_EQ(lines.size(), 3u) << result.out;
    EXPECT_EQ(lines[1], "Note: 1 edge end(s) or parent(s) naming no node: node(s) made for them");
    EXPECT_EQ(lines[2], "Note: 1 parent cycle(s) broken, each at its first node");
}

TEST(ImportTool, AWrongFileExitsWithOneAndNamesTheLine) {
    struct Case {
        const char* name;
        const char* contents;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"bad.csv", "id,parent\n1,\n2,\"1\n",
         "solvane-import: bad.csv line 3: a quoted field is never closed\n"},
        {"bad.nwk", "((a,b);\n",
         "solvane-import: bad.nwk line 1, column 1: this '(' is never "
         "closed (1 bracket(s) open at the end of the tree)\n"},
        {"bad.json", "{\"nodes\": [\n  {\"id\": 1},\n]}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        dir.write(c.name, c.contents);
        const ProcessResult result = run(dir, {c.name, "--out", "x_node.csv"});
        EXPECT_EQ(result.exit_code, 1);
        if (!c.message.empty())
            EXPECT_EQ(result.err, c.message);
        else
            EXPECT_TRUE(result.err.starts_with("solvane-import: bad.json line 3: ")) << result.err;
        EXPECT_FALSE(fs::exists(dir / "x_node.csv"));
    }
    test::TempDir dir;
    const ProcessResult missing = run(dir, {"nowhere.csv", "--out", "x_node.csv"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.err, "solvane-import: Cannot read 'nowhere.csv': it does not exist\n");
}

TEST(ImportTool, BadArgumentsExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{}, "the following arguments are required: INPUT"},
        {{"a.csv"}, "the following arguments are required: --out"},
        {{"a.csv", "--out", "scene.csv"},
         "argument --out: 'scene.csv' must end in node.csv (e.g. scene_node.csv), so that its "
         "tag file can sit beside it"},
        {{"a.csv", "--out", "s_node.csv", "--format", "xls"},
         "argument --format: invalid choice 'xls' (choose from auto, table, edges, json, "
         "graphml, gexf, dot, newick, folder)"},
        {{"a.csv", "--out", "s_node.csv", "--id", "x", "--source", "y"},
         "--id and --parent (a tree) cannot go with --source and --target (a graph)"},
        {{"a.csv", "--out", "s_node.csv", "--shape", "blob"},
         "argument --shape: unknown shape 'blob'"},
        {{"a.csv", "--out", "s_node.csv", "--topology", "99"},
         "argument --topology: unknown topology '99'"},
        {{"a.csv", "--out", "s_node.csv", "--layout", "radial"},
         "argument --layout: invalid choice 'radial' (choose from tree, force, none)"},
        {{"a.csv", "--out", "s_node.csv", "--seed", "-3"},
         "argument --seed: '-3' is not a whole number"},
        {{"a.csv", "--out"}, "argument --out: expected one value"},
        {{"a.csv", "b.csv", "--out", "s_node.csv"}, "unexpected argument b.csv"},
        {{"a.csv", "--out", "s_node.csv", "--colour", "red"}, "unrecognized argument --colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        test::TempDir dir;
        const ProcessResult result = run(dir, c.args);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_TRUE(result.err.ends_with("solvane-import: error: " + c.error + "\n")) << result.err;
        EXPECT_TRUE(result.err.starts_with("usage: solvane-import")) << result.err;
    }
}

TEST(ImportTool, HelpDocumentsEveryOption) {
    test::TempDir dir;
    const ProcessResult result = run(dir, {"--help"});
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.out.starts_with("usage: solvane-import [-h] INPUT --out SCENE_node.csv"));
    for (const char* option :
         {"--out", "--format", "--id", "--parent", "--source", "--target", "--label", "--layout",
          "--shape", "--topology", "--seed", "--map-color", "--map-size", "--map-shape"})
        EXPECT_NE(result.out.find("\n  " + std::string(option) + " "), std::string::npos) << option;
    for (const char* name : {"23 Mesh (Imported)", "2 Sphere (KML)", "graphml", "newick"})
        EXPECT_NE(result.out.find(name), std::string::npos) << name;
    EXPECT_EQ(run(dir, {"a.csv", "-h"}).exit_code, 0);
}

TEST(ImportTool, ShapesAndTopologiesByCodeOrName) {
    struct Case {
        std::string shape, topology;
        std::int64_t geometry, topo;
    };
    const std::vector<Case> cases = {{"19", "8", GEO_CYLINDER, TOPO_PLANE},
                                     {"dodecahedron-wire", "plane", GEO_DODECA_WIRE, TOPO_PLANE},
                                     {"Mesh (Imported)", "Sphere (KML)", GEO_MESH, TOPO_SPHERE},
                                     {"prism", "zrod", GEO_LINE_PRISM, TOPO_ZROD}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        test::TempDir dir;
        dir.write("t.csv", "id,parent\n1,\n2,1\n");
        const ProcessResult result = run(
            dir, {"t.csv", "--out", "t_node.csv", "--shape", c.shape, "--topology", c.topology});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const NodeList nodes = load_node_csv(dir / "t_node.csv");
        EXPECT_EQ(nodes[1]->geometry, c.geometry);
        EXPECT_EQ(nodes[1]->topo, c.topo);
    }
}

TEST(ImportTool, MappingsAreAppliedAndSavedWithTheScene) {
    test::TempDir dir;
    dir.write("files.csv",
              "id,parent,name,kind,bytes\n1,,root,folder,0.5\n2,1,a.txt,txt,10\n3,1,b.txt,txt,"
              "100\n4,1,c.png,png,1000\n5,1,d,,10000\n");
    const ProcessResult result = run(dir, {"files.csv", "--out", "files_node.csv", "--map-color",
                                           "kind", "--map-size=bytes:log:size=1..4"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out,
              "Imported 5 node(s) and 4 edge(s) (4 in the tree, 0 as links) from files.csv (table) "
              "to files_node.csv\n"
              "Mapped colour by kind: 4 node(s), 1 with a missing value\n"
              "Mapped size by bytes: 5 node(s)\n");
    const NodeList nodes = load_node_csv(dir / "files_node.csv");
    ASSERT_EQ(nodes.size(), 6u);
    const auto colour = [&](std::size_t row) {
        return Rgb{static_cast<std::uint8_t>(nodes[row]->color_r),
                   static_cast<std::uint8_t>(nodes[row]->color_g),
                   static_cast<std::uint8_t>(nodes[row]->color_b)};
    };
    // "txt" is the most common kind: the first colour; then "folder" and "png" by name.
    EXPECT_EQ(colour(2), categorical_colours()[0]);
    EXPECT_EQ(colour(3), categorical_colours()[0]);
    EXPECT_EQ(colour(1), categorical_colours()[1]);
    EXPECT_EQ(colour(4), categorical_colours()[2]);
    EXPECT_EQ(colour(5), MAP_MISSING_RGB);
    // Log sizes: the smallest and largest values take the ends of the range, growing between,
    // as factors of the laid-out sizes (the root's factor is 1, so its children keep theirs).
    ASSERT_EQ(run(dir, {"files.csv", "--out", "plain_node.csv"}).exit_code, 0);
    const NodeList plain = load_node_csv(dir / "plain_node.csv");
    ASSERT_EQ(plain.size(), nodes.size());
    EXPECT_DOUBLE_EQ(nodes[1]->scale_x, plain[1]->scale_x * 1.0);
    EXPECT_DOUBLE_EQ(nodes[5]->scale_z, plain[5]->scale_z * 4.0);
    EXPECT_GT(nodes[3]->scale_y, nodes[2]->scale_y);
    // The World row keeps both mappings for the window's "Re-apply saved".
    const NodePtr world = find_world_node(nodes);
    ASSERT_NE(world, nullptr);
    const std::optional<MappingSettings> size = stored_mapping(*world, MapTarget::Size);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->transform, ScaleTransform::Log);
    EXPECT_EQ(size->size_max, 4.0);
    ASSERT_TRUE(stored_mapping(*world, MapTarget::Colour).has_value());
    EXPECT_EQ(stored_mapping(*world, MapTarget::Colour)->categories,
              (std::vector<std::string>{"txt", "folder", "png"}));
}

TEST(ImportTool, AMappingTheDataRefusesExitsWithTwoAndWritesNothing) {
    test::TempDir dir;
    dir.write("files.csv", "id,parent,bytes\n1,,0\n2,1,10\n");
    struct Case {
        std::vector<std::string> option;
        std::string message;
    };
    const Case cases[] = {
        {{"--map-size", "bytes:log"},
         "solvane-import: --map-size bytes:log: Cannot use a log scale on \"bytes\": 1 node(s) "
         "hold zero or a negative value.\n"},
        {{"--map-color", "weight"},
         "solvane-import: --map-color weight: No column \"weight\" to map in \"weight\".\n"},
        {{"--map-shape", "bytes:wobbly"},
         "solvane-import: --map-shape bytes:wobbly: Unknown mapping option \"wobbly\" in "
         "\"bytes:wobbly\".\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option[0]);
        std::vector<std::string> args = {"files.csv", "--out", "files_node.csv"};
        args.insert(args.end(), c.option.begin(), c.option.end());
        const ProcessResult result = run(dir, args);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.err, c.message);
        EXPECT_FALSE(fs::exists(dir / "files_node.csv"));
    }
}

}  // namespace
}  // namespace solvane
