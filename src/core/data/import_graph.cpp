/*
 * Builds a graph from string keys and turns it into a flat list of scene nodes. Keys are looked up
 * through an open-addressing hash table that stores vertex numbers, so repeated mentions of a key
 * reach the same vertex. For the conversion a forest is chosen first, either from the parent edges
 * of a hierarchy or by a breadth-first search over a general graph; its order then fixes node ids,
 * list rows and attribute rows alike. Edges outside the forest become link nodes after the glyphs.
 * The conversion moves labels and attribute values out of the graph and adds to its notes, so a
 * graph is meant to be converted once.
 */
#include "core/data/import_graph.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <numeric>
#include <unordered_set>

#include "core/base/error.h"
#include "core/editing/link_node.h"
#include "core/files/csv_tokenizer.h"
#include "core/files/csv_writer.h"

namespace solvane {

namespace {

// Stands for "no vertex" and "no edge" in the forest arrays, where 0 is a valid index.
constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
constexpr std::int64_t WORLD_ID = 1;
// Ids are consecutive from the world node on, so a glyph's row in the node list is its id minus
// WORLD_ID. The link step relies on this.
constexpr std::int64_t FIRST_VERTEX_ID = 2;
constexpr std::size_t PROGRESS_STEP = 1 << 16;

// Depth colours: neighbouring levels differ in hue, and all read well on the dark background.
constexpr std::array<Rgba, 8> LEVEL_COLOURS = {{{90, 160, 255, 255},
                                                {255, 170, 60, 255},
                                                {110, 210, 120, 255},
                                                {235, 95, 110, 255},
                                                {180, 130, 240, 255},
                                                {70, 210, 210, 255},
                                                {240, 220, 90, 255},
                                                {200, 200, 200, 255}}};
constexpr Rgba LINK_COLOUR{170, 170, 185, 200};

// An empty callback means nobody is listening and the work goes on; a callback that returns false
// cancels by exception.
void check_progress(const ImportProgress& progress, double fraction) {
    if (progress && !progress(fraction)) throw Error("Import cancelled.");
}

// Edges by vertex, both directions, as offsets into one array.
struct Adjacency {
    std::vector<std::size_t> offsets;  // vertices + 1
    std::vector<std::size_t> edge_ids;

