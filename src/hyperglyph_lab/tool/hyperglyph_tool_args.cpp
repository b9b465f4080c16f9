/*
 * Turns raw arguments into a typed command, a help text or a usage error, without printing or
 * opening a file. parse_tool_command_line finds the command's row in a table, split_arguments
 * sorts the remaining arguments by that row's options, and the row's build function checks the
 * positionals and converts the values through a Converter. Wrong arguments travel back as message
 * text, and the first problem found is the one reported. Splitting finishes before any conversion
 * starts, which lets help win over wrong arguments after the command name.
 */
#include "hyperglyph_lab/tool/hyperglyph_tool_args.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <string_view>

#include "core/base/numeric.h"
#include "core/base/path_text.h"
#include "core/glyphs/glyph_recipe.h"

namespace solvane {

namespace {

constexpr std::string_view PROGRAM = "solvane-hyperglyph";
// Seeds are read with parse_int64, so they stop at the signed maximum although the setting is
// stored through an unsigned cast. BATCH_HELP spells the same number out.
constexpr std::int64_t SEED_MAX = std::numeric_limits<std::int64_t>::max();

const std::string TOOL_USAGE = "usage: solvane-hyperglyph [-h] {batch,rate,top} ...\n";

// Strings in one source file are initialized in order of definition, so each usage text has to
// stand above the help text that starts with it.
const std::string TOOL_HELP =
    TOOL_USAGE +
    "\n"
    "Solvane hyperglyph lab - write batches of random multi-level glyph designs, rate them, and\n"
    "breed the next batches from the best-rated ones.\n"
    "\n"
    "commands:\n"
    "  batch       write designs (node CSV, tag CSV, recipe JSON) and log them in a ratings file\n"
    "  rate        set the rating, categories or notes of a design in a ratings file\n"
    "  top         list the best-rated designs of a ratings file\n"
    "\n"
    "options:\n"
    "  -h, --help  show this help message and exit\n"
    "\n"
    "Run 'solvane-hyperglyph COMMAND --help' for the options of a command.\n";

const std::string BATCH_USAGE =
    "usage: solvane-hyperglyph batch [-h] --levels N --max-nodes M --count K --out DIR\n"
    "                                [--prefix P] [--seed S] [--explore R] [--no-idle-motion]\n"
    "                                [--ratings FILE]\n";

// The limits and defaults in this text are typed by hand. A change to the bounds that
// batch_command passes to its Converter has to be repeated here.
const std::string BATCH_HELP =
    BATCH_USAGE +
    "\n"
    "Write K random designs into DIR, each as a stamped node and tag CSV pair\n"
    "(P_007_hl_node{stamp}.csv, P_007_hl_tag{stamp}.csv) and its recipe "
    "(P_007{stamp}_recipe.json),\n"
    "and log each in the ratings file. Once designs are rated 7 or more, part of the batch\n"
    "mutates the top-rated recipes instead of drawing fresh ones.\n"
    "\n"
    "options:\n"
    "  -h, --help        show this help message and exit\n"
    "  --levels N        branch levels per design, trunk included (1 to 100)\n"
    "  --max-nodes M     node budget per design, a cap, not a target (1 to 1000000)\n"
    "  --count K         number of designs (1 to 100000)\n"
    "  --out DIR         folder for the designs' files, created when missing\n"
    "  --prefix P        design name prefix (default hyperglyph): P_000, P_001, ...\n"
    "  --seed S          batch seed from 0 to 9223372036854775807; the same seed and settings\n"
    "                    give the same designs (default: a fresh seed every run)\n"
    "  --explore R       share of designs drawn fresh rather than bred, 0 to 1 (default 1 until\n"
    "                    three designs are rated 7 or more, then 0.4)\n"
    "  --no-idle-motion  leave the nodes still instead of giving each level a slow spin\n"
    "  --ratings FILE    ratings file (default ratings.csv in the parent folder of DIR)\n";

const std::string RATE_USAGE =
    "usage: solvane-hyperglyph rate [-h] FILE DESIGN_ID RATING [--categories C] [--notes T]\n";

const std::string RATE_HELP =
    RATE_USAGE +
    "\n"
    "Set the rating of a design in a ratings file, and its categories and notes when given.\n"
    "\n"
    "positional arguments:\n"
    "  FILE            ratings file\n"
    "  DESIGN_ID       the design's id, its node file's name without .csv\n"
    "  RATING          a number; designs rated 7 or more are bred in later batches\n"
    "\n"
    "options:\n"
    "  -h, --help      show this help message and exit\n"
    "  --categories C  free text\n"
    "  --notes T       free text\n";

const std::string TOP_USAGE =
    "usage: solvane-hyperglyph top [-h] FILE [--min RATING] [--limit N]\n";

const std::string TOP_HELP =
    TOP_USAGE +
    "\n"
    "List the best-rated designs of a ratings file, highest first: rating, design id and recipe,\n"
    "separated by tabs.\n"
    "\n"
    "positional arguments:\n"
    "  FILE          ratings file\n"
    "\n"
    "options:\n"
    "  -h, --help    show this help message and exit\n"
    "  --min RATING  lowest rating listed (default 7)\n"
    "  --limit N     most designs listed (default 10)\n";

struct OptionSpec {
    // Spelled with its dashes, because it is compared with the argument text up to any '='.
    std::string_view name;
    // False for a flag, where presence alone counts.
    bool takes_value = true;
};

// The arguments of one command split into options and positionals, before any is converted.
struct SplitArguments {
    std::map<std::string, std::string, std::less<>> values;  // the last of a repeated option
    std::vector<std::string> positionals;
    bool help = false;
    // The first splitting failure. The build functions return it before they look at anything
    // else.
    std::optional<std::string> error;

