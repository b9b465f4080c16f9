// Collapsed subtrees, judged on the painted frame: what a collapsed node hides is neither drawn
// nor picked, Show Hidden does not bring it back, the node shows a badge with the number it
// hides (in off-screen images too), and expanding draws everything again.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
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
