#include "bench_data.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace solvane::bench {

std::filesystem::path scene_path(int nodes) {
    const char* env = std::getenv("SOLVANE_BENCH_DATA");
    const std::filesystem::path folder = env != nullptr && *env != '\0'
                                             ? std::filesystem::path(env)
                                             : std::filesystem::path(SOLVANE_DEFAULT_BENCH_DATA);
    std::filesystem::create_directories(folder);
    const auto path = folder / ("scene_" + std::to_string(nodes) + ".csv");
    if (!std::filesystem::exists(path)) {
        const std::string partial = path.string() + ".part";
        std::string count = std::to_string(nodes);
        std::string script = SOLVANE_MAKE_SCENE;
        std::string python = "python3";
        std::string out = partial;
        char* argv[] = {python.data(), script.data(), count.data(), out.data(), nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("could not generate " + path.string());
        std::filesystem::rename(partial, path);
    }
    return path;
}

long peak_rss_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

long resident_bytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6)) * 1024L;
    return 0;
}

}  // namespace solvane::bench