    [[nodiscard]] std::optional<std::string> value(std::string_view name) const {
        if (auto it = values.find(name); it != values.end()) return it->second;
        return std::nullopt;
    }
    // The test for flags, which are stored with an empty text. An option given an empty value,
    // such as `--out=`, counts as present too.
    [[nodiscard]] bool has(std::string_view name) const { return values.contains(name); }
};

// Goes through all arguments even after an error, so that a later --help is still seen: `batch
// --bogus --help` sets both error and help, and the caller answers with help.
SplitArguments split_arguments(std::span<const std::string> args,
                               std::span<const OptionSpec> options) {
    SplitArguments split;
    bool options_ended = false;
    auto first_error = [&](std::string message) {
        if (!split.error) split.error = std::move(message);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A negative number is a value (a rating of -1), not an option.
        if (options_ended || arg.size() < 2 || arg[0] != '-' || parse_real(arg)) {
            // Also reached by an empty argument, a lone "-" and everything after "--", so `--
            // --help` gives a positional named "--help".
            split.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            split.help = true;
            continue;
        }
        // Only the first '=' separates, so `--notes=a=b` gives the value "a=b". Without one,
        // substr takes the whole argument as the name.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const auto spec = std::find_if(options.begin(), options.end(),
                                       [&](const OptionSpec& o) { return o.name == name; });
        if (spec == options.end()) {
            first_error("unrecognized arguments: " + arg);
        } else if (!spec->takes_value) {
            if (equals != std::string::npos)
                first_error("argument " + name + ": ignored explicit argument '" +
                            arg.substr(equals + 1) + "'");
            // Recorded even after the error above, with no effect then: the stored error already
            // stops the build function.
            split.values[name] = "";
        } else if (equals != std::string::npos) {
            split.values[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is consumed whatever it looks like: `--notes --help` stores
            // "--help" as the note and shows no help. The increment keeps the loop from reading it
            // a second time.
            split.values[name] = args[++i];
        } else {
            first_error("argument " + name + ": expected one argument");
        }
    }
    return split;
}

// Converts option values, keeping the first failure for the user.
class Converter {
  public:
    // Keeps a reference, so the SplitArguments must outlive the converter.
    explicit Converter(const SplitArguments& split) : split_(split) {}

    [[nodiscard]] const std::optional<std::string>& error() const { return error_; }

