#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace solvane::fuzz {

// This process's scratch folder (in memory under /dev/shm when there is one), created on first
// use and removed at exit: parallel fuzzing jobs never share files.
[[nodiscard]] const std::filesystem::path& scratch_dir();

// Empties the scratch folder, so that one input never sees the files of the one before.
void clear_scratch();

// Writes the bytes to `name` in the scratch folder and returns its path.
std::filesystem::path write_input(std::string_view name, std::span<const std::uint8_t> bytes);

// The bytes as a span, split at the first NUL byte: two files from one input. `second` is empty
// and `has_second` false when there is no NUL.
struct SplitInput {
    std::span<const std::uint8_t> first;
    std::span<const std::uint8_t> second;
    bool has_second = false;
};
[[nodiscard]] SplitInput split_at_nul(const std::uint8_t* data, std::size_t size);

}  // namespace solvane::fuzz

// A reader's only acceptable ways out are a result and solvane::Error: any other exception
// escapes to libFuzzer, which reports it as a crash.
#define SOLVANE_FUZZ_READER(body)           \
    do {                                    \
        try {                               \
            body;                           \
        } catch (const ::solvane::Error&) { \
        }                                   \
    } while (false)
