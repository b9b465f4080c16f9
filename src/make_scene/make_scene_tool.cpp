/*
 * Writes a synthetic node scene from a node count, an output path and a few options. parse
 * collects everything into one Parsed value without printing, and run_make_scene_tool then answers
 * help, version, an error or a real run, in that order. Because parsing goes on after a mistake, a
 * later -h or --version still wins over an earlier error.
 */
#include "make_scene/make_scene_tool.h"

#include <limits>
#include <optional>
#include <ostream>

#include "core/base/numeric.h"
#include "core/base/path_text.h"
#include "core/base/version.h"
#include "core/records/synthetic_scene.h"

namespace solvane {

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr char PROGRAM[] = "solvane-make-scene";

// A std::string rather than a character array, so that the help text can be appended to it with +.
const std::string USAGE =
    "usage: solvane-make-scene [-h] [--version] N OUT_node.csv [--seed S] [--spheres]\n"
    "                          [--extra-columns]\n";

struct ToolArguments {
    SyntheticSceneOptions options;
    std::filesystem::path out;
};

// The arguments are set only when there is no error and neither help nor version was asked for. An
// error may stand beside either flag, so the flags have to be tested first.
struct Parsed {
    std::optional<ToolArguments> arguments;
    std::optional<std::string> error;
    bool help = false;
    bool version = false;
};

Parsed parse(const std::vector<std::string>& args) {
    Parsed parsed;
    ToolArguments arguments;
    std::vector<std::string> positionals;
    // Keeps the first message only, so the user sees the leftmost bad option and not one that
    // follows from it.
    auto fail = [&](std::string message) {
        if (!parsed.error) parsed.error = std::move(message);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            parsed.help = true;
        } else if (arg == "--version") {
            parsed.version = true;
        } else if (arg == "--spheres") {
            arguments.options.spheres = true;
        } else if (arg == "--extra-columns") {
            arguments.options.extra_columns = true;
        } else if (arg == "--seed" || arg.starts_with("--seed=")) {
            // "--seed=" is 7 characters long, so "--seed=42" leaves "42". In the other form the
            // next word is taken whatever it looks like, so "--seed -5" reaches the range check
            // below; with no next word the text stays empty.
            std::optional<std::string> text;
            if (arg.starts_with("--seed="))
                text = arg.substr(7);
            else if (i + 1 < args.size())
                text = args[++i];
            // The seed is read as a signed number, which sets the upper bound at
            // 9223372036854775807. Negative values are refused, so the cast to unsigned keeps the
            // value.
            const auto seed = text ? parse_int64(*text) : std::nullopt;
            if (!text)
                fail("argument --seed: expected one argument");
            else if (!seed || *seed < 0)
                fail("argument --seed: not a whole number from 0 to " +
                     std::to_string(std::numeric_limits<std::int64_t>::max()) + ": '" + *text +
                     "'");
            else
                arguments.options.seed = static_cast<std::uint64_t>(*seed);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            // A negative N such as "-5" ends up here, not at the range check for N; a lone "-"
            // counts as a positional.
            fail("unrecognized argument: " + arg);
        } else {
            positionals.push_back(arg);
        }
    }
    // Returns before the positionals are checked, since -h alone needs no N or output path.
    if (parsed.help || parsed.version) return parsed;
    if (positionals.size() < 2) {
        fail(positionals.empty() ? "the following arguments are required: N, OUT_node.csv"
                                 : "the following arguments are required: OUT_node.csv");
    } else if (positionals.size() > 2) {
        fail("unrecognized argument: " + positionals[2]);
    } else {
        // Reached with exactly two positionals. If an option has already failed, its message
        // stands and a bad N adds nothing.
        const auto nodes = parse_int64(positionals[0]);
        if (!nodes || *nodes < 1 || *nodes > SYNTHETIC_SCENE_MAX_NODES)
            fail("argument N: not a node count from 1 to " +
                 std::to_string(SYNTHETIC_SCENE_MAX_NODES) + ": '" + positionals[0] + "'");
        else
            arguments.options.nodes = *nodes;
        arguments.out = path_from_utf8(positionals[1]);
    }
    // Half-filled arguments, for example after a refused N, are dropped here and never reach the
    // writer.
    if (!parsed.error) parsed.arguments = std::move(arguments);
    return parsed;
}

}  // namespace

// The node limit and the seed's range are written out as plain text, while the parser takes its
// limits from constants, so a change to either has to be made in both places.
std::string make_scene_help_text() {
    return USAGE +
           "\n"
           "Write a random, reproducible node CSV scene for trying Solvane out, testing and\n"
           "measuring it: a World row, a flat and a globe World Grid with pins, a forest of\n"
           "four-level glyph trees whose parents use every topology (Plot and Surface among\n"
           "them), mixed rotation conventions, cube faces and tag texts, and links between\n"
           "leaves for the last 2% of the rows.\n"
           "\n"
           "positional arguments:\n"
           "  N                node count, exactly the rows written (1 to 100000000)\n"
           "  OUT_node.csv     the node CSV to write, replaced when it exists\n"
           "\n"
           "options:\n"
           "  -h, --help       show this help message and exit\n"
           "  --version        show program's version number and exit\n"
           "  --seed S         seed from 0 to 9223372036854775807 (default 7); the same seed and\n"
           "                   options give the same file on every machine\n"
           "  --spheres        make every glyph of the trees a solid sphere\n"
           "  --extra-columns  add a real 'weight' and a text 'category' column to every row\n"
           "\n"
           "exit status: 0 written, 1 the file could not be written, 2 bad arguments\n";
}

// Help and version go to out and return 0; usage errors and failed writes go to err.
int run_make_scene_tool(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    const Parsed parsed = parse(args);
    if (parsed.help) {
        out << make_scene_help_text();
        return 0;
    }
    if (parsed.version) {
        out << PROGRAM << ' ' << PRODUCT_VERSION << '\n';
        return 0;
    }
    if (parsed.error) {
        err << USAGE << PROGRAM << ": error: " << *parsed.error << '\n';
        return EXIT_USAGE;
    }
    // Help, version and errors have all returned above, which leaves the one case where parse sets
    // the arguments.
    const ToolArguments& arguments = *parsed.arguments;
    try {
        // The figures printed are those the writer returns, and the line appears only once it has
        // finished. Any standard exception it throws becomes a message and exit code 1.
        const SyntheticSceneCounts counts = write_synthetic_scene(arguments.out, arguments.options);
        out << "Wrote " << counts.rows << " nodes (" << counts.glyphs << " glyphs, " << counts.grids
            << " World Grids, " << counts.links << " links, " << counts.tagged << " tagged) to "
            << path_to_utf8(arguments.out) << '\n';
    } catch (const std::exception& error) {
        err << PROGRAM << ": error: " << error.what() << '\n';
        return EXIT_FAILED;
    }
    return 0;
}

}  // namespace solvane
