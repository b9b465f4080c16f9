/*
 * Finds the application's folder from the running executable's real path, with the current
 * directory as the fallback when that path cannot be resolved.
 */
#include "gl/window/window_settings.h"

#include <algorithm>
#include <system_error>

#include "core/files/app_folder.h"

namespace solvane {

std::filesystem::path default_app_dir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
#if defined(SOLVANE_SOURCE_DIR) && defined(SOLVANE_BINARY_DIR)
    // A build inside the development tree counts the tree's top folder as its own.
    const auto build = std::filesystem::weakly_canonical(SOLVANE_BINARY_DIR, ec);
    // Compares whole path components: a build folder /a/build contains /a/build/bin/app but not
    // /a/build2/app.
    const bool inside_build =
        !ec &&
        std::mismatch(build.begin(), build.end(), exe.begin(), exe.end()).first == build.end();
    if (inside_build && std::filesystem::is_directory(SOLVANE_SOURCE_DIR, ec))
        return SOLVANE_SOURCE_DIR;
#endif
    return app_folder_for_executable(exe.parent_path());
}

}  // namespace solvane
