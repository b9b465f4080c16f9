#include "gl/render/badge_pass.h"

#include <GL/gl.h>
#include <QFontMetrics>
#include <QOpenGLContext>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "core/mapping/label_declutter.h"
#include "core/spatial/scene.h"
#include "core/spatial/visibility.h"

namespace solvane {

namespace {

constexpr int GAP_PX = 5;      // between the node's point and the badge's right edge
constexpr int PADDING_PX = 3;  // around the number
constexpr double CORNER_PX = 3.0;

// Which badges the draw limit leaves drawn: it counts drawn glyphs in scene order, and the
// badges come in scene order too.
std::vector<char> within_draw_limit(const NodeList& list, std::span<const CollapseBadge> badges,
                                    const BadgePass::Filter& filter) {
    std::vector<char> kept(badges.size(), 1);
    if (!filter.draw_limit) return kept;
    std::int64_t counted = 0;
    std::size_t next = 0;
    for (std::size_t row = 0; row < list.size() && next < badges.size(); ++row) {
        if (counts_toward_draw_limit(*list[row], filter.show_hidden)) ++counted;
        for (; next < badges.size() && badges[next].row <= row; ++next)
            kept[next] = badges[next].row == row && counted <= *filter.draw_limit;
    }
    for (; next < badges.size(); ++next) kept[next] = 0;
    return kept;
}

}  // namespace

QString BadgePass::text(std::int64_t hidden) {
    return "+" + QString::number(hidden);
}

std::size_t BadgePass::paint(QPaintDevice& device, Scene& scene,
                             std::span<const CollapseBadge> badges, const Filter& filter,
                             std::span<const TagEye> eyes) {
    painted_.clear();
    if (badges.empty() || eyes.empty()) return 0;
    const NodeList& list = scene.nodes();
    const SceneTransforms& transforms = scene.transforms();
    const std::vector<char> within_limit = within_draw_limit(list, badges, filter);

    // The badges as labels of their nodes, so that they project and cap as labels do.
    collection_.rows.clear();
    collection_.positions.clear();
    collection_.colours.clear();
    collection_.pinned.clear();
    std::vector<std::int64_t> hidden_of_row;
    for (std::size_t i = 0; i < badges.size(); ++i) {
        const CollapseBadge& badge = badges[i];
        if (!within_limit[i] || badge.row >= list.size()) continue;
        const Node& node = *list[badge.row];
        if (node.id != badge.id || !is_drawn_glyph(node, filter.show_hidden)) continue;
        const Vec3 at = badge.row < transforms.size()
                            ? transforms.world_pos[badge.row]
                            : Vec3{node.translate_x, node.translate_y, node.translate_z};
        collection_.rows.push_back(badge.row);
        collection_.positions.insert(collection_.positions.end(), {at.x(), at.y(), at.z(), 1.0});
        collection_.colours.emplace_back();
        collection_.pinned.push_back(0);
        hidden_of_row.push_back(badge.hidden);
    }
    if (collection_.size() == 0) return 0;
    // The collected rows ascend: a label finds its badge's count by its row.
    const auto hidden_at = [&](std::size_t row) {
        const auto found = std::lower_bound(collection_.rows.begin(), collection_.rows.end(), row);
        return hidden_of_row[static_cast<std::size_t>(found - collection_.rows.begin())];
    };

    std::vector<TagLabel> placed;
    for (const TagEye& eye : eyes) {
        const std::vector<TagLabel> labels =
            project_tags(collection_, clip_from_world(eye.matrices), eye.rect);
        placed.insert(placed.end(), labels.begin(), labels.end());
    }
    if (placed.empty()) return 0;

    // The scene passes leave face culling and depth tests on, and the painter's quads of a
    // flipped framebuffer face away: without this only the text would show. An image painted
    // after its tiles has no context current, and needs none.
    if (QOpenGLContext::currentContext() != nullptr) {
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
    }
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPointSize(tag_font_size(scene.world_node().get()));
    font.setBold(true);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    std::vector<LabelCandidate> candidates;
    std::vector<QString> numbers;
    candidates.reserve(placed.size());
    for (const TagLabel& label : placed) {
        const std::int64_t hidden = hidden_at(label.row);
        numbers.push_back(text(hidden));
        const int width = metrics.horizontalAdvance(numbers.back()) + 2 * PADDING_PX;
        const int height = metrics.height() + PADDING_PX;
        LabelCandidate candidate;
        candidate.rect = {label.x - GAP_PX - width, label.y - height / 2, width, height};
        candidate.selected =
            filter.selected != nullptr && filter.selected->contains(list[label.row]->id);
        candidate.screen_size = static_cast<double>(hidden);
        candidates.push_back(candidate);
    }
    std::vector<std::size_t> kept = declutter_labels(candidates);
    std::sort(kept.begin(), kept.end());
    for (const std::size_t i : kept) {
        const ScreenRect& r = candidates[i].rect;
        const QRect box(r.x, r.y, r.width, r.height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BADGE_FILL_COLOUR);
        painter.drawRoundedRect(box, CORNER_PX, CORNER_PX);
        painter.setPen(BADGE_TEXT_COLOUR);
        painter.drawText(box, Qt::AlignCenter, numbers[i]);
        painted_.push_back(r);
    }
    return kept.size();
}

}  // namespace solvane
