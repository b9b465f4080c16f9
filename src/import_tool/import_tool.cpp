/*
 * Turns a command line into an import: parses the options, reads the input into nodes, applies the
 * requested mappings, then saves a node file with its tag file and prints a summary. The parser
 * prints nothing; it returns a complete command, a request for help or one error text, and
 * run_import_tool turns that into output and an exit code. Mapping specs pass through the parser
 * as plain text, because checking them needs the imported nodes. Both saves come after all
 * mappings, so a refused spec ends the run before either one.
 */
#include "import_tool/import_tool.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ostream>

#include "core/base/ascii_case.h"
#include "core/base/error.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "core/mapping/mapping_change.h"
#include "core/mapping/mapping_option.h"
#include "core/spatial/topology.h"

namespace solvane {

namespace {

// The mapping options, in target order (colour, size, shape).
constexpr std::array<std::string_view, 3> MAP_OPTIONS = {"--map-color", "--map-size",
                                                         "--map-shape"};

// Heads the help and also precedes the error message when the parser refuses a command line, so it
// has to end with a newline.
constexpr std::string_view USAGE =
    "usage: solvane-import [-h] INPUT --out SCENE_node.csv [--format FORMAT]\n"
    "                      [--id COL --parent COL | --source COL --target COL] [--label COL]\n"
    "                      [--layout tree|force|none] [--shape SHAPE] [--topology TOPO]\n"
    "                      [--seed N] [--map-color SPEC] [--map-size SPEC] [--map-shape SPEC]\n";

// A label's name without its note in brackets: "Sphere (KML)" -> "sphere".
std::string short_name(std::string_view label) {
    // Without a bracket, find gives npos and substr(0, npos) keeps the whole label.
    const std::size_t bracket = label.find(" (");
    return ascii_lower(label.substr(0, bracket));
}

// A shape or topology by its code or its label (in any case, with or without the note in
// brackets, blanks or dashes for spaces).
template <std::size_t N>
std::optional<std::int64_t> code_of(std::string_view word,
                                    const std::array<std::string_view, N>& labels) {
    // The word counts as a code only if from_chars uses all of it: "3" is a number, while "3d"
    // stops after one character and is looked up as a name. A whole number outside 0 to N - 1,
    // such as -1, is refused without trying the names.
    std::int64_t code = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), code);
    if (error == std::errc() && end == word.data() + word.size())
        return code >= 0 && code < std::int64_t(N) ? std::optional(code) : std::nullopt;
    // "cube-wire" and "cube_wire" both become "cube wire", which matches a label "Cube Wire" once
    // that is in lower case too.
    std::string wanted = ascii_lower(word);
    std::replace(wanted.begin(), wanted.end(), '-', ' ');
    std::replace(wanted.begin(), wanted.end(), '_', ' ');
    // Labels are tried in code order and the first match wins. When two labels differ only in
    // their note, the short name gives the lower code, and the full label is needed to reach the
    // other.
    for (std::size_t i = 0; i < N; ++i)
        if (ascii_lower(labels[i]) == wanted || short_name(labels[i]) == wanted)
            return static_cast<std::int64_t>(i);
    return std::nullopt;
}

// "0 Cube Wire, 1 Cube, ..." in lines of the help's width, each after the options' indent.
template <std::size_t N>
std::string names_of(const std::array<std::string_view, N>& labels) {
    // The indent is the column where the help's option descriptions start; the width counts from
    // the left edge and includes the indent.
    constexpr std::size_t indent = 24, width = 92;
    std::string names(indent, ' ');
    std::size_t line = indent;
    for (std::size_t i = 0; i < N; ++i) {
        const std::string name =
            std::to_string(i) + " " + std::string(labels[i]) + (i + 1 < N ? "," : "");
        // The extra 1 is the space before the name. After "0 Cube Wire," the line stands at 24 +
        // 12 = 36, and "1 Cube," would bring it to 36 + 1 + 7 = 44, so it stays on the line. The
        // first name on a line never causes a break, however long it is, so no empty line can
        // appear.
        if (line > indent && line + 1 + name.size() > width) {
            names += "\n" + std::string(indent, ' ');
            line = indent;
        } else if (line > indent) {
            names += ' ';
            ++line;
        }
        names += name;
        line += name.size();
    }
    return names;
}

