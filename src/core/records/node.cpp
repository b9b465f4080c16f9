/*
 * Compares, copies and allocates scene records, and reads and writes the settings that world grids
 * keep in a record's extras. Allocation runs from allocate_nodes through NodeArena to NodeBlock,
 * and every pointer handed out shares ownership of its block. Extents and segment counts are read
 * through one lookup that puts a fallback in place of values it cannot use. Functions that take a
 * node list expect no null pointers in it.
 */
#include "core/records/node.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "core/base/block_storage.h"
#include "core/base/error.h"
#include "core/base/numeric.h"

namespace solvane {

namespace {

// Without the NaN case a record holding one would differ from its own copy.
bool same_real(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

bool operator==(const Node& a, const Node& b) {
    // Ties references, so the two strings are compared in place. These 30 fields, the 22 reals
    // below and extras make up the whole record: a field added to Node must join one of the lists,
    // or differences in it go unnoticed.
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
    // Each copy has an allocation of its own, so it does not keep the source's block alive.
    for (const NodePtr& node : nodes) copies.push_back(std::make_shared<Node>(*node));
    return copies;
}

// Records allocated together, made in order as they are asked for. Each record handed out keeps
// the whole block alive.
class NodeBlock {
  public:
    // No Node is constructed here; make() builds them one by one in this raw storage.
    explicit NodeBlock(std::size_t capacity)
        : capacity_(capacity), nodes_(static_cast<Node*>(allocate_huge(capacity * sizeof(Node)))) {}
    // Destroys just the records that were made, since the rest of the storage never held a Node.
    ~NodeBlock() {
        std::destroy_n(nodes_, made_);
        free_huge(nodes_, capacity_ * sizeof(Node));
    }
    // A copy would destroy and free the same storage a second time.
    NodeBlock(const NodeBlock&) = delete;
    NodeBlock& operator=(const NodeBlock&) = delete;

    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    [[nodiscard]] bool full() const { return made_ == capacity_; }
    // Precondition: not full.
    Node* make() { return new (nodes_ + made_++) Node(); }

  private:
    std::size_t capacity_;
    // Also the index of the next free place: the records before it are constructed.
    std::size_t made_ = 0;
    Node* nodes_;
};

namespace {

// A block never reserves more than this many records (half a gigabyte of address space); a
// reader whose guess is larger goes on in further blocks.
constexpr std::size_t MAX_BLOCK_RECORDS = std::size_t{1} << 20;

}  // namespace

// An expected count of 0 still gives a block of one record. 3,000,000 is cut to 1,048,576, so the
// arena goes through three blocks.
NodeArena::NodeArena(std::size_t expected)
    : block_(std::make_shared<NodeBlock>(std::clamp<std::size_t>(expected, 1, MAX_BLOCK_RECORDS))) {
}

NodePtr NodeArena::make() {
    // Letting go of the full block drops only the arena's share; records still held keep it alive.
    if (block_->full()) block_ = std::make_shared<NodeBlock>(block_->capacity());
    // The aliasing form of shared_ptr: it owns a share of the block but points at the one record.
    return {block_, block_->make()};
}

NodeList allocate_nodes(std::size_t count) {
    NodeList nodes;
    // An arena would allocate a block even for no records.
    if (count == 0) return nodes;
    NodeArena arena(count);
    nodes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) nodes.push_back(arena.make());
    return nodes;
}

NodePtr find_world_node(const NodeList& nodes) {
    NodePtr world;
    // The strict comparison keeps the first of several World nodes with the same id.
    for (const NodePtr& node : nodes)
        if (node->type == NODE_TYPE_WORLD && (!world || node->id < world->id)) world = node;
    return world;
}

// Scale is given because Node starts it at zero; fields not named keep Node's defaults. The id is
// used as passed, so avoiding 0 is up to the caller.
Node default_world_node(std::int64_t id) {
    return Node{.id = id,
                .type = NODE_TYPE_WORLD,
                .scale_x = 1.0,
                .scale_y = 1.0,
                .scale_z = 1.0,
                .color_r = WORLD_DEFAULT_BG_RGB.r,
                .color_g = WORLD_DEFAULT_BG_RGB.g,
                .color_b = WORLD_DEFAULT_BG_RGB.b,
                .color_a = 255};
}

std::int64_t next_node_id(const NodeList& nodes, std::int64_t issued, std::int64_t count) {
    // Never below 0, so negative ids do not count and the subtraction below cannot overflow. With
    // ids up to 5 and issued 7, the result is 8.
    std::int64_t largest = std::max<std::int64_t>(issued, 0);
    for (const NodePtr& node : nodes) largest = std::max(largest, node->id);
    // Tested apart from the block check, so that largest + 1 cannot overflow even for a count of
    // 0.
    if (largest == INT64_MAX) {
        throw Error("Cannot create a node: the scene already uses the largest possible node id (" +
                    std::to_string(largest) + ").");
    }
    // Subtracts because largest + count could overflow. With largest three below the limit, a
    // count of 3 fits and 4 fails.
    if (INT64_MAX - largest < count) {
        throw Error("Cannot create " + std::to_string(count) +
                    " nodes: their ids would pass the largest possible node id.");
    }
    return largest + 1;
}

namespace {

// Falls back when the key is absent, its value gives no number, or the number is NaN. Infinities
// pass through.
double extra_real_or(const Node& node, std::string_view key, double fallback) {
    const std::optional<ExtraValue> value = node.extras.find(key);
    if (!value) return fallback;
    std::optional<double> number = value->as_number();
    return number && !std::isnan(*number) ? *number : fallback;
}

}  // namespace

GridExtents grid_extents(const Node& node) {
    GridExtents e{
        extra_real_or(node, "trigger_lo_x", 0.0), extra_real_or(node, "trigger_hi_x", 0.0),
        extra_real_or(node, "trigger_lo_y", 0.0), extra_real_or(node, "trigger_hi_y", 0.0)};
    // Absent keys read as 0 and 0, so they take the defaults just as a reversed range does. Each
    // axis is judged alone: with only x stored, as 10 to 50, latitude becomes -90 to 90.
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

// Stores the values unchecked: an axis whose maximum is not above its minimum reads back as the
// default range.
void set_grid_extents(Node& node, double lon_min, double lon_max, double lat_min, double lat_max) {
    node.extras.set("trigger_lo_x", lon_min);
    node.extras.set("trigger_hi_x", lon_max);
    node.extras.set("trigger_lo_y", lat_min);
    node.extras.set("trigger_hi_y", lat_max);
}

// Works on the range after defaults: 10 to 50 gives 30, and a grid without stored extents is
// centred on 0, 0.
std::array<double, 2> grid_center(const Node& node) {
    const GridExtents e = grid_extents(node);
    return {(e.lon_min + e.lon_max) / 2.0, (e.lat_min + e.lat_max) / 2.0};
}

std::array<double, 2> grid_half_extents(const Node& node) {
    const GridExtents e = grid_extents(node);
    return {(e.lon_max - e.lon_min) / 2.0, (e.lat_max - e.lat_min) / 2.0};
}

bool grid_is_globe(const Node& node) {
    return node.type == NODE_TYPE_GRID &&
           (node.geometry == GEO_SPHERE_WIRE || node.geometry == GEO_SPHERE);
}

namespace {

// The real is bounded before it becomes an integer: huge or infinite counts saturate instead of
// overflowing.
std::int64_t segment_count(const Node& node, std::string_view key, double upper) {
    constexpr std::int64_t fallback = 16;
    const double value = extra_real_or(node, key, 0.0);
    if (value == 0.0) return fallback;
    const std::int64_t whole = checked_int64(std::clamp(value, -1e15, upper)).value_or(fallback);
    return std::max<std::int64_t>(1, whole);
}

}  // namespace

// A count that is absent or 0 reads as 16, a negative one as 1.
GridSegments grid_segments(const Node& node) {
    return {segment_count(node, "segments_x", 1e15), segment_count(node, "segments_y", 1e15)};
}

// A stored 5000 gives 3600 here and 5000 from grid_segments.
GridSegments grid_draw_segments(const Node& node) {
    const auto upper = static_cast<double>(GRID_SEGMENTS_DRAW_MAX);
    return {segment_count(node, "segments_x", upper), segment_count(node, "segments_y", upper)};
}

// Raising to 1 matters because a stored 0 would read back as 16.
void set_grid_segments(Node& node, std::int64_t x, std::int64_t y) {
    node.extras.set("segments_x", std::max<std::int64_t>(1, x));
    node.extras.set("segments_y", std::max<std::int64_t>(1, y));
}

std::string geometry_label(std::int64_t geometry) {
    // The range test guards the index: -1 and 29 get the numbered form.
    if (geometry >= 0 && geometry < GEO_COUNT) return std::string(GEO_LABELS[geometry]);
    return "Geometry " + std::to_string(geometry);
}

}  // namespace solvane
