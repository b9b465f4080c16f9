#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/records/node.h"

namespace solvane {

class Selection;
struct GlyphDialogHost;

// Where an inserted glyph goes: under the first selected node, one branch level deeper, or at
// the top level when nothing is selected.
struct GlyphPlacement {
    std::int64_t parent_id = 0;
    std::int64_t base_branch_level = 0;
};

[[nodiscard]] GlyphPlacement glyph_placement(const Selection& selection);

struct InsertedGlyph {
    GlyphPlacement placement;
    std::int64_t first_id = 0;
    std::int64_t last_id = 0;
    std::size_t count = 0;
};

// Makes a glyph's `count` nodes with fresh ids of the document (from `generate`, given the
// first id and the placement) and appends them as one undo entry named `label`, then selects
// the first one. Nothing, and no ids handed out, when the glyph has no nodes.
std::optional<InsertedGlyph> insert_glyph(
    const GlyphDialogHost& host, std::int64_t count, const QString& label,
    const std::function<NodeList(std::int64_t first_id, const GlyphPlacement& placement)>&
        generate);

}  // namespace solvane
