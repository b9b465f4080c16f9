#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace solvane {

// What decides the application folder (quick saves, the default "media" folder).
struct AppFolderInputs {
    std::filesystem::path executable_folder;
    bool executable_folder_writable = false;
    std::optional<std::string> xdg_data_home{};  // $XDG_DATA_HOME, when set
    std::filesystem::path home{};                // the user's home folder
};

// The executable's own folder, unless it is installed under a system prefix (/usr, /opt, ...) or
// the user may not write there: then the user's data folder, "$XDG_DATA_HOME/Solvane" (an unset,
// empty or relative value means "~/.local/share"). Nothing is created here.
[[nodiscard]] std::filesystem::path choose_app_folder(const AppFolderInputs& inputs);

// The same for a real executable folder, reading the environment and the folder's permissions.
[[nodiscard]] std::filesystem::path app_folder_for_executable(
    const std::filesystem::path& executable_folder);

}  // namespace solvane
