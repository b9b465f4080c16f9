// Decluttered tag labels, judged on the painted frame: no two painted label boxes overlap, every
// pinned label is painted, selected and larger nodes win a crowded spot, and the switch off
// paints every label again.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <functional>
#include <string>
#include <vector>

#include "gl/view/viewport.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;

NodePtr tagged(std::int64_t id, Point3 at, const std::string& text, bool pinned) {
    NodePtr node = make_node(id, at, GEO_POINT, {255, 0, 0}, 0.05);
    node->text = text;
    node->show_text = pinned ? 1 : 0;
    return node;
}

bool is_default_face(const QColor& c) {
    return c.red() > 150 && c.green() > 150 && c.blue() > 100 && c.blue() < c.red();
}

QRect to_rect(const ScreenRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// Labels that would pile up: a dense block of loose ones and three pinned ones apart.
const std::vector<Point3> PINNED_AT = {{0, -45, 30}, {0, -10, 0}, {0, 5, -30}};
constexpr int LOOSE = 120;

NodeList crowded() {
    NodeList list;
    for (int i = 0; i < LOOSE; ++i)
        list.push_back(tagged(i + 1, {0, -50.0 + (i % 12) * 5.0, -35.0 + (i / 12) * 7.0},
                              "crowded label", false));
    for (std::size_t i = 0; i < PINNED_AT.size(); ++i)
        list.push_back(
            tagged(LOOSE + 1 + static_cast<std::int64_t>(i), PINNED_AT[i], "PINNED", true));
    return list;
}

class TagDeclutterTest : public test::ViewportTest {
  protected:
    void SetUp() override {
        ViewportTest::SetUp();
        view.set_display(DisplayToggle::Tags, true);
        view.set_declutter_labels(true);  // as the window sets it
    }
    std::vector<QRect> painted_rects() const {
        std::vector<QRect> rects;
        for (const ScreenRect& r : view.tag_pass().painted_rects()) rects.push_back(to_rect(r));
        return rects;
    }
    static bool any_overlap(const std::vector<QRect>& rects) {
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].intersects(rects[j])) return true;
        return false;
    }
    // The painted box of the label of the node at `at`, if one was painted.
    std::optional<QRect> box_at(const std::vector<QRect>& rects, Point3 at) const {
        const QPoint p = project(at);
        for (const QRect& r : rects)
            if (std::abs(r.x() - (p.x() + 5)) <= 1 && r.top() <= p.y() && p.y() <= r.bottom() + 2)
                return r;
        return std::nullopt;
    }
};

TEST_F(TagDeclutterTest, NoTwoPaintedLabelsOverlapAndEveryPinnedOneIsPainted) {
    load(crowded());
    const QImage image = frame();
    const std::vector<QRect> rects = painted_rects();
    EXPECT_EQ(view.frame_stats().last_tags_painted, rects.size());
    EXPECT_LT(rects.size(), static_cast<std::size_t>(LOOSE));  // some were left out
    EXPECT_GT(rects.size(), PINNED_AT.size());                 // and loose ones still show
    EXPECT_FALSE(any_overlap(rects));

    for (const Point3& at : PINNED_AT) {
        SCOPED_TRACE(at[1]);
        const std::optional<QRect> box = box_at(rects, at);
        ASSERT_TRUE(box.has_value());
        bool face = false;
        for (int y = box->top(); y <= box->bottom() && !face; ++y)
            for (int x = box->left(); x <= box->right() && !face; ++x)
                face = is_default_face(image.pixelColor(x, y));
        EXPECT_TRUE(face);
    }
    // The boxes are what was painted: no label text lies outside them.
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (is_default_face(image.pixelColor(x, y)) &&
                std::none_of(rects.begin(), rects.end(), [&](const QRect& r) {
                    return r.adjusted(-1, -1, 1, 1).contains(x, y);
                }))
                ++outside;
    EXPECT_EQ(outside, 0);
}

TEST_F(TagDeclutterTest, SwitchedOffEveryLabelIsPainted) {
    load(crowded());
    view.set_declutter_labels(false);
    (void)frame();
    EXPECT_EQ(view.frame_stats().last_tags_painted, LOOSE + PINNED_AT.size());
    EXPECT_TRUE(any_overlap(painted_rects()));
    view.set_declutter_labels(true);
    (void)frame();
    EXPECT_FALSE(any_overlap(painted_rects()));
}

TEST_F(TagDeclutterTest, PinnedThenSelectedThenLargerWinACrowdedSpot) {
    // Five labels at nearly one spot, in collection order: small, large, selected, small, pinned.
    NodeList list;
    for (int i = 0; i < 5; ++i) list.push_back(tagged(i + 1, {0, i * 1.5, 0}, "same spot", i == 4));
    list[1]->scale_x = list[1]->scale_y = list[1]->scale_z = 3.0;
    const auto painted_ids = [&] {
        (void)frame();
        const std::vector<QRect> rects = painted_rects();
        std::vector<std::int64_t> ids;
        for (const NodePtr& node : list)
            if (box_at(rects, {node->translate_x, node->translate_y, node->translate_z}))
                ids.push_back(node->id);
        return ids;
    };
    load(list);
    EXPECT_EQ(painted_ids(), (std::vector<std::int64_t>{5}));  // the pinned one only
    edit({list[4]}, [](Node& n) { n.show_text = 0; });
    EXPECT_EQ(painted_ids(), (std::vector<std::int64_t>{2}));  // the largest
    view.set_setting(&ViewSettings::selected_node_ids, {3});
    EXPECT_EQ(painted_ids(), (std::vector<std::int64_t>{3}));  // the selected one
}

}  // namespace
}  // namespace solvane
