/*
 * Chooses which scene nodes and links carry a text label and works out where each label lands on
 * screen. Collection walks the scene once and fills parallel arrays; projection then reads those
 * arrays for a given matrix and rectangle without touching the scene, so one collection serves
 * several views. Collection must run first, and the row numbers it stores refer to the node list
 * as it was then.
 */
#include "core/spatial/tag_labels.h"
#include "core/spatial/visibility.h"

#include <Eigen/Core>
#include <algorithm>

#include "core/spatial/link_ends.h"
#include "core/spatial/scene.h"

namespace solvane {

namespace {

Rgb node_colour(const Node& node) {
    return {colour_byte(node.color_r), colour_byte(node.color_g), colour_byte(node.color_b)};
}

// Both bounds are included, and NaN fails the comparisons, so it counts as outside.
bool inside_unit_range(double v) {
    return v >= -1.0 && v <= 1.0;
}

// Labels are projected this many at a time: batches of matrix products without a buffer the
// size of the scene.
constexpr Eigen::Index PROJECTION_BATCH = 256;

// Each call appends one entry to every array, four numbers in the case of positions, so that index
// i means the same label throughout. The pinned count must match the flags because project_tags
// relies on it to stop early.
void add_label(TagCollection& tags, std::size_t row, const Vec3& at, const Node& node,
               bool node_colours) {
    tags.rows.push_back(row);
    tags.positions.insert(tags.positions.end(), {at.x(), at.y(), at.z(), 1.0});
    tags.colours.push_back(node_colours ? std::optional(node_colour(node)) : std::nullopt);
    const bool pinned = node.show_text != 0;
    tags.pinned.push_back(pinned ? 1 : 0);
    tags.pinned_count += pinned ? 1 : 0;
}

// A link is labelled at the middle of its edge, or at its own position (its A end) when an end
// is missing.
std::optional<Vec3> link_anchor(Scene& scene, const Node& link) {
    if (const auto ends = link_ends(scene, link)) {
        const auto& [a, b] = *ends;
        return Vec3{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    }
    return scene.world_pos(link.id);
}

}  // namespace

std::string label_text(std::string_view text) {
    // A character takes at least one byte, so a text with no more bytes than the limit cannot
    // exceed it in characters.
    if (text.size() <= TAG_LABEL_MAX_CHARS) return std::string(text);
    std::size_t chars = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A character starts at every byte that is not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        // The test succeeds on the first byte of character 301, and the cut falls just before it.
        // A text of 200 two-byte characters has 400 bytes but runs through the loop uncut.
        if (chars++ == TAG_LABEL_MAX_CHARS) return std::string(text.substr(0, at)) + "…";
    }
    return std::string(text);
}

bool wants_label(const Node& node, const TagFilter& filter) {
    if (node.text.empty()) return false;
    if (node.show_text != 0) return true;
    if (!filter.show_tags) return false;
    // With selected_only set and no selection supplied, nothing passes here, leaving just the
    // pinned nodes accepted above.
    return !filter.selected_only ||
           (filter.selected != nullptr && filter.selected->contains(node.id));
}

void collect_tags(Scene& scene, std::span<const std::size_t> link_rows, const TagFilter& filter,
                  TagCollection& tags) {
    tags.rows.clear();
    tags.positions.clear();
    tags.colours.clear();
    tags.pinned.clear();
    tags.pinned_count = 0;
    tags.capped = !filter.selected_only;

    const NodeList& list = scene.nodes();
    const NodePtr world = scene.world_node();
    const bool node_colours = tags_take_node_colours(world.get());
    const SceneTransforms& transforms = scene.transforms();
    std::int64_t counted = 0;
    for (std::size_t row = 0; row < list.size(); ++row) {
        const Node& node = *list[row];
        if (!counts_toward_draw_limit(node, filter.show_hidden)) continue;
        // Counted before the label test, as the node loop counts what it draws.
        if (filter.draw_limit && counted >= *filter.draw_limit) break;
        ++counted;
        if (!wants_label(node, filter)) continue;
        // The transforms may cover fewer rows than the node list; a node beyond them falls back to
        // its own translation.
        const Vec3 position = row < transforms.size()
                                  ? transforms.world_pos[row]
                                  : Vec3{node.translate_x, node.translate_y, node.translate_z};
        add_label(tags, row, position, node, node_colours);
    }
    for (std::size_t row : link_rows) {
        if (row >= list.size()) continue;
        const Node& link = *list[row];
        if (!is_shown(link, filter.show_hidden) || !wants_label(link, filter)) continue;
        if (const auto anchor = link_anchor(scene, link))
            add_label(tags, row, *anchor, link, node_colours);
    }
}

std::vector<TagLabel> project_tags(const TagCollection& tags, const Mat4& clip_from_world,
                                   ScreenRect rect) {
    std::vector<TagLabel> labels;
    const auto count = static_cast<Eigen::Index>(tags.size());
    // Views the stored positions as a matrix with one label per column, without copying, which is
    // why each label must hold exactly four values.
    const Eigen::Map<const Eigen::Matrix4Xd> world(tags.positions.data(), 4, count);
    // Past the cap only pinned labels join, so the first TAG_LABEL_CAP unpinned ones and every
    // pinned one are kept, in collection order.
    std::size_t unpinned_kept = 0, pinned_seen = 0;
    for (Eigen::Index first = 0; first < count; first += PROJECTION_BATCH) {
        const Eigen::Index n = std::min(PROJECTION_BATCH, count - first);
        // The maximum column count is part of the type, so Eigen keeps the batch in place without
        // a heap allocation. For 600 labels the batches are 256, 256 and 88.
        const Eigen::Matrix<double, 4, Eigen::Dynamic, 0, 4, PROJECTION_BATCH> clip =
            clip_from_world * world.middleCols(first, n);
        for (Eigen::Index j = 0; j < n; ++j) {
            const auto i = static_cast<std::size_t>(first + j);
            const bool pinned = tags.pinned[i] != 0;
            // Counted before any label is skipped, so that pinned labels outside the view are
            // included. Otherwise one of them would keep the early exit below from ever being
            // reached.
            pinned_seen += pinned ? 1 : 0;
            if (tags.capped && !pinned && unpinned_kept >= TAG_LABEL_CAP) continue;
            const double w = clip(3, j);
            // Rejects points at or behind the eye plane before the division. The negated form also
            // rejects NaN.
            if (!(w > 0.0)) continue;
            const double nx = clip(0, j) / w, ny = clip(1, j) / w, nz = clip(2, j) / w;
            if (!inside_unit_range(nx) || !inside_unit_range(ny) || !inside_unit_range(nz))
                continue;
            // Maps -1..1 to pixels and flips y, since screen rows grow downwards. In an 800 by 600
            // rectangle at the origin, nx = 0.5 and ny = 0.5 give x = 600 and y = 150.
            labels.push_back({tags.rows[i], rect.x + static_cast<int>((nx + 1) / 2 * rect.width),
                              rect.y + static_cast<int>((1 - (ny + 1) / 2) * rect.height),
                              tags.colours[i], pinned});
            // Labels outside the view never get this far, so they do not use up the cap.
            unpinned_kept += pinned ? 0 : 1;
        }
        // Full, with no pinned label left to come.
        if (tags.capped && unpinned_kept >= TAG_LABEL_CAP && pinned_seen == tags.pinned_count)
            break;
    }
    return labels;
}

int tag_font_size(const Node* world) {
    if (world == nullptr) return TAG_DEFAULT_FONT_SIZE;
    // Clamping happens in 64 bits before the conversion to int, so an oversized stored value
    // cannot wrap into the valid range.
    return static_cast<int>(
        std::clamp<std::int64_t>(world->tag_font_size, TAG_FONT_SIZE_MIN, TAG_FONT_SIZE_MAX));
}

Rgb uniform_tag_colour(const Node* world) {
    if (world == nullptr) return TAG_DEFAULT_TEXT_RGB;
    return {colour_byte(world->tag_color_r), colour_byte(world->tag_color_g),
            colour_byte(world->tag_color_b)};
}

bool tags_take_node_colours(const Node* world) {
    return world != nullptr && world->tag_color_mode == TAG_COLOR_MODE_NODE;
}

}  // namespace solvane