// Leaves the command empty, so a caller has to look at the action before reading it.
ParsedImportCommandLine fail(std::string why) {
    ParsedImportCommandLine parsed;
    parsed.action = ParsedImportCommandLine::Action::Fail;
    parsed.error = std::move(why);
    return parsed;
}

}  // namespace

// The shape and topology lists come from the same label arrays that code_of searches, so the names
// shown and the names accepted stay in step. The formats and layouts are typed out here and again
// in the parser's error messages, so a new one has to be added in both places.
std::string import_tool_help() {
    std::string help(USAGE);
    help +=
        "\n"
        "Makes a Solvane scene (a node file and its tag file) from a table, a tree, a graph or\n"
        "a folder, with every node laid out over its parent's topology.\n"
        "\n"
        "positional arguments:\n"
        "  INPUT                 the file or folder to import\n"
        "\n"
        "options:\n"
        "  -h, --help            show this help and exit\n"
        "  --out SCENE_node.csv  the node file to write; its name ends in node.csv, and the tag\n"
        "                        file is written beside it (SCENE_tag.csv)\n"
        "  --format FORMAT       auto (default: by the name, then the content), table (CSV, TSV "
        "or\n"
        "                        semicolon separated: a tree by its id and parent columns, or a\n"
        "                        graph by its source and target columns), edges (a table read as\n"
        "                        an edge list), json (nested \"children\", or \"nodes\" and\n"
        "                        \"links\"), graphml, gexf, dot, newick, folder\n"
        "  --id COL              tables: the column of each row's id (default: id, node or key)\n"
        "  --parent COL          tables: the column of its parent's id (default: parent,\n"
        "                        parent_id or parentid); an empty parent makes a root\n"
        "  --source COL          edge lists: the column of an edge's first end (default: source,\n"
        "                        from or src; else the first column)\n"
        "  --target COL          edge lists: the column of its other end (default: target, to or\n"
        "                        dst; else the second column)\n"
        "  --label COL           tables: the column shown as each node's text (default: label,\n"
        "                        name or title)\n"
        "  --layout KIND         tree (default: children spread over their parent's topology),\n"
        "                        force (force-directed, for graphs), none (everything at the\n"
        "                        origin)\n"
        "  --shape SHAPE         the glyphs' shape, by code or name (default: Sphere):\n" +
        names_of(GEO_LABELS) +
        "\n"
        "  --topology TOPO       how each node lays out its children, by code or name (default:\n"
        "                        Sphere):\n" +
        names_of(TOPO_LABELS) +
        "\n"
        "  --seed N              the seed of the force layout (default: 1)\n"
        "  --map-color SPEC      colour the nodes by a column: COLUMN[:OPTION]..., options\n"
        "                        linear|log|sqrt|quantile, numeric|categorical, a palette\n"
        "                        (viridis, cividis, magma, greys, blue_white_red, okabe_ito),\n"
        "                        min=V, max=V, centre=V, top=N; saved with the scene\n"
        "  --map-size SPEC       size the nodes by a column (also size=MIN..MAX)\n"
        "  --map-shape SPEC      shape the nodes by a column's categories\n"
        "\n"
        "Every other column or attribute becomes an extra column of the nodes; the input's own id\n"
        "is kept in source_id. Edges the tree does not use become Link nodes (type 7, far end in\n"
        "child_id), so that no edge is lost.\n"
        "\n"
        "exit status: 0 done, 1 the input is wrong (the message names the file, the line and the\n"
        "cause), 2 bad arguments.\n";
    return help;
}

