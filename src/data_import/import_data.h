#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/import_graph.h"
#include "core/data/scene_layout_step.h"
#include "core/data/text_table.h"
#include "core/records/node.h"

namespace solvane {

// What an input holds. Auto finds out from the path and the first bytes.
enum class ImportFormat { Auto, Table, Edges, Json, GraphMl, Gexf, Dot, Newick, Folder };
inline constexpr std::array<std::string_view, 9> IMPORT_FORMAT_NAMES = {
    "auto", "table", "edges", "json", "graphml", "gexf", "dot", "newick", "folder"};

[[nodiscard]] std::string_view format_name(ImportFormat format);
[[nodiscard]] std::optional<ImportFormat> format_from_name(std::string_view name);

struct ImportOptions {
    std::filesystem::path input;
    ImportFormat format = ImportFormat::Auto;
    // Tables: the columns to use; a role left empty is taken from the header's names when the
    // given roles leave room for it (a parent goes with an id, a target with a source).
    TableRoles roles{};
    SceneStyle style{};
    ImportLayout layout = ImportLayout::Tree;
    std::uint64_t seed = 1;
};

struct ImportResult {
    NodeList nodes;                            // World row first, then the nodes, then the Links
    ImportFormat format = ImportFormat::Auto;  // as detected
    ImportNotes notes;
    std::size_t vertices = 0;
    std::size_t edges = 0;  // of the input: tree edges plus Links
    bool laid_out = false;
};

// The format of an input: a folder is a folder; then the extension (.csv .tsv .tab .txt, .json,
// .graphml, .gexf, .gv .dot, .nwk .newick .tre .tree); then the first bytes. Fails with an Error
// naming the path when it does not exist.
[[nodiscard]] ImportFormat detect_format(const std::filesystem::path& input);

// What a dialog shows before importing: the format and, for tables, the header with the roles it
// suggests.
struct ImportSniff {
    ImportFormat format = ImportFormat::Auto;
    std::vector<std::string> columns;  // tables only
    TableRoles roles;                  // tables only
};
[[nodiscard]] ImportSniff sniff_import(const std::filesystem::path& input,
                                       ImportFormat format = ImportFormat::Auto);

// The first rows of an input, as text: a table's own rows; for every other format one row per
// node with its key, its label and its attributes.
struct ImportPreview {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
};
[[nodiscard]] ImportPreview preview_import(const ImportOptions& options, std::size_t max_rows);

// Reads the input and makes its scene (graph_to_nodes), laid out as asked. Safe to run off the
// GUI thread; `progress` (called from that thread) returning false cancels with
// Error("Import cancelled."). Fails with an Error naming the file and the place at fault.
[[nodiscard]] ImportResult import_data(const ImportOptions& options,
                                       const ImportProgress& progress = {});

// The graph of an input before it becomes a scene.
[[nodiscard]] ImportGraph read_import_graph(const ImportOptions& options, ImportFormat format,
                                            const ImportProgress& progress = {});

}  // namespace solvane
