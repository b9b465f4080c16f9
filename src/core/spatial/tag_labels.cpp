#include "core/spatial/tag_labels.h"

#include <algorithm>

#include "core/spatial/link_ends.h"
#include "core/spatial/scene.h"

namespace solvane {

namespace {

Rgb node_colour(const Node& node) {
    return {colour_byte(node.color_r), colour_byte(node.color_g), colour_byte(node.color_b)};
}

bool inside_unit_range(double v) {
    return v >= -1.0 && v <= 1.0;
}

// Collected labels before they become columns of one matrix.
struct Pending {
    TagCollection tags;
    std::vector<Vec3> points;

    void add(std::size_t row, const Vec3& point, const Node& node, bool node_colours) {
        tags.rows.push_back(row);
        points.push_back(point);
        tags.colours.push_back(node_colours ? std::optional(node_colour(node)) : std::nullopt);
        tags.pinned.push_back(node.show_text != 0 ? 1 : 0);
    }
};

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

bool wants_label(const Node& node, const TagFilter& filter) {
    if (node.text.empty()) return false;
    if (node.show_text != 0) return true;
    if (!filter.show_tags) return false;
    return !filter.selected_only ||
           (filter.selected != nullptr && filter.selected->contains(node.id));
}

TagCollection collect_tags(Scene& scene, std::span<const std::size_t> link_rows,
                           const TagFilter& filter) {
    const NodeList& list = scene.nodes();
    const NodePtr world = scene.world_node();
    const bool node_colours = tags_take_node_colours(world.get());
    const SceneTransforms& transforms = scene.transforms();

    Pending pending;
    pending.tags.capped = !filter.selected_only;
    std::int64_t counted = 0;
    for (std::size_t row = 0; row < list.size(); ++row) {
        const Node& node = *list[row];
        if (is_non_visual_type(node.type) || node.type == NODE_TYPE_LINK) continue;
        if (node.hide != 0 && !filter.show_hidden) continue;
        // Counted before the label test, as the node loop counts what it draws.
        if (filter.draw_limit && counted >= *filter.draw_limit) break;
        ++counted;
        if (!wants_label(node, filter)) continue;
        const Vec3 position = row < transforms.size()
                                  ? transforms.world_pos[row]
                                  : Vec3{node.translate_x, node.translate_y, node.translate_z};
        pending.add(row, position, node, node_colours);
    }
    for (std::size_t row : link_rows) {
        if (row >= list.size()) continue;
        const Node& link = *list[row];
        if ((link.hide != 0 && !filter.show_hidden) || !wants_label(link, filter)) continue;
        if (const auto anchor = link_anchor(scene, link))
            pending.add(row, *anchor, link, node_colours);
    }

    TagCollection tags = std::move(pending.tags);
    tags.positions.resize(4, static_cast<Eigen::Index>(pending.points.size()));
    for (std::size_t i = 0; i < pending.points.size(); ++i)
        tags.positions.col(static_cast<Eigen::Index>(i)) << pending.points[i], 1.0;
    return tags;
}

std::vector<TagLabel> project_tags(const TagCollection& tags, const Mat4& clip_from_world,
                                   ScreenRect rect) {
    std::vector<TagLabel> labels;
    if (tags.size() == 0) return labels;
    const Eigen::Matrix4Xd clip = clip_from_world * tags.positions;
    std::size_t pinned_count = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const auto c = clip.col(static_cast<Eigen::Index>(i));
        const double w = c[3];
        if (!(w > 0.0)) continue;
        const double nx = c[0] / w, ny = c[1] / w, nz = c[2] / w;
        if (!inside_unit_range(nx) || !inside_unit_range(ny) || !inside_unit_range(nz)) continue;
        labels.push_back({tags.rows[i], rect.x + static_cast<int>((nx + 1) / 2 * rect.width),
                          rect.y + static_cast<int>((1 - (ny + 1) / 2) * rect.height),
                          tags.colours[i], tags.pinned[i] != 0});
        if (tags.pinned[i] != 0) ++pinned_count;
    }
    if (!tags.capped || labels.size() <= TAG_LABEL_CAP) return labels;
    if (pinned_count == 0) {
        labels.resize(TAG_LABEL_CAP);
        return labels;
    }
    std::vector<TagLabel> kept;
    kept.reserve(TAG_LABEL_CAP + pinned_count);
    std::size_t unpinned_kept = 0;
    for (const TagLabel& label : labels)
        if (label.pinned || unpinned_kept++ < TAG_LABEL_CAP) kept.push_back(label);
    return kept;
}

int tag_font_size(const Node* world) {
    if (world == nullptr) return TAG_DEFAULT_FONT_SIZE;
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