    // Counts the entries per vertex, turns the counts into start offsets, then fills the slices.
    // With three vertices and edges 0: A to B and 1: A to C, taken both ways, the offsets become
    // 0, 2, 3, 4: A owns entries 0 and 1, B entry 2, C entry 3. Self edges are left out, and each
    // slice keeps the edges in input order.
    Adjacency(const ImportGraph& graph, bool both_ways) {
        const std::size_t n = graph.vertices.size();
        offsets.assign(n + 1, 0);
        for (const ImportEdge& e : graph.edges) {
            if (e.source == e.target) continue;
            ++offsets[e.source + 1];
            if (both_ways) ++offsets[e.target + 1];
        }
        std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
        edge_ids.resize(offsets[n]);
        std::vector<std::size_t> fill(offsets.begin(), offsets.end() - 1);
        for (std::size_t i = 0; i < graph.edges.size(); ++i) {
            const ImportEdge& e = graph.edges[i];
            if (e.source == e.target) continue;
            edge_ids[fill[e.source]++] = i;
            if (both_ways) edge_ids[fill[e.target]++] = i;
        }
    }
    // Parallel edges count separately here, and self edges not at all.
    [[nodiscard]] std::size_t degree(std::size_t v) const { return offsets[v + 1] - offsets[v]; }
};

// Parent, tree_edge and depth are indexed by vertex. Once a forest is complete, order holds each
// vertex exactly once, which is what lets places in it serve as ids and rows.
struct Forest {
    std::vector<std::size_t> parent;     // vertex, NONE for a root
    std::vector<std::size_t> tree_edge;  // the edge that made the parent, NONE for a root
    std::vector<std::size_t> depth;
    std::vector<std::size_t> order;  // parents before their children
    std::vector<bool> in_tree;       // by edge
};

// Only counts; no edge is removed. The first edge of a pair is not a duplicate, so three equal
// edges add two to the note.
void count_odd_edges(ImportGraph& graph) {
    std::unordered_set<std::uint64_t> seen;
    seen.reserve(graph.edges.size());
    for (const ImportEdge& e : graph.edges) {
        if (e.source == e.target) {
            ++graph.notes.self_edges;
            continue;
        }
        std::size_t a = e.source, b = e.target;
        // Without direction, 3 to 1 and 1 to 3 are the same edge, so the smaller end goes first.
        if (!graph.directed && a > b) std::swap(a, b);
        // Both ends fit one 64-bit key because add_vertex keeps vertex numbers below 32 bits: the
        // pair (1, 3) becomes 1 * 2^32 + 3.
        if (!seen.insert((std::uint64_t{a} << 32) ^ std::uint64_t{b}).second)
            ++graph.notes.duplicate_edges;
    }
}

// Breadth-first over `next` (the edges to follow from a vertex) from `root`, adopting every
// vertex not yet placed.
template <class Next>
void spread_from(std::size_t root, Forest& forest, std::vector<bool>& placed, Next&& next) {
    placed[root] = true;
    forest.depth[root] = 0;
    // The order list doubles as the queue: head starts at this root's place, and vertices adopted
    // on the way are appended behind it. Trees therefore lie one after another, each level by
    // level.
    std::size_t head = forest.order.size();
    forest.order.push_back(root);
    while (head < forest.order.size()) {
        const std::size_t v = forest.order[head++];
        next(v, [&](std::size_t edge, std::size_t w) {
            if (placed[w]) return;
            placed[w] = true;
            forest.parent[w] = v;
            forest.tree_edge[w] = edge;
            forest.in_tree[edge] = true;
            forest.depth[w] = forest.depth[v] + 1;
            forest.order.push_back(w);
        });
    }
}

// Takes parents straight from the edges, then places whole trees from the roots down, so that
// cycles are exactly what remains unplaced.
Forest hierarchy_forest(ImportGraph& graph) {
    const std::size_t n = graph.vertices.size();
    Forest forest{std::vector<std::size_t>(n, NONE),
                  std::vector<std::size_t>(n, NONE),
                  std::vector<std::size_t>(n, 0),
                  {},
                  std::vector<bool>(graph.edges.size())};
    forest.order.reserve(n);
    // The first parent edge of each vertex is its parent; a second is a Link.
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        const ImportEdge& e = graph.edges[i];
        if (e.source == e.target) continue;
        // With edges A to C, B to C and A to C again, C hangs below A and only B counts as an
        // extra parent; the repeat is already in the duplicate count.
        if (forest.parent[e.target] == NONE) {
            forest.parent[e.target] = e.source;
            forest.tree_edge[e.target] = i;
        } else if (forest.parent[e.target] != e.source) {
            ++graph.notes.extra_parents;
        }
    }
    // Child lists are laid out as offsets into one array and filled by vertex number, so siblings
    // are ordered by when their vertices were made, not by their edges.
    std::vector<std::size_t> child_offsets(n + 1, 0);
    for (std::size_t v = 0; v < n; ++v)
        if (forest.parent[v] != NONE) ++child_offsets[forest.parent[v] + 1];
    std::partial_sum(child_offsets.begin(), child_offsets.end(), child_offsets.begin());
    std::vector<std::size_t> children(child_offsets[n]);
    {
        std::vector<std::size_t> fill(child_offsets.begin(), child_offsets.end() - 1);
        for (std::size_t v = 0; v < n; ++v)
            if (forest.parent[v] != NONE) children[fill[forest.parent[v]]++] = v;
    }
    std::vector<bool> placed(n, false);
    const auto next = [&](std::size_t v, auto&& adopt) {
        for (std::size_t k = child_offsets[v]; k < child_offsets[v + 1]; ++k) {
            const std::size_t w = children[k];
            adopt(forest.tree_edge[w], w);
        }
    };
    // spread_from sets parents again from the children lists: keep what was chosen above.
    const std::vector<std::size_t> chosen_parent = forest.parent;
    // A vertex without edges has no parent either and becomes a tree of its own.
    for (std::size_t v = 0; v < n; ++v)
        if (chosen_parent[v] == NONE) spread_from(v, forest, placed, next);
    // What is left lies on a parent cycle or below one: walk up to the cycle and cut it there.
    std::vector<std::size_t> walk_mark(n, NONE);
    // Each pass places at least its start vertex, since that vertex hangs on the cycle being cut.
    for (std::size_t start = 0; start < n; ++start) {
        if (placed[start]) continue;
        std::size_t v = start;
        // The walk cannot run into NONE: had the chain of parents ended at a root, start would be
        // placed by now. Marking with start itself spares a reset between walks. If D's parent is
        // C, C's is B and B's is C, the walk from D goes D, C, B, C and stops; C becomes the root
        // with D and B below it, and the edge from B to C ends up as a link.
        while (walk_mark[v] != start) {
            walk_mark[v] = start;
            v = forest.parent[v];
        }
        ++graph.notes.cycles;
        forest.parent[v] = NONE;
        forest.tree_edge[v] = NONE;
        spread_from(v, forest, placed, next);
    }
    return forest;
}

// Follows edges in both directions, so a tree covers a whole connected component and a child may
// be the source of the edge that joins it to its parent.
Forest spanning_forest(const ImportGraph& graph) {
    const std::size_t n = graph.vertices.size();
    Forest forest{std::vector<std::size_t>(n, NONE),
                  std::vector<std::size_t>(n, NONE),
                  std::vector<std::size_t>(n, 0),
                  {},
                  std::vector<bool>(graph.edges.size())};
    forest.order.reserve(n);
    const Adjacency adjacency(graph, true);
    const auto next = [&](std::size_t v, auto&& adopt) {
        for (std::size_t k = adjacency.offsets[v]; k < adjacency.offsets[v + 1]; ++k) {
            const std::size_t edge = adjacency.edge_ids[k];
            const ImportEdge& e = graph.edges[edge];
            adopt(edge, e.source == v ? e.target : e.source);
        }
    };
    std::vector<bool> placed(n, false);
    // Vertices that no edge points at come first as roots. One may already be placed: with A to C
    // and B to C, the search from A reaches C and then B against its edge, so B becomes C's child
    // at depth 2.
    if (graph.directed) {
        std::vector<bool> has_incoming(n, false);
        for (const ImportEdge& e : graph.edges)
            if (e.source != e.target) has_incoming[e.target] = true;
        for (std::size_t v = 0; v < n; ++v)
            if (!has_incoming[v] && !placed[v]) spread_from(v, forest, placed, next);
    }
    std::vector<std::size_t> by_degree(n);
    std::iota(by_degree.begin(), by_degree.end(), 0);
    // Remaining components, such as undirected ones or pure cycles, start at their best-connected
    // vertex. The stable sort leaves ties in vertex order, so the same input gives the same trees.
    std::stable_sort(by_degree.begin(), by_degree.end(), [&](std::size_t a, std::size_t b) {
        return adjacency.degree(a) > adjacency.degree(b);
    });
    for (std::size_t v : by_degree)
        if (!placed[v]) spread_from(v, forest, placed, next);
    return forest;
}

// An attribute named like a column the node file already gives a meaning (size, type, child_id)
// or like the key's own column would not come back as itself: it is written as input_NAME.
ExtraKey attribute_key(const ExtraKey& key,
                       std::unordered_map<const std::string*, ExtraKey>& memo) {
    // The memo goes by the address of the name, not its text, so it depends on that string staying
    // alive and in place while the memo is used.
    const auto found = memo.find(&key.name());
    if (found != memo.end()) return found->second;
    const std::string column = scene_column_of_attribute(key.name());
    const ExtraKey chosen = column == key.name() ? key : ExtraKey(column);
    memo.emplace(&key.name(), chosen);
    return chosen;
}

ExtraValue key_value(const std::string& key);

// One column of the glyphs' shared table: bare numbers when every row holds one of the same
// kind, a single value when every row holds the same.
ExtrasTable::Column settled_column(ExtraKey key, ExtrasTable::Cells<ExtraValue> cells) {
    // Tested before the number kinds, because a column of equal integers would otherwise be stored
    // in full. An empty column passes this test too, hence the separate check before the resize.
    const bool same = std::all_of(cells.begin(), cells.end(),
                                  [&](const ExtraValue& value) { return value == cells.front(); });
    if (same && !cells.empty()) {
        cells.resize(1);
        return {key, std::move(cells)};
    }
    const bool integers = std::all_of(cells.begin(), cells.end(),
                                      [](const ExtraValue& value) { return value.is_integer(); });
    const bool numbers = std::all_of(cells.begin(), cells.end(), [](const ExtraValue& value) {
        return value.is_integer() || value.is_real();
    });
    // Integers come before numbers so that whole values keep their exact 64-bit form. 1, 2, 3
    // become bare integers; 1, 2.5 become doubles; one value of another kind keeps the column as
    // general values.
    if (integers) {
        ExtrasTable::Cells<std::int64_t> bare;
        bare.reserve(cells.size());
        for (const ExtraValue& value : cells) bare.push_back(value.integer());
        return {key, std::move(bare)};
    }
    if (numbers) {
        ExtrasTable::Cells<double> bare;
        bare.reserve(cells.size());
        for (const ExtraValue& value : cells) bare.push_back(*value.as_number());
        return {key, std::move(bare)};
    }
    return {key, std::move(cells)};
}

// The glyphs' attributes, row k for the k-th vertex of `order`: `source_id` first, then every
// attribute in order of first appearance; a vertex without one holds a missing value there.
std::shared_ptr<const ExtrasTable> attribute_table(ImportGraph& graph,
                                                   const std::vector<std::size_t>& order) {
    const std::size_t n = order.size();
    std::vector<ExtraKey> keys{ExtraKey("source_id")};
    std::vector<ExtrasTable::Cells<ExtraValue>> cells(1);
    cells[0].resize(n);
    // The address of a key's name identifies its column. The key in the loop below is a local, so
    // this needs equal keys to share one name string that outlives them.
    std::unordered_map<const std::string*, std::size_t> column_of;
    std::unordered_map<const std::string*, ExtraKey> renamed;
    for (std::size_t k = 0; k < n; ++k) {
        ImportVertex& vertex = graph.vertices[order[k]];
        cells[0][k] = key_value(vertex.key);
        for (ImportAttribute& attribute : vertex.attributes) {
            const ExtraKey key = attribute_key(attribute.key, renamed);
            // A new column's number is the current key count, so keys and cells must grow
            // together. If an attribute first appears at row 5, its new column has n default cells
            // and rows 0 to 4 simply stay missing.
            auto [it, added] = column_of.try_emplace(&key.name(), keys.size());
            if (added) {
                keys.push_back(key);
                cells.emplace_back(n);
            }
            // A vertex that carries the same attribute twice keeps the later value.
            cells[it->second][k] = std::move(attribute.value);
        }
    }
    auto table = std::make_shared<ExtrasTable>();
    for (std::size_t c = 0; c < keys.size(); ++c)
        table->columns.push_back(settled_column(keys[c], std::move(cells[c])));
    table->index_columns();
    return table;
}

// An attribute of the edge from a node's parent, kept on the node.
ExtraKey tree_edge_key(const ExtraKey& key,
                       std::unordered_map<const std::string*, ExtraKey>& memo) {
    const auto found = memo.find(&key.name());
    if (found != memo.end()) return found->second;
    // Cannot collide with an attribute of the vertex itself: the edge's "weight" becomes
    // "edge_weight", while a vertex attribute already called "edge_weight" is renamed
    // "input_edge_weight".
    const ExtraKey chosen("edge_" + key.name());
    memo.emplace(&key.name(), chosen);
    return chosen;
}

// The input's key as its own kind: a whole number stays a number, unless writing it back as one
// would change its spelling ("007").
ExtraValue key_value(const std::string& key) {
    // "42" prints back as "42" and becomes a number, while "007" would print back as "7" and so
    // stays text.
    const CellValue cell = read_cell(key);
    if (cell.kind == CellValue::Kind::Integer && std::to_string(cell.integer) == key)
        return ExtraValue(cell.integer);
    return ExtraValue(key);
}

}  // namespace

