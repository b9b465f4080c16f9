#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace solvane {

// One scene of the examples that come with Solvane, as File > Open Example lists it.
struct ExampleScene {
    std::string name;
    std::filesystem::path path;

    friend bool operator==(const ExampleScene&, const ExampleScene&) = default;
};

// Where the examples are for a program in `program_folder`: the package's data folder
// (bin/../share/solvane/examples), then `development_folders` (a source tree's examples/ and a
// build tree's generated ones), in that order. Only folders that exist are returned.
[[nodiscard]] std::vector<std::filesystem::path> example_folders(
    const std::filesystem::path& program_folder,
    const std::vector<std::filesystem::path>& development_folders = {});

// The examples found in `folders`, in the order of the catalogue (the demo first), each from the
// first folder that holds its file. Examples missing from every folder are left out.
[[nodiscard]] std::vector<ExampleScene> example_scenes(
    const std::vector<std::filesystem::path>& folders);

}  // namespace solvane
