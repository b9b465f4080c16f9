#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hyperglyph_lab/batch.h"

namespace solvane {

// Bounds the command line puts on a batch, so that a typing slip cannot ask for a design or a
// batch of unbounded size.
inline constexpr std::int64_t TOOL_MAX_BRANCH_LEVELS = 100;
inline constexpr std::int64_t TOOL_MAX_DESIGNS = 100'000;

struct BatchCommand {
    BatchSettings settings;
};

struct RateCommand {
    std::filesystem::path ratings_file;
    std::string design_id;
    double rating = 0.0;
    std::optional<std::string> categories{};
    std::optional<std::string> notes{};
};

struct TopCommand {
    std::filesystem::path ratings_file;
    double min_rating = 7.0;
    std::size_t limit = 10;
};

using ToolCommand = std::variant<BatchCommand, RateCommand, TopCommand>;

struct ParsedToolCommandLine {
    enum class Action { Run, Help, UsageError };
    Action action = Action::Run;
    std::optional<ToolCommand> command{};  // for Run
    std::string program;  // "solvane-hyperglyph", or with the command: "solvane-hyperglyph rate"
    std::string usage;    // usage line(s) of that program
    std::string help;     // for Help
    std::string error;    // for UsageError
};

// Parses the arguments after the executable's name.
[[nodiscard]] ParsedToolCommandLine parse_tool_command_line(const std::vector<std::string>& args);

}  // namespace solvane
