#include "gl/render/tag_pass.h"

#include <QFontMetrics>
#include <QPainter>
#include <vector>

#include "core/spatial/scene.h"
#include "core/spatial/tag_labels.h"

namespace solvane {

namespace {

// Past this many distinct texts (a scene of unique tags flown through) the cache starts over
// rather than growing with everything ever shown.
constexpr std::size_t MAX_CACHED_TEXTS = 100000;

}  // namespace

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
    collect_tags(scene, link_rows, filter, collection_);
    if (collection_.size() == 0) return 0;
    std::vector<std::vector<TagLabel>> per_eye;
    std::size_t count = 0;
    for (const TagEye& eye : eyes) {
        per_eye.push_back(project_tags(collection_, clip_from_world(eye.matrices), eye.rect));
        count += per_eye.back().size();
    }
    if (count == 0) return 0;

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

    for (const std::vector<TagLabel>& labels : per_eye) {
        painter.setPen(QColor(shadow.r, shadow.g, shadow.b, shadow.a));
        for (const TagLabel& label : labels)
            painter.drawStaticText(label.x + 6, label.y + 1 - ascent,
                                   _prepared(list[label.row]->text));
        // One pen per colour, groups in order of first appearance; without per-node colours
        // every label is in the uniform colour's one group.
        const Rgb fallback = uniform_tag_colour(world.get());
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

}  // namespace solvane
