// Collapsed subtrees are the document's view state: announced on their own signal with the
// scene's revision stepped, never an undo entry, and kept true through the edits that move
// records between subtrees.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/spatial/scene.h"
#include "gl/document/scene_document.h"

namespace solvane {
namespace {

NodePtr glyph(std::int64_t id, std::int64_t parent) {
    auto n = std::make_shared<Node>();
    n->id = id;
    n->type = NODE_TYPE_GLYPH;
    n->parent_id = parent;
    n->scale_x = n->scale_y = n->scale_z = 1.0;
    return n;
}

// 1 ─┬─ 2 ── 4
//    └─ 3
// 5 alone.
NodeList family() {
    return {glyph(1, 0), glyph(2, 1), glyph(3, 1), glyph(4, 2), glyph(5, 0)};
}

std::vector<std::int64_t> marked(const SceneDocument& document) {
    std::vector<std::int64_t> ids;
    for (const NodePtr& node : document.nodes())
        if (node->under_collapsed) ids.push_back(node->id);
    return ids;
}

TEST(DocumentCollapse, ChangesAreAnnouncedAndDrawnButNeverRecorded) {
    SceneDocument document;
    document.replace(family());
    QSignalSpy collapsed(&document, &SceneDocument::collapsedChanged);
    QSignalSpy changed(&document, &SceneDocument::changed);
    QSignalSpy history(&document, &SceneDocument::historyChanged);
    const std::uint64_t revision = document.scene()->revision();

    const std::vector<std::int64_t> ids{1};
    EXPECT_EQ(document.collapse(ids), 1u);
    EXPECT_EQ(marked(document), (std::vector<std::int64_t>{2, 3, 4}));
    EXPECT_EQ(collapsed.count(), 1);
    EXPECT_GT(document.scene()->revision(), revision);
    // Nothing happened that a table or the history would show.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(history.count(), 0);
    EXPECT_FALSE(document.can_undo());
    EXPECT_FALSE(document.is_modified());

    // A change that changes nothing announces nothing.
    EXPECT_EQ(document.collapse(ids), 0u);
    const std::vector<std::int64_t> leaf{5};
    EXPECT_EQ(document.expand(leaf), 0u);
    EXPECT_EQ(collapsed.count(), 1);

    EXPECT_EQ(document.expand_all(), 1u);
    EXPECT_EQ(collapsed.count(), 2);
    document.collapse_to_depth(1);
    EXPECT_EQ(marked(document), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(collapsed.count(), 3);
    EXPECT_FALSE(document.can_undo());
}

TEST(DocumentCollapse, EditsThatMoveRecordsAreFollowedAndANewSceneStartsExpanded) {
    SceneDocument document;
    document.replace(family());
    const std::vector<std::int64_t> ids{2};
    ASSERT_EQ(document.collapse(ids), 1u);

    // 5 moves below 2: hidden with the rest, and back out on undo.
    const NodeList five{document.nodes()[4]};
    document.edit(
        five, [](Node& n) { n.parent_id = 2; }, EditKind::Placement, "Reparent");
    EXPECT_EQ(marked(document), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(document.collapsed().badges().front().hidden, 2);
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(marked(document), (std::vector<std::int64_t>{4}));

    // A child appended below the collapsed node is hidden at once; a marked copy appended
    // elsewhere is not.
    NodePtr child = glyph(6, 2);
    NodePtr copy = glyph(7, 0);
    copy->under_collapsed = true;
    document.append({child, copy}, "Paste");
    EXPECT_EQ(marked(document), (std::vector<std::int64_t>{4, 6}));

    // Removing the collapsed node takes what it hid with it; undo brings both back.
    (void)document.remove_subtrees({2}, [](std::size_t) { return QString("Delete"); });
    EXPECT_EQ(marked(document), (std::vector<std::int64_t>{}));
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(marked(document), (std::vector<std::int64_t>{4, 6}));

    document.replace(family());
    EXPECT_TRUE(document.collapsed().empty());
    EXPECT_EQ(marked(document), (std::vector<std::int64_t>{}));
}

TEST(DocumentCollapse, OnlyLargeScenesOpenCollapsed) {
    SceneDocument document;
    document.replace(family());
    EXPECT_FALSE(document.collapse_if_large());
    EXPECT_TRUE(document.collapsed().empty());
}

}  // namespace
}  // namespace solvane
