/*
 * Checks how mapping settings are kept with a scene: as JSON text in extra columns of the World
 * row, with a separate column per target, so that a colour and a shape mapping can be saved side
 * by side. compute_mapping gives the node edits, add_store_edit adds the settings to those same
 * edits, and apply_change writes both at once. After a trip through CSV, stored_mapping reads the
 * settings from the World row of the loaded scene.
 */
#include "core/mapping/mapping_store.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/editing/scene_change.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "core/mapping/apply_mapping.h"
#include "mapping_test_scene.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

using test::num;
using test::scene_with;
using test::txt;

// Covers the numeric side of the settings: limits, centre and size range. shape_settings covers
// the categorical side, so the two together exercise the JSON members that a plain mapping leaves
// out.
MappingSettings full_settings() {
    MappingSettings settings;
    settings.column = extra_column("bytes");
    settings.target = MapTarget::Size;
    settings.transform = ScaleTransform::Log;
    settings.palette = Palette::Magma;
    settings.lower = 1.0;
    settings.upper = 1e9;
    settings.centre = 1000.0;
    settings.size_min = 0.25;
    settings.size_max = 4.0;
    settings.missing_size = 0.1;
    return settings;
}

MappingSettings shape_settings() {
    MappingSettings settings;
    settings.column = derived_column(DerivedColumn::ChildCount);
    settings.target = MapTarget::Shape;
    settings.kind = ScaleKind::Categorical;
    settings.top_categories = 4;
    // The quotes and the comma in the last category need escaping in the JSON, and again in the
    // CSV cell when these settings are saved with the scene further down.
    settings.categories = {"0", "1", "a \"quoted\", text"};
    settings.shapes = {GEO_CUBE, GEO_STAR};
    settings.other_shape = GEO_TORUS;
    settings.missing_shape = GEO_PIN;
    settings.include_links = true;
    return settings;
}

TEST(MappingStore, SettingsRoundTripThroughTheirJson) {
    for (const MappingSettings& settings :
         {full_settings(), shape_settings(), MappingSettings{extra_column("k")}}) {
        SCOPED_TRACE(mapping_settings_json(settings));
        EXPECT_EQ(parse_mapping_settings(mapping_settings_json(settings), "map_size"), settings);
    }
    // The exact text is fixed here: keys in alphabetical order, and no members for limits, sizes,
    // shapes or categories that were not set.
    EXPECT_EQ(mapping_settings_json(MappingSettings{extra_column("kind")}),
              R"({"column":"kind","kind":"numeric","palette":"viridis","source":"extra",)"
              R"("target":"colour","transform":"linear","v":1})");
}

TEST(MappingStore, DamagedSettingsAreRefusedNamingTheColumn) {
    // Only the reason differs between the cases; the column name in the message is the one passed
    // to the parser. From the fourth case on there is no "v" member, yet the complaint is about
    // the bad member itself.
    const struct {
        const char* json;
        const char* why;
    } cases[] = {
        {"not json", "it is not a JSON object"},
        {"[1]", "it is not a JSON object"},
        {R"({"v":1})", "it names no column"},
        {R"({"column":"x","transform":"cubic"})", "unknown transform \"cubic\""},
        {R"({"column":"x","palette":7})", "palette is not a name"},
        {R"({"column":"x","lower":"low"})", "\"lower\" is not a number"},
        {R"({"column":"x","shapes":[1.5]})", "a shape is not a whole number"},
        {R"({"column":"x","top":-2})", "\"top\" is not a count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            (void)parse_mapping_settings(c.json, "map_color");
            ADD_FAILURE() << "parsed";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()),
                      std::string("The mapping saved in the World row's column \"map_color\" "
                                  "cannot be read: ") +
                          c.why + ".");
        }
    }
}

