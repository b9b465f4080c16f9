// solvane-make-scene run as a user runs it: the real executable, its exit codes and messages.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/files/csv_reader.h"
#include "core/records/synthetic_scene.h"
#include "make_scene/make_scene_tool.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

using test::TempDir;

// Runs the built executable through a shell and checks what a user would see: the exit status and
// the text printed. Each test passes its arguments to one helper, which returns both in a small
// result struct, and then compares them with the expected wording. The success case also generates
// the same scene in-process, so the tool's file can be compared byte for byte with the library's
// output. The status stays -1, which no test expects, unless the shell started and exited
// normally.
struct ToolRun {
    int status = -1;
    std::string out;
};

// Runs the tool with `arguments` (shell words), standard error folded into the output.
ToolRun run_tool(const std::string& arguments) {
    const std::string command =
        std::string("'") + SOLVANE_MAKE_SCENE_EXECUTABLE + "' " + arguments + " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer{};
    // Reads to end of file before pclose, so a tool that prints more than the pipe holds cannot
    // block. Chunks are not null-terminated, hence the explicit length.
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    // pclose returns a wait status, not an exit code; a shell ended by a signal has no code and
    // gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Binary mode keeps line endings as written; a file that cannot be opened reads as empty.
std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MakeSceneTool, WritesTheSameFileAsTheCoreAndReportsItsRows) {
    TempDir dir;
    const auto path = dir / "forest_node.csv";
    const ToolRun run = run_tool("5000 '" + path.string() + "' --seed 3 --spheres");
    ASSERT_EQ(run.status, 0) << run.out;
    std::ostringstream expected;
    // Must use the same count, seed and spheres option as the command line above, or the byte
    // comparison below fails.
    const SyntheticSceneCounts counts =
        write_synthetic_scene(expected, {.nodes = 5000, .seed = 3, .spheres = true});
    EXPECT_EQ(run.out, "Wrote 5000 nodes (" + std::to_string(counts.glyphs) +
                           " glyphs, 2 World "
                           "Grids, 100 links, " +
                           std::to_string(counts.tagged) + " tagged) to " + path.string() + "\n");
    // 5000 rows less 1, 2 grids and 100 links leaves 4897 glyphs.
    EXPECT_EQ(counts.glyphs, 5000 - 1 - 2 - 100);
    EXPECT_EQ(file_text(path), expected.str());
    EXPECT_EQ(load_node_csv(path).size(), 5000u);
}

TEST(MakeSceneTool, HelpAndVersion) {
    const ToolRun help = run_tool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, make_scene_help_text());
    const ToolRun version = run_tool("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("solvane-make-scene 20")) << version.out;
}

TEST(MakeSceneTool, BadArgumentsExitTwoWithTheFault) {
    struct Case {
        const char* arguments;
        const char* fault;
    };
    const Case cases[] = {
        {"", "the following arguments are required: N, OUT_node.csv"},
        {"100", "the following arguments are required: OUT_node.csv"},
        {"ten out_node.csv", "argument N: not a node count from 1 to 100000000: 'ten'"},
        {"0 out_node.csv", "argument N: not a node count from 1 to 100000000: '0'"},
        {"100 out_node.csv --seed", "argument --seed: expected one argument"},
        {"100 out_node.csv --seed -1",
         "argument --seed: not a whole number from 0 to 9223372036854775807: '-1'"},
        {"100 out_node.csv --colour", "unrecognized argument: --colour"},
        {"100 out_node.csv extra", "unrecognized argument: extra"},
    };
    for (const Case& c : cases) {
        // Names the failing arguments, since every case shares the same checks.
        SCOPED_TRACE(c.arguments);
        const ToolRun run = run_tool(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.out.starts_with("usage: solvane-make-scene ")) << run.out;
        EXPECT_TRUE(run.out.ends_with(std::string("solvane-make-scene: error: ") + c.fault + "\n"))
            << run.out;
    }
}

TEST(MakeSceneTool, AFileThatCannotBeWrittenExitsOne) {
    TempDir dir;
    // The parent folder is never created, so opening the file fails whatever the user's
    // permissions.
    const auto path = dir / "no-such-folder" / "s_node.csv";
    const ToolRun run = run_tool("10 '" + path.string() + "'");
    EXPECT_EQ(run.status, 1);
    // Compares the whole output: unlike a bad argument, this failure prints no usage text.
    EXPECT_EQ(run.out, "solvane-make-scene: error: Cannot write " + path.string() +
                           ": the file cannot be created.\n");
}

}  // namespace
}  // namespace solvane
