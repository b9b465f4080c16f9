// Collapsed subtrees, judged on the painted frame: what a collapsed node hides is neither drawn
// nor picked, Show Hidden does not bring it back, the node shows a badge with the number it
// hides (in off-screen images too), and expanding draws everything again.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QTest>
#include <vector>

#include "gl/render/badge_pass.h"
#include "gl/view/viewport.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;

constexpr Rgb ROOT{255, 0, 0}, CHILD{0, 255, 0}, GRANDCHILD{0, 0, 255}, OTHER{255, 255, 0};

// Root 1 with child 2 and grandchild 3 below it, and a second root 4 with no children.
NodeList family() {
    NodePtr root = make_node(1, {0, -30, 0}, GEO_POINT, ROOT);
    NodePtr child = make_node(2, {0, 0, 0}, GEO_POINT, CHILD);
    child->parent_id = 1;
    child->translate_z = 10;
    NodePtr grandchild = make_node(3, {0, 0, 0}, GEO_POINT, GRANDCHILD);
    grandchild->parent_id = 2;
    grandchild->translate_z = 10;
    return {root, child, grandchild, make_node(4, {0, 30, 0}, GEO_POINT, OTHER)};
}

bool is_badge_fill(const QColor& c) {
    return std::abs(c.red() - BADGE_FILL_COLOUR.red()) < 30 &&
           std::abs(c.green() - BADGE_FILL_COLOUR.green()) < 30 &&
           std::abs(c.blue() - BADGE_FILL_COLOUR.blue()) < 30;
}