    // An absent option and a bad value both give nothing. Only error() tells them apart, so a
    // caller has to check it before it uses the results.
    std::optional<std::int64_t> whole(std::string_view name, std::int64_t lo, std::int64_t hi) {
        const auto text = split_.value(name);
        if (!text) return std::nullopt;
        return whole_text(name, *text, lo, hi);
    }

    // Both bounds are inclusive. Text that does not parse and a number out of range share one
    // message.
    std::optional<std::int64_t> whole_text(std::string_view name, const std::string& text,
                                           std::int64_t lo, std::int64_t hi) {
        const auto value = parse_int64(text);
        if (value && *value >= lo && *value <= hi) return value;
        fail(name, "expected a whole number from " + std::to_string(lo) + " to " +
                       std::to_string(hi) + ", got '" + text + "'");
        return std::nullopt;
    }

    // Takes the text itself because RATING is a positional and has no entry among the option
    // values.
    std::optional<double> real_text(std::string_view name, const std::string& text,
                                    std::optional<std::pair<double, double>> range) {
        const auto value = parse_real(text);
        // Without a range, isfinite is the only thing that keeps infinity and NaN from passing as
        // a rating or a minimum. A given range includes both of its ends.
        const bool in_range = value && std::isfinite(*value) &&
                              (!range || (*value >= range->first && *value <= range->second));
        if (in_range) return value;
        fail(name, range ? "expected a number from " + number_text(range->first) + " to " +
                               number_text(range->second) + ", got '" + text + "'"
                         : "expected a number, got '" + text + "'");
        return std::nullopt;
    }

    std::optional<double> real(std::string_view name,
                               std::optional<std::pair<double, double>> range = std::nullopt) {
        const auto text = split_.value(name);
        if (!text) return std::nullopt;
        return real_text(name, *text, range);
    }

    // With allow_empty, `--categories=` passes on an empty text, which differs from leaving the
    // option out. Without it, `--out=` is refused.
    std::optional<std::string> text(std::string_view name, bool allow_empty = true) {
        auto value = split_.value(name);
        if (value && !allow_empty && value->empty()) {
            fail(name, "expected a non-empty value");
            return std::nullopt;
        }
        return value;
    }

    // Later failures are dropped, so the order of conversions in a build function decides which
    // argument is named: with `--levels 0 --count 0` the message is about --levels.
    void fail(std::string_view name, const std::string& what) {
        if (!error_) error_ = "argument " + std::string(name) + ": " + what;
    }

  private:
    // std::to_string writes six decimals: 1.0 goes from "1.000000" through "1." to "1", and 0.25
    // ends as "0.25". The point stops the trimming, so the zero of a 10 survives.
    static std::string number_text(double value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.ends_with('.')) text.pop_back();
        return text;
    }

