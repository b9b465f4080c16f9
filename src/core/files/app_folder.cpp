/*
 * Separates a pure decision, choose_app_folder, from app_folder_for_executable, which gathers its
 * inputs from the environment, the user database and the folder's permissions, so the rule can be
 * run on made-up inputs.
 */
#include "core/files/app_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace solvane {

namespace {

// Folders the package manager owns: writing there as root pollutes the system, and as a user it
// fails. /usr covers /usr/local.
constexpr std::array<std::string_view, 5> SYSTEM_PREFIXES = {"/usr", "/opt", "/bin", "/sbin",
                                                             "/lib"};

bool is_under(const std::filesystem::path& path, const std::filesystem::path& prefix) {
    // Resolves ".." by spelling alone, without following symlinks: /opt/../home/x counts as
    // /home/x.
    const std::filesystem::path normal = path.lexically_normal();
    // Compares whole components, so /usr/bin is under /usr but /usrdata is not.
    return std::mismatch(prefix.begin(), prefix.end(), normal.begin(), normal.end()).first ==
           prefix.end();
}

// Copies the value, since a later change to the environment may invalidate getenv's pointer.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::filesystem::path home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    // An empty HOME counts as unset and ends up here too.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

}  // namespace

std::filesystem::path choose_app_folder(const AppFolderInputs& inputs) {
    const bool system =
        std::any_of(SYSTEM_PREFIXES.begin(), SYSTEM_PREFIXES.end(), [&](std::string_view prefix) {
            return is_under(inputs.executable_folder, std::filesystem::path(prefix));
        });
    // Writability alone is not enough: root can usually write to /usr/bin, yet must still be sent
    // on.
    if (!system && inputs.executable_folder_writable) return inputs.executable_folder;
    // The base directory rules ignore a relative value.
    if (inputs.xdg_data_home && std::filesystem::path(*inputs.xdg_data_home).is_absolute())
        return std::filesystem::path(*inputs.xdg_data_home) / "Solvane";
    return inputs.home / ".local" / "share" / "Solvane";
}

std::filesystem::path app_folder_for_executable(const std::filesystem::path& executable_folder) {
    // access tests the real user's rights, not the effective user's; a folder that does not exist
    // counts as not writable.
    return choose_app_folder({
        .executable_folder = executable_folder,
        .executable_folder_writable = ::access(executable_folder.c_str(), W_OK) == 0,
        .xdg_data_home = environment("XDG_DATA_HOME"),
        .home = home_folder(),
    });
}

}  // namespace solvane
