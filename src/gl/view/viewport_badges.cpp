// The subtree-size badges of the document's collapsed nodes, over the frame and images.

#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"

namespace solvane {

void Viewport::_paint_badges(QPaintDevice& device, std::span<const TagEye> eyes) {
    if (document_ == nullptr || document_->scene() != scene_) return;
    (void)badge_pass_.paint(device, *scene_, document_->collapsed().badges(),
                            {.show_hidden = settings_.show_hidden,
                             .draw_limit = draw_limit_,
                             .selected = &settings_.selected_node_ids},
                            eyes);
}

}  // namespace solvane
