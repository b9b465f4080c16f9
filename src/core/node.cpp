/*
 * Holds the working parts behind nodes: name-keyed extra values, equality, copying, bulk
 * allocation, and the grid settings derived from extras. Names are interned to pointers, and
 * extras are a list scanned linearly by name or key. Bulk allocation builds nodes in one block,
 * points their extras at a shared arena, then hands out pointers that own the block jointly. The
 * grid readers go through one numeric lookup with a fallback, so absent or unusable values turn
 * into defaults instead of errors.
 */
#include "core/node.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "core/block_storage.h"
#include "core/numeric.h"

namespace solvane {

namespace {

// Column names live for the whole process; a node-based set never moves its strings.
const std::string* intern(std::string_view name) {
    static std::mutex mutex;
    static std::unordered_set<std::string> names;
    std::lock_guard lock(mutex);
    // A name seen before makes emplace return the existing string, so equal names yield the same
    // pointer.
    return &*names.emplace(name).first;
}

// Plain == makes a not-a-number differ from itself, which would make an unchanged node unequal to
// its own copy.
bool same_real(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

ExtraKey::ExtraKey(std::string_view name) : name_(intern(name)) {}

std::optional<double> ExtraValue::as_number() const {
    switch (kind()) {
        case Kind::Integer:
            return static_cast<double>(integer());
        case Kind::Real:
            return real();
        case Kind::Text:
            return parse_real(text());
        case Kind::Missing:
            break;
    }
    return std::nullopt;
}

// Integers skip the detour through double, which cannot hold them all: 9007199254740993 would come
// back as 9007199254740992.
std::optional<std::int64_t> ExtraValue::as_id() const {
    if (is_integer()) return integer();
    if (auto number = as_number()) return checked_int64(*number);
    return std::nullopt;
}

bool operator==(const ExtraValue& a, const ExtraValue& b) {
    // Kinds are not converted for comparison, so integer 1 and real 1.0 differ.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case ExtraValue::Kind::Missing:
            return true;
        case ExtraValue::Kind::Integer:
            return a.integer() == b.integer();
        case ExtraValue::Kind::Real:
            return same_real(a.real(), b.real());
        case ExtraValue::Kind::Text:
            return a.text() == b.text();
    }
    return false;
}

const ExtraValue* Extras::find(std::string_view key) const {
    for (const Entry& entry : entries_)
        if (entry.key.name() == key) return &entry.value;
    return nullptr;
}

// The pointer leads into the entry list, so adding or erasing entries can invalidate it.
ExtraValue* Extras::find(ExtraKey key) {
    for (Entry& entry : entries_)
        if (entry.key == key) return &entry.value;
    return nullptr;
}

void Extras::set(ExtraKey key, ExtraValue value) {
    for (Entry& entry : entries_) {
        if (entry.key == key) {
            entry.value = std::move(value);
            return;
        }
    }
    entries_.push_back({key, std::move(value)});
}

// A pmr container keeps its memory resource for life, so the list is rebuilt in place rather than
// assigned. Entries already held are lost, and the arena must outlive this object.
void Extras::use_arena(std::pmr::memory_resource* arena) {
    std::destroy_at(&entries_);
    std::construct_at(&entries_, arena);
}

bool Extras::erase(std::string_view key) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& entry) { return entry.key.name() == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

bool operator==(const Extras& a, const Extras& b) {
    if (a.size() != b.size()) return false;
    // Keys are taken to be unique: with equal sizes, finding each entry of a in b is then enough,
    // whatever the order.
    return std::all_of(a.begin(), a.end(), [&](const Extras::Entry& entry) {
        const ExtraValue* other = b.find(entry.key.name());
        return other != nullptr && *other == entry.value;
    });
}

bool operator==(const Node& a, const Node& b) {
    // Fields whose plain == is right are tied together here; the floating-point ones go through
    // same_real below. A new field of Node has to join one of the two lists, or differences in it
    // go unnoticed.
    auto ints = [](const Node& n) {
        return std::tie(n.id, n.type, n.parent_id, n.branch_level, n.color_r, n.color_g, n.color_b,
                        n.color_a, n.geometry, n.hide, n.topo, n.subspace, n.texture_id, n.mesh_id,
                        n.palette_id, n.color_index, n.rotation_mode, n.show_text, n.render_mode,
                        n.fog_enabled, n.tag_color_mode, n.tag_color_r, n.tag_color_g,
                        n.tag_color_b, n.tag_font_size, n.ref_grid_color_r, n.ref_grid_color_g,
                        n.ref_grid_color_b, n.text, n.link);
    };
    auto reals = [](const Node& n) {
        return std::array{n.translate_x,      n.translate_y,
                          n.translate_z,      n.rotate_x,
                          n.rotate_y,         n.rotate_z,
                          n.scale_x,          n.scale_y,
                          n.scale_z,          n.ratio,
                          n.topo_scale,       n.translate_rate_x,
                          n.translate_rate_y, n.translate_rate_z,
                          n.rotate_rate_x,    n.rotate_rate_y,
                          n.rotate_rate_z,    n.scale_rate_x,
                          n.scale_rate_y,     n.scale_rate_z,
                          n.fog_start,        n.fog_end};
    };
    const auto ra = reals(a);
    const auto rb = reals(b);
    return ints(a) == ints(b) && std::equal(ra.begin(), ra.end(), rb.begin(), same_real) &&
           a.extras == b.extras;
}

NodeList clone_nodes(const NodeList& nodes) {
    NodeList copies;
    copies.reserve(nodes.size());
    // Dereferences without a check, so the list must hold no null pointers. Each copy gets its own
    // allocation and can be released separately.
    for (const NodePtr& node : nodes) copies.push_back(std::make_shared<Node>(*node));
    return copies;
}

namespace {

// Feeds the arena from allocate_huge and returns chunks with std::free, so the two must stay a
// matching pair. The requested alignment is not passed on. Two resources count as equal only when
// they are the same object.
class HugePageResource final : public std::pmr::memory_resource {
    void* do_allocate(std::size_t bytes, std::size_t) override { return allocate_huge(bytes); }
    void do_deallocate(void* p, std::size_t, std::size_t) override { std::free(p); }
    bool do_is_equal(const memory_resource& other) const noexcept override {
        return this == &other;
    }
};

}  // namespace

// Records allocated together, with an arena for their extras. The arena only grows; what a
// record's extras give back is reused once the whole block goes.
class NodeBlock {
  public:
    // The arena's first chunk has room for one spare entry per node: 1000 nodes with 3 extras each
    // ask for 4000 entries, of which the loop below reserves 3000.
    NodeBlock(std::size_t count, std::size_t extras_per_node)
        : count_(count), arena_(count * (extras_per_node + 1) * sizeof(Extras::Entry), &upstream_) {
        nodes_ = static_cast<Node*>(allocate_huge(count * sizeof(Node)));
        // The memory is raw until here; the nodes must be constructed before their extras can be
        // touched.
        std::uninitialized_default_construct_n(nodes_, count_);
        for (std::size_t i = 0; i < count_; ++i) {
            // The arena goes in before the reserve, since use_arena discards the list and any room
            // reserved in it.
            nodes_[i].extras.use_arena(&arena_);
            if (extras_per_node > 0) nodes_[i].extras.reserve(extras_per_node);
        }
    }
    // Runs while arena_ is still alive, which the nodes' extras need during their destruction. The
    // members go afterwards.
    ~NodeBlock() {
        std::destroy_n(nodes_, count_);
        std::free(nodes_);
    }
    NodeBlock(const NodeBlock&) = delete;
    NodeBlock& operator=(const NodeBlock&) = delete;

    Node* node(std::size_t i) { return nodes_ + i; }

  private:
    std::size_t count_;
    Node* nodes_ = nullptr;
    // Declared before arena_, which keeps a pointer to it: members are destroyed in reverse, so
    // the arena can still return its chunks here.
    HugePageResource upstream_;
    std::pmr::monotonic_buffer_resource arena_;
};

NodeList allocate_nodes(std::size_t count, std::size_t extras_per_node) {
    NodeList nodes;
    if (count == 0) return nodes;
    auto block = std::make_shared<NodeBlock>(count, extras_per_node);
    nodes.reserve(count);
    // The aliasing constructor makes each pointer refer to one node while sharing ownership of the
    // block. A single surviving node therefore keeps the whole block in memory.
    for (std::size_t i = 0; i < count; ++i) nodes.emplace_back(block, block->node(i));
    return nodes;
}

// Picks the world node with the lowest id; on equal ids the earlier one in the list stays. Returns
// null when there is none.
NodePtr find_world_node(const NodeList& nodes) {
    NodePtr world;
    for (const NodePtr& node : nodes)
        if (node->type == NODE_TYPE_WORLD && (!world || node->id < world->id)) world = node;
    return world;
}

namespace {

// Falls back when the key is absent, the value has no numeric reading, or the number is
// not-a-number. Infinities pass through.
double extra_real_or(const Node& node, std::string_view key, double fallback) {
    const ExtraValue* value = node.extras.find(key);
    if (value == nullptr) return fallback;
    std::optional<double> number = value->as_number();
    return number && !std::isnan(*number) ? *number : fallback;
}

}  // namespace

GridExtents grid_extents(const Node& node) {
    GridExtents e{
        extra_real_or(node, "trigger_lo_x", 0.0), extra_real_or(node, "trigger_hi_x", 0.0),
        extra_real_or(node, "trigger_lo_y", 0.0), extra_real_or(node, "trigger_hi_y", 0.0)};
    // An empty or reversed range takes the default for that axis alone. An absent bound reads as
    // 0, so lo -10 without hi gives -10 to 0, while lo 20 without hi gives the default.
    if (!(e.lon_max > e.lon_min)) {
        e.lon_min = GRID_DEFAULT_EXTENTS.lon_min;
        e.lon_max = GRID_DEFAULT_EXTENTS.lon_max;
    }
    if (!(e.lat_max > e.lat_min)) {
        e.lat_min = GRID_DEFAULT_EXTENTS.lat_min;
        e.lat_max = GRID_DEFAULT_EXTENTS.lat_max;
    }
    return e;
}

// Bounds are stored unchecked; a pair that is not increasing reads back as the default range of
// its axis.
void set_grid_extents(Node& node, double lon_min, double lon_max, double lat_min, double lat_max) {
    node.extras.set("trigger_lo_x", lon_min);
    node.extras.set("trigger_hi_x", lon_max);
    node.extras.set("trigger_lo_y", lat_min);
    node.extras.set("trigger_hi_y", lat_max);
}

std::array<double, 2> grid_center(const Node& node) {
    const GridExtents e = grid_extents(node);
    return {(e.lon_min + e.lon_max) / 2.0, (e.lat_min + e.lat_max) / 2.0};
}

// Half the width and height of the effective extents, so -30 to 90 gives 60, around a centre of
// 30.
std::array<double, 2> grid_half_extents(const Node& node) {
    const GridExtents e = grid_extents(node);
    return {(e.lon_max - e.lon_min) / 2.0, (e.lat_max - e.lat_min) / 2.0};
}

bool grid_is_globe(const Node& node) {
    return node.type == NODE_TYPE_GRID &&
           (node.geometry == GEO_SPHERE_WIRE || node.geometry == GEO_SPHERE);
}

namespace {

std::int64_t segment_count(const Node& node, std::string_view key) {
    constexpr std::int64_t fallback = 16;
    const double value = extra_real_or(node, key, 0.0);
    // Tested before the lower bound of 1 applies, so an explicit 0 means 16 just as an absent
    // value does, while -4 becomes 1.
    if (value == 0.0) return fallback;
    // Huge counts saturate rather than overflow; the renderer clamps what it draws anyway.
    const std::int64_t whole = checked_int64(std::clamp(value, -1e15, 1e15)).value_or(fallback);
    return std::max<std::int64_t>(1, whole);
}

}  // namespace

GridSegments grid_segments(const Node& node) {
    return {segment_count(node, "segments_x"), segment_count(node, "segments_y")};
}

// Raising the counts to 1 before storing matters for 0, which segment_count would otherwise read
// back as 16.
void set_grid_segments(Node& node, std::int64_t x, std::int64_t y) {
    node.extras.set("segments_x", std::max<std::int64_t>(1, x));
    node.extras.set("segments_y", std::max<std::int64_t>(1, y));
}

// Values outside the label table, negative ones included, still get a readable name, such as
// "Geometry -1".
std::string geometry_label(std::int64_t geometry) {
    if (geometry >= 0 && geometry < GEO_COUNT) return std::string(GEO_LABELS[geometry]);
    return "Geometry " + std::to_string(geometry);
}

}  // namespace solvane
