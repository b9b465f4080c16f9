#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "support/temp_dir.h"

namespace solvane::test {

// While alive, no write may take any file past `bytes`: the write fails with EFBIG, as on a disk
// that fills up part-way through a save. Root is bound by the limit too, so this works in CI where
// permissions do not. SIGXFSZ, which would otherwise kill the process, is ignored meanwhile.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0)
            throw std::runtime_error("getrlimit(RLIMIT_FSIZE) failed");
        saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = std::min(bytes, saved_.rlim_max);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::signal(SIGXFSZ, saved_handler_);
            throw std::runtime_error("setrlimit(RLIMIT_FSIZE) failed");
        }
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, saved_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*saved_handler_)(int) = SIG_DFL;
};

// The names in `folder`, sorted: a failed save must leave exactly those it found.
inline std::vector<std::string> file_names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What the user reads when a disk fills up: the system's own words for EFBIG.
inline std::string file_too_large_text() {
    return std::strerror(EFBIG);
}

// Runs `write`, which writes `target` (existing or not) with more than `limit` bytes, under a
// file-size limit of `limit` bytes, and checks what a failed save must leave: an Error naming the
// file and the reason, the old file byte for byte (or still none), and no other file beside it.
inline void expect_failed_write_keeps_file(const std::filesystem::path& target, rlim_t limit,
                                           const std::function<void()>& write) {
    const std::string before = read_file(target);
    const std::vector<std::string> names = file_names_in(target.parent_path());
    try {
        const FileSizeLimit full_disk(limit);
        write();
        ADD_FAILURE() << "a write past the file-size limit reported success";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(target.filename().string()), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find(file_too_large_text()), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_file(target), before) << "the previous file must survive byte for byte";
    EXPECT_EQ(file_names_in(target.parent_path()), names) << "no temporary may be left";
}

}  // namespace solvane::test
