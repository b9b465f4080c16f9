#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

namespace solvane::test {

// What one run in a child process cost: its resident memory before the run, its peak during it,
// and how it ended.
struct ChildMemory {
    long baseline_bytes = 0;
    long peak_bytes = 0;
    bool returned = false;  // false: `run` threw (an answer, not a fault, for a reader's Error)
    [[nodiscard]] long added_bytes() const { return peak_bytes - baseline_bytes; }
};

// Resident memory of this process now, in bytes.
inline long resident_bytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6)) * 1024L;
    return 0;
}

// Runs `run` in a forked child and returns the peak resident memory the kernel reports for it,
// so that what the test process allocated earlier and freed does not count. The child starts at
// the parent's current resident memory: it sends that baseline through a pipe before the run.
// Fails when the child dies of a signal (a crash is a fault, an exception is an answer).
inline ChildMemory measure_in_child(const std::function<void()>& run) {
    int channel[2];
    if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(channel[0]);
        const long baseline = resident_bytes();
        bool returned = true;
        try {
            run();
        } catch (const std::exception&) {
            returned = false;
        }
        const bool sent = ::write(channel[1], &baseline, sizeof baseline) == sizeof baseline;
        ::_exit(sent ? (returned ? 0 : 1) : 2);
    }
    ::close(channel[1]);
    ChildMemory result;
    const bool received = ::read(channel[0], &result.baseline_bytes,
                                 sizeof result.baseline_bytes) == sizeof result.baseline_bytes;
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait4 failed");
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1 || !received)
        throw std::runtime_error("the child did not finish its run (status " +
                                 std::to_string(status) + ")");
    result.returned = WEXITSTATUS(status) == 0;
    result.peak_bytes = usage.ru_maxrss * 1024L;
    return result;
}

}  // namespace solvane::test