// Reads the words once from left to right and stops at the first mistake or the first -h,
// whichever comes earlier. A repeated option overwrites its earlier value, while a second INPUT is
// an error.
ParsedImportCommandLine parse_import_command_line(const std::vector<std::string>& args) {
    ImportCommand command;
    // Optional, so that a path that was not given can be told from one that was.
    std::optional<std::filesystem::path> input, out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string word = args[i];
        if (word == "-h" || word == "--help") {
            ParsedImportCommandLine parsed;
            parsed.action = ParsedImportCommandLine::Action::Help;
            return parsed;
        }
        // Only two dashes start an option; a word such as "-" is taken as INPUT.
        if (!word.starts_with("--")) {
            if (input) return fail("unexpected argument " + word);
            input = word;
            continue;
        }
        std::optional<std::string> value;
        // Splits at the first equals sign only, since a mapping spec may hold more of them:
        // "--map-color=age:min=0" gives the option "--map-color" and the value "age:min=0". The
        // value is copied before the word is cut short.
        if (const std::size_t equals = word.find('='); equals != std::string::npos) {
            value = word.substr(equals + 1);
            word.resize(equals);
        }
        // Prefers the value after the equals sign; otherwise it uses the next word and advances i,
        // so that the loop does not read that word again as an option or INPUT.
        const auto take = [&]() -> std::optional<std::string> {
            if (value) return value;
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        // The value is fetched before the option's name is looked at, so every option handled
        // below takes one. A flag without a value has to be handled above this point, as -h is.
        const std::optional<std::string> argument = take();
        if (!argument) return fail("argument " + word + ": expected one value");
        const std::string& a = *argument;
        // A reference, so that the column names set below land in the command itself.
        TableRoles& roles = command.options.roles;
        if (word == "--out") {
            out = a;
        } else if (word == "--format") {
            const auto format = format_from_name(ascii_lower(a));
            if (!format)
                return fail("argument --format: invalid choice '" + a +
                            "' (choose from auto, table, edges, json, graphml, gexf, dot, "
                            "newick, folder)");
            command.options.format = *format;
        } else if (word == "--id") {
            roles.id = a;
        } else if (word == "--parent") {
            roles.parent = a;
        } else if (word == "--source") {
            roles.source = a;
        } else if (word == "--target") {
            roles.target = a;
        } else if (word == "--label") {
            roles.label = a;
        } else if (word == "--layout") {
            const std::string kind = ascii_lower(a);
            if (kind == "tree")
                command.options.layout = ImportLayout::Tree;
            else if (kind == "force")
                command.options.layout = ImportLayout::Force;
            else if (kind == "none")
                command.options.layout = ImportLayout::None;
            else
                return fail("argument --layout: invalid choice '" + a +
                            "' (choose from tree, force, none)");
        } else if (word == "--shape") {
            // The code is the label's position in its array, and that number is what the style
            // stores.
            const auto code = code_of(a, GEO_LABELS);
            if (!code) return fail("argument --shape: unknown shape '" + a + "'");
            command.options.style.geometry = *code;
        } else if (word == "--topology") {
            const auto code = code_of(a, TOPO_LABELS);
            if (!code) return fail("argument --topology: unknown topology '" + a + "'");
            command.options.style.topology = *code;
        } else if (word == "--seed") {
            // The seed is unsigned, so from_chars refuses "-1". Trailing characters, as in "12x",
            // an empty value and a number too large for 64 bits are refused as well.
            std::uint64_t seed = 0;
            const auto [end, error] = std::from_chars(a.data(), a.data() + a.size(), seed);
            if (error != std::errc() || end != a.data() + a.size())
                return fail("argument --seed: '" + a + "' is not a whole number");
            command.options.seed = seed;
        } else if (const auto target = std::find(MAP_OPTIONS.begin(), MAP_OPTIONS.end(), word);
                   target != MAP_OPTIONS.end()) {
            // The position in MAP_OPTIONS becomes the slot in maps, and run_import_tool later
            // casts the slot to a MapTarget. The order of the options therefore has to follow that
            // enumeration.
            command.maps[static_cast<std::size_t>(target - MAP_OPTIONS.begin())] = a;
        } else {
            return fail("unrecognized argument " + word);
        }
    }
    // Checks that involve the whole command wait until all words are read, so the options may come
    // in any order.
    if (!input) return fail("the following arguments are required: INPUT");
    if (!out) return fail("the following arguments are required: --out");
    const TableRoles& roles = command.options.roles;
    if ((roles.id || roles.parent) && roles.is_edge_list())
        return fail("--id and --parent (a tree) cannot go with --source and --target (a graph)");
    // Tested here so that a bad name is refused before any import work, and so that
    // run_import_tool can dereference the companion path without testing it again.
    if (!companion_tag_path(*out))
        return fail("argument --out: '" + out->string() +
                    "' must end in node.csv (e.g. scene_node.csv), so that its tag file can "
                    "sit beside it");
    command.options.input = *input;
    command.out = *out;
    ParsedImportCommandLine parsed;
    parsed.action = ParsedImportCommandLine::Action::Run;
    parsed.command = std::move(command);
    return parsed;
}

