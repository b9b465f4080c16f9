#include "core/import/isolated_mesh_loader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/base/progress.h"
#include "core/import/mesh_reply.h"

extern char** environ;

namespace solvane {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Closes a descriptor once, whichever way the load ends.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    // Forgetting the number matters: the system may hand it out again, and a second close would
    // hit someone else's file.
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Waits for the worker and returns its wait status; a worker never outlives its load.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // Acts only when an exception leaves before wait(), for example when the reply cannot grow.
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            (void)wait();
        }
    }

    // Call it only before wait(): afterwards pid_ is -1, which the system call takes as every
    // process it may signal.
    void kill() const { ::kill(pid_, SIGKILL); }

    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // Once reaped, the process number can be reused, so the destructor must not signal it.
        pid_ = -1;
        return status;
    }

  private:
    pid_t pid_;
};

std::string failure_prefix(const std::string& shown) {
    return "Cannot read mesh file '" + shown + "': ";
}

// The worker's environment: this process's, with WORKER_SANITIZER_OPTIONS last in ASAN_OPTIONS
// (later options win), so that they hold whatever the caller set.
std::vector<std::string> worker_environment() {
    constexpr std::string_view ASAN = "ASAN_OPTIONS=";
    std::vector<std::string> environment;
    bool merged = false;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string variable(*entry);
        if (variable.starts_with(ASAN)) {
            if (variable.size() > ASAN.size()) variable += ':';
            variable += WORKER_SANITIZER_OPTIONS;
            merged = true;
        }
        environment.push_back(std::move(variable));
    }
    if (!merged) environment.push_back(std::string(ASAN) + std::string(WORKER_SANITIZER_OPTIONS));
    return environment;
}

pid_t spawn_worker(const MeshWorker& worker, const fs::path& path, int stdout_fd,
                   const std::string& shown) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string executable = worker.executable.native();
    const std::string argument = path.native();
    std::array<char*, 3> argv = {const_cast<char*>(executable.c_str()),
                                 const_cast<char*>(argument.c_str()), nullptr};
    std::vector<std::string> environment = worker_environment();
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int result =
        ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        throw Error(failure_prefix(shown) + "the mesh reader '" + path_to_utf8(worker.executable) +
                    "' cannot be started: " + std::generic_category().message(result));
    return pid;
}

// How often a waiting load tells its progress callback, which may cancel it.
constexpr std::chrono::milliseconds PROGRESS_INTERVAL{100};

// Everything the worker writes until it closes its output; false when the time runs out first.
// Throws LoadCancelled when `progress` asks to stop.
bool read_until_closed(int fd, Clock::time_point start, Clock::time_point deadline,
                       ProgressGate& progress, std::string& reply) {
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        progress.report(std::chrono::duration<double>(Clock::now() - start) /
                        std::chrono::duration<double>(deadline - start));
        const auto wait = progress.active() ? std::min(left, PROGRESS_INTERVAL) : left;
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(wait.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && wait < left) continue;
        // A failed poll or read cannot tell a hung worker from a slow one: both end it.
        if (ready <= 0) return false;
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        reply.append(buffer.data(), static_cast<std::size_t>(got));
    }
}

std::string seconds_text(std::chrono::milliseconds limit) {
    // Rounds to the nearest tenth: 1250 ms gives 13 and reads "1.3", 30000 ms gives 300 and reads
    // "30".
    const auto tenths = (limit.count() + 50) / 100;
    return std::to_string(tenths / 10) +
           (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "");
}

}  // namespace

MeshWorker default_mesh_worker() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path beside = self.parent_path() / MESH_WORKER_NAME;
        if (fs::is_regular_file(beside, ec)) return {std::move(beside)};
    }
    return {SOLVANE_MESH_WORKER_BUILD_PATH};
}

MeshData load_mesh_isolated(const fs::path& path, const MeshWorker& worker, ProgressFn progress) {
    const std::string shown = path_to_utf8(path);
    // The cheap checks stay in this process: most bad files never cost a worker.
    check_mesh_file(path);

    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0)
        throw Error(failure_prefix(shown) +
                    "no pipe to the mesh reader: " + std::generic_category().message(errno));
    Descriptor read_end(ends[0]);
    Descriptor write_end(ends[1]);
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + worker.time_limit;
    ProgressGate gate(std::move(progress));
    Child child(spawn_worker(worker, path, write_end.get(), shown));
    // Only the worker holds the write end now, so its exit closes the pipe.
    write_end.reset();

    std::string reply;
    // A cancel leaves by the exception; the child's destructor ends the worker.
    if (!read_until_closed(read_end.get(), start, deadline, gate, reply)) {
        child.kill();
        (void)child.wait();
        throw Error(failure_prefix(shown) + "reading took longer than " +
                    seconds_text(worker.time_limit) + " s and was stopped");
    }
    const int status = child.wait();
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        throw Error(failure_prefix(shown) + "the mesh reader crashed (signal " +
                    std::to_string(signal) + ", " + ::strsignal(signal) + ")");
    }
    if (WEXITSTATUS(status) != 0)
        throw Error(failure_prefix(shown) + "the mesh reader failed (exit status " +
                    std::to_string(WEXITSTATUS(status)) + ")");
    return decode_mesh_reply(reply, shown);
}

}  // namespace solvane
