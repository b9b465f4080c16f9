/*
 * Supplies scene files that are generated once and reused by later runs, and reads this process's
 * memory use from the system.
 */
#include "bench_data.h"

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/records/synthetic_scene.h"

namespace solvane::bench {

std::filesystem::path scene_path(int nodes, bool spheres) {
    const char* env = std::getenv("SOLVANE_BENCH_DATA");
    // A variable that is set but empty counts as unset.
    const std::filesystem::path folder = env != nullptr && *env != '\0'
                                             ? std::filesystem::path(env)
                                             : std::filesystem::path(SOLVANE_DEFAULT_BENCH_DATA);
    std::filesystem::create_directories(folder);
    const auto path =
        folder / ("synthetic_" + std::to_string(nodes) + (spheres ? "_spheres" : "") + "_node.csv");
    // An existing file is taken as it is, so a change to the generator shows only after the old
    // file is deleted.
    if (!std::filesystem::exists(path)) {
        // Written beside and renamed, so that an interrupted run never leaves half a scene.
        auto partial = path;
        partial += ".part";
        write_synthetic_scene(partial, {.nodes = nodes, .spheres = spheres});
        std::filesystem::rename(partial, path);
    }
    return path;
}

long peak_rss_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in units of 1024 bytes.
    return usage.ru_maxrss * 1024L;
}

long resident_bytes() {
    std::ifstream status("/proc/self/status");
    // For "VmRSS: 5120 kB", stol skips the blanks and stops at the unit, giving 5120 * 1024 =
    // 5242880 bytes.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6)) * 1024L;
    return 0;
}

}  // namespace solvane::bench