// Reserves the names this conversion adds itself, source_id and the edge_ prefix, besides the node
// file's own columns. "source_id" comes back as "input_source_id"; a free name is returned
// unchanged.
std::string scene_column_of_attribute(std::string_view name) {
    const bool taken =
        name == "source_id" || name.starts_with("edge_") || is_node_file_column(name);
    return taken ? "input_" + std::string(name) : std::string(name);
}

// Only counts above zero give a line, so an input without oddities gives an empty list. Three
// duplicates read "3 duplicate edge(s) kept as links".
std::vector<std::string> describe_notes(const ImportNotes& notes) {
    std::vector<std::string> lines;
    const auto add = [&](std::size_t count, std::string_view what) {
        if (count > 0) lines.push_back(std::to_string(count) + " " + std::string(what));
    };
    add(notes.duplicate_edges, "duplicate edge(s) kept as links");
    add(notes.self_edges, "self edge(s) kept as links");
    add(notes.missing_endpoints, "edge end(s) or parent(s) naming no node: node(s) made for them");
    add(notes.cycles, "parent cycle(s) broken, each at its first node");
    add(notes.extra_parents, "second parent(s) kept as links");
    add(notes.skipped_entries, "unreadable entry(ies) skipped");
    add(notes.unfollowed_links, "symbolic link(s) not followed");
    return lines;
}