int badge_pixels(const QImage& image, QRect area) {
    int count = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += is_badge_fill(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

class CollapseBadgesTest : public test::ViewportTest {
  protected:
    void SetUp() override {
        ViewportTest::SetUp();
        load(family());
        (void)frame();  // places the nodes and makes the context picking needs
    }
    QPoint screen_of(std::int64_t id) {
        const std::optional<Point3> p = view.world_position(id);
        EXPECT_TRUE(p.has_value());
        return p ? project(*p) : QPoint();
    }
    std::int64_t pick(QPoint at) {
        const NodePtr node = view._pick_node(at.x(), at.y());
        return node ? node->id : 0;
    }
    static QColor colour(Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }
};

TEST_F(CollapseBadgesTest, ACollapsedNodeHidesItsSubtreeAndShowsHowManyItHides) {
    const QPoint root = screen_of(1), child = screen_of(2), grandchild = screen_of(3),
                 other = screen_of(4);
    QImage image = frame();
    ASSERT_EQ(at(image, child), colour(CHILD));
    ASSERT_EQ(at(image, grandchild), colour(GRANDCHILD));
    EXPECT_EQ(pick(child), 2);
    EXPECT_TRUE(view.badge_pass().painted_rects().empty());

    const std::vector<std::int64_t> ids{1, 4};  // 4 has nothing to hide
    ASSERT_EQ(document.collapse(ids), 1u);
    image = frame();
    EXPECT_EQ(at(image, root), colour(ROOT));
    EXPECT_EQ(at(image, other), colour(OTHER));
    EXPECT_NE(at(image, child), colour(CHILD));
    EXPECT_NE(at(image, grandchild), colour(GRANDCHILD));
    EXPECT_EQ(pick(child), 0);
    EXPECT_EQ(pick(root), 1);

    // One badge, left of the collapsed node's point and clear of it, filled, saying "+2".
    ASSERT_EQ(view.badge_pass().painted_rects().size(), 1u);
    const ScreenRect r = view.badge_pass().painted_rects().front();
    const QRect box(r.x, r.y, r.width, r.height);
    EXPECT_LT(box.right(), root.x());
    EXPECT_GE(box.right(), root.x() - 8);
    EXPECT_LE(box.top(), root.y());
    EXPECT_GE(box.bottom(), root.y());
    EXPECT_GT(badge_pixels(image, box), box.width() * box.height() / 3);
    EXPECT_EQ(BadgePass::text(2), "+2");
    // Nowhere else: the root without children and the empty view show none.
    EXPECT_EQ(badge_pixels(image, image.rect()), badge_pixels(image, box.adjusted(-1, -1, 1, 1)));

    // Show Hidden reveals hidden flags, not collapsed subtrees.
    view.set_display(DisplayToggle::Hidden, true);
    image = frame();
    EXPECT_NE(at(image, child), colour(CHILD));
    EXPECT_EQ(pick(child), 0);

    ASSERT_EQ(document.expand_all(), 1u);
    image = frame();
    EXPECT_EQ(at(image, child), colour(CHILD));
    EXPECT_EQ(at(image, grandchild), colour(GRANDCHILD));
    EXPECT_EQ(pick(child), 2);
    EXPECT_TRUE(view.badge_pass().painted_rects().empty());
    EXPECT_EQ(badge_pixels(image, image.rect()), 0);
}

TEST_F(CollapseBadgesTest, ABadgeCountsEveryNodeBelowAndMovesUpWhenItsNodeIsHidden) {
    const QPoint root = screen_of(1), child = screen_of(2);
    const std::vector<std::int64_t> inner{2};
    ASSERT_EQ(document.collapse(inner), 1u);
    QImage image = frame();
    EXPECT_EQ(at(image, child), colour(CHILD));  // the collapsed node itself stays
    EXPECT_NE(at(image, screen_of(3)), colour(GRANDCHILD));
    ASSERT_EQ(view.badge_pass().painted_rects().size(), 1u);
    EXPECT_LT(view.badge_pass().painted_rects().front().x, child.x());
    EXPECT_EQ(document.collapsed().badges().front().hidden, 1);

    // Collapsing the root too: its badge counts both, and the inner one is hidden with its node.
    const std::vector<std::int64_t> outer{1};
    ASSERT_EQ(document.collapse(outer), 1u);
    image = frame();
    ASSERT_EQ(view.badge_pass().painted_rects().size(), 1u);
    const ScreenRect r = view.badge_pass().painted_rects().front();
    EXPECT_LE(r.y, root.y());
    EXPECT_GE(r.y + r.height, root.y());
    EXPECT_EQ(document.collapsed().badges().front().hidden, 2);
}

// Two collapsed parents side by side, the second hiding more.
NodeList neighbours(double apart) {
    NodeList list;
    for (std::int64_t i = 0; i < 2; ++i) {
        const std::int64_t parent = 10 + i;
        list.push_back(make_node(parent, {0, i * apart, 0}, GEO_POINT, ROOT));
        for (std::int64_t c = 0; c <= i; ++c) {
            NodePtr child = make_node(20 + 2 * i + c, {0, 0, 0}, GEO_POINT, CHILD);
            child->parent_id = parent;
            child->translate_z = 10;
            list.push_back(child);
        }
    }
    return list;
}

TEST_F(CollapseBadgesTest, BadgesNeverPileUpAndTheSelectedOrLargerWins) {
    const auto painted_ids = [&] {
        (void)frame();
        std::vector<std::int64_t> ids;
        for (const ScreenRect& r : view.badge_pass().painted_rects())
            for (std::int64_t id : {10, 11})
                if (std::abs(r.y + r.height / 2 - screen_of(id).y()) <= 1 &&
                    std::abs(r.x + r.width - (screen_of(id).x() - 5)) <= 1)
                    ids.push_back(id);
        return ids;
    };
    const std::vector<std::int64_t> parents{10, 11};
    load(neighbours(40));
    ASSERT_EQ(document.collapse(parents), 2u);
    EXPECT_EQ(painted_ids(), (std::vector<std::int64_t>{10, 11}));  // apart: both
    // A few pixels apart: the boxes would overlap.
    load(neighbours(3));
    ASSERT_EQ(document.collapse(parents), 2u);
    EXPECT_EQ(painted_ids(), (std::vector<std::int64_t>{11}));  // the one hiding two
    EXPECT_EQ(view.badge_pass().painted_rects().size(), 1u);
    view.set_setting(&ViewSettings::selected_node_ids, {10});
    EXPECT_EQ(painted_ids(), (std::vector<std::int64_t>{10}));
}

TEST_F(CollapseBadgesTest, TheDrawLimitLeavesOutTheBadgesOfNodesItLeavesOut) {
    const std::vector<std::int64_t> parents{10, 11};
    load(neighbours(40));
    ASSERT_EQ(document.collapse(parents), 2u);
    (void)frame();
    ASSERT_EQ(view.badge_pass().painted_rects().size(), 2u);
    // Two glyphs drawn, halved: only the first in scene order, with its badge.
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Backslash);
    ASSERT_EQ(view.draw_limit(), 1);
    (void)frame();
    ASSERT_EQ(view.badge_pass().painted_rects().size(), 1u);
    EXPECT_LT(view.badge_pass().painted_rects().front().x, screen_of(10).x());
    EXPECT_GT(view.badge_pass().painted_rects().front().x, screen_of(10).x() - 60);
}

TEST_F(CollapseBadgesTest, OffScreenImagesShowWhatTheViewShows) {
    const std::vector<std::int64_t> ids{1};
    ASSERT_EQ(document.collapse(ids), 1u);
    (void)frame();
    const QRect box = [&] {
        const ScreenRect r = view.badge_pass().painted_rects().front();
        return QRect(r.x, r.y, r.width, r.height);
    }();
    const std::optional<QImage> image =
        view.render_image({.width = view.width(), .height = view.height()});
    ASSERT_TRUE(image.has_value());
    EXPECT_GT(badge_pixels(*image, box), box.width() * box.height() / 3);
    EXPECT_NE(image->pixelColor(screen_of(2)), colour(CHILD));
}

}  // namespace
}  // namespace solvane
