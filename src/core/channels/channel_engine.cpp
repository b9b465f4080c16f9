/*
 * Plays a table of numbers onto scene nodes, frame by frame, choosing the fields by the channel id
 * each node carries in its extras. load() joins channel map, tracks and nodes into flat bindings
 * and saves the fields they can overwrite. apply_frame() then walks those bindings for one row and
 * recomputes colors where a palette field is driven, and reset() puts the saved values back.
 * Bindings, saved values and palette entries all name a node by its slot in bound_nodes_. Since
 * load() saves what the nodes hold at that moment, call reset() before loading again, or animated
 * values become the saved ones.
 */
#include "core/channels/channel_engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "core/base/error.h"
#include "core/base/numeric.h"
#include "core/records/color_palette.h"
#include "core/spatial/topology.h"

namespace solvane {

namespace {

// Leaves integer_field null. Saving, applying and resetting all choose their branch by which
// pointer is set, so an entry needs exactly one of the two.
constexpr ChannelAttribute real_attribute(std::string_view name, double Node::*field,
                                          bool cascades) {
    return {.name = name, .real_field = field, .cascades = cascades};
}

constexpr ChannelAttribute integer_attribute(std::string_view name, std::int64_t Node::*field,
                                             std::int64_t min, std::optional<std::int64_t> max,
                                             bool cascades) {
    return {.name = name, .integer_field = field, .min = min, .max = max, .cascades = cascades};
}

// An entry's position is also its bit in NodeState::saved, which limits the table to 64 rows. The
// array size must match the rows: a larger number would leave trailing entries with an empty name
// and no field pointer. Bounds are inclusive.
constexpr std::array<ChannelAttribute, 37> ATTRIBUTES = {{
    real_attribute("translate_x", &Node::translate_x, true),
    real_attribute("translate_y", &Node::translate_y, true),
    real_attribute("translate_z", &Node::translate_z, true),
    real_attribute("rotate_x", &Node::rotate_x, true),
    real_attribute("rotate_y", &Node::rotate_y, true),
    real_attribute("rotate_z", &Node::rotate_z, true),
    real_attribute("scale_x", &Node::scale_x, true),
    real_attribute("scale_y", &Node::scale_y, true),
    real_attribute("scale_z", &Node::scale_z, true),
    real_attribute("translate_rate_x", &Node::translate_rate_x, true),
    real_attribute("translate_rate_y", &Node::translate_rate_y, true),
    real_attribute("translate_rate_z", &Node::translate_rate_z, true),
    real_attribute("rotate_rate_x", &Node::rotate_rate_x, true),
    real_attribute("rotate_rate_y", &Node::rotate_rate_y, true),
    real_attribute("rotate_rate_z", &Node::rotate_rate_z, true),
    real_attribute("scale_rate_x", &Node::scale_rate_x, true),
    real_attribute("scale_rate_y", &Node::scale_rate_y, true),
    real_attribute("scale_rate_z", &Node::scale_rate_z, true),
    integer_attribute("color_r", &Node::color_r, 0, 255, false),
    integer_attribute("color_g", &Node::color_g, 0, 255, false),
    integer_attribute("color_b", &Node::color_b, 0, 255, false),
    integer_attribute("color_a", &Node::color_a, 0, 255, false),
    integer_attribute("texture_id", &Node::texture_id, 0, std::nullopt, false),
    real_attribute("ratio", &Node::ratio, true),
    integer_attribute("topo", &Node::topo, 0, TOPO_COUNT - 1, true),
    real_attribute("topo_scale", &Node::topo_scale, true),
    integer_attribute("geometry", &Node::geometry, 0, GEO_COUNT - 1, true),
    integer_attribute("mesh_id", &Node::mesh_id, 0, std::nullopt, false),
    integer_attribute("palette_id", &Node::palette_id, 0, PALETTE_COUNT - 1, false),
    integer_attribute("color_index", &Node::color_index, 0, std::nullopt, false),
    integer_attribute("hide", &Node::hide, 0, 1, false),
    integer_attribute("show_text", &Node::show_text, 0, 1, false),
    integer_attribute("render_mode", &Node::render_mode, 0, RENDER_MODE_COUNT - 1, false),
    integer_attribute("fog_enabled", &Node::fog_enabled, 0, 1, false),
    real_attribute("fog_start", &Node::fog_start, false),
    real_attribute("fog_end", &Node::fog_end, false),
    integer_attribute("tag_font_size", &Node::tag_font_size, TAG_FONT_SIZE_MIN, TAG_FONT_SIZE_MAX,
                      false),
}};

// The largest double below 2^63: clamping to it keeps every rounded value convertible.
constexpr double INT64_CEILING = 9223372036854774784.0;

// Compares member pointers, not names. Real attributes have a null integer_field and so never
// match.
bool drives_palette(const ChannelAttribute& attribute) {
    return attribute.integer_field == &Node::palette_id ||
           attribute.integer_field == &Node::color_index;
}

}  // namespace

// Matches the whole name, case included. The result points into the static table and stays valid
// for the whole run; load() stores it and derives the entry's position from its address.
const ChannelAttribute* find_channel_attribute(std::string_view name) {
    auto it = std::find_if(ATTRIBUTES.begin(), ATTRIBUTES.end(),
                           [name](const ChannelAttribute& a) { return a.name == name; });
    return it == ATTRIBUTES.end() ? nullptr : &*it;
}

std::int64_t channel_id_of(const Node& node) {
    // The first key present ends the search even when its value is unreadable: a bad "ch_input_id"
    // next to an "np_ch_in_id" of 5 gives 0, not 5. The last key differs from the first by its
    // trailing space.
    for (std::string_view key : {"ch_input_id", "np_ch_in_id", "ch_input_id "}) {
        if (const std::optional<ExtraValue> value = node.extras.find(key))
            return value->as_id().value_or(0);
    }
    return 0;
}

std::set<std::int64_t> channel_ids_for_nodes(const NodeList& nodes) {
    std::set<std::int64_t> ids;
    for (const NodePtr& node : nodes)
        if (const std::int64_t id = channel_id_of(*node); id != 0) ids.insert(id);
    return ids;
}

void ChannelEngine::load(const ChannelMap& map, TrackTable tracks, const NodeList& nodes) {
    *this = ChannelEngine();
    // Must come before the pairs are resolved, because they look up their columns in tracks_.
    tracks_ = std::move(tracks);

    // Holds positions in the node list, which later index `states` as well.
    std::unordered_map<std::int64_t, std::vector<std::size_t>> nodes_on_channel;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (const std::int64_t id = channel_id_of(*nodes[i]); id != 0)
            nodes_on_channel[id].push_back(i);

    // Resolve each channel's pairs once: names not in the table and tracks the table lacks drop
    // out here, and the number of bindings is known before any is made.
    struct Resolved {
        // Points into nodes_on_channel, which is not modified after this, so the pointer holds
        // until load() returns.
        const std::vector<std::size_t>* nodes;
        std::vector<std::pair<const ChannelAttribute*, std::size_t>> fields;
    };
    std::vector<Resolved> channels;
    std::uint64_t total = 0;
    for (const ChannelMapEntry& entry : map) {
        auto on_channel = nodes_on_channel.find(entry.channel_id);
        if (on_channel == nodes_on_channel.end()) continue;
        Resolved resolved{&on_channel->second, {}};
        for (const TrackBinding& pair : entry.bindings) {
            const ChannelAttribute* attribute = find_channel_attribute(pair.attribute);
            auto column = tracks_.columns.find(pair.track_id);
            if (attribute != nullptr && column != tracks_.columns.end())
                resolved.fields.emplace_back(attribute, column->second);
        }
        // Both factors are below 2^63, so the product cannot wrap before the check below.
        total += std::min<std::uint64_t>(resolved.nodes->size(), MAX_CHANNEL_BINDINGS + 1) *
                 std::min<std::uint64_t>(resolved.fields.size(), MAX_CHANNEL_BINDINGS + 1);
        // Before each addition the total is at most 10,000,000 and the product about 10^14, far
        // from overflow. Exactly 10,000,000 bindings still pass. The engine is emptied before the
        // throw, so a caller that catches the error holds one without bindings or frames.
        if (total > MAX_CHANNEL_BINDINGS) {
            *this = ChannelEngine();
            throw Error("The channel files bind more than " + std::to_string(MAX_CHANNEL_BINDINGS) +
                        " node fields; fewer channel rows or nodes per channel are needed.");
        }
        channels.push_back(std::move(resolved));
    }

    // Per node of the list: its slot among the bound nodes, which fields already have a
    // load-time value (one bit per attribute of the table), and what it is bound to. Plain flags
    // instead of sets keep loading a million-node scene fast.
    struct NodeState {
        // Given on the first binding, so a node whose channel resolved to no fields gets no slot
        // and is not kept alive by the engine.
        std::optional<std::size_t> slot;
        std::uint64_t saved = 0;
        bool transform = false;
        bool palette = false;
    };
    static_assert(ATTRIBUTES.size() <= 64);
    std::vector<NodeState> states(nodes.size());
    // Records a field's load-time value once per node, however many bindings drive it. The slot
    // must already be set, and the attribute must be an element of ATTRIBUTES, since the bit comes
    // from its address: translate_y at position 1 gets the bit with value 2.
    auto save_value = [&](NodeState& state, const ChannelAttribute& attribute) {
        const std::uint64_t bit = std::uint64_t{1} << (&attribute - ATTRIBUTES.data());
        if (state.saved & bit) return;
        state.saved |= bit;
        const Node& node = *bound_nodes_[*state.slot];
        // The member that does not fit the field's type is stored as zero, and reset() never reads
        // it.
        saved_.push_back({&attribute, *state.slot,
                          attribute.real_field ? node.*attribute.real_field : 0.0,
                          attribute.integer_field ? node.*attribute.integer_field : 0});
    };

    bindings_.reserve(total);
    // Only a starting size: palette nodes can add up to three color values beyond the bindings,
    // and the vector then grows.
    saved_.reserve(total);
    for (const Resolved& channel : channels) {
        for (std::size_t index : *channel.nodes) {
            NodeState& state = states[index];
            for (const auto& [attribute, column] : channel.fields) {
                if (!state.slot) {
                    state.slot = bound_nodes_.size();
                    bound_nodes_.push_back(nodes[index]);
                }
                save_value(state, *attribute);
                bindings_.push_back({attribute, *state.slot, column});
                state.transform = state.transform || attribute->cascades;
                // Driving a palette field makes apply_frame() overwrite the three colors too, so
                // they are saved although no track may be bound to them. The flag keeps a node
                // bound on both palette fields from being listed twice.
                if (drives_palette(*attribute) && !state.palette) {
                    state.palette = true;
                    palette_nodes_.push_back(*state.slot);
                    for (const char* rgb : {"color_r", "color_g", "color_b"})
                        save_value(state, *find_channel_attribute(rgb));
                }
            }
        }
    }

    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (states[i].slot) bound_ids_.push_back(nodes[i]->id);
        if (states[i].transform) transform_bound_ids_.push_back(nodes[i]->id);
    }
    // Different records may carry the same id, so duplicates are removed after sorting;
    // std::unique only drops neighbours.
    for (std::vector<std::int64_t>* ids : {&bound_ids_, &transform_bound_ids_}) {
        std::sort(ids->begin(), ids->end());
        ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    }
}