namespace {

// A slot packs the upper half of the hash with the vertex number plus one in the lower half; the
// plus one leaves 0 free to mean empty. Vertex 0 with hash 0xABCD123400000010 is stored as
// 0xABCD123400000001 and, in a table of 64, starts probing at slot 16.
constexpr std::uint64_t INDEX_BITS = 0xFFFF'FFFFu;

std::uint64_t key_hash(std::string_view key) {
    return std::hash<std::string_view>{}(key);
}

}  // namespace

// Returns the slot holding the key, or the empty slot where it belongs. The mask needs a table
// size that is a power of two, so the table must not be empty, and the probing ends only because
// at least half the slots are free.
std::size_t ImportGraph::slot_of(std::string_view key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = hash & ~INDEX_BITS;
    std::size_t slot = hash & mask;
    while (slots_[slot] != 0) {
        // Comparing the hash's upper half first avoids most string comparisons between different
        // keys.
        if ((slots_[slot] & ~INDEX_BITS) == tag &&
            vertices[(slots_[slot] & INDEX_BITS) - 1].key == key)
            break;
        slot = (slot + 1) & mask;
    }
    return slot;
}

void ImportGraph::rebuild_slots(std::size_t capacity) {
    // Room for 100 vertices asks for 202 slots and gets 256; 64 is the least.
    slots_.assign(std::max<std::size_t>(64, std::bit_ceil(capacity * 2 + 2)), 0);
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        // Slots keep only half of each hash, so it is computed again from the stored key. A
        // vertex's key must therefore not change once it has been added.
        const std::uint64_t hash = key_hash(vertices[v].key);
        slots_[slot_of(vertices[v].key, hash)] = (hash & ~INDEX_BITS) | (v + 1);
    }
}