// Works in the order parse, import, map, save, report. Each stage that fails writes to err and
// returns at once, so the summary on out appears only after both saves have returned.
int run_import_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedImportCommandLine parsed = parse_import_command_line(args);
    if (parsed.action == ParsedImportCommandLine::Action::Help) {
        out << import_tool_help();
        return IMPORT_EXIT_DONE;
    }
    if (parsed.action == ParsedImportCommandLine::Action::Fail) {
        err << USAGE << "solvane-import: error: " << parsed.error << "\n";
        return IMPORT_EXIT_BAD_ARGUMENTS;
    }
    // Only the Run action carries a command, and the other two have returned above.
    const ImportCommand& command = *parsed.command;
    ImportResult result;
    try {
        result = import_data(command.options);
    } catch (const Error& error) {
        err << "solvane-import: " << error.what() << "\n";
        return IMPORT_EXIT_BAD_FILE;
    }
    // These lines are held back until the files are saved, so that a run that fails later does not
    // announce its mappings.
    std::vector<std::string> mapped;
    // Mappings run in target order (colour, size, shape), whatever their order on the command
    // line, and each works on the nodes as the one before left them.
    for (std::size_t target = 0; target < command.maps.size(); ++target) {
        const std::optional<std::string>& spec = command.maps[target];
        if (!spec) continue;
        try {
            // The spec is first checked here, against the imported nodes.
            const MappingSettings settings =
                parse_mapping_option(result.nodes, static_cast<MapTarget>(target), *spec);
            const Legend legend = apply_mapping(result.nodes, settings);
            std::string line = "Mapped " + std::string(MAP_TARGET_NAMES[target]) + " by " +
                               column_label(settings.column) + ": " +
                               std::to_string(legend.mapped) + " node(s)";
            // The missing count is added only when there is one, as in "8 node(s), 2 with a
            // missing value".
            if (legend.missing > 0)
                line += ", " + std::to_string(legend.missing) + " with a missing value";
            mapped.push_back(line);
        } catch (const Error& error) {
            // Names the option and repeats its spec, since up to three may have been given. The
            // exit code is that for bad arguments even though the import itself worked.
            err << "solvane-import: " << MAP_OPTIONS[target] << " " << *spec << ": " << error.what()
                << "\n";
            return IMPORT_EXIT_BAD_ARGUMENTS;
        }
    }
    try {
        save_node_csv(result.nodes, command.out);
        // The parser accepted --out only when this path exists, so the dereference holds.
        save_tag_csv(result.nodes, *companion_tag_path(command.out));
    } catch (const Error& error) {
        err << "solvane-import: " << error.what() << "\n";
        return IMPORT_EXIT_BAD_FILE;
    }
    // Edges outside the tree are present as Link nodes, so counting those splits the edge total:
    // with 10 edges and 3 Link nodes the summary reads "7 in the tree, 3 as links".
    std::size_t links = 0;
    for (const NodePtr& node : result.nodes) links += node->type == NODE_TYPE_LINK ? 1 : 0;
    out << "Imported " << result.vertices << " node(s) and " << result.edges << " edge(s) ("
        << result.edges - links << " in the tree, " << links << " as links) from "
        << command.options.input.string() << " (" << format_name(result.format) << ") to "
        << command.out.string() << "\n";
    for (const std::string& line : mapped) out << line << "\n";
    // The importer's notes come last, after the summary and the mapping lines.
    for (const std::string& line : describe_notes(result.notes)) out << "Note: " << line << "\n";
    return IMPORT_EXIT_DONE;
}

}  // namespace solvane