    const SplitArguments& split_;
    std::optional<std::string> error_;
};

// Fills in no command, so the action has to be read before the command is.
ParsedToolCommandLine usage_error(std::string program, std::string usage, std::string message) {
    ParsedToolCommandLine parsed;
    parsed.action = ParsedToolCommandLine::Action::UsageError;
    parsed.program = std::move(program);
    parsed.usage = std::move(usage);
    parsed.error = std::move(message);
    return parsed;
}

// Expects at least one name. For DESIGN_ID and RATING the text ends in "required: DESIGN_ID,
// RATING".
std::string required_error(const std::vector<std::string>& missing) {
    std::string text = "the following arguments are required: ";
    for (std::size_t i = 0; i < missing.size(); ++i) text += (i > 0 ? ", " : "") + missing[i];
    return text;
}

// `expected` is the number of positionals the command accepts, and the listing starts right after
// them: `top a.csv b c` gives "unrecognized arguments: b c".
std::string extra_positionals(const std::vector<std::string>& positionals, std::size_t expected) {
    std::string text = "unrecognized arguments:";
    for (std::size_t i = expected; i < positionals.size(); ++i) text += " " + positionals[i];
    return text;
}

// Checks go from shape to content: splitting error, stray positionals, missing options, then the
// values themselves.
std::variant<ToolCommand, std::string> batch_command(const SplitArguments& split) {
    if (split.error) return *split.error;
    if (!split.positionals.empty()) return extra_positionals(split.positionals, 0);
    std::vector<std::string> missing;
    // Collects every missing name before reporting, so `--levels 3 --out d` is told about
    // --max-nodes and --count in one message.
    for (const char* name : {"--levels", "--max-nodes", "--count", "--out"})
        if (!split.has(name)) missing.emplace_back(name);
    if (!missing.empty()) return required_error(missing);

    Converter convert(split);
    BatchSettings settings;
    // The 0 is a filler that lets the remaining conversions go on. It cannot leave this function:
    // the options are known to be present, and a failed conversion sets the error checked before
    // the return.
    settings.branch_levels = convert.whole("--levels", 1, TOOL_MAX_BRANCH_LEVELS).value_or(0);
    settings.max_nodes = convert.whole("--max-nodes", 1, MAX_GENERATED_NODES).value_or(0);
    settings.count = convert.whole("--count", 1, TOOL_MAX_DESIGNS).value_or(0);
    settings.output_folder = path_from_utf8(convert.text("--out", false).value_or(""));
    if (auto prefix = convert.text("--prefix", false)) {
        // Both separators are refused on every platform. The prefix begins the file names, so a
        // separator would turn part of it into a folder.
        if (prefix->find_first_of("/\\") != std::string::npos)
            convert.fail("--prefix",
                         "a name prefix cannot hold a folder separator, got '" + *prefix + "'");
        settings.name_prefix = *prefix;
    }
    // The lower bound of 0 means the cast to unsigned keeps the value. When the option is absent
    // the setting is left untouched.
    if (auto seed = convert.whole("--seed", 0, SEED_MAX))
        settings.seed = static_cast<std::uint64_t>(*seed);
    // Assigned even when absent: an unset ratio leaves the choice to the batch, whose default
    // depends on how many designs are rated high enough.
    settings.explore_ratio = convert.real("--explore", std::pair{0.0, 1.0});
    settings.idle_motion = !split.has("--no-idle-motion");
    if (auto ratings = convert.text("--ratings", false))
        settings.ratings_path = path_from_utf8(*ratings);
    // Has to come after the last conversion, because this is where the filler values above are
    // discarded.
    if (convert.error()) return *convert.error();
    return BatchCommand{std::move(settings)};
}

std::variant<ToolCommand, std::string> rate_command(const SplitArguments& split) {
    if (split.error) return *split.error;
    // In the order of the positionals, so the number given is also the index of the first missing
    // name: with FILE alone, the list from index 1 on is DESIGN_ID and RATING.
    const std::vector<std::string> names = {"FILE", "DESIGN_ID", "RATING"};
    if (split.positionals.size() < names.size())
        return required_error(
            {names.begin() + static_cast<std::ptrdiff_t>(split.positionals.size()), names.end()});
    if (split.positionals.size() > names.size()) return extra_positionals(split.positionals, 3);

    Converter convert(split);
    RateCommand command;
    command.ratings_file = path_from_utf8(split.positionals[0]);
    command.design_id = split.positionals[1];
    // No range is set: any finite number is accepted, including a negative one, which
    // split_arguments lets through as a positional.
    command.rating = convert.real_text("RATING", split.positionals[2], std::nullopt).value_or(0.0);
    // An option left out stays unset, and set_rating then leaves that cell as it is.
    command.categories = convert.text("--categories");
    command.notes = convert.text("--notes");
    if (convert.error()) return *convert.error();
    return command;
}

std::variant<ToolCommand, std::string> top_command(const SplitArguments& split) {
    if (split.error) return *split.error;
    if (split.positionals.empty()) return required_error({"FILE"});
    if (split.positionals.size() > 1) return extra_positionals(split.positionals, 1);

    Converter convert(split);
    TopCommand command;
    command.ratings_file = path_from_utf8(split.positionals[0]);
    // Falls back on the default held by TopCommand. A bad value takes the same route, but the
    // error check below then discards the command.
    command.min_rating = convert.real("--min").value_or(command.min_rating);
    // Starting at 1 rules out an empty listing by request and keeps a negative number from
    // reaching the unsigned cast.
    if (auto limit = convert.whole("--limit", 1, std::numeric_limits<std::int64_t>::max()))
        command.limit = static_cast<std::size_t>(*limit);
    if (convert.error()) return *convert.error();
    return command;
}

// One row of the command table: the name the user types, the texts shown for it, the options it
// accepts and the function that builds it. `usage` and `help` are references, so they must name
// strings that outlive the table, as the constants above do.
struct CommandSpec {
    std::string_view name;
    const std::string& usage;
    const std::string& help;
    std::vector<OptionSpec> options;
    // Gives the command, or the usage error's message as the string alternative.
    std::variant<ToolCommand, std::string> (*build)(const SplitArguments&);
};

// Built on the first call and kept until the program ends, so the reference stays valid. A new
// command needs a row here and also its name in TOOL_USAGE, TOOL_HELP and the two messages in
// parse_tool_command_line that list the choices.
const std::vector<CommandSpec>& command_specs() {
    static const std::vector<CommandSpec> specs = {
        {"batch",
         BATCH_USAGE,
         BATCH_HELP,
         {{"--levels"},
          {"--max-nodes"},
          {"--count"},
          {"--out"},
          {"--prefix"},
          {"--seed"},
          {"--explore"},
          {"--no-idle-motion", false},
          {"--ratings"}},
         batch_command},
        {"rate", RATE_USAGE, RATE_HELP, {{"--categories"}, {"--notes"}}, rate_command},
        {"top", TOP_USAGE, TOP_HELP, {{"--min"}, {"--limit"}}, top_command},
    };
    return specs;
}

}  // namespace

