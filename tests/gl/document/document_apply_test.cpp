// A change computed ahead (a layout here) goes into the document as one undo entry.
#include <gtest/gtest.h>

#include "core/layout/layout_command.h"
#include "core/spatial/topology.h"
#include "gl/document/scene_document.h"

namespace solvane {
namespace {

// Computes a layout of node 1's three children, hands it to the document as a finished change and
// follows it through the announcement, undo and redo. A closing step applies an empty change and
// checks that the history stays as it was.
NodePtr glyph(std::int64_t id, std::int64_t parent) {
    auto n = std::make_shared<Node>();
    n->id = id;
    n->type = NODE_TYPE_GLYPH;
    n->parent_id = parent;
    n->scale_x = n->scale_y = n->scale_z = 1.0;
    n->topo = TOPO_SPHERE;
    return n;
}

TEST(DocumentApply, AComputedChangeIsOneUndoEntryAndAnnouncesItsNodes) {
    SceneDocument document;
    document.replace({glyph(1, 0), glyph(2, 1), glyph(3, 1), glyph(4, 1)});
    // Row 1 is node 2, the first child; its position is read before the layout is computed, to
    // compare with after the undo.
    const double before = document.nodes()[1]->translate_x;
    const std::int64_t parents[] = {1};
    std::optional<SceneChange> change =
        lay_out_children_change(*document.shared_nodes(), parents, LayoutOptions{});
    ASSERT_TRUE(change);
    std::vector<DocumentChange> announced;
    QObject::connect(&document, &SceneDocument::changed,
                     [&](const DocumentChange& c) { announced.push_back(c); });
    document.apply(std::move(*change), EditKind::Placement, /*applied=*/true);
    ASSERT_EQ(announced.size(), 1u);
    // One signal covers all three children, and the parent is not listed because only its children
    // are laid out.
    EXPECT_EQ(announced.front().ids, (std::vector<std::int64_t>{2, 3, 4}));
    EXPECT_TRUE(document.is_modified());
    EXPECT_EQ(document.undo_text(), "Undo Lay Out Children");
    const double laid_out = document.nodes()[1]->translate_x;
    // Without a real move, the undo and redo checks below would pass trivially.
    EXPECT_NE(laid_out, before);

    ASSERT_TRUE(document.undo());
    EXPECT_EQ(document.nodes()[1]->translate_x, before);
    ASSERT_TRUE(document.redo());
    EXPECT_EQ(document.nodes()[1]->translate_x, laid_out);

    document.apply(SceneChange{}, EditKind::Look);  // nothing to do
    EXPECT_EQ(document.undo_text(), "Undo Lay Out Children");
}

}  // namespace
}  // namespace solvane
