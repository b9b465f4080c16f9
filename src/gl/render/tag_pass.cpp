/*
 * Paints a scene's tags as text labels, with all the work done inside one call to `paint`.
 * Laid-out texts and measured sizes outlast the frame in two caches keyed by text, the sizes
 * holding for one font size only. Each label drawn also leaves its box behind, and the painter
 * opens only when some eye has a label to show.
 */
#include "gl/render/tag_pass.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/mapping/label_declutter.h"
#include "core/spatial/scene.h"
#include "core/spatial/tag_labels.h"
#include "core/spatial/world_transforms.h"

namespace solvane {

namespace {

// Past this many distinct texts (a scene of unique tags flown through) the cache starts over
// rather than growing with everything ever shown.
constexpr std::size_t MAX_CACHED_TEXTS = 100000;

}  // namespace

// The reference points into the cache and holds until that is cleared: an unordered_map does not
// move its elements when it grows.
const QStaticText& TagPass::_prepared(const std::string& full_text) {
    // A long text is looked up by what it shows: hashing a title of megabytes every frame would
    // cost what laying it out did.
    std::string cut;
    if (full_text.size() > TAG_LABEL_MAX_CHARS) cut = label_text(full_text);
    const std::string& text = cut.empty() ? full_text : cut;
    auto found = cache_.find(text);
    if (found == cache_.end()) {
        QStaticText prepared(QString::fromStdString(text));
        prepared.setTextFormat(Qt::PlainText);
        found = cache_.emplace(text, std::move(prepared)).first;
    }
    return found->second;
}

std::size_t TagPass::paint(QPaintDevice& device, Scene& scene,
                           std::span<const std::size_t> link_rows, const TagFilter& filter,
                           std::span<const TagEye> eyes) {
    // Cleared before the early returns, so that a frame without labels reports no boxes from the
    // one before.
    painted_.clear();
    collect_tags(scene, link_rows, filter, collection_);
    if (collection_.size() == 0) return 0;
    std::vector<std::vector<TagLabel>> per_eye;
    std::size_t count = 0;
    for (const TagEye& eye : eyes) {
        // One entry per eye even when it is empty, since decluttering pairs labels and eyes by
        // index.
        per_eye.push_back(project_tags(collection_, clip_from_world(eye.matrices), eye.rect));
        count += per_eye.back().size();
    }
    if (count == 0) return 0;

    // Checked while no reference into the cache is in use; a single paint may still take it past
    // the limit.
    if (cache_.size() > MAX_CACHED_TEXTS) cache_.clear();
    const NodeList& list = scene.nodes();
    const NodePtr world = scene.world_node();
    QPainter painter(&device);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPointSize(tag_font_size(world.get()));
    painter.setFont(font);
    const int ascent = QFontMetrics(font).ascent();
    const Rgba shadow = TAG_SHADOW_RGBA;
    const QFontMetrics metrics(font);
    // Sizes measured at one point size would give wrong boxes at another.
    if (font.pointSize() != sizes_point_size_) {
        sizes_.clear();
        sizes_point_size_ = font.pointSize();
    }
    if (declutter_) {
        count = 0;
        for (std::size_t eye = 0; eye < per_eye.size(); ++eye) {
            per_eye[eye] = _decluttered(per_eye[eye], scene, filter, eyes[eye], font, ascent);
            count += per_eye[eye].size();
        }
    } else {
        for (const std::vector<TagLabel>& labels : per_eye)
            for (const TagLabel& label : labels)
                painted_.push_back(_box(label, list[label.row]->text, metrics, ascent));
    }

    // An eye's shadows all go down before its faces, so that no shadow darkens a neighbouring
    // label's face. Static text is placed by its top left corner, hence the ascent taken off.
    for (const std::vector<TagLabel>& labels : per_eye) {
        painter.setPen(QColor(shadow.r, shadow.g, shadow.b, shadow.a));
        for (const TagLabel& label : labels)
            painter.drawStaticText(label.x + 6, label.y + 1 - ascent,
                                   _prepared(list[label.row]->text));
        // One pen per colour, groups in order of first appearance; without per-node colours
        // every label is in the uniform colour's one group.
        const Rgb fallback = uniform_tag_colour(world.get());
        // The map has no fixed order, so `order` notes each colour while its group is still empty.
        // The key is the colour itself: 255, 128, 0 packs to 0xFF8000 and is unpacked for the pen.
        std::vector<int> order;
        std::unordered_map<int, std::vector<const TagLabel*>> groups;
        for (const TagLabel& label : labels) {
            const Rgb rgb = label.colour.value_or(fallback);
            const int key = (rgb.r << 16) | (rgb.g << 8) | rgb.b;
            auto& group = groups[key];
            if (group.empty()) order.push_back(key);
            group.push_back(&label);
        }
        for (int key : order) {
            painter.setPen(QColor(key >> 16, (key >> 8) & 0xFF, key & 0xFF, TAG_TEXT_ALPHA));
            for (const TagLabel* label : groups[key])
                painter.drawStaticText(label->x + 5, label->y - ascent,
                                       _prepared(list[label->row]->text));
        }
    }
    return count;
}

// A text of 40 by 15 with ascent 12 at the point (100, 50) gets a box at (105, 38) of 41 by 16,
// the extra pixel each way covering the shadow.
ScreenRect TagPass::_box(const TagLabel& label, const std::string& text,
                         const QFontMetrics& metrics, int ascent) {
    auto found = sizes_.find(text);
    if (found == sizes_.end())
        found = sizes_.emplace(text, metrics.size(0, QString::fromStdString(text))).first;
    // The face starts five pixels right of the point, the shadow one further right and down.
    return {label.x + 5, label.y - ascent, found->second.width() + 1, found->second.height() + 1};
}

std::vector<TagLabel> TagPass::_decluttered(const std::vector<TagLabel>& labels, Scene& scene,
                                            const TagFilter& filter, const TagEye& eye,
                                            const QFont& font, int ascent) {
    const QFontMetrics metrics(font);
    const NodeList& list = scene.nodes();
    const SceneTransforms& transforms = scene.transforms();
    const Mat4 clip_from = clip_from_world(eye.matrices);
    // World units to pixels across, before the division by depth.
    const double across = clip_from.block<1, 3>(0, 0).norm() * eye.rect.width / 2.0;
    std::vector<LabelCandidate> candidates;
    candidates.reserve(labels.size());
    for (const TagLabel& label : labels) {
        const Node& node = *list[label.row];
        LabelCandidate candidate;
        candidate.rect = _box(label, node.text, metrics, ascent);
        candidate.pinned = label.pinned;
        candidate.selected = filter.selected != nullptr && filter.selected->contains(node.id);
        Vec3 at{node.translate_x, node.translate_y, node.translate_z};
        double radius =
            std::max({std::abs(node.scale_x), std::abs(node.scale_y), std::abs(node.scale_z)});
        // A row the transforms cover uses its world position and longest basis column; one past
        // their end falls back on the node's own translation and scale.
        if (label.row < transforms.size()) {
            at = transforms.world_pos[label.row];
            radius = transforms.world_basis[label.row].colwise().norm().maxCoeff();
        }
        const double w = (clip_from * Eigen::Vector4d(at.x(), at.y(), at.z(), 1.0)).w();
        // `across` is the most that clip x moves per world unit, times half the width: a row
        // length of 1.5 in 800 pixels gives 600, so radius 2 at w 10 appears as 120 pixels. A node
        // level with the eye or behind it gets 0.
        candidate.screen_size = w > 0.0 ? radius * across / w : 0.0;
        candidates.push_back(candidate);
    }
    std::vector<std::size_t> kept = declutter_labels(
        candidates, collection_.capped ? TAG_LABEL_CAP : std::numeric_limits<std::size_t>::max());
    // Ascending index is projection order, so the painting order does not depend on the order in
    // which labels were chosen.
    std::sort(kept.begin(), kept.end());
    std::vector<TagLabel> painted;
    painted.reserve(kept.size());
    for (const std::size_t index : kept) {
        painted.push_back(labels[index]);
        painted_.push_back(candidates[index].rect);
    }
    return painted;
}

}  // namespace solvane