// Help follows two rules. Before the command name, an unknown option is an error even beside -h;
// after it, help wins over wrong arguments. `-h batch` shows the general help, `batch -h` that of
// the command.
ParsedToolCommandLine parse_tool_command_line(const std::vector<std::string>& args) {
    const std::string program(PROGRAM);
    // Options before the command: only help is known there.
    std::size_t first = 0;
    bool help = false;
    // Stops at the first argument without a leading dash, which is taken as the command name.
    // Neither "--" nor a negative number is accepted before it.
    for (; first < args.size() && args[first].starts_with('-'); ++first) {
        if (args[first] != "-h" && args[first] != "--help")
            return usage_error(program, TOOL_USAGE, "unrecognized arguments: " + args[first]);
        help = true;
    }
    if (help || first == args.size()) {
        if (!help) return usage_error(program, TOOL_USAGE, "choose a command: batch, rate or top");
        ParsedToolCommandLine parsed;
        parsed.action = ParsedToolCommandLine::Action::Help;
        parsed.program = program;
        parsed.usage = TOOL_USAGE;
        parsed.help = TOOL_HELP;
        return parsed;
    }

    const std::string& name = args[first];
    const auto& specs = command_specs();
    // Names must match exactly; abbreviations and other letter cases are not recognized.
    const auto spec = std::find_if(specs.begin(), specs.end(),
                                   [&](const CommandSpec& s) { return s.name == name; });
    if (spec == specs.end()) {
        return usage_error(program, TOOL_USAGE,
                           "argument command: invalid choice: '" + name +
                               "' (choose from 'batch', 'rate', 'top')");
    }
    // Errors from here on name the command as well, as in "solvane-hyperglyph rate: error: ...".
    const std::string command_program = program + " " + name;
    // `first` is a valid index here, so the span starts at the end at the latest and is empty when
    // nothing follows the command.
    const SplitArguments split = split_arguments(std::span(args).subspan(first + 1), spec->options);
    // Help answers even beside wrong arguments.
    if (split.help) {
        ParsedToolCommandLine parsed;
        parsed.action = ParsedToolCommandLine::Action::Help;
        parsed.program = command_program;
        parsed.usage = spec->usage;
        parsed.help = spec->help;
        return parsed;
    }
    auto built = spec->build(split);
    if (auto* error = std::get_if<std::string>(&built))
        return usage_error(command_program, spec->usage, std::move(*error));
    ParsedToolCommandLine parsed;
    parsed.program = command_program;
    parsed.usage = spec->usage;
    // The one path that fills in the command; help and usage errors return without it.
    parsed.command = std::move(std::get<ToolCommand>(built));
    return parsed;
}

}  // namespace solvane
