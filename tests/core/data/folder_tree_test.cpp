/*
 * Reads real folder trees built in a temporary directory and checks the import graph that comes
 * out: one vertex per folder and file, keyed by its path relative to the root, and one edge from
 * each folder to each entry in it. The shared sample folder has ten entries with known sizes, and
 * the link and permission tests measure their effect against that number. Some graphs are also
 * passed on to graph_to_nodes, to show that the scene keeps their content and depth.
 */
#include "core/data/folder_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "support/import_check.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

// The root's key is "." and all others are relative, such as "examples/hello/main.c". The
// reference points into the graph, so the graph must outlive it; an unknown path throws and
// thereby fails the test.
const ImportVertex& by_path(const ImportGraph& graph, const std::string& path) {
    const std::optional<std::size_t> v = graph.find_vertex(path);
    if (!v) throw std::runtime_error("no vertex " + path);
    return graph.vertices[*v];
}

// Gives an empty optional when the vertex has no such attribute, which compares unequal to any
// expected value.
std::optional<ExtraValue> attribute(const ImportVertex& vertex, const std::string& name) {
    for (const ImportAttribute& a : vertex.attributes)
        if (a.key.name() == name) return a.value;
    return std::nullopt;
}

// A package's documentation folder as Debian installs it.
void write_doc_folder(const test::TempDir& dir) {
    // The lengths are chosen so that folder totals can be checked: 1200 + 300 + 80 at the top, and
    // 15 + 26 = 41 below examples. README has no bytes and the folder empty has no entries, yet
    // both must get a vertex.
    dir.write("cmake/copyright", std::string(1200, 'c'));
    dir.write("cmake/changelog.Debian.gz", std::string(300, 'z'));
    dir.write("cmake/NEWS.Debian.gz", std::string(80, 'n'));
    dir.write("cmake/examples/hello/CMakeLists.txt", "project(hello)\n");
    dir.write("cmake/examples/hello/main.c", "int main(void){return 0;}\n");
    dir.write("cmake/examples/README", "");
    fs::create_directories(dir / "cmake/empty");
}

TEST(FolderTree, EveryFolderAndFileIsANodeWithItsColumns) {
    test::TempDir dir;
    write_doc_folder(dir);
    // A time 400 days back cannot be mistaken for the moment the test wrote the file.
    const fs::file_time_type when = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(dir / "cmake/copyright", when);
    ImportGraph graph = read_folder_tree(dir / "cmake");
    EXPECT_TRUE(graph.hierarchy);
    ASSERT_EQ(graph.vertices.size(), 10u);
    // Every vertex but the root has exactly one parent edge: 10 - 1 = 9.
    EXPECT_EQ(graph.edges.size(), 9u);
    // Name order, folders read depth first.
    std::vector<std::string> labels;
    for (const ImportVertex& v : graph.vertices) labels.push_back(v.label.value_or(""));
    // Upper case sorts before lower case, so NEWS precedes changelog and README precedes hello.
    // Files and folders are sorted together, and a folder's contents follow it directly.
    EXPECT_EQ(labels, (std::vector<std::string>{"cmake", "NEWS.Debian.gz", "changelog.Debian.gz",
                                                "copyright", "empty", "examples", "README", "hello",
                                                "CMakeLists.txt", "main.c"}));
    const ImportVertex& root = by_path(graph, ".");
    EXPECT_EQ(attribute(root, "kind"), ExtraValue("folder"));
    // A folder's size is the sum of all files below it at any depth, here 1621.
    EXPECT_EQ(attribute(root, "bytes"), ExtraValue(std::int64_t{1200 + 300 + 80 + 15 + 26}));
    EXPECT_EQ(attribute(by_path(graph, "examples"), "bytes"), ExtraValue(std::int64_t{41}));
    const ImportVertex& copyright = by_path(graph, "copyright");
    EXPECT_EQ(attribute(copyright, "bytes"), ExtraValue(std::int64_t{1200}));
    // The kind is the last extension without its dot, so changelog.Debian.gz gives "gz"; a file
    // without an extension gets an empty kind, and "folder" marks folders.
    EXPECT_EQ(attribute(copyright, "kind"), ExtraValue(""));
    EXPECT_EQ(attribute(copyright, "path"), ExtraValue("copyright"));
    const std::string modified = attribute(copyright, "modified")->text();
    ASSERT_EQ(modified.size(), 20u) << modified;
    EXPECT_EQ(modified[4], '-');
    EXPECT_EQ(modified.back(), 'Z');
    const auto seconds =
        std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(when));
    char expected[32];
    // The expected text is built in UTC, as the closing Z demands; local time would differ by the
    // machine's time zone.
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", &parts);
    EXPECT_EQ(modified, expected);
    EXPECT_EQ(attribute(by_path(graph, "changelog.Debian.gz"), "kind"), ExtraValue("gz"));
    EXPECT_EQ(attribute(by_path(graph, "examples/hello/main.c"), "kind"), ExtraValue("c"));
    EXPECT_EQ(graph.notes, ImportNotes{});
    // graph_to_nodes can change the graph it receives, its notes for instance, so the comparison
    // uses a copy taken before.
    const ImportGraph input = graph;
    test::expect_scene_holds_graph(input, graph_to_nodes(graph, {}));
}

