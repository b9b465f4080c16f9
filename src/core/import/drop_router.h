#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// Extensions are compared in lower case, dot included.
inline constexpr std::array<std::string_view, 5> MESH_EXTS = {".glb", ".obj", ".ply", ".stl",
                                                              ".gltf"};
inline constexpr std::array<std::string_view, 1> PDB_EXTS = {".pdb"};
inline constexpr std::array<std::string_view, 1> ZIP_EXTS = {".zip"};
inline constexpr std::array<std::string_view, 9> IMAGE_EXTS = {
    ".bmp", ".gif", ".jpg", ".png", ".tga", ".tif", ".jfif", ".jpeg", ".tiff"};

// A node CSV names all the columns of one of these sets in its header.
inline constexpr std::array<std::string_view, 6> NODE_CSV_REQUIRED = {
    "id", "type", "parent_id", "translate_x", "translate_y", "translate_z"};
inline constexpr std::array<std::string_view, 6> NODE_CSV_HOLLIN = {
    "type", "parent_id", "np_node_id", "translate_x", "translate_y", "translate_z"};

inline constexpr std::string_view ACTION_OPEN_CSV = "open_csv";
inline constexpr std::string_view ACTION_MERGE_CSV = "merge_csv";
inline constexpr std::string_view ACTION_PDB = "pdb";
inline constexpr std::string_view ACTION_MESH = "mesh";
inline constexpr std::string_view ACTION_TEXTURES = "textures";

inline constexpr std::size_t MAX_ZIP_ENTRIES = 20000;
inline constexpr std::uint64_t MAX_ZIP_BYTES = 2147483648ULL;  // 2 GiB

// One load the window carries out: `path` is a file, or a folder for "textures".
struct DropAction {
    std::string kind;  // one of the ACTION_* values
    std::filesystem::path path;

    friend bool operator==(const DropAction&, const DropAction&) = default;
};

struct DropPlan {
    std::vector<DropAction> actions;  // carried out in this order
    std::vector<std::string> notes;
    std::vector<std::string> errors;
    std::vector<std::filesystem::path> temp_dirs;  // extraction folders the caller may remove

    [[nodiscard]] bool is_empty() const { return actions.empty(); }
};

// Turns dropped paths into load actions. Never throws for bad input: every failure becomes a
// text in `errors`. With `merge` every node CSV is merged instead of the first being opened.
[[nodiscard]] DropPlan resolve_drop(std::span<const std::filesystem::path> paths,
                                    bool merge = false);

// A cheap test for drag-enter: looks only at names and whether a path is a folder.
[[nodiscard]] bool can_accept(std::span<const std::filesystem::path> paths);

// A regular ".csv" file whose header row names the node columns. Reads only the header row.
[[nodiscard]] bool looks_like_node_csv(const std::filesystem::path& path);

// The node CSVs directly in `folder`, best first: plain node files before other names, newest
// save stamp first. None when the folder cannot be listed.
[[nodiscard]] std::vector<std::filesystem::path> find_node_csvs(
    const std::filesystem::path& folder);

[[nodiscard]] bool folder_has_media(const std::filesystem::path& folder);

// The ".pdb" files directly in `folder`, in path order.
[[nodiscard]] std::vector<std::filesystem::path> find_pdbs(const std::filesystem::path& folder);

struct ZipExtraction {
    std::filesystem::path folder;
    bool temporary = false;  // the zip's folder was not writable
};

// Validates every entry of the archive, then extracts it into a new folder beside it (or a new
// temporary folder). Throws Error "{zip file name}: {what is wrong}"; on failure the new
// folder is removed again.
[[nodiscard]] ZipExtraction extract_zip(const std::filesystem::path& zip_path);

// Descends into a folder's only subfolder while it holds nothing else, at most 8 levels.
[[nodiscard]] std::filesystem::path effective_folder(const std::filesystem::path& folder);

}  // namespace solvane
