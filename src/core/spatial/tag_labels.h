#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/records/node.h"
#include "core/spatial/topology.h"

namespace solvane {

class Scene;

// Unpinned labels painted per frame (per eye in stereo): past a few hundred, labels only cover
// each other and the painting costs more than the scene.
inline constexpr std::size_t TAG_LABEL_CAP = 500;

// The characters a label shows. Laying out a title of megabytes takes seconds a frame and shows
// nothing more than its start, so a longer text is cut there and ends in "…".
inline constexpr std::size_t TAG_LABEL_MAX_CHARS = 300;

// The text a label draws: `text` itself, or its first TAG_LABEL_MAX_CHARS characters (whole
// UTF-8 sequences) and "…".
[[nodiscard]] std::string label_text(std::string_view text);

// What decides which nodes are labelled: the view's switches and its selection.
struct TagFilter {
    bool show_tags = false;
    bool selected_only = false;
    const std::unordered_set<std::int64_t>* selected = nullptr;
    bool show_hidden = false;
    std::optional<std::int64_t> draw_limit{};
};

// A node's own label state, before its hide flag and the draw limit: pinned nodes always, the
// others when tags are shown (and, selected-only, when selected); never without text.
[[nodiscard]] bool wants_label(const Node& node, const TagFilter& filter);

// The labels of a frame, collected once and projected for each eye, in collection order:
// ordinary nodes in scene order, then links. Its storage is kept from frame to frame.
struct TagCollection {
    std::vector<std::size_t> rows;            // the scene rows whose text each label shows
    std::vector<double> positions;            // homogeneous world positions, four values per label
    std::vector<std::optional<Rgb>> colours;  // per-node colours; none: the uniform colour
    std::vector<char> pinned;
    std::size_t pinned_count = 0;
    bool capped = true;  // selected-only labels are never capped

    [[nodiscard]] std::size_t size() const { return rows.size(); }
};

// Fills `tags` (emptied first, its capacity kept). `link_rows` are the scene's link rows in scene
// order.
void collect_tags(Scene& scene, std::span<const std::size_t> link_rows, const TagFilter& filter,
                  TagCollection& tags);

// Where a label goes, in widget pixels: its text's baseline starts right of (x, y).
struct TagLabel {
    std::size_t row = 0;
    int x = 0, y = 0;
    std::optional<Rgb> colour;
    bool pinned = false;
};

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Projects every label with `clip_from_world` (projection × modelview) into the rectangle and
// keeps those inside the view volume, in collection order; past the cap, the first TAG_LABEL_CAP
// unpinned ones and every pinned one.
[[nodiscard]] std::vector<TagLabel> project_tags(const TagCollection& tags,
                                                 const Mat4& clip_from_world, ScreenRect rect);

// The font size labels are painted at: the World row's, clamped; the default without one.
[[nodiscard]] int tag_font_size(const Node* world);
// The one face colour of every label, unless they take their nodes' colours.
[[nodiscard]] Rgb uniform_tag_colour(const Node* world);
[[nodiscard]] bool tags_take_node_colours(const Node* world);

}  // namespace solvane
