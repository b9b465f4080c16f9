// The nodes a channel animation writes, as the document keeps them: they follow structural
// edits, so that a node added under an animated parent moves with it, and go with the scene.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <unordered_set>

#include "gl/document/scene_document.h"

namespace solvane {
namespace {

using Ids = std::unordered_set<std::int64_t>;

NodePtr glyph(std::int64_t id, std::int64_t parent) {
    auto n = std::make_shared<Node>();
    n->id = id;
    n->type = NODE_TYPE_GLYPH;
    n->parent_id = parent;
    return n;
}

QString label(std::size_t) {
    return "Delete";
}

TEST(AnimatedNodes, FollowInsertsDeletesUndoAndRedoUntilTheSceneIsReplaced) {
    SceneDocument document;
    document.replace({glyph(1, 0), glyph(2, 1), glyph(3, 0)});
    QSignalSpy changed(&document, &SceneDocument::animatedChanged);
    // Node 1's placement is animated: it moves with everything below it.
    document.set_animated(std::vector<std::int64_t>{1, 3}, std::vector<std::int64_t>{1});
    EXPECT_EQ(document.animated().moved, (Ids{1, 2}));
    EXPECT_EQ(document.animated().drawn, (Ids{1, 2, 3}));
    EXPECT_EQ(changed.count(), 1);

    document.append({glyph(4, 2)}, "Create");  // under the moved subtree
    EXPECT_EQ(document.animated().moved, (Ids{1, 2, 4}));
    document.append({glyph(5, 3)}, "Create");  // under a node only drawn: not moved
    EXPECT_EQ(document.animated().moved, (Ids{1, 2, 4}));
    EXPECT_EQ(changed.count(), 2);

    (void)document.remove_subtrees({2}, label);
    EXPECT_EQ(document.animated().moved, (Ids{1}));
    ASSERT_TRUE(document.undo());
    EXPECT_EQ(document.animated().moved, (Ids{1, 2, 4}));
    ASSERT_TRUE(document.redo());
    EXPECT_EQ(document.animated().moved, (Ids{1}));

    const std::uint64_t revision = document.animated().revision;
    document.replace({glyph(1, 0), glyph(2, 1)});
    EXPECT_TRUE(document.animated().drawn.empty());
    EXPECT_TRUE(document.animated().moved.empty());
    EXPECT_GT(document.animated().revision, revision);
}

TEST(AnimatedNodes, AFrameIsAnnouncedButNeverRecorded) {
    SceneDocument document;
    document.replace({glyph(1, 0)});
    document.set_animated(std::vector<std::int64_t>{1}, std::nullopt);
    QSignalSpy frames(&document, &SceneDocument::frameWritten);
    document.nodes().front()->color_r = 200;  // what a channel frame writes
    document.notify_frame();
    EXPECT_EQ(frames.count(), 1);
    EXPECT_FALSE(document.can_undo());
    EXPECT_FALSE(document.is_modified());
}

// The sets as scene rows, for the frames of a playing animation: rebuilt when the sets, the
// scene's rows or the scene itself move on, and kept otherwise.
TEST(AnimatedNodes, RowsFollowTheSetsAndTheScene) {
    using Rows = std::vector<std::size_t>;
    SceneDocument document;
    document.replace({glyph(1, 0), glyph(2, 1), glyph(3, 0)});
    EXPECT_TRUE(document.animated_rows().drawn.empty());
    document.set_animated(std::vector<std::int64_t>{1, 3}, std::vector<std::int64_t>{1});
    const AnimatedRows* kept = &document.animated_rows();
    EXPECT_EQ(kept->drawn, (Rows{0, 1, 2}));
    EXPECT_EQ(kept->moved, (Rows{0, 1}));
    EXPECT_EQ(kept->drawn_flags, (std::vector<char>{1, 1, 1}));
    const std::uint64_t revision = kept->scene_revision;
    EXPECT_EQ(document.animated_rows().scene_revision, revision);  // nothing moved on

    (void)document.remove_subtrees({2}, label);  // row 1 goes, node 3 takes it
    EXPECT_EQ(document.animated_rows().drawn, (Rows{0, 1}));
    EXPECT_EQ(document.animated_rows().moved, (Rows{0}));
    EXPECT_EQ(document.animated_rows().drawn_flags, (std::vector<char>{1, 1}));

    document.set_animated(std::vector<std::int64_t>{3}, std::vector<std::int64_t>{});
    EXPECT_EQ(document.animated_rows().drawn, (Rows{1}));
    EXPECT_TRUE(document.animated_rows().moved.empty());
    EXPECT_EQ(document.animated_rows().drawn_flags, (std::vector<char>{0, 1}));

    document.replace({glyph(7, 0)});
    EXPECT_TRUE(document.animated_rows().drawn.empty());
    EXPECT_EQ(document.animated_rows().drawn_flags, (std::vector<char>{0}));
}

}  // namespace
}  // namespace solvane
