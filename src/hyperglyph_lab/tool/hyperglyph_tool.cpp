/*
 * Runs one command line from parsed arguments to exit code: it generates a batch of designs, rates
 * one, or lists the best rated. Parsing settles help and usage errors first; otherwise the
 * command's type picks the `run` overload that does the work and prints to `out`. Failures inside
 * a command travel as exceptions and become one line on `err`.
 */
#include "hyperglyph_lab/tool/hyperglyph_tool.h"

#include <filesystem>
#include <ostream>

#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/files/file_budgets.h"
#include "hyperglyph_lab/batch.h"
#include "hyperglyph_lab/ratings_store.h"
#include "hyperglyph_lab/tool/hyperglyph_tool_args.h"

namespace solvane {

namespace {

constexpr int EXIT_FAILED = 1;
// Kept apart from EXIT_FAILED so a script can tell a refused command line from a command that
// failed while running.
constexpr int EXIT_USAGE = 2;

std::string cell(const RatingsRow& row, std::string_view column) {
    return ratings_cell(row, column).value_or("");
}

// Rating and listing work on an existing file: the store would otherwise create an empty one.
RatingsStore existing_store(const std::filesystem::path& path) {
    std::error_code ec;
    const auto refuse = [&](const std::string& why) {
        throw Error("Cannot read the ratings file '" + path_to_utf8(path) + "': " + why);
    };
    if (!std::filesystem::exists(path, ec)) refuse("no such file");
    try {
        // A refusal is caught and reworded, so it reads like the missing file case above and names
        // the path.
        check_regular_file(path, RATINGS_FILE_BUDGET);
    } catch (const FileRefused& refused) {
        refuse(refused.reason());
    }
    // The file exists by now, so the constructor returns early and creates nothing.
    return RatingsStore(path);
}

void run(const BatchCommand& command, std::ostream& out) {
    const BatchSettings& settings = command.settings;
    // Printing starts only after the whole batch has returned, so a batch that fails lists no
    // designs, even if some were already written.
    const std::vector<RatingsRow> rows = generate_batch(settings);
    for (const RatingsRow& row : rows) {
        out << cell(row, "design_id") << "  " << cell(row, "actual_node_count") << " node(s)  "
            << cell(row, "generation_mode");
        if (const std::string parent = cell(row, "parent_design_id"); !parent.empty())
            out << " from " << parent;
        out << '\n';
    }
    // Falls back the way BatchSettings describes, so the summary names a ratings file even when
    // none was given.
    const std::filesystem::path ratings =
        settings.ratings_path.value_or(default_ratings_path(settings.output_folder));
    out << "Wrote " << rows.size() << " design(s) to " << path_to_utf8(settings.output_folder)
        << "; ratings in " << path_to_utf8(ratings) << '\n';
}

void run(const RateCommand& command, std::ostream& out) {
    // An unknown design id throws here, before the confirmation below is printed.
    existing_store(command.ratings_file)
        .set_rating(command.design_id, command.rating, command.categories, command.notes);
    out << "Rated " << command.design_id << ' ' << rating_text(command.rating) << " in "
        << path_to_utf8(command.ratings_file) << '\n';
}

void run(const TopCommand& command, std::ostream& out) {
    // Rows arrive already filtered, sorted and cut to the limit, so they are printed as they come.
    const std::vector<RatingsRow> top =
        existing_store(command.ratings_file).top_designs(command.min_rating, command.limit);
    if (top.empty()) {
        out << "No design in " << path_to_utf8(command.ratings_file) << " is rated "
            << rating_text(command.min_rating) << " or more.\n";
        return;
    }
    for (const RatingsRow& row : top)
        out << cell(row, "rating") << '\t' << cell(row, "design_id") << '\t'
            << cell(row, "recipe_json") << '\n';
}

}  // namespace

int run_hyperglyph_tool(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    const ParsedToolCommandLine parsed = parse_tool_command_line(args);
    switch (parsed.action) {
        case ParsedToolCommandLine::Action::Help:
            out << parsed.help;
            return 0;
        case ParsedToolCommandLine::Action::UsageError:
            err << parsed.usage << parsed.program << ": error: " << parsed.error << '\n';
            return EXIT_USAGE;
        case ParsedToolCommandLine::Action::Run:
            break;
    }
    try {
        // The parser must have set `command` whenever the action is Run, since it is dereferenced
        // unchecked. Each command type needs its own `run` overload, or this does not compile.
        std::visit([&](const auto& command) { run(command, out); }, *parsed.command);
    } catch (const std::exception& error) {
        // Core errors carry their file and cause; anything else is reported the same way.
        out.flush();
        // With `out` flushed first, lines a command already printed appear before its error when
        // both streams share a terminal.
        err << parsed.program << ": error: " << error.what() << '\n';
        return EXIT_FAILED;
    }
    return 0;
}

}  // namespace solvane
