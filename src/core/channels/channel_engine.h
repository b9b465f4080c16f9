#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/channels/channel_loader.h"
#include "core/records/node.h"

namespace solvane {

// More bindings than this would exhaust memory rather than animate anything; loading refuses.
inline constexpr std::uint64_t MAX_CHANNEL_BINDINGS = 10'000'000;

// A node field a channel can drive. Integer fields are rounded (halves to even) and clamped;
// real fields are written as read. Cascading fields move or reshape geometry, so the node and
// its descendants must be recomputed while they play.
struct ChannelAttribute {
    std::string_view name;
    double Node::*real_field = nullptr;           // set for real fields
    std::int64_t Node::*integer_field = nullptr;  // set for integer fields
    std::int64_t min = 0;                         // integer fields only
    std::optional<std::int64_t> max{};            // absent: no upper bound
    bool cascades = false;

    [[nodiscard]] bool is_integer() const { return integer_field != nullptr; }
};

// The attribute of that name, or null for names channels cannot drive.
[[nodiscard]] const ChannelAttribute* find_channel_attribute(std::string_view name);

// The channel a node is on: the first of its channel-input extras it carries decides, and an
// unreadable value there means no channel (0).
[[nodiscard]] std::int64_t channel_id_of(const Node& node);
// The non-zero channel ids of the nodes.
[[nodiscard]] std::set<std::int64_t> channel_ids_for_nodes(const NodeList& nodes);

// Writes one frame of track values into the bound node fields and can put the load-time values
// back. Bindings share the records with the node list, so a node removed from the scene stays
// valid here until the engine is loaded again.
class ChannelEngine {
  public:
    // Replaces any previous state.
    void load(const ChannelMap& map, TrackTable tracks, const NodeList& nodes);

    // Frames outside the table are clamped to its first or last row. A value that is not finite
    // (a gap in the table) leaves its field as it is for that frame.
    void apply_frame(std::int64_t frame);

    // Writes back every field's value from the time of loading.
    void reset();

    [[nodiscard]] bool has_bindings() const { return !bindings_.empty(); }
    // Ids of the nodes with at least one binding, sorted (for std::binary_search) and unique.
    [[nodiscard]] const std::vector<std::int64_t>& bound_node_ids() const { return bound_ids_; }
    // The same for bindings on cascading fields.
    [[nodiscard]] const std::vector<std::int64_t>& transform_bound_node_ids() const {
        return transform_bound_ids_;
    }
    [[nodiscard]] std::size_t frame_count() const { return tracks_.frames; }

  private:
    // Bindings and saved values refer to their record by its slot in bound_nodes_, so a scene
    // of a million bound nodes holds a million shared pointers, not one per field.
    struct Binding {
        const ChannelAttribute* attribute;
        std::size_t node;
        std::size_t column;
    };
    struct SavedValue {
        const ChannelAttribute* attribute;
        std::size_t node;
        double real;
        std::int64_t integer;
    };

    NodeList bound_nodes_;
    std::vector<Binding> bindings_;
    TrackTable tracks_;
    std::vector<SavedValue> saved_;
    std::vector<std::size_t> palette_nodes_;
    std::vector<std::int64_t> bound_ids_;
    std::vector<std::int64_t> transform_bound_ids_;
};

}  // namespace solvane
