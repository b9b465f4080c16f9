/*
 * Turns an input path and its options into scene nodes. The format is settled first, from the
 * option, the file extension or the leading bytes; the matching reader then builds an ImportGraph,
 * which is converted to nodes and, if asked, laid out. Sniffing and previewing go through the same
 * format choice but stop before any nodes are made. Progress callbacks return false to stop, and a
 * cancelled import ends in an Error rather than a partial result.
 */
#include "data_import/import_data.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/base/ascii_case.h"
#include "core/base/error.h"
#include "core/data/folder_tree.h"
#include "core/data/json_graph.h"
#include "core/data/newick.h"
#include "core/data/scene_layout_step.h"
#include "core/files/regular_file.h"
#include "data_import/dot_reader.h"
#include "data_import/xml_graph_reader.h"

namespace solvane {

namespace fs = std::filesystem;

namespace {

// Nothing for what is no regular file: the reader chosen then refuses it by what it is.
std::string first_bytes(const fs::path& path, std::size_t count) {
    try {
        const RegularFile file(path);
        std::string bytes(count, '\0');
        // Cut to the count that was read, so a file shorter than `count` gives a shorter string
        // and not one padded with zero bytes.
        bytes.resize(file.read_at(bytes.data(), count, 0));
        return bytes;
    } catch (const Error&) {
        return {};
    }
}

ImportFormat format_by_content(const fs::path& path) {
    const std::string head = first_bytes(path, 4096);
    // The three bytes of a UTF-8 byte order mark are not whitespace, so they are stepped over
    // first: mark, newline, "{" moves start from 3 to 4 and gives Json.
    std::size_t start = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (start < head.size() && std::isspace(static_cast<unsigned char>(head[start]))) ++start;
    // Lowered because DOT keywords ignore case: "DiGraph {" has to match "digraph" below.
    const std::string rest = ascii_lower(head.substr(start));
    if (rest.starts_with("{") || rest.starts_with("[")) return ImportFormat::Json;
    if (rest.starts_with("<")) {
        if (rest.find("<gexf") != std::string::npos) return ImportFormat::Gexf;
        return ImportFormat::GraphMl;
    }
    if (rest.starts_with("(")) return ImportFormat::Newick;
    for (std::string_view word : {"strict", "digraph", "graph"})
        if (rest.starts_with(word)) return ImportFormat::Dot;
    // Whatever matches nothing above is taken as a table, including an empty or unreadable file,
    // whose head is the empty string.
    return ImportFormat::Table;
}

std::string value_text(const ExtraValue& value) {
    switch (value.kind()) {
        case ExtraValue::Kind::Missing:
            return {};
        case ExtraValue::Kind::Integer:
            return std::to_string(value.integer());
        case ExtraValue::Kind::Real: {
            char text[32];
            // Without a precision, to_chars writes the shortest text that reads back as the same
            // value, whatever the locale: 0.1 stays "0.1". It adds no terminator, hence the string
            // built from the end pointer.
            const auto end = std::to_chars(text, text + sizeof text, value.real()).ptr;
            return std::string(text, end);
        }
        case ExtraValue::Kind::Text:
            return value.text();
    }
    return {};
}

// Only Auto looks at the input; an explicitly chosen format is taken as it is, without a check
// against the file.
ImportFormat resolved(const ImportOptions& options) {
    return options.format == ImportFormat::Auto ? detect_format(options.input) : options.format;
}

// The given roles, completed from the header where they leave a part open.
TableRoles table_roles(const TextTable& table, const TableRoles& given, bool edges) {
    const TableRoles suggested = suggest_table_roles(table.header);
    TableRoles roles = given;
    // An edge list when asked for, when the given roles name an end, or when they name no tree
    // and the header reads as one.
    const bool wants_edges =
        edges || given.is_edge_list() || (!given.id && !given.parent && suggested.is_edge_list());
    if (wants_edges) {
        // Tree roles are dropped here even when they were given, so that an edge list never
        // carries an id or parent column as well.
        roles.id.reset();
        roles.parent.reset();
        if (!roles.source) roles.source = suggested.source;
        if (!roles.target) roles.target = suggested.target;
        // An edge list without named ends: its first two columns.
        if (!roles.source && !roles.target && table.header.size() >= 2) {
            // With the header "a,b" and no role recognised, source becomes "a" and target "b".
            // When just one end is known the other stays open, since guessing by position could
            // pick the same column twice.
            roles.source = table.header[0];
            roles.target = table.header[1];
        }
    } else {
        // Each part is filled separately: a given id is kept while the parent may still come from
        // the header.
        if (!roles.id) roles.id = suggested.id;
        if (!roles.parent) roles.parent = suggested.parent;
    }
    if (!roles.label) roles.label = suggested.label;
    // A label that is an end or the parent is no label of its own (the id may be one).
    if (roles.label && (roles.label == roles.source || roles.label == roles.target ||
                        (roles.label == roles.parent)))
        roles.label.reset();
    return roles;
}

}  // namespace

std::string_view format_name(ImportFormat format) {
    // The enumerator's value is the index, so the name table must list the formats in enum order.
    // format_from_name relies on the same order.
    return IMPORT_FORMAT_NAMES[static_cast<std::size_t>(format)];
}

std::optional<ImportFormat> format_from_name(std::string_view name) {
    for (std::size_t i = 0; i < IMPORT_FORMAT_NAMES.size(); ++i)
        if (IMPORT_FORMAT_NAMES[i] == name) return static_cast<ImportFormat>(i);
    return std::nullopt;
}

ImportFormat detect_format(const fs::path& input) {
    std::error_code ec;
    const fs::file_status status = fs::status(input, ec);
    if (ec || !fs::exists(status))
        throw Error("Cannot read '" + input.string() + "': it does not exist");
    // Tested before the extension, so a folder called "data.json" is still read as a folder.
    if (fs::is_directory(status)) return ImportFormat::Folder;
    const std::string extension = ascii_lower(input.extension().string());
    if (extension == ".csv" || extension == ".tsv" || extension == ".tab" || extension == ".txt")
        return ImportFormat::Table;
    if (extension == ".json") return ImportFormat::Json;
    if (extension == ".graphml") return ImportFormat::GraphMl;
    if (extension == ".gexf") return ImportFormat::Gexf;
    if (extension == ".gv" || extension == ".dot") return ImportFormat::Dot;
    if (extension == ".nwk" || extension == ".newick" || extension == ".tre" ||
        extension == ".tree")
        return ImportFormat::Newick;
    // Content is consulted only when the extension is not listed above; a .txt file holding JSON
    // therefore counts as a table. Edges is never detected: an edge list arrives as Table and is
    // recognised by its roles.
    return format_by_content(input);
}

ImportSniff sniff_import(const fs::path& input, ImportFormat format) {
    ImportSniff sniff;
    sniff.format = format == ImportFormat::Auto ? detect_format(input) : format;
    if (sniff.format == ImportFormat::Table || sniff.format == ImportFormat::Edges) {
        // Only the header is needed to suggest roles, hence the row limit of 0.
        const TextTable table = read_text_table(input, 0);
        sniff.columns = table.header;
        sniff.roles = table_roles(table, {}, sniff.format == ImportFormat::Edges);
    }
    return sniff;
}

ImportGraph read_import_graph(const ImportOptions& options, ImportFormat format,
                              const ImportProgress& progress) {
    const fs::path& input = options.input;
    switch (format) {
        case ImportFormat::Auto:
            // Recurses just once, because detect_format never returns Auto.
            return read_import_graph(options, detect_format(input), progress);
        case ImportFormat::Table:
        case ImportFormat::Edges: {
            const TextTable table = read_text_table(input);
            // First chance to cancel a table import, after the whole table is read. import_data
            // scales this fraction into its own range, so its caller sees 0.15 * 0.3 = 0.045.
            if (progress && !progress(0.15)) throw Error("Import cancelled.");
            return table_to_graph(table,
                                  table_roles(table, options.roles, format == ImportFormat::Edges),
                                  input.filename().string());
        }
        case ImportFormat::Json:
            return read_json_graph(input);
        case ImportFormat::GraphMl:
            return read_graphml(input);
        case ImportFormat::Gexf:
            return read_gexf(input);
        case ImportFormat::Dot:
            return read_dot(input);
        case ImportFormat::Newick:
            return read_newick(input);
        case ImportFormat::Folder:
            return read_folder_tree(input, progress);
    }
    throw Error("Unknown import format.");
}

ImportPreview preview_import(const ImportOptions& options, std::size_t max_rows) {
    const ImportFormat format = resolved(options);
    ImportPreview preview;
    if (format == ImportFormat::Table || format == ImportFormat::Edges) {
        const TextTable table = read_text_table(options.input, max_rows);
        preview.columns = table.header;
        for (std::size_t row = 0; row < table.row_count(); ++row) {
            std::vector<std::string> cells;
            // The table is stored by column and the preview by row, so each row gathers one cell
            // from every column.
            for (const auto& column : table.columns) cells.push_back(column[row]);
            preview.rows.push_back(std::move(cells));
        }
        return preview;
    }
    // Unlike a table, the whole graph is read here; max_rows limits only what is shown.
    const ImportGraph graph = read_import_graph(options, format);
    // Columns are the union of the attributes of the shown vertices, in order of first appearance:
    // {size} then {size, color} gives id, label, size, color, and the first row's color cell stays
    // empty.
    preview.columns = {"id", "label"};
    const std::size_t rows = std::min(max_rows, graph.vertices.size());
    for (std::size_t v = 0; v < rows; ++v)
        for (const ImportAttribute& attribute : graph.vertices[v].attributes)
            if (std::find(preview.columns.begin(), preview.columns.end(), attribute.key.name()) ==
                preview.columns.end())
                preview.columns.push_back(attribute.key.name());
    for (std::size_t v = 0; v < rows; ++v) {
        const ImportVertex& vertex = graph.vertices[v];
        std::vector<std::string> cells(preview.columns.size());
        cells[0] = vertex.key;
        cells[1] = vertex.label.value_or("");
        for (const ImportAttribute& attribute : vertex.attributes) {
            // The search always succeeds, because the loop above registered the attributes of
            // these same rows. Both loops must keep the same row range.
            const auto at =
                std::find(preview.columns.begin(), preview.columns.end(), attribute.key.name());
            cells[static_cast<std::size_t>(at - preview.columns.begin())] =
                value_text(attribute.value);
        }
        preview.rows.push_back(std::move(cells));
    }
    return preview;
}

ImportResult import_data(const ImportOptions& options, const ImportProgress& progress) {
    // A stage that goes on after its progress said stop is still cancelled once it returns.
    bool stopped = false;
    // Maps a stage's own 0 to 1 onto its share of the whole: stage(0.3, 0.5) reports 0.4 at its
    // halfway point. The returned callback refers to locals of this call and must not outlive it.
    const auto stage = [&](double from, double to) -> ImportProgress {
        if (!progress) return {};
        return [&progress, &stopped, from, to](double fraction) {
            // Once stopped, the caller's progress is not asked again through the stages, so a
            // later true cannot revive the import.
            stopped = stopped || !progress(from + (to - from) * std::clamp(fraction, 0.0, 1.0));
            return !stopped;
        };
    };
    ImportResult result;
    result.format = resolved(options);
    ImportGraph graph = read_import_graph(options, result.format, stage(0.0, 0.3));
    result.vertices = graph.vertices.size();
    result.edges = graph.edges.size();
    // Most readers take no progress callback, so for them a cancel is noticed here, before nodes
    // are built.
    if (progress && !progress(0.3)) throw Error("Import cancelled.");
    const bool lay_out = options.layout != ImportLayout::None;
    // Without a layout this step takes over its share of the range, so that progress can still
    // reach 1.0.
    result.nodes = graph_to_nodes(graph, options.style, stage(0.3, lay_out ? 0.5 : 1.0));
    result.notes = graph.notes;
    if (lay_out) {
        result.laid_out =
            lay_out_scene(result.nodes, options.layout, options.seed, stage(0.5, 1.0));
        // A layout that reports failure is treated as cancelled, so a returned result has laid_out
        // false only when no layout was requested.
        if (!result.laid_out || stopped) throw Error("Import cancelled.");
    }
    return result;
}

}  // namespace solvane