TEST(FolderTree, SymbolicLinksAreNotFollowed) {
    test::TempDir dir;
    write_doc_folder(dir);
    // This link leads back to the root that contains it, so following it would never end. Links to
    // folders and to files alike get no vertex and are only counted, which leaves the ten entries.
    fs::create_directory_symlink(dir / "cmake", dir / "cmake/examples/loop");
    fs::create_symlink(dir / "cmake/copyright", dir / "cmake/copyright.link");
    const ImportGraph graph = read_folder_tree(dir / "cmake");
    EXPECT_EQ(graph.vertices.size(), 10u);
    EXPECT_EQ(graph.notes.unfollowed_links, 2u);
}

TEST(FolderTree, UnreadableFoldersAreSkippedAndCounted) {
    // Root is not bound by permission bits, so the folder below would stay readable.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    test::TempDir dir;
    write_doc_folder(dir);
    ::chmod((dir / "cmake/examples/hello").c_str(), 0);
    // Must run while hello has mode 0. The mode is restored right after, so that the folder's
    // contents can be listed and deleted again.
    const ImportGraph graph = read_folder_tree(dir / "cmake");
    ::chmod((dir / "cmake/examples/hello").c_str(), 0755);
    // The folder hello keeps its own vertex; only its two files are missing, 10 - 2 = 8.
    EXPECT_EQ(graph.vertices.size(), 8u);
    EXPECT_EQ(graph.notes.skipped_entries, 1u);
}

TEST(FolderTree, DeepFoldersNeedNoRecursionAndNotAFolderFails) {
    test::TempDir dir;
    fs::path deep = dir / "d";
    fs::create_directories(deep);
    fs::path relative;
    // Each step nests one more folder, giving 300 levels below the root and 301 vertices in all.
    // The root is at level 0, so the last and deepest node has branch_level 300.
    for (int i = 0; i < 300; ++i) {
        relative /= "n";
        fs::create_directory(deep / relative);
    }
    ImportGraph graph = read_folder_tree(deep);
    EXPECT_EQ(graph.vertices.size(), 301u);
    EXPECT_EQ(graph_to_nodes(graph, {}).back()->branch_level, 300);

    const fs::path file = dir.write("f.txt", "x");
    try {
        (void)read_folder_tree(file);
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot read '" + file.string() + "': it is not a folder");
    }
}

TEST(FolderTree, ProgressCanCancel) {
    test::TempDir dir;
    write_doc_folder(dir);
    // The callback refuses at its first call, and the reader must answer with an exception instead
    // of a partial graph.
    try {
        (void)read_folder_tree(dir / "cmake", [](double) { return false; });
        FAIL();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Import cancelled.");
    }
}

}  // namespace
}  // namespace solvane
