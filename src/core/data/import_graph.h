#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records/extras.h"
#include "core/records/node.h"
#include "core/spatial/topology.h"

namespace solvane {

// One named value that came with a vertex or an edge of the input.
struct ImportAttribute {
    ExtraKey key;
    ExtraValue value;
};
using ImportAttributes = std::vector<ImportAttribute>;

// What every reader produces before it becomes a scene: vertices known by the input's own key,
// and edges between them by vertex index.
struct ImportVertex {
    std::string key;                   // the input's own id, kept as `source_id`
    std::optional<std::string> label;  // goes to the node's text
    ImportAttributes attributes{};
};

struct ImportEdge {
    std::size_t source = 0;  // vertex indices; for a hierarchy, source is the parent
    std::size_t target = 0;
    ImportAttributes attributes{};
};

// What an import met and dealt with rather than failing: each is counted, nothing is dropped
// silently.
struct ImportNotes {
    std::size_t duplicate_edges = 0;    // kept, as Links
    std::size_t self_edges = 0;         // kept, as Links from the node to itself
    std::size_t missing_endpoints = 0;  // endpoints or parents that named no vertex: vertex made
    std::size_t cycles = 0;             // parent chains that closed on themselves: broken there
    std::size_t extra_parents = 0;      // a second parent in a hierarchy: kept as a Link
    std::size_t skipped_entries = 0;    // entries the reader could not take (unreadable files, ...)
    std::size_t unfollowed_links = 0;   // symbolic links in a folder tree

    friend bool operator==(const ImportNotes&, const ImportNotes&) = default;
};

// One line per non-zero count, e.g. "2 duplicate edges kept as links".
[[nodiscard]] std::vector<std::string> describe_notes(const ImportNotes& notes);

// A graph on its way to a scene. Vertex keys are unique: `add_vertex` returns the index a key
// already has.
class ImportGraph {
  public:
    // True when edges are parent-to-child relations (a table's parent column, a JSON or Newick
    // tree, a folder): the hierarchy is the input's own and is kept as it is.
    bool hierarchy = false;
    // Edges of an undirected input have no source or target side to choose roots by.
    bool directed = true;
    std::vector<ImportVertex> vertices;
    std::vector<ImportEdge> edges;
    ImportNotes notes;

    // The index of the vertex with `key`, made when there is none yet.
    std::size_t add_vertex(std::string_view key);
    [[nodiscard]] std::optional<std::size_t> find_vertex(std::string_view key) const;
    // An edge between the vertices of two keys; a key that names no vertex yet gets one and is
    // counted as a missing endpoint when `count_missing` is set.
    ImportEdge& add_edge(std::string_view source, std::string_view target,
                         bool count_missing = true);
    void reserve(std::size_t vertices, std::size_t edges);

  private:
    // Open addressing over the vertices' own keys: a million vertices cost one array of
    // indices, not a million map nodes holding second copies of their keys.
    [[nodiscard]] std::size_t slot_of(std::string_view key, std::uint64_t hash) const;
    void rebuild_slots(std::size_t capacity);

    // Each slot: the key's hash in the high 32 bits (so that most probes compare no text), the
    // vertex index + 1 in the low 32; 0 for an empty slot.
    std::vector<std::uint64_t> slots_;
};

// How new glyphs look.
struct SceneStyle {
    std::int64_t geometry = GEO_SPHERE;
    std::int64_t topology = TOPO_SPHERE;
};

// Called with the fraction done; returning false cancels.
using ImportProgress = std::function<bool(double fraction)>;

// The extra column that keeps an input attribute: its own name, or `input_` + name when the node
// file already gives that name a meaning (`size`, `type`, `child_id`, ...), or it is `source_id`
// or starts with `edge_`, so that it reads back as itself.
[[nodiscard]] std::string scene_column_of_attribute(std::string_view name);

// The scene of a graph: a World row (id 1), then one glyph (type 5) per vertex with ids 2.., each
// under its parent of a spanning forest, then one Link (type 7, B-end in `child_id`) for every
// edge the forest does not use, so that no edge is lost. A hierarchy keeps its parent edges as the
// forest (a cycle is broken at its first vertex and counted); any other graph is spanned
// breadth-first from its roots (vertices with no incoming edge) and then from the vertex of
// highest degree of each component left. Labels go to the node text, the input's key to
// `source_id`, vertex attributes to extras of the same name, attributes of a forest edge to
// extras of its child named `edge_` + name, attributes of a Link edge to the Link. Attribute
// columns are named by scene_column_of_attribute. Nodes stay at
// the origin: layout is a separate step. Throws Error("Import cancelled.") when `progress`
// returns false.
[[nodiscard]] NodeList graph_to_nodes(ImportGraph& graph, const SceneStyle& style,
                                      const ImportProgress& progress = {});

}  // namespace solvane
