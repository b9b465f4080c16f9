#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "data_import/import_data.h"

namespace solvane {

inline constexpr int IMPORT_EXIT_DONE = 0;
inline constexpr int IMPORT_EXIT_BAD_FILE = 1;
inline constexpr int IMPORT_EXIT_BAD_ARGUMENTS = 2;

struct ImportCommand {
    ImportOptions options;
    std::filesystem::path out;
    // --map-color, --map-size, --map-shape: mappings applied to the imported nodes (and saved
    // in the World row) before the file is written.
    std::array<std::optional<std::string>, 3> maps{};
};

struct ParsedImportCommandLine {
    enum class Action { Run, Help, Fail };
    Action action = Action::Fail;
    std::optional<ImportCommand> command;
    std::string error;  // for Fail
};

[[nodiscard]] ParsedImportCommandLine parse_import_command_line(
    const std::vector<std::string>& args);
[[nodiscard]] std::string import_tool_help();

// Runs the tool: 0 done, 1 the input is wrong (the message names the file, line and cause),
// 2 bad arguments.
int run_import_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace solvane