std::size_t ImportGraph::add_vertex(std::string_view key) {
    // Growth comes before the lookup, since a rebuild would make a slot found earlier meaningless.
    // A table of 64 takes 32 vertices; the next call rebuilds it with 128.
    if ((vertices.size() + 1) * 2 > slots_.size()) rebuild_slots(vertices.size() + 1);
    if (vertices.size() >= INDEX_BITS) throw Error("The input holds too many nodes.");
    const std::uint64_t hash = key_hash(key);
    const std::size_t slot = slot_of(key, hash);
    if (slots_[slot] != 0) return (slots_[slot] & INDEX_BITS) - 1;
    // May move the whole vertex array, so references to vertices do not survive this call.
    vertices.push_back(ImportVertex{std::string(key), std::nullopt, {}});
    // The size after the push is the new index plus one, just the form a slot holds.
    slots_[slot] = (hash & ~INDEX_BITS) | vertices.size();
    return vertices.size() - 1;
}

std::optional<std::size_t> ImportGraph::find_vertex(std::string_view key) const {
    // Before the first add or reserve there is no table, and slot_of could not mask into it.
    if (slots_.empty()) return std::nullopt;
    const std::size_t slot = slot_of(key, key_hash(key));
    if (slots_[slot] == 0) return std::nullopt;
    return (slots_[slot] & INDEX_BITS) - 1;
}

ImportEdge& ImportGraph::add_edge(std::string_view source, std::string_view target,
                                  bool count_missing) {
    const auto end_of = [&](std::string_view key) {
        // Checked before the vertex is made, so a missing key counts once: later mentions find the
        // vertex.
        if (count_missing && !find_vertex(key)) ++notes.missing_endpoints;
        return add_vertex(key);
    };
    // Separate statements fix the numbering: a new source always gets its number before a new
    // target. The reference returned is good only until the next edge is added.
    const std::size_t s = end_of(source);
    const std::size_t t = end_of(target);
    edges.push_back(ImportEdge{s, t, {}});
    return edges.back();
}

void ImportGraph::reserve(std::size_t vertex_count, std::size_t edge_count) {
    vertices.reserve(vertex_count);
    edges.reserve(edge_count);
    // Sizes the table at once to avoid repeated rebuilds; a table that is already large enough is
    // left alone.
    if (slots_.size() < vertex_count * 2) rebuild_slots(vertex_count);
}

