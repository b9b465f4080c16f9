#pragma once
// The Khronos glTF Validator, run through node from the test tools folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace solvane::test {

// The validator's verdict on a file (its JSON line), or nothing when node or the package is
// missing here.
inline std::optional<nlohmann::json> validate_gltf(const std::filesystem::path& file) {
    const std::filesystem::path tools =
        std::filesystem::path(SOLVANE_TEST_DATA).parent_path() / "tools";
    if (std::system("node --version > /dev/null 2>&1") != 0) return std::nullopt;
    if (!std::filesystem::exists(tools / "node_modules" / "gltf-validator")) return std::nullopt;
    const std::string command =
        "node '" + (tools / "validate_gltf.js").string() + "' '" + file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << out;
    return nlohmann::json::parse(out);
}

}  // namespace solvane::test
