#include <gtest/gtest.h>

#include "core/spatial/scene.h"
#include "gl/view/viewport.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;

const QColor BACKGROUND(20, 20, 31);

class ViewportChannelsTest : public test::ViewportTest {};

TEST_F(ViewportChannelsTest, OnlyCascadingBindingsPutDescendantsInTheTransformSet) {
    NodePtr parent = make_node(1, {0, 0, 0});
    NodePtr child = make_node(2, {0, 5, 0});
    child->parent_id = 1;
    NodePtr grandchild = make_node(3, {0, 5, 0});
    grandchild->parent_id = 2;
    load({parent, child, grandchild, make_node(4, {0, -20, 0})});
    using Ids = std::unordered_set<std::int64_t>;

    view.set_channel_dynamic_nodes(std::vector<std::int64_t>{1}, std::vector<std::int64_t>{});
    EXPECT_EQ(view.channel_dynamic_ids(), (Ids{1}));  // a colour binding: drawn, not moved
    EXPECT_TRUE(view.channel_transform_ids().empty());

    view.set_channel_dynamic_nodes(std::vector<std::int64_t>{1}, std::vector<std::int64_t>{1});
    EXPECT_EQ(view.channel_dynamic_ids(), (Ids{1, 2, 3}));  // a scale binding moves the subtree
    EXPECT_EQ(view.channel_transform_ids(), (Ids{1, 2, 3}));

    view.set_channel_dynamic_nodes(std::nullopt, std::nullopt);
    EXPECT_TRUE(view.channel_dynamic_ids().empty());
    view.set_channel_dynamic_nodes(std::vector<std::int64_t>{4}, std::nullopt);
    load({make_node(1, {0, 0, 0})});  // a new scene forgets the animation
    EXPECT_TRUE(view.channel_dynamic_ids().empty());
}

TEST_F(ViewportChannelsTest, AFrameRedrawsOnlyTheAnimatedNodesOverTheRetainedList) {
    NodePtr still = make_node(1, {0, -20, 0}, GEO_POINT, {0, 0, 255});
    NodePtr moving = make_node(2, {0, 0, 0}, GEO_POINT, {255, 0, 0});
    load({still, moving});
    view.set_channel_dynamic_nodes(std::vector<std::int64_t>{2}, std::vector<std::int64_t>{2});
    (void)frame();  // immediate
    (void)frame();  // compiles the list without node 2
    const std::uint64_t revision = view.scene().revision();
    const FrameStats before = view.frame_stats();

    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        moving->translate_y = 10.0 * step;
        moving->color_g = 80 * step;
        view.channel_frame_update();
        const QImage image = frame();
        EXPECT_EQ(image.pixelColor(project({0, 10.0 * step, 0})), QColor(255, 80 * step, 0));
        EXPECT_EQ(image.pixelColor(project({0, 10.0 * (step - 1), 0})), BACKGROUND);
        EXPECT_EQ(image.pixelColor(project({0, -20, 0})), QColor(0, 0, 255));
        EXPECT_EQ(view.frame_stats().last_dynamic_drawn, 1u);
    }
    EXPECT_EQ(view.scene().revision(), revision);
    EXPECT_EQ(view.frame_stats().compiled_frames, before.compiled_frames);
    EXPECT_EQ(view.frame_stats().immediate_frames, before.immediate_frames);
    EXPECT_EQ(view.frame_stats().replayed_frames, before.replayed_frames + 3);
}

}  // namespace
}  // namespace solvane
