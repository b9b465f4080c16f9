// Outlines of a selection of tens of thousands of glyphs: specks on screen are outlined by dots,
// larger glyphs keep their boxes, and the picture over the kept scene is the one drawn whole.

#include <gtest/gtest.h>

#include <QImage>
#include <unordered_set>

#include "gl/view/viewport.h"
#include "support/frame_compare.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::differing_pixels;
using test::make_node;

constexpr int COLUMNS = 250, ROWS = 100;  // specks, more than a box each is drawn for
constexpr std::int64_t LARGE_ID = 1;
const Point3 LARGE_AT{0, 0, 30};

class HugeSelectionTest : public test::ViewportTest {
  protected:
    // Small grey cubes a unit apart seen from 400 units, under a large cube well above them.
    void SetUp() override {
        ViewportTest::SetUp();
        NodeList list = {make_node(LARGE_ID, LARGE_AT, GEO_CUBE, {40, 40, 200})};
        list.front()->scale_x = list.front()->scale_y = list.front()->scale_z = 4.0;
        for (int i = 0; i < COLUMNS * ROWS; ++i) {
            list.push_back(make_node(i + 2, speck_at(i), GEO_CUBE, {90, 90, 90}));
            list.back()->scale_x = list.back()->scale_y = list.back()->scale_z = 0.3;
        }
        load(std::move(list));
        look_from_x(400.0);
        for (const NodePtr& n : *nodes) all_ids.insert(n->id);
    }

    static Point3 speck_at(int i) {
        return {0.0, i % COLUMNS - COLUMNS / 2.0, -(i / COLUMNS) - 5.0};
    }

    QImage whole_frame() {
        view.set_setting(&ViewSettings::keep_settled_frame, false);
        QImage image = frame();
        view.set_setting(&ViewSettings::keep_settled_frame, true);
        return image;
    }

    // The pixels about the large cube's outline.
    QRect around_large() const {
        const QPoint centre = project(LARGE_AT);
        return {centre - QPoint(14, 14), QSize(29, 29)};
    }

    std::unordered_set<std::int64_t> all_ids;
};

bool is_outline_yellow(QColor c) {
    return c.red() > 200 && c.green() > 190 && c.blue() < 90;
}

TEST_F(HugeSelectionTest, SpecksAreDottedAndTheCompositeEqualsTheWholeFrame) {
    const QImage before = frame();
    view.set_setting(&ViewSettings::selected_node_ids, all_ids);
    const int composited = view.frame_stats().composited_frames;
    const QImage composite = frame();
    EXPECT_EQ(view.frame_stats().composited_frames, composited + 1);
    EXPECT_EQ(differing_pixels(composite, whole_frame()), 0);
    int dotted = 0, sampled = 0;
    for (int i = 0; i < COLUMNS * ROWS; i += 97) {
        const QPoint at = project(speck_at(i));
        ++sampled;
        if (is_outline_yellow(composite.pixelColor(at))) ++dotted;
        EXPECT_FALSE(is_outline_yellow(before.pixelColor(at)));
    }
    EXPECT_EQ(dotted, sampled);
}

TEST_F(HugeSelectionTest, ALargeGlyphKeepsItsBoxInAHugeSelection) {
    view.set_setting(&ViewSettings::selected_node_ids, {LARGE_ID});
    const QImage alone = frame().copy(around_large());
    view.set_setting(&ViewSettings::selected_node_ids, all_ids);
    const QImage among_all = frame().copy(around_large());
    EXPECT_EQ(differing_pixels(among_all, alone), 0);
    view.set_setting(&ViewSettings::selected_node_ids, {});
    EXPECT_GT(differing_pixels(frame().copy(around_large()), alone), 0) << "no box was drawn";
}

}  // namespace
}  // namespace solvane
