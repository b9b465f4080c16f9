#pragma once

#include <QStaticText>
#include <cstddef>
#include <span>
#include <string>
#include <unordered_map>

#include "core/spatial/tag_labels.h"
#include "gl/render/camera_matrices.h"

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
// projected point.
class TagPass {
  public:
    // Paints every eye's labels onto the device (the view) and returns how many it painted.
    std::size_t paint(QPaintDevice& device, Scene& scene, std::span<const std::size_t> link_rows,
                      const TagFilter& filter, std::span<const TagEye> eyes);

    // Texts of another scene will not come back.
    void clear_cache() { cache_.clear(); }

  private:
    // The laid-out text of a label, prepared once per distinct text. File texts are laid out as
    // plain text: markup in a tag must show as its characters, never load or format anything.
    const QStaticText& _prepared(const std::string& text);

    std::unordered_map<std::string, QStaticText> cache_;
    TagCollection collection_;  // kept, so that frames reuse its storage
};

}  // namespace solvane