NodeList graph_to_nodes(ImportGraph& graph, const SceneStyle& style,
                        const ImportProgress& progress) {
    const std::size_t n = graph.vertices.size();
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max() / 2))
        throw Error("The input holds too many nodes.");
    check_progress(progress, 0.0);
    count_odd_edges(graph);
    const Forest forest = graph.hierarchy ? hierarchy_forest(graph) : spanning_forest(graph);
    check_progress(progress, 0.2);

    // Ids follow the forest order, so a parent's id is smaller than its children's. For the order
    // 4, 0, 2 the ids are 2, 3 and 4.
    std::vector<std::int64_t> id_of(n);
    for (std::size_t k = 0; k < n; ++k)
        id_of[forest.order[k]] = FIRST_VERTEX_ID + static_cast<std::int64_t>(k);

    NodeList nodes;
    std::size_t link_count = 0;
    // Whatever the forest did not use becomes a link, including self edges and repeats of a tree
    // edge.
    for (bool used : forest.in_tree) link_count += used ? 0 : 1;
    nodes.reserve(1 + n + link_count);
    nodes.push_back(std::make_shared<Node>(default_world_node(WORLD_ID)));
    NodeArena arena(n + link_count);
    std::unordered_map<const std::string*, ExtraKey> link_keys, edge_keys;
    std::vector<Node*> glyphs(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (k % PROGRESS_STEP == 0) check_progress(progress, 0.2 + 0.4 * double(k) / double(n));
        const std::size_t v = forest.order[k];
        ImportVertex& vertex = graph.vertices[v];
        NodePtr node = arena.make();
        node->id = id_of[v];
        node->type = NODE_TYPE_GLYPH;
        // Roots get parent id 0, which no node in the list has.
        node->parent_id = forest.parent[v] == NONE ? 0 : id_of[forest.parent[v]];
        node->branch_level = static_cast<std::int64_t>(forest.depth[v]);
        node->scale_x = node->scale_y = node->scale_z = 1.0;
        // Colours repeat every eight levels: depth 9 takes the second one.
        const Rgba colour = LEVEL_COLOURS[forest.depth[v] % LEVEL_COLOURS.size()];
        node->color_r = colour.r;
        node->color_g = colour.g;
        node->color_b = colour.b;
        node->color_a = colour.a;
        node->geometry = style.geometry;
        node->topo = style.topology;
        if (vertex.label) node->text = std::move(*vertex.label);
        glyphs[k] = node.get();
        nodes.push_back(std::move(node));
    }
    // The glyphs share one table of their attributes, as the rows of a loaded file do: a
    // million of them then hold no list of their own.
    const std::shared_ptr<const ExtrasTable> table = attribute_table(graph, forest.order);
    for (std::size_t k = 0; k < n; ++k) {
        if (k % PROGRESS_STEP == 0) check_progress(progress, 0.6 + 0.2 * double(k) / double(n));
        Node& node = *glyphs[k];
        node.extras = Extras(table, k);
        const std::size_t v = forest.order[k];
        // Set after the shared table is attached, since that assignment replaces the node's
        // extras. Roots have no such edge.
        if (forest.tree_edge[v] != NONE)
            for (ImportAttribute& attribute : graph.edges[forest.tree_edge[v]].attributes)
                node.extras.set(tree_edge_key(attribute.key, edge_keys),
                                std::move(attribute.value));
    }
    // Links hang below their A-end, which is already in the list: the row of vertex v is
    // 1 + its place in the order.
    std::int64_t next_id = FIRST_VERTEX_ID + static_cast<std::int64_t>(n);
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        if (forest.in_tree[i]) continue;
        ImportEdge& edge = graph.edges[i];
        // Vertex id 2 sits in row 1, behind the world node. Links are appended after the glyphs
        // and do not shift these rows.
        const Node& a_end = *nodes[static_cast<std::size_t>(id_of[edge.source] - WORLD_ID)];
        NodePtr link = make_link_node(next_id++, a_end, id_of[edge.target], LINK_COLOUR);
        link->ratio = 0.02;
        // A link is the edge itself, so its attributes keep their names without the edge_ prefix
        // unless a name is taken.
        for (ImportAttribute& attribute : edge.attributes)
            link->extras.set(attribute_key(attribute.key, link_keys), std::move(attribute.value));
        nodes.push_back(std::move(link));
    }
    check_progress(progress, 1.0);
    return nodes;
}

}  // namespace solvane