TEST(MappingStore, SavedWithTheSceneAndReappliedAfterLoading) {
    test::TempDir dir;
    NodeList nodes = scene_with("bytes", {num(10), num(100), num(1000)});
    for (std::size_t row = 1; row < nodes.size(); ++row) nodes[row]->extras.erase("bytes");
    // "bytes" is not a column the writer keeps, so map a standard one and keep the others.
    MappingSettings colour;
    colour.column = field_column("translate_x");
    colour.palette = Palette::Cividis;
    // The values below are 10, 20 and 30, so this limit cannot be found again from the data. If it
    // were lost in the file, re-applying the mapping would give other colours.
    colour.upper = 50.0;
    for (std::size_t row = 1; row < nodes.size(); ++row)
        nodes[row]->translate_x = static_cast<double>(row * 10);
    // The shape settings are written straight into the World row, the colour settings through an
    // edit, so both ways of storing go through the file.
    store_mapping(*nodes[0], shape_settings());
    MappingResult result = compute_mapping(nodes, colour);
    // This has to come before the SceneChange is built, because the change takes a copy of
    // result.edits. The 0 is the row of the World node.
    add_store_edit(result.edits, nodes, 0, colour);
    apply_change(nodes, SceneChange{.label = "Map", .steps = {result.edits}});
    ASSERT_TRUE(stored_mapping(*nodes[0], MapTarget::Colour).has_value());

    save_node_csv(nodes, dir / "scene_node.csv");
    const NodeList loaded = load_node_csv(dir / "scene_node.csv");
    ASSERT_EQ(loaded.size(), nodes.size());
    const NodePtr world = find_world_node(loaded);
    ASSERT_NE(world, nullptr);
    const std::optional<MappingSettings> back = stored_mapping(*world, MapTarget::Colour);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, colour);
    EXPECT_EQ(stored_mapping(*world, MapTarget::Shape), shape_settings());
    // No size mapping was stored, and the two others must not be taken for one.
    EXPECT_EQ(stored_mapping(*world, MapTarget::Size), std::nullopt);
    // Other rows carry no mapping cell, not even an empty text.
    EXPECT_FALSE(loaded[1]->extras.find("map_color").value_or(ExtraValue()).is_text());

    // Re-applying the loaded settings to the loaded scene changes nothing: the colours were saved.
    EXPECT_TRUE(compute_mapping(loaded, *back).ids.empty());
    for (std::size_t row = 1; row < nodes.size(); ++row) {
        EXPECT_EQ(loaded[row]->color_r, nodes[row]->color_r);
        EXPECT_EQ(loaded[row]->color_b, nodes[row]->color_b);
    }

    // The saved mappings are no columns to map.
    for (const ColumnInfo& info : list_columns(loaded))
        EXPECT_FALSE(info.column.name.starts_with("map_")) << info.column.name;

    // Clearing acts on the scene in memory; the loaded copy has its own nodes.
    clear_stored_mapping(*nodes[0], MapTarget::Colour);
    EXPECT_EQ(stored_mapping(*nodes[0], MapTarget::Colour), std::nullopt);
}

TEST(MappingStore, TheStoreEditUndoesWithTheMapping) {
    NodeList nodes = scene_with("v", {num(1), num(2)});
    MappingSettings settings;
    settings.column = extra_column("v");
    MappingResult result = compute_mapping(nodes, settings);
    // With the settings in the same edit as the colours, a single revert removes both. Kept apart,
    // an undo could leave saved settings that no longer describe the colours shown.
    add_store_edit(result.edits, nodes, 0, settings);
    const SceneChange change{.label = "Map", .steps = {result.edits}};
    apply_change(nodes, change);
    EXPECT_EQ(stored_mapping(*nodes[0], MapTarget::Colour), settings);
    revert_change(nodes, change);
    EXPECT_EQ(stored_mapping(*nodes[0], MapTarget::Colour), std::nullopt);
    EXPECT_EQ(nodes[1]->color_r, 0);
}

}  // namespace
}  // namespace solvane
