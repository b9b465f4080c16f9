// The real solvane-hyperglyph executable, run as a user would.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hyperglyph_lab/ratings_store.h"
#include "support/hostile_files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

using test::ProcessResult;

// The tool, run inside `folder`.
ProcessResult run(const test::TempDir& folder, const std::vector<std::string>& args) {
    // The working directory is the temporary folder, so relative names in the arguments land there
    // and the messages show them as typed.
    return test::run_program(SOLVANE_HYPERGLYPH_EXECUTABLE, folder, args);
}

// One session from end to end: a first round, ratings for two of its designs, the list of the
// best, then a second round bred from them. Each stage reads the ratings file the earlier ones
// wrote.
TEST(HyperglyphTool, BatchRateAndTopBreedARound) {
    test::TempDir dir;
    const ProcessResult batch = run(dir, {"batch", "--levels", "3", "--max-nodes", "200", "--count",
                                          "3", "--out", "round1", "--seed", "5"});
    ASSERT_EQ(batch.exit_code, 0) << batch.err;
    EXPECT_EQ(batch.err, "");
    const std::vector<std::string> lines = test::lines_of(batch.out);
    // Three design lines and one summary. Fatal, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 4u) << batch.out;
    EXPECT_TRUE(lines[0].starts_with("hyperglyph_000_hl_node")) << lines[0];
    // Nothing has been rated yet, so the first round has no parents to breed from.
    EXPECT_TRUE(lines[0].ends_with(" node(s)  random")) << lines[0];
    EXPECT_EQ(lines[3], "Wrote 3 design(s) to round1; ratings in ratings.csv");

    // load() is called again after later commands to see what the tool has written in the
    // meantime.
    const RatingsStore store(dir / "ratings.csv");
    const std::vector<RatingsRow> rows = store.load();
    ASSERT_EQ(rows.size(), 3u);
    for (const RatingsRow& row : rows) {
        // The rows hold paths relative to the folder the tool ran in.
        EXPECT_TRUE(fs::exists(dir / row.at("node_csv"))) << row.at("node_csv");
        EXPECT_TRUE(fs::exists(dir / row.at("tag_csv")));
        EXPECT_TRUE(fs::exists(dir / row.at("recipe_json")));
    }
    // The higher rating goes to the last row and the lower one to the first, so top cannot pass by
    // printing the file's own order.
    const std::string best = rows[2].at("design_id");
    const std::string good = rows[0].at("design_id");

    // The comma inside the notes must survive being written to a comma-separated file and read
    // back.
    const ProcessResult rated =
        run(dir, {"rate", "ratings.csv", best, "9.5", "--categories", "calm", "--notes", "x, y"});
    ASSERT_EQ(rated.exit_code, 0) << rated.err;
    EXPECT_EQ(rated.out, "Rated " + best + " 9.5 in ratings.csv\n");
    ASSERT_EQ(run(dir, {"rate", "ratings.csv", good, "7"}).exit_code, 0);
    EXPECT_EQ(store.load()[2].at("notes"), "x, y");

    const ProcessResult top = run(dir, {"top", "ratings.csv"});
    ASSERT_EQ(top.exit_code, 0) << top.err;
    // Tab-separated and highest rating first. The design never rated is left out, and a rating
    // given as 7 is printed as 7.0.
    EXPECT_EQ(top.out, "9.5\t" + best + "\t" + rows[2].at("recipe_json") + "\n" + "7.0\t" + good +
                           "\t" + rows[0].at("recipe_json") + "\n");
    // The minimum of 8 drops the design rated 7.0. A limit larger than the number of matches
    // changes nothing.
    EXPECT_EQ(run(dir, {"top", "ratings.csv", "--min", "8", "--limit", "5"}).out,
              "9.5\t" + best + "\t" + rows[2].at("recipe_json") + "\n");
    EXPECT_EQ(run(dir, {"top", "ratings.csv", "--min", "9.9"}).out,
              "No design in ratings.csv is rated 9.9 or more.\n");

    // The ratings file is not named, so the default ratings.csv with its two rated designs is
    // used. With --explore 0 no design may be random, so every design line must name a parent.
    const ProcessResult bred =
        run(dir, {"batch", "--levels", "3", "--max-nodes", "200", "--count", "2", "--out", "round2",
                  "--seed", "6", "--explore", "0", "--no-idle-motion"});
    ASSERT_EQ(bred.exit_code, 0) << bred.err;
    for (const std::string& line : test::lines_of(bred.out)) {
        // Skips the summary line, which names no parent.
        if (line.starts_with("hyperglyph_")) {
            EXPECT_NE(line.find("  mutated from "), line.npos) << line;
        }
    }
    // The second round adds its two rows to the first round's three and replaces none.
    EXPECT_EQ(store.load().size(), 5u);
}

