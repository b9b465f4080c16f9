/*
 * Checks how a column of the scene's records becomes colours, sizes or shapes, and what the legend
 * reports about it. A test builds a NodeList with scene_with, where index 0 is the World row and
 * the first cell lands on index 1, then fills a MappingSettings and calls compute_mapping. The
 * result carries ids, categories, a legend and the edits; nodes take their new look once
 * apply_result runs those edits, so checks on nodes must come after it. Refused settings surface
 * as a thrown Error, which message_of turns into text for comparison.
 */
#include "core/mapping/apply_mapping.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/editing/scene_change.h"
#include "core/mapping/mapping_store.h"
#include "core/records/node_columns.h"
#include "mapping_test_scene.h"

namespace solvane {
namespace {

using test::INF_VALUE;
using test::NAN_VALUE;
using test::none;
using test::num;
using test::scene_with;
using test::txt;
using ::testing::ElementsAre;

// Gathers the node's separate channels into the same int triple that palette_colour returns, so
// one exact comparison covers a colour. The casts are explicit because braces refuse a narrowing
// conversion.
Rgb colour_of(const Node& node) {
    return {static_cast<int>(node.color_r), static_cast<int>(node.color_g),
            static_cast<int>(node.color_b)};
}

// Sets the column alone and leaves the rest at its defaults. Tests that change nothing else
// therefore rely on those defaults: colour as the target, a linear numeric scale, Viridis, and
// limits taken from the data.
MappingSettings colour_by(const std::string& column) {
    MappingSettings settings;
    settings.column = extra_column(column);
    return settings;
}

// Applies the result's edit to the list, as the document does.
void apply_result(NodeList& nodes, const MappingResult& result) {
    apply_change(nodes, SceneChange{.label = "Map", .steps = {result.edits}});
}

// Returns the refusal's text, or "(mapped)" when nothing was thrown, so that a missing refusal
// shows up as a readable mismatch. An exception of another type passes through and fails the test
// by itself.
std::string message_of(const NodeList& nodes, const MappingSettings& settings) {
    try {
        (void)compute_mapping(nodes, settings);
    } catch (const Error& error) {
        return error.what();
    }
    return "(mapped)";
}

TEST(ComputeMapping, LinearColourRunsFromTheLowestToTheHighestValue) {
    // No limits are set, so they come from the data: 20 sits at (20 - 10) / (30 - 10) = 0.5, the
    // middle of the palette.
    NodeList nodes = scene_with("bytes", {num(10), num(20), num(30)});
    const MappingResult result = compute_mapping(nodes, colour_by("bytes"));
    apply_result(nodes, result);
    EXPECT_EQ(colour_of(*nodes[1]), palette_colour(Palette::Viridis, 0.0));
    EXPECT_EQ(colour_of(*nodes[2]), palette_colour(Palette::Viridis, 0.5));
    EXPECT_EQ(colour_of(*nodes[3]), palette_colour(Palette::Viridis, 1.0));
    EXPECT_EQ(colour_of(*nodes[3]), (Rgb{253, 231, 37}));  // viridis' published last entry
    // The World row's colour is the background: never mapped.
    EXPECT_EQ(colour_of(*nodes[0]), (Rgb{0, 0, 0}));
    EXPECT_THAT(result.ids, ElementsAre(1, 2, 3));
    EXPECT_EQ(result.legend.title, "bytes");
    EXPECT_EQ(result.legend.lower, 10.0);
    EXPECT_EQ(result.legend.upper, 30.0);
    EXPECT_EQ(result.legend.mapped, 3u);
    EXPECT_EQ(result.legend.missing, 0u);
    // Asserted rather than expected, because front() and back() on an empty list are undefined
    // behaviour.
    ASSERT_GE(result.legend.stops.size(), 2u);
    EXPECT_EQ(result.legend.stops.front().colour, palette_colour(Palette::Viridis, 0.0));
    EXPECT_EQ(result.legend.stops.back().colour, palette_colour(Palette::Viridis, 1.0));
}

TEST(ComputeMapping, EditedLimitsClampValuesBeyondThem) {
    NodeList nodes = scene_with("v", {num(0), num(50), num(100), num(200)});
    MappingSettings settings = colour_by("v");
    settings.palette = Palette::Greys;
    // The edited limits span 100, so 100 falls at (100 - 50) / 100 = 0.5. The values 0 and 200
    // would fall at -0.5 and 1.5 and are held at the ends. The legend must report these limits,
    // not the data's own 0 and 200.
    settings.lower = 50.0;
    settings.upper = 150.0;
    const MappingResult result = compute_mapping(nodes, settings);
    apply_result(nodes, result);
    EXPECT_EQ(colour_of(*nodes[1]), (Rgb{255, 255, 255}));  // below: the low end
    EXPECT_EQ(colour_of(*nodes[2]), (Rgb{255, 255, 255}));
    EXPECT_EQ(colour_of(*nodes[3]), palette_colour(Palette::Greys, 0.5));
    EXPECT_EQ(colour_of(*nodes[4]), (Rgb{0, 0, 0}));  // above: the high end
    EXPECT_EQ(result.legend.lower, 50.0);
    EXPECT_EQ(result.legend.upper, 150.0);
    // Round ticks inside the limits, placed along the bar.
    ASSERT_FALSE(result.legend.ticks.empty());
    for (const LegendTick& tick : result.legend.ticks) {
        EXPECT_GE(tick.value, 50.0);
        EXPECT_LE(tick.value, 150.0);
        // A tick's position is its fraction of the way between the limits, so the one at 60 stands
        // at 0.1.
        EXPECT_DOUBLE_EQ(tick.position, (tick.value - 50.0) / 100.0);
    }
    // The first label is 60 and not the limit 50: ticks stand on round steps of their own instead
    // of starting at the limit.
    EXPECT_EQ(result.legend.ticks.front().label, "60");
}

// Reversed limits are an error, not a request to flip the palette. The message names the column
// and shows both numbers in their short form.
TEST(ComputeMapping, LimitsTheWrongWayRoundAreRefused) {
    const NodeList nodes = scene_with("v", {num(1), num(2)});
    MappingSettings settings = colour_by("v");
    settings.lower = 5.0;
    settings.upper = 2.0;
    EXPECT_EQ(message_of(nodes, settings),
              "The lower limit of \"v\" (5) is above its upper limit (2).");
}

// Reads the scale's position straight off the node: with sizes running from 0 to 1, the size given
// to a node equals its place between the limits. That lets one table cover the transforms without
// going through palette colours.
TEST(ComputeMapping, PositionsFollowEachTransform) {
    struct Case {
        const char* name;
        ScaleTransform transform;
        std::vector<double> values;
        std::vector<double> positions;  // expected, per value
    };
    // Worked by hand: log puts 10 within 1 to 1000 at (1 - 0) / (3 - 0) = 1/3. The signed root
    // turns -100, 0, 100 into -10, 0, 10, which puts 0 at 10 / 20. Quantile divides the rank by
    // the count less one, so 2 gets 1 / 4; the two 5s hold ranks 0 and 1, share 0.5, and get 0.5 /
    // 2 = 0.25.
    const Case cases[] = {
        {"linear", ScaleTransform::Linear, {0, 25, 100}, {0.0, 0.25, 1.0}},
        {"log: decades are even steps",
         ScaleTransform::Log,
         {1, 10, 100, 1000},
         {0, 1 / 3.0, 2 / 3.0, 1}},
        {"square root", ScaleTransform::Sqrt, {0, 25, 100}, {0.0, 0.5, 1.0}},
        {"square root keeps the sign", ScaleTransform::Sqrt, {-100, 0, 100}, {0.0, 0.5, 1.0}},
        {"quantile: by rank, whatever the gaps",
         ScaleTransform::Quantile,
         {1, 2, 1000, 1e6, 1e9},
         {0.0, 0.25, 0.5, 0.75, 1.0}},
        {"quantile: ties share their middle rank",
         ScaleTransform::Quantile,
         {5, 5, 7},
         {0.25, 0.25, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<test::Cell> cells;
        for (const double v : c.values) cells.push_back(num(v));
        NodeList nodes = scene_with("v", cells);
        MappingSettings settings = colour_by("v");
        settings.target = MapTarget::Size;
        // This range makes size and position the same number; another range would need the
        // expected positions rescaled.
        settings.size_min = 0.0;
        settings.size_max = 1.0;
        settings.transform = c.transform;
        apply_result(nodes, compute_mapping(nodes, settings));
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // The tolerance absorbs rounding in logarithms and thirds. The other two axes are
            // compared exactly, since a mapped node must stay uniformly scaled.
            EXPECT_NEAR(nodes[1 + i]->scale_x, c.positions[i], 1e-12) << c.values[i];
            EXPECT_EQ(nodes[1 + i]->scale_y, nodes[1 + i]->scale_x);
            EXPECT_EQ(nodes[1 + i]->scale_z, nodes[1 + i]->scale_x);
        }
    }
}

// A log scale is refused for two separate reasons. In the first case 0 and -3 are counted while 10
// is not, giving 2 nodes; in the second every cell is positive and only the edited lower limit of
// 0 is at fault.
TEST(ComputeMapping, LogScaleRefusesZeroAndNegativeValuesNamingTheColumn) {
    struct Case {
        std::vector<test::Cell> cells;
        // When empty, the limit is left to the data, so the refusal can only come from the cells.
        std::optional<double> lower;
        const char* message;
    };
    const Case cases[] = {
        {{num(0), num(10), num(-3)},
         std::nullopt,
         "Cannot use a log scale on \"bytes\": 2 node(s) hold zero or a negative value."},
        {{num(5), num(10)},
         0.0,
         "Cannot use a log scale on \"bytes\": its lower limit (0) is not above zero."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const NodeList nodes = scene_with("bytes", c.cells);
        MappingSettings settings = colour_by("bytes");
        settings.transform = ScaleTransform::Log;
        settings.lower = c.lower;
        EXPECT_EQ(message_of(nodes, settings), c.message);
    }
}

// Only powers of ten inside the limits become ticks: for 3 to 70000 that leaves out 1 below and
// 100000 above.
TEST(ComputeMapping, LogTicksArePowersOfTen) {
    const NodeList nodes = scene_with("bytes", {num(3), num(50), num(70000)});
    MappingSettings settings = colour_by("bytes");
    settings.transform = ScaleTransform::Log;
    const Legend legend = compute_mapping(nodes, settings).legend;
    std::vector<std::string> labels;
    for (const LegendTick& tick : legend.ticks) labels.push_back(tick.label);
    EXPECT_THAT(labels, ElementsAre("10", "100", "1000", "10000"));
    // Positions are measured between the logarithms of the limits: for the tick at 10 this is
    // about 0.523 / 4.368, or 0.12. On a linear bar it would be almost at the left edge.
    EXPECT_NEAR(legend.ticks[0].position, (1 - std::log10(3)) / (std::log10(70000) - std::log10(3)),
                1e-12);
}

TEST(ComputeMapping, MissingValuesTakeTheMissingColourAndAreCounted) {
    // Empty cells, not-a-number, infinities and text among numbers are all missing.
    NodeList nodes =
        scene_with("v", {num(1),  none(),  num(NAN_VALUE), num(INF_VALUE), num(-INF_VALUE), num(3),
                         num(2),  num(4),  num(5),         num(6),         num(7),          num(8),
                         num(9),  num(10), num(11),        num(12),        num(13),         num(14),
                         num(15), num(16), txt("n/a")});
    // One text cell beside sixteen finite numbers leaves the column numeric, so it is mapped and
    // that cell counts as missing. A column holding text alone is refused instead.
    const MappingResult result = compute_mapping(nodes, colour_by("v"));
    apply_result(nodes, result);
    // Rows are cell positions plus one: the empty, not-a-number and two infinite cells are rows 2
    // to 5, and the text is the last row, 21.
    for (const std::size_t row : {2u, 3u, 4u, 5u, 21u}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(colour_of(*nodes[row]), MAP_MISSING_RGB);
    }
    EXPECT_EQ(result.legend.missing, 5u);
    EXPECT_EQ(result.legend.mapped, 16u);
    EXPECT_EQ(result.legend.missing_colour, MAP_MISSING_RGB);
    EXPECT_EQ(result.legend.lower, 1.0);  // missing values do not stretch the limits
    EXPECT_EQ(result.legend.upper, 16.0);

    // The same missing cells under a size mapping take missing_size instead of a colour. The value
    // 0.125 is exact in binary, so plain equality works. Rows 1 and 20 hold the lowest and highest
    // numbers, 1 and 16, and must reach both ends of the size range.
    MappingSettings size = colour_by("v");
    size.target = MapTarget::Size;
    size.missing_size = 0.125;
    apply_result(nodes, compute_mapping(nodes, size));
    EXPECT_EQ(nodes[2]->scale_x, 0.125);
    EXPECT_EQ(nodes[1]->scale_x, size.size_min);
    EXPECT_EQ(nodes[20]->scale_x, size.size_max);
}

// A record that lacks the column differs from one whose cell is empty. The second node has no such
// cell, so it stays out of ids and out of the missing count; the fourth has an empty one, so it is
// mapped to the missing colour and counted.
TEST(ComputeMapping, RecordsWithoutTheColumnKeepTheirLook) {
    NodeList nodes = scene_with("v", {num(1), test::absent(), num(3), none()});
    // A marker value, so that any write to this node's red channel would show.
    nodes[2]->color_r = 42;
    const MappingResult result = compute_mapping(nodes, colour_by("v"));
    EXPECT_THAT(result.ids, ElementsAre(1, 3, 4));
    EXPECT_EQ(result.legend.missing, 1u);
    apply_result(nodes, result);
    EXPECT_EQ(nodes[2]->color_r, 42);
}

// Two different refusals: a column that exists but holds only text points the user to categories,
// while a column no node carries is reported as absent.
TEST(ComputeMapping, ATextColumnCannotBeMappedAsNumbers) {
    const NodeList nodes = scene_with("kind", {txt("file"), txt("dir"), txt("file")});
    EXPECT_EQ(message_of(nodes, colour_by("kind")),
              "\"kind\" holds no numbers to map: map it as categories.");
    EXPECT_EQ(message_of(nodes, colour_by("nothing")), "No node has a column \"nothing\".");
}

// Each side of the centre is scaled on its own. On one linear run from -10 to 30 the centre 0
// would fall at 10 / 40 = 0.25; here it gets 0.5, and -10 and 30 still reach the two ends although
// they lie at unequal distances from it.
TEST(ComputeMapping, DivergingPutsTheCentreAtWhite) {
    NodeList nodes = scene_with("delta", {num(-10), num(0), num(30)});
    MappingSettings settings = colour_by("delta");
    settings.palette = Palette::BlueWhiteRed;
    settings.centre = 0.0;
    apply_result(nodes, compute_mapping(nodes, settings));
    EXPECT_EQ(colour_of(*nodes[1]), (Rgb{5, 48, 97}));
    EXPECT_EQ(colour_of(*nodes[2]), (Rgb{247, 247, 247}));
    EXPECT_EQ(colour_of(*nodes[3]), (Rgb{103, 0, 31}));
}

// Colour slots follow frequency: "file" occurs three times, "dir" twice and "link" once, so they
// take slots 0, 1 and 2 in that order.
TEST(ComputeMapping, CategoriesGetOkabeItoColoursMostCommonFirst) {
    NodeList nodes = scene_with("kind", {txt("file"), txt("dir"), txt("file"), txt("link"),
                                         txt("file"), txt("dir"), none(), txt("")});
    MappingSettings settings = colour_by("kind");
    settings.kind = ScaleKind::Categorical;
    settings.palette = Palette::OkabeIto;
    const MappingResult result = compute_mapping(nodes, settings);
    apply_result(nodes, result);
    const auto colours = categorical_colours();
    EXPECT_EQ(colour_of(*nodes[1]), colours[0]);
    EXPECT_EQ(colour_of(*nodes[2]), colours[1]);
    EXPECT_EQ(colour_of(*nodes[4]), colours[2]);
    EXPECT_EQ(colour_of(*nodes[7]), MAP_MISSING_RGB);
    EXPECT_EQ(colour_of(*nodes[8]), MAP_MISSING_RGB);
    EXPECT_EQ(colours[0], (Rgb{230, 159, 0}));  // Okabe-Ito's orange leads
    EXPECT_THAT(result.categories, ElementsAre("file", "dir", "link"));
    // Every category found a slot here, so there is no extra swatch for the rest.
    ASSERT_EQ(result.legend.swatches.size(), 3u);
    EXPECT_EQ(result.legend.swatches[0].label, "file");
    EXPECT_EQ(result.legend.swatches[0].count, 3u);
    EXPECT_EQ(result.legend.swatches[2].label, "link");
    EXPECT_EQ(result.legend.missing, 2u);
}

// Frequency decides first, so 100, seen once, comes last. 9 and 10 are both seen twice and fall
// back to their value; compared as text, "10" would come before "9".
TEST(ComputeMapping, EqualCountsOrderByValueAndNumbersAsNumbers) {
    NodeList nodes = scene_with("chain", {num(10), num(9), num(10), num(9), num(100)});
    MappingSettings settings = colour_by("chain");
    settings.kind = ScaleKind::Categorical;
    settings.palette = Palette::OkabeIto;
    EXPECT_THAT(compute_mapping(nodes, settings).categories, ElementsAre("9", "10", "100"));
}

TEST(ComputeMapping, CategoriesPastTheTopOnesAreOtherAndCounted) {
    std::vector<test::Cell> cells;
    // Category c gets 7 - c cells, so c0 to c5 occur 7, 6, 5, 4, 3 and 2 times. Strictly falling
    // counts leave no ties in the ranking.
    for (int c = 0; c < 6; ++c)
        for (int k = 0; k <= 6 - c; ++k) cells.push_back(txt("c" + std::to_string(c)));
    NodeList nodes = scene_with("kind", cells);
    MappingSettings settings = colour_by("kind");
    settings.kind = ScaleKind::Categorical;
    settings.palette = Palette::OkabeIto;
    settings.top_categories = 3;
    const MappingResult result = compute_mapping(nodes, settings);
    apply_result(nodes, result);
    EXPECT_THAT(result.categories, ElementsAre("c0", "c1", "c2"));
    // Three kept categories plus one swatch for the rest, which comes last.
    ASSERT_EQ(result.legend.swatches.size(), 4u);
    const LegendSwatch& other = result.legend.swatches.back();
    EXPECT_TRUE(other.other);
    EXPECT_EQ(other.label, "other");
    EXPECT_EQ(other.count, 4u + 3u + 2u);
    EXPECT_EQ(other.colour, MAP_OTHER_RGB);
    // This counts distinct values (c3, c4, c5), whereas the swatch's count of 9 above is in nodes.
    EXPECT_EQ(result.legend.other_categories, 3u);
    EXPECT_EQ(colour_of(*nodes.back()), MAP_OTHER_RGB);
}

TEST(ComputeMapping, SavedCategoriesKeepTheirColoursWhenCountsChange) {
    NodeList nodes = scene_with("kind", {txt("b"), txt("b"), txt("a"), txt("c")});
    MappingSettings settings = colour_by("kind");
    settings.kind = ScaleKind::Categorical;
    settings.palette = Palette::OkabeIto;
    // The saved order decides the slots, not the counts: "b" is the most common here yet keeps
    // slot 2. "gone" matches no node but still holds slot 1, since dropping it would move "b" to
    // another colour. "c" is not in the list and falls to the rest.
    settings.categories = {"a", "gone", "a", "b"};  // a repeat keeps its first slot
    const MappingResult result = compute_mapping(nodes, settings);
    apply_result(nodes, result);
    const auto colours = categorical_colours();
    EXPECT_EQ(colour_of(*nodes[3]), colours[0]);  // "a"
    EXPECT_EQ(colour_of(*nodes[1]), colours[2]);  // "b"
    EXPECT_EQ(colour_of(*nodes[4]), MAP_OTHER_RGB);
    EXPECT_THAT(result.categories, ElementsAre("a", "gone", "b"));
    EXPECT_EQ(result.legend.swatches[1].count, 0u);
    EXPECT_EQ(result.legend.other_categories, 1u);  // "c"
}

// Exercises a column with far more distinct values than colours. "common" takes the first slot
// through its five nodes, and names seen once fill the remaining ones. Each leftover name stands
// for one node, so the count of other categories and the count of nodes in the last swatch come to
// the same number.
TEST(ComputeMapping, AHundredThousandCategoriesMapTheTopOnesAndCountTheRest) {
    std::vector<test::Cell> cells;
    for (int i = 0; i < 100000; ++i) cells.push_back(txt("name" + std::to_string(i)));
    for (int i = 0; i < 5; ++i) cells.push_back(txt("common"));
    NodeList nodes = scene_with("name", cells);
    MappingSettings settings = colour_by("name");
    settings.kind = ScaleKind::Categorical;
    settings.palette = Palette::OkabeIto;
    const MappingResult result = compute_mapping(nodes, settings);
    ASSERT_EQ(result.categories.size(), CATEGORICAL_COLOUR_COUNT);
    EXPECT_EQ(result.categories[0], "common");
    EXPECT_EQ(result.legend.other_categories, 100001u - CATEGORICAL_COLOUR_COUNT);
    EXPECT_EQ(result.legend.swatches.back().count, 100000u - (CATEGORICAL_COLOUR_COUNT - 1));
    // Nodes shown as "other" count as mapped: 100000 names plus the five "common" cells.
    EXPECT_EQ(result.legend.mapped, 100005u);
}

TEST(ComputeMapping, ShapesByCategoryFromTheChosenList) {
    NodeList nodes = scene_with("element", {txt("C"), txt("N"), txt("C"), txt("O"), none()});
    MappingSettings settings = colour_by("element");
    settings.target = MapTarget::Shape;
    settings.kind = ScaleKind::Categorical;
    // The length of this list caps the categories that get their own shape. "C" leads with two
    // nodes; "N" and "O" tie at one, so "N" wins the second shape by value and "O" gets
    // other_shape.
    settings.shapes = {GEO_CUBE, GEO_TORUS};
    settings.other_shape = GEO_STAR;
    settings.missing_shape = GEO_POINT;
    const MappingResult result = compute_mapping(nodes, settings);
    apply_result(nodes, result);
    EXPECT_EQ(nodes[1]->geometry, GEO_CUBE);
    EXPECT_EQ(nodes[2]->geometry, GEO_TORUS);
    EXPECT_EQ(nodes[4]->geometry, GEO_STAR);
    EXPECT_EQ(nodes[5]->geometry, GEO_POINT);
    // Two chosen shapes and the one for the rest; the node with an empty cell takes missing_shape
    // without adding a swatch.
    ASSERT_EQ(result.legend.swatches.size(), 3u);
    EXPECT_EQ(result.legend.swatches[1].geometry, GEO_TORUS);
    EXPECT_EQ(result.legend.swatches[2].geometry, GEO_STAR);

    // Only the scale kind changes, so the refusal comes from pairing shapes with a numeric scale.
    settings.kind = ScaleKind::Numeric;
    EXPECT_EQ(message_of(nodes, settings),
              "Shapes follow categories: map \"element\" to shape with a categorical scale.");
}

// Node 1 starts out with the colour it would be given, so it must appear neither in ids nor in the
// edit's rows. Undo relies on the edit recording what the other nodes held before.
TEST(ComputeMapping, TheEditUndoesExactlyAndHoldsOnlyChangedValues) {
    NodeList nodes = scene_with("v", {num(1), num(2), num(3)});
    const Rgb low = palette_colour(Palette::Viridis, 0.0);
    nodes[1]->color_r = low.r;  // already the mapped colour: not in the edit
    nodes[1]->color_g = low.g;
    nodes[1]->color_b = low.b;
    nodes[2]->color_r = 7;
    // A deep copy is needed because the list holds pointers: copying the list alone would share
    // the nodes, and the final comparison would hold whatever happened to them.
    const NodeList before = clone_nodes(nodes);
    const MappingResult result = compute_mapping(nodes, colour_by("v"));
    EXPECT_THAT(result.ids, ElementsAre(2, 3));
    EXPECT_THAT(result.edits.rows(), ElementsAre(2, 3));
    const SceneChange change{.label = "Map", .steps = {result.edits}};
    apply_change(nodes, change);
    // Proves that applying changed something; otherwise the comparison after the revert would pass
    // on an edit that does nothing.
    EXPECT_NE(*nodes[2], *before[2]);
    revert_change(nodes, change);
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(*nodes[i], *before[i]);
}

TEST(ComputeMapping, LinksGridsAndCamerasKeepTheirLook) {
    NodeList nodes = scene_with("v", {num(1), num(2)});
    nodes[1]->type = NODE_TYPE_LINK;
    nodes.push_back(test::make_node(50, 0, Vec3::Zero(), NODE_TYPE_GRID));
    // The grid and the camera below both carry a value, so only their type can keep them out of
    // ids.
    nodes.back()->extras.set("v", 5);
    nodes.push_back(test::make_node(51, 0, Vec3::Zero(), NODE_TYPE_CAMERA));
    nodes.back()->extras.set("v", 9);
    MappingSettings settings = colour_by("v");
    EXPECT_THAT(compute_mapping(nodes, settings).ids, ElementsAre(2));
    // Lets in the link alone; the grid and the camera stay out even now.
    settings.include_links = true;
    EXPECT_THAT(compute_mapping(nodes, settings).ids, ElementsAre(1, 2));
}

// The target can overrule the column's type: size gets a numeric scale even for a categorical
// column that holds numbers, and shape gets categories even for a numeric one. Colour follows the
// column's type.
TEST(SuggestedMapping, FollowsTheColumnTypeAndTheTarget) {
    const struct {
        ColumnType type;
        bool numeric;
        MapTarget target;
        ScaleKind kind;
        Palette palette;
    } cases[] = {
        {ColumnType::Numeric, true, MapTarget::Colour, ScaleKind::Numeric, Palette::Viridis},
        {ColumnType::Categorical, true, MapTarget::Colour, ScaleKind::Categorical,
         Palette::OkabeIto},
        {ColumnType::Text, false, MapTarget::Colour, ScaleKind::Categorical, Palette::OkabeIto},
        {ColumnType::Categorical, true, MapTarget::Size, ScaleKind::Numeric, Palette::Viridis},
        {ColumnType::Numeric, true, MapTarget::Shape, ScaleKind::Categorical, Palette::OkabeIto},
    };
    for (const auto& c : cases) {
        const MappingSettings settings =
            suggested_mapping({extra_column("x"), c.type, c.numeric}, c.target);
        EXPECT_EQ(settings.column, extra_column("x"));
        EXPECT_EQ(settings.target, c.target);
        EXPECT_EQ(settings.kind, c.kind);
        EXPECT_EQ(settings.palette, c.palette);
    }
}

TEST(ComputeMapping, StandardFieldsAndDerivedColumnsMapToo) {
    NodeList nodes = scene_with("v", {num(1), num(1), num(1)});
    // Builds the chain with depths 0, 1 and 2, which map onto sizes 1, 2 and 3. Node 3 sits under
    // a parent of size 2, so its own scale has to be 1.5.
    nodes[2]->parent_id = 1;
    nodes[3]->parent_id = 2;
    nodes[1]->translate_x = -4;
    nodes[3]->translate_x = 4;
    MappingSettings settings;
    settings.column = derived_column(DerivedColumn::Depth);
    settings.target = MapTarget::Size;
    settings.size_min = 1;
    settings.size_max = 3;
    apply_result(nodes, compute_mapping(nodes, settings));
    // A chain 1 > 2 > 3: the sizes hold in the world, each scale relative to its parent's.
    EXPECT_EQ(test::world_scale(nodes, 1), 1.0);
    EXPECT_DOUBLE_EQ(test::world_scale(nodes, 2), 2.0);
    EXPECT_DOUBLE_EQ(test::world_scale(nodes, 3), 3.0);

    // Saved as applying does, so that the next size mapping replaces this one.
    store_mapping(*nodes[0], settings);
    // Changed only after the settings were stored, so that the World row describes the mapping
    // already applied. The values -4, 0 and 4 give the same sizes as the depths did, so any
    // leftover of the first mapping would show as a wrong world scale.
    settings.column = field_column("translate_x");
    apply_result(nodes, compute_mapping(nodes, settings));
    EXPECT_DOUBLE_EQ(test::world_scale(nodes, 2), 2.0);
    EXPECT_DOUBLE_EQ(test::world_scale(nodes, 3), 3.0);
}

}  // namespace
}  // namespace solvane
