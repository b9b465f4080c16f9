/*
 * Checks where the view paints node labels, which nodes get one, and how size, colour and text
 * come out. Each test loads a scene through the fixture and renders it with frame(), then either
 * searches the pixels beside a projected point for label colours or reads the number of painted
 * tags from the frame statistics. Both ways see just the last frame, so a change must be followed
 * by a new frame before it is measured.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <functional>
#include <string>

#include "gl/view/viewport.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;
using test::make_world;

// A tagged node whose own glyph is too small to reach the label's pixels.
NodePtr tagged(std::int64_t id, Point3 at, const std::string& text, bool pinned = true,
               Rgb colour = {255, 0, 0}) {
    NodePtr node = make_node(id, at, GEO_POINT, colour, 0.05);
    node->text = text;
    node->show_text = pinned ? 1 : 0;
    return node;
}

// The box around the pixels that pass the test inside the area, or an empty rectangle.
QRect box_of(const QImage& image, QRect area, const std::function<bool(const QColor&)>& test) {
    QRect box;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// Blue must stay below red, so neutral white such as 255, 255, 255 fails, as do the darker blended
// pixels at glyph edges.
bool is_default_face(const QColor& c) {
    return c.red() > 150 && c.green() > 150 && c.blue() > 100 && c.blue() < c.red();
}
// A background of 20, 20, 31, which World rows here use, fails on each channel, so empty space
// does not count as shadow.
bool is_shadow(const QColor& c) {
    return c.red() < 12 && c.green() < 12 && c.blue() < 18;
}

class ViewportTagsTest : public test::ViewportTest {
  protected:
    std::size_t painted() {
        (void)frame();
        return view.frame_stats().last_tags_painted;
    }
    // Where labels go: right of and above the node's projected point.
    QRect label_area(Point3 at, int width = 150) const {
        const QPoint p = project(at);
        // Covers the rows from 45 above the point to 9 below it, with the baseline in between.
        return {p.x(), p.y() - 45, width, 55};
    }
};

TEST_F(ViewportTagsTest, APinnedLabelSitsRightOfItsNodeWithItsShadow) {
    load({tagged(1, {0, 0, 0}, "HHHH")});
    const QImage image = frame();
    const QPoint p = project({0, 0, 0});
    const QRect face = box_of(image, label_area({0, 0, 0}), is_default_face);
    ASSERT_FALSE(face.isEmpty());
    // The text starts five pixels right of the point with its baseline on it.
    EXPECT_NEAR(face.left(), p.x() + 5, 2);
    // QRect::bottom() is the last row inside the box, so an H standing on a baseline at p.y() ends
    // at p.y() - 1.
    EXPECT_NEAR(face.bottom(), p.y() - 1, 2);
    // The shadow shows one pixel right of and below the face.
    EXPECT_TRUE(is_shadow(image.pixelColor(face.right() + 1, face.bottom() + 1)) ||
                is_shadow(image.pixelColor(face.right(), face.bottom() + 1)));
    // Nothing left of the point.
    EXPECT_TRUE(box_of(image, {p.x() - 80, p.y() - 40, 75, 50}, is_default_face).isEmpty());
}

TEST_F(ViewportTagsTest, WhatIsLabelled) {
    NodePtr hidden = tagged(3, {0, 10, 0}, "hidden", false);
    hidden->hide = 1;
    load({tagged(1, {0, -10, 0}, "pinned"), tagged(2, {0, 0, 0}, "loose", false), hidden,
          tagged(4, {0, 0, 10}, "", true)});
    // The pinned label shows with tags off; an empty text never does.
    EXPECT_EQ(painted(), 1u);
    // Tags adds the unpinned node 2. Node 3 is still hidden and node 4 has no text.
    view.set_display(DisplayToggle::Tags, true);
    EXPECT_EQ(painted(), 2u);
    view.set_display(DisplayToggle::Hidden, true);
    EXPECT_EQ(painted(), 3u);
    // With nothing selected the unpinned nodes 2 and 3 drop out, but the pinned node 1 stays: the
    // toggle does not narrow pinned labels.
    view.set_display(DisplayToggle::TagsSelectedOnly, true);
    EXPECT_EQ(painted(), 1u);
    view.set_setting(&ViewSettings::selected_node_ids, {2, 3});
    EXPECT_EQ(painted(), 3u);
}

TEST_F(ViewportTagsTest, LabelsOutsideTheViewVolumeAreNotPainted) {
    // The camera sits at x = 100 looking down -X.
    load({tagged(1, {0, 0, 0}, "seen"), tagged(2, {150, 0, 0}, "behind"),
          tagged(3, {-CAMERA_FAR, 0, 0}, "beyond far"), tagged(4, {0, 500, 0}, "off side")});
    // Node 2 is 50 units behind the camera, node 3 is CAMERA_FAR + 100 away and node 4 is far past
    // the side edge.
    EXPECT_EQ(painted(), 1u);
}

TEST_F(ViewportTagsTest, TheCapKeepsPinnedLabelsAndEachStereoEyeHasItsOwn) {
    NodeList list;
    for (std::int64_t id = 1; id <= 600; ++id)
        list.push_back(tagged(id, {0, (id % 40) - 20.0, (id / 40) - 7.0}, "n", false));
    // Pins ten nodes that all come after the 500th in the list, so a cap that simply stopped at
    // 500 would lose them. They come on top of 500 unpinned labels, which makes 510.
    for (std::int64_t id = 505; id <= 595; id += 10) list[id - 1]->show_text = 1;
    load(list);
    look_from_x(200.0);
    view.set_display(DisplayToggle::Tags, true);
    EXPECT_EQ(painted(), 510u);

    edit(list, [](Node& n) { n.show_text = 0; });
    view.set_display(DisplayToggle::Stereo, true);
    // With no pins left, 600 candidates are cut to the cap. The count covers both eyes, and a cap
    // shared between them would give half of this.
    EXPECT_EQ(painted(), 2 * TAG_LABEL_CAP);
}

TEST_F(ViewportTagsTest, FontSizeComesFromTheWorldRowClamped) {
    auto text_height = [&](std::optional<std::int64_t> size) {
        NodeList list{tagged(2, {0, -30, -10}, "HHH")};
        if (size) {
            // The row repeats the default background, so the font size is what differs from the
            // run without a World row.
            list.push_back(make_world(1, {20, 20, 31}));
            list.back()->tag_font_size = *size;
        }
        load(list);
        return box_of(frame(), label_area({0, -30, -10}, 300), is_default_face).height();
    };
    const int standard = text_height(std::nullopt);
    EXPECT_EQ(text_height(11), standard);
    // Sizes are clamped to 6 and 36, so 2 measures like 6 and 80 like 36. Equal heights would also
    // pass if the size were ignored, which is why 6 and 36 are compared with the standard height
    // below.
    EXPECT_EQ(text_height(2), text_height(6));
    EXPECT_EQ(text_height(80), text_height(36));
    EXPECT_LT(text_height(6), standard);
    EXPECT_GT(text_height(36), 2 * standard);
}

TEST_F(ViewportTagsTest, ColoursUniformFromTheWorldRowOrEachNodesOwn) {
    NodePtr world = make_world(1, {20, 20, 31});
    world->tag_color_r = 0;
    world->tag_color_g = 255;
    world->tag_color_b = 0;
    load({world, tagged(2, {0, -30, 10}, "HHH", true, {255, 0, 0}),
          tagged(3, {0, -30, -10}, "HHH", true, {0, 0, 255})});
    const auto is_green = [](const QColor& c) { return c.green() > 150 && c.red() < 80; };
    const auto is_red = [](const QColor& c) { return c.red() > 150 && c.green() < 80; };
    const auto is_blue = [](const QColor& c) { return c.blue() > 150 && c.red() < 80; };
    QImage image = frame();
    EXPECT_FALSE(box_of(image, label_area({0, -30, 10}), is_green).isEmpty());
    // Neither node is green, so green pixels can come only from a label in the World row's colour.
    EXPECT_FALSE(box_of(image, label_area({0, -30, -10}), is_green).isEmpty());

    // Written straight to the loaded row with no edit or reload, so the next frame has to read the
    // mode afresh.
    world->tag_color_mode = TAG_COLOR_MODE_NODE;
    image = frame();
    const QRect top = label_area({0, -30, 10}), bottom = label_area({0, -30, -10});
    EXPECT_FALSE(box_of(image, top, is_red).isEmpty());
    EXPECT_TRUE(box_of(image, top, is_green).isEmpty());
    EXPECT_FALSE(box_of(image, bottom, is_blue).isEmpty());
}

TEST_F(ViewportTagsTest, MarkupInATagPaintsAsItsCharacters) {
    auto painted_width = [&](const std::string& text) {
        load({tagged(1, {0, -40, 0}, text)});
        return box_of(frame(), label_area({0, -40, 0}, 380), is_default_face).width();
    };
    const int plain = painted_width("big");
    ASSERT_GT(plain, 0);
    // Rich text would show "big" (bold) and an image or nothing: the characters are far wider.
    EXPECT_GT(painted_width("<b>big</b>"), 2 * plain);
    const QFontMetrics metrics(QFont{});
    EXPECT_GT(painted_width("<img src=\"x.png\">"), metrics.horizontalAdvance("img") * 2);
}

TEST_F(ViewportTagsTest, LinksAreLabelledAtTheirMiddle) {
    NodeList list{make_node(1, {0, -40, 0}, GEO_POINT, {255, 0, 0}, 0.05),
                  make_node(2, {0, 0, 0}, GEO_POINT, {255, 0, 0}, 0.05),
                  test::make_link(10, 1, 2, GEO_LINE, 0.01)};
    list.back()->text = "HH";
    list.back()->show_text = 1;
    load(list);
    // The ends lie at y = -40 and y = 0, so the middle is y = -20. A label at either end would
    // miss the tolerance below.
    const QPoint middle = project({0, -20, 0});
    const QRect face = box_of(frame(), label_area({0, -20, 0}), is_default_face);
    ASSERT_FALSE(face.isEmpty());
    EXPECT_NEAR(face.left(), middle.x() + 5, 2);
}

TEST_F(ViewportTagsTest, ScenesDrawAndPickAsBeforeAfterLabelsWerePainted) {
    NodePtr big = make_node(1, {0, 0, 0}, GEO_CUBE, {0, 0, 255}, 1.0);
    big->scale_x = big->scale_y = big->scale_z = 5;
    big->text = "box";
    big->show_text = 1;
    load({big});
    const QImage first = frame();
    // This frame starts from the state the first one left after painting its label, so a drawing
    // setting that leaked would show as a difference.
    const QImage second = frame();
    EXPECT_EQ(first, second);
    const QPoint centre = project({0, 0, 0});
    EXPECT_GT(second.pixelColor(centre).blue(), 100);
    const NodePtr picked = view._pick_node(centre.x(), centre.y());
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->id, 1);
}

TEST_F(ViewportTagsTest, ANodeAChannelPinsIsLabelled) {
    load({tagged(1, {0, 0, 0}, "playing", false)});
    EXPECT_EQ(painted(), 0u);
    document.set_animated(std::vector<std::int64_t>{1}, std::nullopt);
    // A channel writes show_text without a scene revision.
    (*nodes)[0]->show_text = 1;
    document.notify_frame();
    EXPECT_EQ(painted(), 1u);
}

}  // namespace
}  // namespace solvane