void ChannelEngine::apply_frame(std::int64_t frame) {
    // With no frames, the subtraction below would wrap around to a huge row number.
    if (tracks_.frames == 0 || bindings_.empty()) return;
    const auto last = static_cast<std::int64_t>(tracks_.frames - 1);
    // With 100 frames, frame -3 reads row 0 and frame 250 reads row 99.
    const auto row = static_cast<std::size_t>(std::clamp<std::int64_t>(frame, 0, last));
    // Order matters when two tracks drive the same field of a node: the later binding wins, unless
    // its value is a gap, in which case the earlier one stays.
    for (const Binding& binding : bindings_) {
        const double value = tracks_.at(row, binding.column);
        // The field keeps what it last held, which may come from a previously applied frame rather
        // than from loading.
        if (!std::isfinite(value)) continue;
        const ChannelAttribute& attribute = *binding.attribute;
        Node& node = *bound_nodes_[binding.node];
        if (attribute.real_field) {
            node.*attribute.real_field = value;
            continue;
        }
        // nearbyint rounds exact halves to the even neighbour in the default rounding mode.
        const double upper = attribute.max ? static_cast<double>(*attribute.max) : INT64_CEILING;
        // Rounding comes before clamping: for color_r, 255.6 becomes 256 and then 255, while 2.5
        // becomes 2.
        const double clamped =
            std::clamp(std::nearbyint(value), static_cast<double>(attribute.min), upper);
        // Dereferenced without a check because the clamp has already brought the value into the
        // 64-bit range.
        node.*attribute.integer_field = *checked_int64(clamped);
    }
    // After all bindings, so a node driven on both palette fields sees a consistent pair.
    for (std::size_t slot : palette_nodes_) {
        // Runs on every applied frame, even if the palette tracks have a gap there, and so
        // overrides colors that a track wrote to color_r, color_g or color_b of the same node.
        const NodePtr& node = bound_nodes_[slot];
        const Rgb color = resolve_palette_color(node->palette_id, node->color_index);
        node->color_r = color.r;
        node->color_g = color.g;
        node->color_b = color.b;
    }
}

// Each field of a slot was saved once, so the order of writing does not matter. Bindings and saved
// values are kept, and apply_frame() can be called again afterwards.
void ChannelEngine::reset() {
    for (const SavedValue& saved : saved_) {
        Node& node = *bound_nodes_[saved.node];
        if (saved.attribute->real_field)
            node.*saved.attribute->real_field = saved.real;
        else
            node.*saved.attribute->integer_field = saved.integer;
    }
}

}  // namespace solvane
