/*
 * Turns fuzzer bytes into files that readers can open by path. The folder's name carries the
 * process id, and the first scratch_dir() call creates it for the other helpers to share.
 */
#include "fuzz_input.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace solvane::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path make_scratch_dir() {
    std::error_code ec;
    const fs::path shm = "/dev/shm";
    const fs::path root = fs::is_directory(shm, ec) ? shm : fs::temp_directory_path();
    fs::path dir = root / ("solvane-fuzz-" + std::to_string(::getpid()));
    // An earlier process with the same id may have left its folder behind, so the new one starts
    // empty.
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

void remove_scratch_dir() {
    std::error_code ec;
    fs::remove_all(scratch_dir(), ec);
}

}  // namespace

const fs::path& scratch_dir() {
    static const fs::path dir = [] {
        fs::path made = make_scratch_dir();
        std::atexit(remove_scratch_dir);
        return made;
    }();
    return dir;
}

void clear_scratch() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(scratch_dir(), ec)) fs::remove_all(entry, ec);
}

fs::path write_input(std::string_view name, std::span<const std::uint8_t> bytes) {
    const fs::path path = scratch_dir() / std::string(name);
    // The stream closes as the function returns, so the caller can open the path at once.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

SplitInput split_at_nul(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> all(data, size);
    const auto nul = std::find(all.begin(), all.end(), std::uint8_t{0});
    if (nul == all.end()) return {all, {}, false};
    const auto at = static_cast<std::size_t>(nul - all.begin());
    // The NUL belongs to neither part: the bytes 65 0 66 give {65} and {66}. A NUL at the very end
    // gives an empty second part with has_second still true.
    return {all.first(at), all.subspan(at + 1), true};
}

}  // namespace solvane::fuzz
