/*
 * Puts a generated glyph into the document under the first selected node. The placement is read
 * and the ids are issued first, then the caller's generator builds the nodes; the document and the
 * selection change only once their number has been checked.
 */
#include "gl/dialogs/glyph_insertion.h"

#include "core/base/error.h"
#include "gl/dialogs/glyph_dialog_host.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"

namespace solvane {

GlyphPlacement glyph_placement(const Selection& selection) {
    if (selection.empty()) return {};
    const Node& parent = *selection.nodes().front();
    return {parent.id, parent.branch_level + 1};
}

std::optional<InsertedGlyph> insert_glyph(
    const GlyphDialogHost& host, std::int64_t count, const QString& label,
    const std::function<NodeList(std::int64_t first_id, const GlyphPlacement& placement)>&
        generate) {
    if (count <= 0) return std::nullopt;
    const GlyphPlacement placement = glyph_placement(host.selection);
    const std::int64_t first_id = host.document.issue_ids(count);
    const NodeList nodes = generate(first_id, placement);
    if (nodes.empty()) return std::nullopt;
    // The ids were issued for exactly this many records; any other number would collide later.
    if (static_cast<std::int64_t>(nodes.size()) != count)
        throw Error("The glyph made " + std::to_string(nodes.size()) + " nodes instead of " +
                    std::to_string(count) + "; nothing was inserted.");
    host.document.append(nodes, label);
    host.selection.select_one(nodes.front()->id);
    // The id range is read off the first and last node, so the generator should number them in
    // order: six nodes from id 40 give 40 and 45.
    return InsertedGlyph{placement, nodes.front()->id, nodes.back()->id, nodes.size()};
}

}  // namespace solvane
