#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/spatial/tag_labels.h"

namespace solvane {

// A label that could be painted this frame, in widget pixels.
struct LabelCandidate {
    ScreenRect rect{};         // the painted text's box
    bool pinned = false;       // show_text: always painted
    bool selected = false;     // its node is selected
    double screen_size = 0.0;  // how large its node appears (pixels); larger ones win
};

// Which labels to paint so that they do not pile up: pinned labels first and always, then
// those of selected nodes, then by decreasing size on screen (ties in candidate order); a label
// whose box overlaps one already kept is skipped. Pinned labels are never dropped, even over
// each other; at most `cap` others are kept (pass SIZE_MAX for labels that are never capped,
// such as selected-only ones). Boxes that only touch do not overlap. Returns candidate indices
// in that order. A grid of buckets keeps it near linear: 5,000 labels take well under 10 ms.
[[nodiscard]] std::vector<std::size_t> declutter_labels(std::span<const LabelCandidate> candidates,
                                                        std::size_t cap = TAG_LABEL_CAP);

}  // namespace solvane
