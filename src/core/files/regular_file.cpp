#include "core/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/base/error.h"
#include "core/base/path_text.h"

namespace solvane {

namespace {

[[noreturn]] void refuse(const std::filesystem::path& path, const std::string& why) {
    throw FileRefused("Cannot read '" + path_to_utf8(path) + "': " + why, why);
}

// What a file that is not a regular one is, in words.
std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

RegularFile::RegularFile(const std::filesystem::path& path, std::optional<FileBudget> budget)
    : path_(path) {
    // Opening some devices does something (a tape rewinds, a modem hangs up): what the name
    // shows is checked first, without opening it.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
        refuse(path, "it is " + kind_of(named.st_mode) + ", not a file");
    // O_NONBLOCK makes opening a pipe without a writer return at once instead of waiting for one;
    // the kind is then read from the descriptor itself, so a link swapped meanwhile changes
    // nothing.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        const int error = errno;
        refuse(path, error == ENXIO ? "it is a socket, not a file" : std::strerror(error));
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        refuse(path, std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        refuse(path, "it is " + kind_of(info.st_mode) + ", not a file");
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    if (budget && size_ > budget->bytes) {
        ::close(fd_);
        refuse(path, "it is " + byte_size_text(size_) + ", more than the " +
                         byte_size_text(budget->bytes) + " " + std::string(budget->what) +
                         " may hold");
    }
    // Reads of a regular file never block; clearing the flag keeps it that way on filesystems
    // (FUSE, NFS) that would otherwise answer EAGAIN.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), size_(other.size_) {
    other.fd_ = -1;
}

std::size_t RegularFile::read_at(char* into, std::size_t bytes, std::uint64_t offset) const {
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n =
            ::pread(fd_, into + done, bytes - done, static_cast<off_t>(offset + done));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            refuse(path_, std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::string RegularFile::read_all() const {
    std::string text(static_cast<std::size_t>(read_bound()), '\0');
    text.resize(read_at(text.data(), text.size(), 0));
    return text;
}

int RegularFile::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::string read_regular_file(const std::filesystem::path& path, std::optional<FileBudget> budget) {
    return RegularFile(path, budget).read_all();
}

void check_regular_file(const std::filesystem::path& path, std::optional<FileBudget> budget) {
    (void)RegularFile(path, budget);
}

std::string byte_size_text(std::uint64_t bytes) {
    constexpr const char* units[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    if (value == static_cast<double>(static_cast<std::uint64_t>(value)))
        std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace solvane
