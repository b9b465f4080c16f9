#pragma once

#include <QColor>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "core/mapping/tree_index.h"
#include "core/spatial/tag_labels.h"
#include "gl/render/tag_pass.h"

class QPaintDevice;

namespace solvane {

class Scene;

// The badge of a collapsed node: a filled box left of its projected point, so that it stays
// clear of the node's own label on the right, holding "+" and the number of nodes it hides.
inline constexpr QColor BADGE_FILL_COLOUR(214, 110, 24, 235);
inline constexpr QColor BADGE_TEXT_COLOUR(255, 255, 255);

// Subtree-size badges of collapsed nodes, painted with QPainter over the finished frame as the
// tag labels are, and capped as they are. A badge shows only where its node is drawn: not
// hidden, within the draw limit, inside the view. Badges never pile up: where two would
// overlap, the selected node's wins, then the one hiding more.
class BadgePass {
  public:
    struct Filter {
        bool show_hidden = false;
        std::optional<std::int64_t> draw_limit{};
        const std::unordered_set<std::int64_t>* selected = nullptr;
    };

    // Paints the badges onto the device and returns how many it painted.
    std::size_t paint(QPaintDevice& device, Scene& scene, std::span<const CollapseBadge> badges,
                      const Filter& filter, std::span<const TagEye> eyes);
    // The boxes painted last, in widget pixels.
    [[nodiscard]] const std::vector<ScreenRect>& painted_rects() const { return painted_; }

    // "+1234": what a badge says.
    [[nodiscard]] static QString text(std::int64_t hidden);

  private:
    std::vector<ScreenRect> painted_;
    TagCollection collection_;  // kept, so that frames reuse its storage
};

}  // namespace solvane
