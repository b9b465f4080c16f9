#pragma once

#include <QSize>
#include <QStaticText>
#include <cstddef>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/spatial/tag_labels.h"
#include "gl/render/camera_matrices.h"

class QFont;
class QFontMetrics;
class QPaintDevice;

namespace solvane {

class Scene;

// One eye's share of the labels: the matrices it was drawn with and its part of the widget.
struct TagEye {
    CameraMatrices matrices;
    ScreenRect rect;
};

// Tag labels, painted with QPainter over the finished GL frame: collected once, projected for
// each eye, capped, then a shadow and a face per label, the text's baseline on its node's
// projected point. Decluttered (the window's default), a label whose box would overlap one kept before
// it is left out: pinned ones first (never dropped), then those of selected nodes, then by how
// large their nodes appear.
class TagPass {
  public:
    // Paints every eye's labels onto the device (the view) and returns how many it painted.
    std::size_t paint(QPaintDevice& device, Scene& scene, std::span<const std::size_t> link_rows,
                      const TagFilter& filter, std::span<const TagEye> eyes);

    // Texts of another scene will not come back.
    void clear_cache() {
        cache_.clear();
        sizes_.clear();
    }

    void set_declutter(bool on) { declutter_ = on; }
    [[nodiscard]] bool declutter() const { return declutter_; }
    // The boxes of the texts painted last, in widget pixels (shadows included).
    [[nodiscard]] const std::vector<ScreenRect>& painted_rects() const { return painted_; }

  private:
    // The laid-out text of a label, prepared once per distinct text. File texts are laid out as
    // plain text: markup in a tag must show as its characters, never load or format anything.
    const QStaticText& _prepared(const std::string& text);
    // The labels of one eye that are painted, in the order they were projected.
    [[nodiscard]] std::vector<TagLabel> _decluttered(const std::vector<TagLabel>& labels,
                                                     Scene& scene, const TagFilter& filter,
                                                     const TagEye& eye, const QFont& font,
                                                     int ascent);
    [[nodiscard]] ScreenRect _box(const TagLabel& label, const std::string& text,
                                  const QFontMetrics& metrics, int ascent);

    std::unordered_map<std::string, QStaticText> cache_;
    std::unordered_map<std::string, QSize> sizes_;  // at sizes_point_size_
    int sizes_point_size_ = 0;
    bool declutter_ = false;
    std::vector<ScreenRect> painted_;
    TagCollection collection_;  // kept, so that frames reuse its storage
};

}  // namespace solvane
