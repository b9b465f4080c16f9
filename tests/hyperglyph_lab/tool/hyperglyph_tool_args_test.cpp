/*
 * Passes argument lists, without a program name, to parse_tool_command_line and checks the result,
 * which is one of three outcomes: a command to run, a help text, or a usage error. No command is
 * carried out, so the file names used here need not exist. Tests for the first outcome assert the
 * action before they unpack the optional command and pick the expected struct from its variant.
 * Error messages are compared in full, so rewording one in the parser means changing it here too.
 */
#include "hyperglyph_lab/tool/hyperglyph_tool_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

using Args = std::vector<std::string>;

// Mixes the two spellings, "--levels 4" and "--max-nodes=900". The seed is the largest accepted,
// 2^63 - 1, and "round 2" shows that a space inside one argument is kept.
TEST(HyperglyphToolArgs, BatchTakesEveryOption) {
    const ParsedToolCommandLine parsed = parse_tool_command_line(
        {"batch", "--levels", "4", "--max-nodes=900", "--count", "12", "--out", "round 2",
         "--prefix", "storm", "--seed", "9223372036854775807", "--explore", "0.25",
         "--no-idle-motion", "--ratings", "scores.csv"});
    // Has to stop the test on failure, since the next line dereferences command. The parser's
    // message is printed to explain why.
    ASSERT_EQ(parsed.action, ParsedToolCommandLine::Action::Run) << parsed.error;
    const auto& settings = std::get<BatchCommand>(*parsed.command).settings;
    EXPECT_EQ(settings.branch_levels, 4);
    EXPECT_EQ(settings.max_nodes, 900);
    EXPECT_EQ(settings.count, 12);
    EXPECT_EQ(settings.output_folder, std::filesystem::path("round 2"));
    EXPECT_EQ(settings.name_prefix, "storm");
    EXPECT_EQ(settings.seed, 9223372036854775807ULL);
    EXPECT_EQ(settings.explore_ratio, 0.25);
    EXPECT_FALSE(settings.idle_motion);
    EXPECT_EQ(settings.ratings_path, std::filesystem::path("scores.csv"));
}

// Gives the four required options alone, with 1 as the lowest value each number accepts. Seed,
// explore ratio and ratings path stay nullopt when not given, so a caller can tell that from a
// chosen value such as 0.
TEST(HyperglyphToolArgs, BatchDefaults) {
    const ParsedToolCommandLine parsed = parse_tool_command_line(
        {"batch", "--levels", "1", "--max-nodes", "1", "--count", "1", "--out", "o"});
    ASSERT_EQ(parsed.action, ParsedToolCommandLine::Action::Run) << parsed.error;
    const auto& settings = std::get<BatchCommand>(*parsed.command).settings;
    EXPECT_EQ(settings.name_prefix, "hyperglyph");
    EXPECT_EQ(settings.seed, std::nullopt);
    EXPECT_EQ(settings.explore_ratio, std::nullopt);
    EXPECT_TRUE(settings.idle_motion);
    EXPECT_EQ(settings.ratings_path, std::nullopt);
}

TEST(HyperglyphToolArgs, RateAndTop) {
    // Options may stand between positional arguments: "a, b" belongs to --notes, so the design id
    // still counts as the second positional and 8.5 as the third.
    const ParsedToolCommandLine rate =
        parse_tool_command_line({"rate", "r.csv", "--notes", "a, b", "hg_000_hl_node20260806141503",
                                 "8.5", "--categories=calm"});
    ASSERT_EQ(rate.action, ParsedToolCommandLine::Action::Run) << rate.error;
    const auto& r = std::get<RateCommand>(*rate.command);
    EXPECT_EQ(r.ratings_file, std::filesystem::path("r.csv"));
    EXPECT_EQ(r.design_id, "hg_000_hl_node20260806141503");
    EXPECT_EQ(r.rating, 8.5);
    EXPECT_EQ(r.categories, "calm");
    EXPECT_EQ(r.notes, "a, b");

    // A leading dash does not make an option of "-1.5"; it is read as the rating.
    const ParsedToolCommandLine negative = parse_tool_command_line({"rate", "r.csv", "d", "-1.5"});
    ASSERT_EQ(negative.action, ParsedToolCommandLine::Action::Run) << negative.error;
    EXPECT_EQ(std::get<RateCommand>(*negative.command).rating, -1.5);

    const ParsedToolCommandLine top = parse_tool_command_line({"top", "r.csv", "--min", "8"});
    ASSERT_EQ(top.action, ParsedToolCommandLine::Action::Run) << top.error;
    EXPECT_EQ(std::get<TopCommand>(*top.command).min_rating, 8.0);
    EXPECT_EQ(std::get<TopCommand>(*top.command).limit, 10u);
    // Copied with plain auto, because the parse result is a temporary and a reference into it
    // would dangle after this statement.
    const auto defaults = std::get<TopCommand>(*parse_tool_command_line({"top", "f"}).command);
    EXPECT_EQ(defaults.min_rating, 7.0);
}

