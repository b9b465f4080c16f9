/*
 * Plays tables of recorded numbers into node fields, one frame at a time, and can put the starting
 * values back. A fixed table of attributes ties names to members of Node. load() matches channels
 * to nodes by id, joins their attribute names to track columns, and records both a binding and the
 * present value for each field it will drive. apply_frame() then copies one table row through
 * those bindings, and reset() writes the recorded values back. Since the values are recorded
 * during load(), nodes still showing an animated frame need reset() before the next load, or that
 * frame becomes their starting state.
 */
#include "core/channel_engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include "core/color_palette.h"
#include "core/error.h"
#include "core/numeric.h"

namespace solvane {

namespace {

// The integer member pointer stays null here. The rest of the engine tests real_field to choose
// between the two kinds, so an entry must set exactly one of them.
ChannelAttribute real_attribute(std::string_view name, double Node::*field, bool cascades) {
    return {.name = name, .real_field = field, .cascades = cascades};
}

ChannelAttribute integer_attribute(std::string_view name, std::int64_t Node::*field,
                                   std::int64_t min, std::optional<std::int64_t> max,
                                   bool cascades) {
    return {.name = name, .integer_field = field, .min = min, .max = max, .cascades = cascades};
}

// Built on the first call and not changed afterwards, so pointers to its entries stay valid.
// Bindings and saved values keep such pointers, and _save_value relies on one attribute having one
// address.
const std::vector<ChannelAttribute>& channel_attributes() {
    static const std::vector<ChannelAttribute> table = {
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
        integer_attribute("topo", &Node::topo, 0, 17, true),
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
        integer_attribute("tag_font_size", &Node::tag_font_size, TAG_FONT_SIZE_MIN,
                          TAG_FONT_SIZE_MAX, false),
    };
    return table;
}

// The largest double below 2^63: clamping to it keeps every rounded value convertible.
constexpr double INT64_CEILING = 9223372036854774784.0;

// Compares member pointers rather than names. A real attribute has a null integer_field, which
// equals neither member, so it gives false.
bool drives_palette(const ChannelAttribute& attribute) {
    return attribute.integer_field == &Node::palette_id ||
           attribute.integer_field == &Node::color_index;
}

}  // namespace

// The match is exact, including case. The result points into the static table and needs no owner.
const ChannelAttribute* find_channel_attribute(std::string_view name) {
    const auto& table = channel_attributes();
    auto it = std::find_if(table.begin(), table.end(),
                           [name](const ChannelAttribute& a) { return a.name == name; });
    return it == table.end() ? nullptr : &*it;
}

// The loop returns at the first key that is present, even when its value is 0. A node with
// ch_input_id 0 and np_ch_in_id 5 is therefore on no channel. The last key differs from the first
// by its trailing space.
std::int64_t channel_id_of(const Node& node) {
    for (std::string_view key : {"ch_input_id", "np_ch_in_id", "ch_input_id "}) {
        if (const ExtraValue* value = node.extras.find(key)) return value->as_id().value_or(0);
    }
    return 0;
}

std::set<std::int64_t> channel_ids_for_nodes(const NodeList& nodes) {
    std::set<std::int64_t> ids;
    for (const NodePtr& node : nodes)
        if (const std::int64_t id = channel_id_of(*node); id != 0) ids.insert(id);
    return ids;
}

// Only the first call for a node and attribute records anything, so two channel rows driving the
// same field still leave one saved value. The member of the other kind is stored as zero and is
// not read by reset().
void ChannelEngine::_save_value(const NodePtr& node, const ChannelAttribute& attribute) {
    if (!saved_keys_.emplace(node.get(), &attribute).second) return;
    saved_.push_back({node, &attribute, attribute.real_field ? (*node).*attribute.real_field : 0.0,
                      attribute.integer_field ? (*node).*attribute.integer_field : 0});
}

// The old state is dropped without being written back to its nodes. The tracks move in before the
// map is resolved, because the column lookups below read tracks_.
void ChannelEngine::load(const ChannelMap& map, TrackTable tracks, const NodeList& nodes) {
    *this = ChannelEngine();
    tracks_ = std::move(tracks);

    // Grouping the nodes first lets each map entry find its nodes with one lookup. The lists must
    // not change after this loop, since the resolved channels point into them.
    std::unordered_map<std::int64_t, NodeList> nodes_on_channel;
    for (const NodePtr& node : nodes)
        if (const std::int64_t id = channel_id_of(*node); id != 0)
            nodes_on_channel[id].push_back(node);

    static const std::array<const ChannelAttribute*, 3> rgb = {find_channel_attribute("color_r"),
                                                               find_channel_attribute("color_g"),
                                                               find_channel_attribute("color_b")};
    // Resolve each channel's pairs once: names not in the table and tracks the table lacks drop
    // out here, and the number of bindings is known before any is made.
    struct Resolved {
        const NodeList* nodes;
        std::vector<std::pair<const ChannelAttribute*, std::size_t>> fields;
    };
    std::vector<Resolved> channels;
    std::uint64_t total = 0;
    for (const ChannelMapEntry& entry : map) {
        auto on_channel = nodes_on_channel.find(entry.channel_id);
        // A channel that no node is on adds nothing to the total and is skipped before its names
        // are looked up.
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
        // Tested after each channel, so the running total is at most the limit before the next
        // product is added. Capping a factor at one above the limit still trips the test if the
        // other factor is at least one. As an example, 2,000 nodes with 6 fields add 12,000.
        if (total > MAX_CHANNEL_BINDINGS) {
            *this = ChannelEngine();
            // Thrown before any binding is made, with the engine already emptied, so a caller that
            // catches it holds an engine with nothing to play.
            throw Error("The channel files bind more than " + std::to_string(MAX_CHANNEL_BINDINGS) +
                        " node fields; fewer channel rows or nodes per channel are needed.");
        }
        channels.push_back(std::move(resolved));
    }

    bindings_.reserve(total);
    for (const Resolved& channel : channels) {
        for (const NodePtr& node : *channel.nodes) {
            for (const auto& [attribute, column] : channel.fields) {
                _save_value(node, *attribute);
                bindings_.push_back({node, attribute, column});
                bound_ids_.insert(node->id);
                if (attribute->cascades) transform_bound_ids_.insert(node->id);
                // The insert runs only for palette attributes and succeeds once per node, so a
                // node driven on both palette_id and color_index is listed a single time.
                const bool first_palette_binding =
                    drives_palette(*attribute) && palette_members_.insert(node.get()).second;
                if (first_palette_binding) {
                    palette_nodes_.push_back(node);
                    // apply_frame() overwrites red, green and blue of palette nodes even when no
                    // track names them. Without these saves reset() would leave the last palette
                    // colour behind.
                    for (const ChannelAttribute* channel_field : rgb)
                        _save_value(node, *channel_field);
                }
            }
        }
    }
}

void ChannelEngine::apply_frame(std::int64_t frame) {
    // With zero frames the subtraction below would wrap around, so the empty table has to leave
    // here.
    if (tracks_.frames == 0 || bindings_.empty()) return;
    const auto last = static_cast<std::int64_t>(tracks_.frames - 1);
    // With 100 frames, frame -5 reads row 0 and frame 250 reads row 99.
    const auto row = static_cast<std::size_t>(std::clamp<std::int64_t>(frame, 0, last));
    for (const Binding& binding : bindings_) {
        const double value = tracks_.at(row, binding.column);
        // The field keeps what it holds now, which may come from an earlier applied frame rather
        // than from loading. The picture at a gap thus depends on which frames were applied
        // before.
        if (!std::isfinite(value)) continue;
        const ChannelAttribute& attribute = *binding.attribute;
        Node& node = *binding.node;
        if (attribute.real_field) {
            node.*attribute.real_field = value;
            continue;
        }
        // nearbyint rounds exact halves to the even neighbour in the default rounding mode.
        const double upper = attribute.max ? static_cast<double>(*attribute.max) : INT64_CEILING;
        // Rounding comes before clamping. For color_r, 254.5 becomes 254, 300 becomes 255 and -3
        // becomes 0. The result is whole and within the limits, which is why the conversion below
        // is dereferenced without a test.
        const double clamped =
            std::clamp(std::nearbyint(value), static_cast<double>(attribute.min), upper);
        node.*attribute.integer_field = *checked_int64(clamped);
    }
    // After all bindings, so a node driven on both palette fields sees a consistent pair.
    for (const NodePtr& node : palette_nodes_) {
        // Uses the current pair, so a field without a track contributes its present value. On
        // these nodes the palette colour replaces whatever color_r, color_g or color_b tracks
        // wrote above, while color_a is left alone.
        const Rgb color = resolve_palette_color(node->palette_id, node->color_index);
        node->color_r = color.r;
        node->color_g = color.g;
        node->color_b = color.b;
    }
}

// The bindings and saved values stay in place, so playback can go on afterwards and reset() can be
// called again. One entry per field means the order of writing does not matter.
void ChannelEngine::reset() {
    for (const SavedValue& saved : saved_) {
        Node& node = *saved.node;
        if (saved.attribute->real_field)
            node.*saved.attribute->real_field = saved.real;
        else
            node.*saved.attribute->integer_field = saved.integer;
    }
}

}  // namespace solvane
