/*
 * Drives the panel that maps a data column to colour, size or shape through its own widgets in a
 * test window, then checks the document, the status bar and the legend. SetUp opens a scene with
 * known weights; a test chooses a column and target, may override the suggested settings, clicks
 * Apply and reads nodes back by id. The mapping is stored on the World node, so undo, saving and
 * re-applying are checked there as well as on the glyphs. Fields are filled in after choosing,
 * because a choice makes the panel suggest values anew.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <string>

#include "core/mapping/colour_maps.h"
#include "core/mapping/mapping_store.h"
#include "gl/document/map_legend.h"
#include "gl/view/viewport.h"
#include "gl/window/file_commands.h"
#include "gl/window/map_panel.h"
#include "support/test_nodes.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using test::path;

// A World row and five glyphs with a `weight` (0, 12.5, 50, 87.5, 100: not whole, so numeric) and a
// `kind` column.
const std::string MAPPED_SCENE =
    "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,rotate_y,"
    "rotate_z,scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,geometry,topo,hide,weight,"
    "kind\n"
    "1,0,0,0,0,0,0,0,0,0,1,1,1,20,20,30,255,3,0,0,,\n"
    "2,5,0,0,0,0,0,0,0,0,1,1,1,200,200,200,255,3,0,0,0,leaf\n"
    "3,5,0,0,2,0,0,0,0,0,1,1,1,200,200,200,255,3,0,0,12.5,leaf\n"
    "4,5,0,0,4,0,0,0,0,0,1,1,1,200,200,200,255,3,0,0,50,dir\n"
    "5,5,0,0,6,0,0,0,0,0,1,1,1,200,200,200,255,3,0,0,87.5,leaf\n"
    "6,5,0,0,8,0,0,0,0,0,1,1,1,200,200,200,255,3,0,0,100,link\n";

// Narrows the colour channels to bytes so that a node compares directly with a palette entry;
// alpha is left out of the comparison.
Rgb colour_of(const Node& node) {
    return {static_cast<std::uint8_t>(node.color_r), static_cast<std::uint8_t>(node.color_g),
            static_cast<std::uint8_t>(node.color_b)};
}

class MapPanelTest : public test::WindowTest {
  protected:
    // The base fixture is set up before the scene is opened in its window. A failed assertion here
    // makes GoogleTest skip the test body, so no test runs on a half-loaded scene.
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(open(dir.write("mapped_node.csv", MAPPED_SCENE))) << status();
    }
    MapPanel& panel() { return *window.units().map_panel; }
    const NodeList& nodes() { return window.document().nodes(); }
    // Searches by id, not position: id 4 sits at index 3 of the list. Tests look the node up again
    // after each edit instead of keeping the reference.
    const Node& node(std::int64_t id) {
        for (const NodePtr& n : nodes())
            if (n->id == id) return *n;
        // GoogleTest reports the exception as a failure of the running test, which spares the
        // callers a null check.
        throw std::runtime_error("no node " + std::to_string(id));
    }
    // Chooses the column and target in the panel, as a user does; the panel suggests the rest.
    void choose(const QString& column, MapTarget target) {
        // A failed assertion returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(panel().select_column(column)) << column.toStdString();
        // The enum value serves as the combo index, so the combo's entries must stay in the order
        // of MapTarget.
        panel().target_combo()->setCurrentIndex(static_cast<int>(target));
    }
    void click_apply() { panel().apply_button()->click(); }
};

TEST_F(MapPanelTest, TheColumnListHasEveryColumnWithItsType) {
    QStringList items;
    for (int i = 0; i < panel().column_combo()->count(); ++i)
        items << panel().column_combo()->itemText(i);
    EXPECT_TRUE(items.contains("weight (numeric)")) << items.join(" | ").toStdString();
    EXPECT_TRUE(items.contains("kind (categories)")) << items.join(" | ").toStdString();
    // The scene's CSV has no depth column, so this entry comes from elsewhere; either type is
    // accepted for it.
    EXPECT_TRUE(items.contains("depth (categories)") || items.contains("depth (numeric)"));
    EXPECT_TRUE(items.contains("scale_x (numeric)"));
}

TEST_F(MapPanelTest, ApplyColoursByTheColumnAsOneUndoableEditSavedInTheWorldRow) {
    choose("weight", MapTarget::Colour);
    // The test has not touched the palette: this is the panel's own suggestion for a numeric
    // column.
    EXPECT_EQ(panel().palette_combo()->currentText(), "Viridis");
    click_apply();
    // The World row has an empty weight, yet it is neither counted nor reported as missing.
    EXPECT_EQ(status(), "Mapped Colour by weight: 5 nodes.");
    EXPECT_EQ(colour_of(node(2)), palette_colour(Palette::Viridis, 0.0));
    // With no limits given, the data's own range of 0 to 100 applies, so a weight of 50 lands at
    // (50 - 0) / 100 = 0.5.
    EXPECT_EQ(colour_of(node(4)), palette_colour(Palette::Viridis, 0.5));
    EXPECT_EQ(colour_of(node(6)), palette_colour(Palette::Viridis, 1.0));
    const std::optional<MappingSettings> saved =
        stored_mapping(*find_world_node(nodes()), MapTarget::Colour);
    ASSERT_TRUE(saved.has_value());
    // The mapping is saved under the key for an extra column, not under the list's text "weight
    // (numeric)".
    EXPECT_EQ(saved->column, extra_column("weight"));
    EXPECT_FALSE(window.units().legend->empty());
    EXPECT_EQ(window.document().undo_text(), "Undo Map Colour");

    // One undo takes back the colours and the saved mapping together.
    ASSERT_TRUE(window.document().undo());
    EXPECT_EQ(colour_of(node(4)), (Rgb{200, 200, 200}));
    EXPECT_EQ(stored_mapping(*find_world_node(nodes()), MapTarget::Colour), std::nullopt);
    EXPECT_TRUE(window.units().legend->empty());
    // Redo must bring back the legend too, which shows that it follows the document and not the
    // Apply button.
    ASSERT_TRUE(window.document().redo());
    EXPECT_EQ(colour_of(node(4)), palette_colour(Palette::Viridis, 0.5));
    EXPECT_FALSE(window.units().legend->empty());
}

TEST_F(MapPanelTest, TheMappingSurvivesSaveAndReopenAndReappliesOnDemand) {
    choose("weight", MapTarget::Colour);
    panel().palette_combo()->setCurrentIndex(static_cast<int>(Palette::Magma));
    // Limits narrower than the data: a weight of 0 is held at the palette's start, and 50 lands at
    // (50 - 25) / (75 - 25) = 0.5.
    panel().lower_field()->setText("25");
    panel().upper_field()->setText("75");
    click_apply();
    // A second mapping with another target joins the first instead of replacing it; both are
    // expected in the file and in the legend.
    choose("kind", MapTarget::Shape);
    panel().shapes_field()->setText("Cube, Cone");
    click_apply();
    EXPECT_EQ(node(2).geometry, GEO_CUBE);   // "leaf", the most common
    EXPECT_EQ(node(4).geometry, GEO_CONE);   // "dir" and "link" tie; "dir" sorts first
    EXPECT_EQ(node(6).geometry, GEO_POINT);  // no shape left: "other"
    ASSERT_TRUE(window.units().files->_save_csv_as_path(
        QString::fromStdString((dir / "saved_node.csv").string())));
    ASSERT_TRUE(window.document().file().path.has_value());
    const path saved = *window.document().file().path;  // the name carries a save stamp

    // Opening an unrelated scene first empties the legend, so whatever shows after reopening must
    // have come from the saved file.
    ASSERT_TRUE(open(write_scene()));
    EXPECT_TRUE(window.units().legend->empty());
    ASSERT_TRUE(open(saved)) << status();
    // The file holds the mapped look itself and the mappings; the legends come back with it.
    EXPECT_EQ(colour_of(node(2)), palette_colour(Palette::Magma, 0.0));  // below the limit
    EXPECT_EQ(colour_of(node(4)), palette_colour(Palette::Magma, 0.5));
    EXPECT_EQ(node(2).geometry, GEO_CUBE);
    const NodePtr world = find_world_node(nodes());
    ASSERT_TRUE(stored_mapping(*world, MapTarget::Colour).has_value());
    EXPECT_EQ(stored_mapping(*world, MapTarget::Colour)->lower, 25.0);
    ASSERT_TRUE(stored_mapping(*world, MapTarget::Shape).has_value());
    EXPECT_EQ(window.units().legend->legends().size(), 2u);

    // The data changes; re-applying the saved mappings follows it.
    window.document().edit(
        {nodes()[3]}, [](Node& n) { n.extras.set("weight", 75.0); }, EditKind::Text, "test");
    // Node 4 now weighs 75. The saved limits of 25 and 75 still hold, so it moves to (75 - 25) /
    // 50 = 1.0, while its unchanged kind keeps it a cone.
    panel().reapply_button()->click();
    EXPECT_EQ(status(), "Re-applied 2 saved mappings.");
    EXPECT_EQ(colour_of(node(4)), palette_colour(Palette::Magma, 1.0));
    EXPECT_EQ(node(4).geometry, GEO_CONE);
}

TEST_F(MapPanelTest, RefusalsShowInTheStatusBarAndChangeNothing) {
    // One refused Apply: what is entered in the panel and the exact message expected. The sizes
    // default to empty, so cases about other fields can leave them out.
    struct Case {
        const char* name;
        QString column;
        MapTarget target;
        // Index into the transform combo; the Log case casts its enum value, so the two orders
        // must agree.
        int transform;
        QString lower, upper;
        std::string message;
        QString smallest{}, largest{};
    };
    const Case cases[] = {
        {"log over zero", "weight", MapTarget::Colour, static_cast<int>(ScaleTransform::Log), "",
         "",
         "Error: Cannot use a log scale on \"weight\": 1 node(s) hold zero or a negative value."},
        {"limit not a number", "weight", MapTarget::Size, 0, "abc", "",
         "Error: The lower limit \"abc\" is not a number; leave it empty for the data's own."},
        {"limits reversed", "weight", MapTarget::Colour, 0, "80", "20",
         "Error: The lower limit of \"weight\" (80) is above its upper limit (20)."},
        {"sizes reversed", "weight", MapTarget::Size, 0, "", "",
         "Error: The sizes run from \"2\" to \"1\": give two numbers above zero, the smaller "
         "first.",
         "2", "1"},
        {"size not above zero", "weight", MapTarget::Size, 0, "", "",
         "Error: The sizes run from \"0\" to \"\": give two numbers above zero, the smaller "
         "first.",
         "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Choosing comes first, since the panel then suggests the remaining settings and would
        // overwrite fields filled in earlier. Every field is set in each round, so no input
        // carries over from the case before.
        choose(c.column, c.target);
        panel().transform_combo()->setCurrentIndex(c.transform);
        panel().lower_field()->setText(c.lower);
        panel().upper_field()->setText(c.upper);
        panel().smallest_field()->setText(c.smallest);
        panel().largest_field()->setText(c.largest);
        click_apply();
        EXPECT_EQ(status(), c.message);
        // No case may leave an undo step behind, so this holds through the whole loop; one edit
        // slipping through would fail the later cases too.
        EXPECT_FALSE(window.document().can_undo());
        EXPECT_EQ(colour_of(node(4)), (Rgb{200, 200, 200}));
        EXPECT_EQ(node(4).scale_x, 1.0);
    }
    // This relies on the loop above: as each Apply was refused, the World row has no mapping to
    // re-apply.
    panel().reapply_button()->click();
    EXPECT_EQ(status(), "Error: The scene has no saved mapping to re-apply.");
    choose("kind", MapTarget::Shape);
    // One unknown name refuses the whole list, although "Cube" is valid.
    panel().shapes_field()->setText("Cube, Blob");
    click_apply();
    EXPECT_EQ(status(),
              "Error: The shape list names \"Blob\", which is not a shape (for example: Sphere, "
              "Cube, Cone).");
}

TEST_F(MapPanelTest, SizeMappingSetsTheScaleAndCountsMissingValues) {
    // Index 3 is node 4. An empty text in the numeric column counts as a missing value, not as
    // zero.
    window.document().edit(
        {nodes()[3]}, [](Node& n) { n.extras.set("weight", std::string()); }, EditKind::Text,
        "test");
    choose("weight", MapTarget::Size);
    click_apply();
    // Four mapped and one missing make up the five glyphs; the missing one is still resized, to
    // the size set aside for it.
    EXPECT_EQ(status(), "Mapped Size by weight: 4 nodes, 1 with a missing value.");
    // Expected sizes are read from default settings, so the test follows a change of the defaults.
    // Each check takes a different axis, which covers all three scales.
    const MappingSettings defaults;
    EXPECT_DOUBLE_EQ(node(2).scale_x, defaults.size_min);
    EXPECT_DOUBLE_EQ(node(6).scale_y, defaults.size_max);
    EXPECT_DOUBLE_EQ(node(4).scale_z, defaults.missing_size);
    EXPECT_EQ(window.document().undo_text(), "Undo Map Size");

    // A range of its own (a tree's children are scaled within their parents).
    panel().smallest_field()->setText("0.1");
    panel().largest_field()->setText("0.4");
    click_apply();
    EXPECT_DOUBLE_EQ(node(2).scale_x, 0.1);
    EXPECT_DOUBLE_EQ(node(6).scale_x, 0.4);
    // Node 5 weighs 87.5 of 100, so it gets 0.1 + 0.875 * (0.4 - 0.1) = 0.3625.
    EXPECT_DOUBLE_EQ(node(5).scale_x, 0.1 + 0.875 * 0.3);
    // Applying again to the same target replaces the mapping saved by the first Apply.
    EXPECT_EQ(stored_mapping(*find_world_node(nodes()), MapTarget::Size)->size_max, 0.4);
}

TEST_F(MapPanelTest, ShowLegendInTheViewMenuSwitchesTheOverlay) {
    QAction* toggle = action("Show &Legend");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(window.viewport()->settings().show_legend);
    // Triggered twice, so that both switching off and switching on are seen to reach the viewport.
    toggle->trigger();
    EXPECT_FALSE(window.viewport()->settings().show_legend);
    toggle->trigger();
    EXPECT_TRUE(window.viewport()->settings().show_legend);
}

// Listing the columns reads every row: edits leave that to when the list is looked at (opened,
// read, or shown), or to one deferred listing after a burst of edits while the group is visible.
TEST_F(MapPanelTest, TheColumnsAreListedWhenLookedAtNotOnEveryEdit) {
    // The pointer is fetched once and kept: calling column_combo() counts as reading the list and
    // may refresh it, which would spoil the counts below. The baseline is taken after this call
    // for the same reason.
    QComboBox* combo = panel().column_combo();
    const std::size_t listed = panel().column_listings();
    // Reads the entries through the kept pointer, so looking at them here does not cause a
    // listing.
    auto items = [&] {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    };
    EXPECT_FALSE(items().contains("fresh (numeric)"));

    // Stamps, one row each, as Draw Mode appends them.
    for (int i = 0; i < 5; ++i) {
        NodePtr stamp = test::make_node(100 + i, 0, {10.0 + i, 0, 0});
        // The values run from 1.5 to 5.5; not being whole, they make the new column numeric.
        stamp->extras.set("fresh", 1.5 + i);
        window.document().append({stamp}, "Stamp");
    }
    (void)window.document().remove_subtrees({104}, [](std::size_t) { return QString("Delete"); });
    // Five appends and one removal so far, with the window not yet shown.
    EXPECT_EQ(panel().column_listings(), listed) << "no listing per edit";
    EXPECT_FALSE(items().contains("fresh (numeric)")) << "not listed yet";

    combo->showPopup();  // opening the list brings it up to date
    EXPECT_EQ(panel().column_listings(), listed + 1);
    EXPECT_TRUE(items().contains("fresh (numeric)")) << items().join(" | ").toStdString();
    combo->hidePopup();
    (void)panel().column_combo();
    EXPECT_EQ(panel().column_listings(), listed + 1) << "an up-to-date list is not made again";

    // Shown while out of date, the group lists the columns as soon as it is on screen.
    NodePtr late = test::make_node(200, 0, {20, 0, 0});
    late->extras.set("late", 2.5);
    window.document().append({late}, "Stamp");
    // The window is still hidden, so this edit also just leaves the list out of date.
    EXPECT_EQ(panel().column_listings(), listed + 1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The listing may come a little after the window is exposed, so it is awaited for up to five
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel().column_listings() == listed + 2; }, 5000));
    EXPECT_TRUE(items().contains("late (numeric)")) << items().join(" | ").toStdString();

    // Visible, undoing the stamps lists the columns once, after the last undo.
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(window.document().undo());
    // The seven undos take back five stamps, one deletion and the late node. The event loop has
    // not run in between, so the deferred listing is still pending.
    EXPECT_EQ(panel().column_listings(), listed + 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel().column_listings() > listed + 2; }, 5000));
    // A further wait gives a surplus listing time to show itself; the exact count after it proves
    // that the burst caused one and not several.
    QTest::qWait(400);
    EXPECT_EQ(panel().column_listings(), listed + 3);
    // A column leaves the list once no node holds it any more, while the scene's own columns stay.
    EXPECT_FALSE(items().contains("fresh (numeric)")) << items().join(" | ").toStdString();
    EXPECT_FALSE(items().contains("late (numeric)"));
    EXPECT_TRUE(items().contains("weight (numeric)"));
}

}  // namespace
}  // namespace solvane
