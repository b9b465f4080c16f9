#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace solvane::test {

// A named pipe nobody writes to: a reader that opens it blocking waits for good.
inline std::filesystem::path make_fifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    return path;
}

// A link to /dev/zero: endless bytes under an ordinary-looking name.
inline std::filesystem::path link_to_zero(const std::filesystem::path& path) {
    std::filesystem::create_symlink("/dev/zero", path);
    return path;
}

// A listening Unix socket bound at `path`; the descriptor is closed when the holder goes.
class BoundSocket {
  public:
    explicit BoundSocket(const std::filesystem::path& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind a socket");
    }
    ~BoundSocket() { ::close(fd_); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

  private:
    int fd_ = -1;
};

// A file of `size` bytes that takes no room on disk: `head` and then zeros (a hole).
inline std::filesystem::path sparse_file(const std::filesystem::path& path, std::uint64_t size,
                                         std::string_view head = {}) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    const bool ok = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                    ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot size " + path.string());
    return path;
}

}  // namespace solvane::test