TEST(HyperglyphTool, HelpExitsWithZero) {
    test::TempDir dir;
    // The first list spells out its type, and the shorter ones after it take the same type.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"batch", "--help"}, {"rate", "-h"}, {"top", "-h"}}) {
        SCOPED_TRACE(args.front());
        const ProcessResult result = run(dir, args);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_TRUE(result.out.starts_with("usage: solvane-hyperglyph ")) << result.out;
        EXPECT_EQ(result.err, "");
    }
    const std::string help = run(dir, {"batch", "--help"}).out;
    for (const char* option :
         {"--levels N", "--max-nodes M", "--count K", "--out DIR", "--prefix P", "--seed S",
          "--explore R", "--no-idle-motion", "--ratings FILE"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

// Exit code 2 marks a command line that could not be understood, apart from 1 for work that
// failed. The usage must match the command given, or the tool as a whole when no command was.
TEST(HyperglyphTool, BadArgumentsExitWithTwoAndWriteNothing) {
    test::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string usage;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{},
         "usage: solvane-hyperglyph [-h]",
         "solvane-hyperglyph: error: choose a command: batch, rate or top"},
        {{"batch", "--levels", "3", "--count", "2", "--out", "o"},
         "usage: solvane-hyperglyph batch [-h]",
         "solvane-hyperglyph batch: error: the following arguments are required: --max-nodes"},
        {{"batch", "--levels", "x", "--max-nodes", "5", "--count", "1", "--out", "o"},
         "usage: solvane-hyperglyph batch [-h]",
         "solvane-hyperglyph batch: error: argument --levels: expected a whole number from 1 to "
         "100, got 'x'"},
        {{"rate", "ratings.csv", "d"},
         "usage: solvane-hyperglyph rate [-h]",
         "solvane-hyperglyph rate: error: the following arguments are required: RATING"},
        {{"top", "ratings.csv", "--limit"},
         "usage: solvane-hyperglyph top [-h]",
         "solvane-hyperglyph top: error: argument --limit: expected one argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const ProcessResult result = run(dir, c.args);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with(c.usage)) << result.err;
        // The usage text comes first and the error must be the last line, so the part between them
        // may change without breaking the test.
        EXPECT_TRUE(result.err.ends_with(c.error + "\n")) << result.err;
    }
    // Arguments are checked before any work, so neither the output folder nor the ratings file may
    // appear.
    EXPECT_FALSE(fs::exists(dir / "o"));
    EXPECT_FALSE(fs::exists(dir / "ratings.csv"));
}

TEST(HyperglyphTool, FailedWorkExitsWithOneNamingTheFile) {
    test::TempDir dir;
    // A readable file with one unrated design, so that rating "unknown" fails for its id and not
    // for the file.
    dir.write("ratings.csv", "design_id,recipe_json,rating\r\nknown,r.json,\r\n");
    // A plain file used as a parent folder makes any path below it impossible to open or create.
    dir.write("blocker", "a file where a folder should be");
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"rate", "ratings.csv", "unknown", "8"},
         "solvane-hyperglyph rate: error: No design_id 'unknown' in ratings.csv"},
        {{"top", "missing.csv"},
         "solvane-hyperglyph top: error: Cannot read the ratings file 'missing.csv': no such file"},
        {{"rate", "blocker/ratings.csv", "known", "8"},
         "solvane-hyperglyph rate: error: Cannot read the ratings file 'blocker/ratings.csv': no "
         "such file"},
        {{"batch", "--levels", "2", "--max-nodes", "9", "--count", "1", "--out", "blocker/out"},
         "solvane-hyperglyph batch: error: Cannot create the output folder 'blocker/out': Not a "
         "directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const ProcessResult result = run(dir, c.args);
        EXPECT_EQ(result.exit_code, 1);
        // The whole error output is compared: failed work prints one line and no usage text.
        EXPECT_EQ(result.err, c.error + "\n");
    }
    // Asking for the top of a missing file must not create it.
    EXPECT_FALSE(fs::exists(dir / "missing.csv"));
}

// A pipe with no writer, or a link to an endless device, in place of the ratings file ends every
// command at once with what it is, instead of waiting or filling memory.
TEST(HyperglyphTool, ARatingsFileThatIsNoFileEndsTheCommandAtOnce) {
    test::TempDir dir;
    test::make_fifo(dir / "pipe.csv");
    test::link_to_zero(dir / "zero.csv");
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Each command takes the ratings file its own way, batch through --ratings and the others as a
    // plain argument. The links are followed: zero.csv is named as typed but described as the
    // character device it leads to.
    const std::vector<Case> cases = {
        {{"batch", "--levels", "2", "--max-nodes", "9", "--count", "1", "--out", "o", "--ratings",
          "pipe.csv"},
         "solvane-hyperglyph batch: error: Cannot read 'pipe.csv': it is a named pipe, not a file"},
        {{"batch", "--levels", "2", "--max-nodes", "9", "--count", "1", "--out", "o", "--ratings",
          "zero.csv"},
         "solvane-hyperglyph batch: error: Cannot read 'zero.csv': it is a character device, not "
         "a file"},
        {{"top", "pipe.csv"},
         "solvane-hyperglyph top: error: Cannot read the ratings file 'pipe.csv': it is a named "
         "pipe, not a file"},
        {{"rate", "zero.csv", "known", "8"},
         "solvane-hyperglyph rate: error: Cannot read the ratings file 'zero.csv': it is a "
         "character device, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const ProcessResult result = run(dir, c.args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, c.error + "\n");
    }
}

TEST(HyperglyphTool, ARatingsFilePastItsBudgetIsRefusedWithItsSize) {
    test::TempDir dir;
    // 1 << 30 bytes is 1 GiB, sixteen times the 64 MiB budget, and being sparse the file takes up
    // hardly any disk space. It begins with a proper header, so its size is the reason for the
    // refusal.
    test::sparse_file(dir / "ratings.csv", std::uint64_t{1} << 30, "design_id,recipe_json\r\n");
    const ProcessResult result = run(dir, {"top", "ratings.csv"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err,
              "solvane-hyperglyph top: error: Cannot read the ratings file 'ratings.csv': it is "
              "1 GiB, more than the 64 MiB a ratings file may hold\n");
}

}  // namespace
}  // namespace solvane