TEST(HyperglyphToolArgs, HelpAnswersForTheToolAndEachCommand) {
    struct Case {
        Args args;
        std::string program;
        std::string starts;
    };
    // The place of the help flag decides who answers: before the command it is the tool, after it
    // the command. Help also ends the parse, so neither the later --bogus nor the missing required
    // options of batch are reported.
    const std::vector<Case> cases = {
        {{"--help"}, "solvane-hyperglyph", "usage: solvane-hyperglyph [-h] {batch,rate,top}"},
        {{"-h", "batch"}, "solvane-hyperglyph", "usage: solvane-hyperglyph [-h] {batch,rate,top}"},
        {{"batch", "-h", "--bogus"},
         "solvane-hyperglyph batch",
         "usage: solvane-hyperglyph batch [-h] --levels N"},
        {{"rate", "--help"}, "solvane-hyperglyph rate", "usage: solvane-hyperglyph rate [-h] FILE"},
        {{"top", "-h"}, "solvane-hyperglyph top", "usage: solvane-hyperglyph top [-h] FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ParsedToolCommandLine parsed = parse_tool_command_line(c.args);
        EXPECT_EQ(parsed.action, ParsedToolCommandLine::Action::Help);
        EXPECT_EQ(parsed.program, c.program);
        EXPECT_TRUE(parsed.help.starts_with(c.starts)) << parsed.help;
    }
}

TEST(HyperglyphToolArgs, UsageErrorsNameTheArgument) {
    // Complete and valid on its own, so each case built from it fails because of what it adds.
    const Args batch = {"batch", "--levels", "3", "--max-nodes", "500", "--count",
                        "2",     "--out",    "o"};
    // Works on a copy, leaving batch unchanged for the next case. A repeated option is still
    // checked: "--levels 0" is refused although "--levels 3" came earlier.
    auto with = [&](Args extra) {
        Args args = batch;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    struct Case {
        Args args;
        std::string program;
        std::string error;
    };
    // The program field tells which parser complains: the tool itself for a missing or unknown
    // command, the command for its own arguments. Missing arguments are listed together and
    // without those already given. Range cases include values just outside, such as 0 levels and
    // 1000001 nodes, while 2.5 is no whole number and nan and inf are refused as numbers. An empty
    // "--out=" and a --ratings with nothing after it give different messages, and --min is unknown
    // to batch because it belongs to top.
    const std::vector<Case> cases = {
        {{}, "solvane-hyperglyph", "choose a command: batch, rate or top"},
        {{"--bogus"}, "solvane-hyperglyph", "unrecognized arguments: --bogus"},
        {{"paint"},
         "solvane-hyperglyph",
         "argument command: invalid choice: 'paint' (choose from 'batch', 'rate', 'top')"},
        {{"batch"},
         "solvane-hyperglyph batch",
         "the following arguments are required: --levels, --max-nodes, --count, --out"},
        {{"batch", "--levels", "2", "--out", "o"},
         "solvane-hyperglyph batch",
         "the following arguments are required: --max-nodes, --count"},
        {with({"--levels", "0"}), "solvane-hyperglyph batch",
         "argument --levels: expected a whole number from 1 to 100, got '0'"},
        {with({"--max-nodes", "1000001"}), "solvane-hyperglyph batch",
         "argument --max-nodes: expected a whole number from 1 to 1000000, got '1000001'"},
        {with({"--count", "2.5"}), "solvane-hyperglyph batch",
         "argument --count: expected a whole number from 1 to 100000, got '2.5'"},
        {with({"--seed", "-1"}), "solvane-hyperglyph batch",
         "argument --seed: expected a whole number from 0 to 9223372036854775807, got '-1'"},
        {with({"--explore", "1.5"}), "solvane-hyperglyph batch",
         "argument --explore: expected a number from 0 to 1, got '1.5'"},
        {with({"--explore", "nan"}), "solvane-hyperglyph batch",
         "argument --explore: expected a number from 0 to 1, got 'nan'"},
        {with({"--prefix", "a/b"}), "solvane-hyperglyph batch",
         "argument --prefix: a name prefix cannot hold a folder separator, got 'a/b'"},
        {with({"--out="}), "solvane-hyperglyph batch",
         "argument --out: expected a non-empty value"},
        {with({"--ratings"}), "solvane-hyperglyph batch",
         "argument --ratings: expected one argument"},
        {with({"--no-idle-motion=yes"}), "solvane-hyperglyph batch",
         "argument --no-idle-motion: ignored explicit argument 'yes'"},
        {with({"extra"}), "solvane-hyperglyph batch", "unrecognized arguments: extra"},
        {with({"--min", "3"}), "solvane-hyperglyph batch", "unrecognized arguments: --min"},
        {{"rate", "r.csv"},
         "solvane-hyperglyph rate",
         "the following arguments are required: DESIGN_ID, RATING"},
        {{"rate", "r.csv", "d", "great"},
         "solvane-hyperglyph rate",
         "argument RATING: expected a number, got 'great'"},
        {{"rate", "r.csv", "d", "inf"},
         "solvane-hyperglyph rate",
         "argument RATING: expected a number, got 'inf'"},
        {{"rate", "r.csv", "d", "9", "more"},
         "solvane-hyperglyph rate",
         "unrecognized arguments: more"},
        {{"top"}, "solvane-hyperglyph top", "the following arguments are required: FILE"},
        {{"top", "r.csv", "--limit", "0"},
         "solvane-hyperglyph top",
         "argument --limit: expected a whole number from 1 to 9223372036854775807, got '0'"},
        {{"top", "r.csv", "--min", "high"},
         "solvane-hyperglyph top",
         "argument --min: expected a number, got 'high'"},
    };
    for (const Case& c : cases) {
        // Joins all the arguments for the trace, as the first case has none and front() on an
        // empty vector is undefined.
        std::string joined;
        for (const std::string& arg : c.args) joined += arg + " ";
        SCOPED_TRACE(joined);
        const ParsedToolCommandLine parsed = parse_tool_command_line(c.args);
        EXPECT_EQ(parsed.action, ParsedToolCommandLine::Action::UsageError);
        EXPECT_EQ(parsed.program, c.program);
        EXPECT_EQ(parsed.error, c.error);
        // The usage text must belong to the same program as the error, so a mistake in batch shows
        // the usage of batch and not that of the tool.
        EXPECT_TRUE(parsed.usage.starts_with("usage: " + c.program + " [-h]")) << parsed.usage;
    }
}

}  // namespace
}  // namespace solvane
