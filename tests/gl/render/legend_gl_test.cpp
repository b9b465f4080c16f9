/*
 * Draws mapped scenes through the viewport and checks the legend both as data and as painted
 * pixels. Node extras go through `mapping_change()`, which yields a document edit and a `Legend`;
 * the edit is applied, the legend is handed to the `MapLegend` that the view draws, and `frame()`
 * paints it. The tests then take rectangles from `last_layout()` and sample the image there, so a
 * frame has to be drawn before the layout is read.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <limits>

#include "core/mapping/columns.h"
#include "core/mapping/mapping_change.h"
#include "gl/document/map_legend.h"
#include "gl/render/legend_pass.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;
using test::make_world;

// A World row and glyphs far off screen (the legend is judged alone), each with a `weight` and
// a `kind` column.
NodeList mapped_scene() {
    NodeList list{make_world(1, {0, 0, 0})};
    const char* kinds[] = {"a", "b", "a", "c", "a", "b"};
    // Weights run 0, 20, 40, 60, 80, 100, which gives the numeric scale its limits. The kinds come
    // out as three a, two b and one c, so their order by count has no ties.
    for (int i = 0; i < 6; ++i) {
        NodePtr node = make_node(10 + i, {-1000, 0, 0});
        node->extras.set("weight", static_cast<double>(i * 20));
        node->extras.set("kind", std::string(kinds[i]));
        list.push_back(node);
    }
    return list;
}

// Compares channel by channel and ignores alpha; each channel may differ by up to `tolerance`,
// inclusive.
bool near(const QColor& seen, const QColor& wanted, int tolerance = 2) {
    return std::abs(seen.red() - wanted.red()) <= tolerance &&
           std::abs(seen.green() - wanted.green()) <= tolerance &&
           std::abs(seen.blue() - wanted.blue()) <= tolerance;
}

class LegendGlTest : public test::ViewportTest {
  protected:
    void SetUp() override {
        ViewportTest::SetUp();
        view.set_legend(&legend);
        load(mapped_scene());
    }

    // Maps a column of the nodes now in the document, so a test that wants another scene must call
    // `load()` first. The returned copy lets a test compare the legend's data with what was
    // painted.
    Legend map(MapTarget target, const ColumnRef& column, ScaleKind kind,
               Palette palette = Palette::Viridis) {
        MappingSettings settings;
        settings.column = column;
        settings.target = target;
        settings.kind = kind;
        settings.palette = palette;
        MappingChange mapped = mapping_change(document.nodes(), settings);
        // The mapping is one document edit, which is what the undo test takes back. Only `change`
        // is moved from; `mapped.legend` is still intact below.
        document.apply(std::move(mapped.change), EditKind::Look);
        legend.set(mapped.legend);
        return mapped.legend;
    }

    MapLegend legend{document};
};

TEST_F(LegendGlTest, TheColourBarShowsThePaletteAlongItsLength) {
    const Legend shown = map(MapTarget::Colour, extra_column("weight"), ScaleKind::Numeric);
    const QImage image = frame();
    const LegendLayout& layout = view.legend_pass().last_layout();
    ASSERT_EQ(layout.boxes.size(), 1u);
    const QRect bar = layout.boxes[0].bar;
    ASSERT_FALSE(bar.isEmpty());
    // The ends are viridis' dark purple and yellow; the middle its teal.
    for (const double at : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        SCOPED_TRACE(at);
        // `width() - 1` keeps the last sample inside the bar: with a width of 101, 0.25 falls 25
        // pixels from the left and 1.0 falls on `bar.right()`.
        const QPoint p(bar.left() + static_cast<int>(at * (bar.width() - 1)), bar.center().y());
        const Rgb expected = palette_colour(Palette::Viridis, at);
        EXPECT_TRUE(near(image.pixelColor(p), QColor(expected.r, expected.g, expected.b), 8))
            << image.pixelColor(p).name().toStdString();
        EXPECT_TRUE(near(image.pixelColor(p), legend_bar_colour(shown, at)));
    }
    // Literal colours here, since the loop takes its expected values from the palette code itself
    // and would not notice a wrong palette table.
    EXPECT_TRUE(near(image.pixelColor(bar.left(), bar.center().y()), QColor(68, 1, 84), 3));
    EXPECT_TRUE(near(image.pixelColor(bar.right(), bar.center().y()), QColor(253, 231, 37), 3));
    // Ticks at the limits, 0 and 100.
    ASSERT_GE(shown.ticks.size(), 2u);
    EXPECT_EQ(shown.ticks.front().label, "0");
    EXPECT_EQ(shown.ticks.back().label, "100");
    // In the top right corner, inside the view.
    EXPECT_EQ(layout.boxes[0].frame.right(), view.width() - 13);
    EXPECT_LT(layout.boxes[0].frame.top(), 40);
    EXPECT_TRUE(view.rect().contains(layout.boxes[0].frame));
}

TEST_F(LegendGlTest, CategorySwatchesTakeTheirColours) {
    const Legend shown =
        map(MapTarget::Colour, extra_column("kind"), ScaleKind::Categorical, Palette::OkabeIto);
    const QImage image = frame();
    const LegendBoxLayout& box = view.legend_pass().last_layout().boxes.at(0);
    ASSERT_EQ(shown.swatches.size(), 3u);  // a (3), b (2), c (1): most common first
    EXPECT_EQ(shown.swatches[0].label, "a");
    ASSERT_EQ(box.swatches.size(), 3u);
    // Colours follow the order by count: a takes the first categorical colour, b the second, c the
    // third.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Rgb expected = categorical_colours()[i];
        EXPECT_TRUE(near(image.pixelColor(box.swatches[i].rect.center()),
                         QColor(expected.r, expected.g, expected.b)));
    }
    // The swatches are stacked one under the other, never on top of each other.
    EXPECT_LT(box.swatches[0].rect.bottom(), box.swatches[1].rect.top());
}

TEST_F(LegendGlTest, MissingValuesGetAMagentaSwatchAndACount) {
    NodeList list = mapped_scene();
    // Index 0 is the World row, so this is node 11, whose weight was 20. The nodes weighing 0 and
    // 100 keep theirs.
    list[2]->extras.set("weight", std::numeric_limits<double>::quiet_NaN());
    load(list);
    const Legend shown = map(MapTarget::Colour, extra_column("weight"), ScaleKind::Numeric);
    EXPECT_EQ(shown.missing, 1u);
    const QImage image = frame();
    const LegendBoxLayout& box = view.legend_pass().last_layout().boxes.at(0);
    // A numeric scale has a bar for its values, so the one swatch is that of the missing value.
    ASSERT_EQ(box.swatches.size(), 1u);
    EXPECT_TRUE(near(image.pixelColor(box.swatches[0].rect.center()), QColor(255, 0, 255)));
    bool counted = false;
    for (const LegendBoxLayout::Text& text : box.texts) counted |= text.text == "missing  (1)";
    EXPECT_TRUE(counted);
}

TEST_F(LegendGlTest, ColourAndSizeLegendsStackAndTheToggleHidesThem) {
    (void)map(MapTarget::Colour, extra_column("kind"), ScaleKind::Categorical, Palette::OkabeIto);
    (void)map(MapTarget::Size, extra_column("weight"), ScaleKind::Numeric);
    QImage image = frame();
    // A copy, not a reference: the positions are needed again after later frames, one of them
    // drawn with the legend off.
    const LegendLayout layout = view.legend_pass().last_layout();
    ASSERT_EQ(layout.boxes.size(), 2u);
    EXPECT_LT(layout.boxes[0].frame.bottom(), layout.boxes[1].frame.top());
    EXPECT_FALSE(layout.boxes[1].circles.empty());
    const QPoint swatch = layout.boxes[0].swatches.at(0).rect.center();
    const Rgb first = categorical_colours()[0];
    EXPECT_TRUE(near(image.pixelColor(swatch), QColor(first.r, first.g, first.b)));

    view.set_display(DisplayToggle::Legend, false);
    image = frame();
    // The black background shows where the swatch was.
    EXPECT_TRUE(near(image.pixelColor(swatch), QColor(0, 0, 0)));
    EXPECT_TRUE(near(image.pixelColor(layout.boxes[1].circles.back().center()), QColor(0, 0, 0)));

    view.set_display(DisplayToggle::Legend, true);
    image = frame();
    EXPECT_TRUE(near(image.pixelColor(swatch), QColor(first.r, first.g, first.b)));
}

TEST_F(LegendGlTest, UndoTakesTheLegendAwayAndRedoBringsItBack) {
    (void)map(MapTarget::Colour, extra_column("weight"), ScaleKind::Numeric);
    QImage image = frame();
    const QRect bar = view.legend_pass().last_layout().boxes.at(0).bar;
    // The yellow end of the bar stands out clearly from the black background, so its presence and
    // absence can't be confused.
    const QPoint end(bar.right(), bar.center().y());
    EXPECT_TRUE(near(image.pixelColor(end), QColor(253, 231, 37), 3));
    ASSERT_TRUE(document.undo());
    // No test code calls `legend.set()` after the undo or the redo; the legend has to follow the
    // document by itself.
    EXPECT_TRUE(legend.empty());
    image = frame();
    EXPECT_TRUE(near(image.pixelColor(end), QColor(0, 0, 0)));
    ASSERT_TRUE(document.redo());
    ASSERT_FALSE(legend.empty());
    image = frame();
    EXPECT_TRUE(near(image.pixelColor(end), QColor(253, 231, 37), 3));
}

TEST_F(LegendGlTest, ALongShapeListIsCutWithACountAndKeepsOther) {
    NodeList list{make_world(1, {0, 0, 0})};
    // Forty different names, one node each, so a count of values is also a count of nodes.
    for (int i = 0; i < 40; ++i) {
        NodePtr node = make_node(10 + i, {-1000, 0, 0});
        node->extras.set("name", "n" + std::to_string(i));
        list.push_back(node);
    }
    load(list);
    MappingSettings settings;
    settings.column = extra_column("name");
    settings.target = MapTarget::Shape;
    settings.kind = ScaleKind::Categorical;
    settings.shapes.clear();
    for (std::int64_t shape = 0; shape < GEO_COUNT; ++shape) settings.shapes.push_back(shape);
    // Room for all 40 names, which leaves the number of shapes as the limit: 29 names get a shape
    // of their own and the remaining 11 share "other".
    settings.top_categories = 40;
    MappingChange mapped = mapping_change(document.nodes(), settings);
    ASSERT_EQ(mapped.legend.swatches.size(), 30u);  // one per shape, and "other"
    // The change is not applied to the document here; the legend alone is enough to lay out the
    // box.
    legend.set(mapped.legend);
    (void)frame();
    const LegendBoxLayout& box = view.legend_pass().last_layout().boxes.at(0);
    QStringList texts;
    for (const LegendBoxLayout::Text& text : box.texts) texts << text.text;
    // The title, 24 categories, the count of the rest, and "other".
    ASSERT_EQ(texts.size(), 27) << texts.join(" | ").toStdString();
    // 29 named categories less the 24 listed leaves 5. "other" is not part of that count and keeps
    // its own row at the end.
    EXPECT_EQ(texts[25], "… 5 more");
    EXPECT_EQ(texts[26], "Point: other (11 values)  (11)");
}

}  // namespace
}  // namespace solvane
