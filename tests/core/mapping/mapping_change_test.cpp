/*
 * Checks that a colour, size or shape mapping can be worked out as one undoable change before the
 * scene is touched. mapping_change computes the edits, the legend and the settings to save;
 * apply_change then writes them and revert_change takes them back. apply_mapping does the
 * computing and the writing in one call. The scenes come from scene_with, so row 0 is the World
 * row, which holds the saved settings, and the glyphs start at row 1.
 */
#include "core/mapping/mapping_change.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/editing/attribute_cycle.h"
#include "core/mapping/mapping_store.h"
#include "mapping_test_scene.h"

namespace solvane {
namespace {

using test::num;
using test::scene_with;
using test::txt;

// The target stays at its default, Colour, so a test for another target has to set it afterwards.
MappingSettings colour_by(const std::string& column, ScaleKind kind) {
    MappingSettings settings;
    settings.column = extra_column(column);
    settings.kind = kind;
    settings.palette = kind == ScaleKind::Numeric ? Palette::Viridis : Palette::OkabeIto;
    return settings;
}

TEST(MappingChange, OneStepChangesTheFieldsAndSavesTheSettingsInTheWorldRow) {
    NodeList nodes = scene_with("v", {num(0), num(5), num(10)});
    const MappingChange mapped = mapping_change(nodes, colour_by("v", ScaleKind::Numeric));
    EXPECT_EQ(mapped.change.label, "Map Colour");
    ASSERT_EQ(mapped.change.steps.size(), 1u);
    // Worked out ahead: the list is as it was until the change is applied.
    EXPECT_EQ(stored_mapping(*nodes[0], MapTarget::Colour), std::nullopt);
    EXPECT_EQ(mapped.legend.mapped, 3u);

    apply_change(nodes, mapped.change);
    EXPECT_EQ(stored_mapping(*nodes[0], MapTarget::Colour), mapped.saved);
    // nodes[3] holds 10, the largest of 0, 5 and 10, so it sits at position 1.0 and must get the
    // last colour of the palette.
    const Rgb top = palette_colour(Palette::Viridis, 1.0);
    EXPECT_EQ(nodes[3]->color_r, top.r);
    EXPECT_EQ(nodes[3]->color_b, top.b);
    revert_change(nodes, mapped.change);
    EXPECT_EQ(stored_mapping(*nodes[0], MapTarget::Colour), std::nullopt);
}

TEST(MappingChange, CategoriesAreSavedSoThatReapplyingKeepsTheirColours) {
    NodeList nodes = scene_with("k", {txt("b"), txt("a"), txt("b"), txt("c")});
    MappingSettings settings = colour_by("k", ScaleKind::Categorical);
    (void)apply_mapping(nodes, settings);
    const std::optional<MappingSettings> saved = stored_mapping(*nodes[0], MapTarget::Colour);
    ASSERT_TRUE(saved.has_value());
    // The order is by frequency: "b" occurs twice and leads, while "a" and "c" occur once each and
    // end with "a" first. This order decides which colour a category gets, which is why it is
    // saved.
    EXPECT_EQ(saved->categories, (std::vector<std::string>{"b", "a", "c"}));
    const std::int64_t a_red = nodes[2]->color_r;

    // "a" becomes the most common; the saved mapping still gives it its colour.
    nodes[1]->extras.set("k", std::string("a"));
    nodes[3]->extras.set("k", std::string("a"));
    // The column now reads a, a, a, c. A fresh count would put "a" first and give it another
    // colour; the saved list keeps it second.
    const Legend again = apply_mapping(nodes, *saved);
    EXPECT_EQ(nodes[2]->color_r, a_red);
    // "b" no longer occurs in any node, yet it still leads the legend because the saved order is
    // followed.
    EXPECT_EQ(again.swatches.front().label, "b");
}

TEST(MappingChange, LabelsNameTheTargetAndASceneWithoutWorldRowGetsOnlyTheFields) {
    NodeList nodes = scene_with("v", {num(1), num(2), num(4)});
    // Removing row 0 takes away the only place for the saved settings, so the edit may hold node
    // fields but no extras.
    nodes.erase(nodes.begin());
    for (const MapTarget target : {MapTarget::Colour, MapTarget::Size, MapTarget::Shape}) {
        SCOPED_TRACE(static_cast<int>(target));
        MappingSettings settings = colour_by(
            "v", target == MapTarget::Shape ? ScaleKind::Categorical : ScaleKind::Numeric);
        settings.target = target;
        const MappingChange mapped = mapping_change(nodes, settings);
        EXPECT_EQ(mapped.change.label, MAPPING_CHANGE_LABELS[static_cast<std::size_t>(target)]);
        ASSERT_EQ(mapped.change.steps.size(), 1u);
        EXPECT_FALSE(std::get<FieldEdits>(mapped.change.steps[0]).changes_extras());
    }
}

TEST(MappingChange, RefusalsComeBeforeAnythingChanges) {
    NodeList nodes = scene_with("v", {num(0), num(10)});
    MappingSettings settings = colour_by("v", ScaleKind::Numeric);
    // The data include 0, which has no logarithm. The checks after the throw show that neither the
    // settings nor a colour was written first.
    settings.transform = ScaleTransform::Log;
    EXPECT_THROW((void)apply_mapping(nodes, settings), Error);
    EXPECT_EQ(stored_mapping(*nodes[0], MapTarget::Colour), std::nullopt);
    EXPECT_EQ(nodes[1]->color_r, 0);
}

// The node palettes and the mapping palettes live in one program (the inspector lists the one,
// the Map panel the other): each keeps its own names.
TEST(MappingChange, NodePaletteNamesStayTheirsBesideTheMappingPalettes) {
    NodeList nodes = scene_with("v", {num(1), num(2)});
    (void)apply_mapping(nodes, colour_by("v", ScaleKind::Numeric));
    EXPECT_EQ(MAP_PALETTE_LABELS.size(), 6u);
    EXPECT_EQ(palette_display_name(0), "20 Distinct Colors");
    EXPECT_EQ(palette_display_name(25), "Greyscale (Inverted)");  // past the mapping six
    EXPECT_EQ(palette_display_name(2), "Rainbow Heatmap");
}

}  // namespace
}  // namespace solvane
