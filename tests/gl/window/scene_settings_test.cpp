// The scene settings through the real window: the panel shows the World row, its controls and the
// B and 8 keys edit it (creating it when missing), edits undo, and saves carry them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <string>
#include <vector>

#include "core/files/csv_reader.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "gl/window/edit_commands.h"
#include "gl/window/file_commands.h"
#include "gl/window/node_table.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

// The order of these names binds glyph_row and world_row below, which give their values by
// position: id, type, parent and level, nine transform values, four colour channels, then
// geometry, hide and topo.
constexpr const char* COLUMNS =
    "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,rotate_y,rotate_z,"
    "scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,geometry,hide,topo";

// An opaque red sphere of unit scale at the origin. The fog visibility test looks for that red in
// the middle of the picture.
std::string glyph_row(std::int64_t id) {
    return std::to_string(id) + ",5,0,0,0,0,0,0,0,0,1,1,1,255,0,0,255,3,0,0";
}
// The default colour 20, 20, 31 is #14141F, the same one the panel shows when a scene has no World
// row.
std::string world_row(std::int64_t id, int r = 20, int g = 20, int b = 31) {
    return std::to_string(id) + ",0,0,0,0,0,0,0,0,0,1,1,1," + std::to_string(r) + "," +
           std::to_string(g) + "," + std::to_string(b) + ",255,0,0,0";
}

// Rows of the twenty required fields, each followed by the values of `extra` columns.
std::string scene_csv(const std::string& extra, const std::vector<std::string>& rows) {
    // Only the header gets its comma here. A row brings its extra cells with their own leading
    // comma, as in world_row(9) + ",5" for render_mode, and needs one cell for each extra column.
    std::string csv = std::string(COLUMNS) + (extra.empty() ? "" : "," + extra) + "\n";
    for (const std::string& row : rows) csv += row + "\n";
    return csv;
}

class SceneSettingsTest : public test::WindowTest {
  protected:
    void open_scene(const std::string& csv) { ASSERT_TRUE(open(dir.write("scene.csv", csv))); }

    template <class Widget>
    Widget* find(const char* name) const {
        // Looks the widget up by object name. EXPECT is used because the ASSERT macros can only
        // leave a void function; a missing widget is reported by name and comes back as null.
        Widget* widget = window.findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QComboBox* render_mode() const { return find<QComboBox>("scene_render_mode"); }
    QSlider* tag_size() const { return find<QSlider>("tag_font_size"); }
    QDoubleSpinBox* fog_start() const { return find<QDoubleSpinBox>("scene_fog_start"); }
    QDoubleSpinBox* fog_end() const { return find<QDoubleSpinBox>("scene_fog_end"); }

    void key(Qt::Key k) { QTest::keyClick(window.viewport(), k); }

    // Reads the document afresh, in its row order. Call it again after an edit or undo that may
    // add or drop a World row, since an earlier result does not follow such changes.
    std::vector<NodePtr> worlds() const {
        std::vector<NodePtr> found;
        for (const NodePtr& node : *window.document().shared_nodes())
            if (node->type == NODE_TYPE_WORLD) found.push_back(node);
        return found;
    }
    int table_rows() const { return window.node_table()->table_model()->rowCount(); }
};

TEST_F(SceneSettingsTest, BCreatesTheWorldRowAfterTheLargestIdAndTogglesBlackAndWhite) {
    // The largest id is neither first nor last, so the expected 42 can only come from 41 + 1, not
    // from the last row (8) or the row count (4).
    open_scene(scene_csv("", {glyph_row(5), glyph_row(41), glyph_row(7)}));
    // Building and filling the panel wrote nothing.
    ASSERT_TRUE(worlds().empty());
    EXPECT_FALSE(window.document().can_undo());
    EXPECT_EQ(table_rows(), 3);

    key(Qt::Key_B);
    ASSERT_EQ(worlds().size(), 1u);
    const NodePtr world = worlds().front();
    EXPECT_EQ(world->id, 42);
    EXPECT_EQ(world->parent_id, 0);
    // Without a World row the panel stands at #14141F, whose red of 20 counts as dark, so the
    // first press gives white rather than black.
    EXPECT_EQ((Rgb{int(world->color_r), int(world->color_g), int(world->color_b)}),
              (Rgb{255, 255, 255}));
    EXPECT_EQ(table_rows(), 4);
    EXPECT_EQ(find<QPushButton>("scene_bg_color")->text(), "#FFFFFF");
    EXPECT_TRUE(window.selection().nodes().empty());

    key(Qt::Key_B);
    // The pointer taken before this press shows the new colour, so the edit changes the existing
    // node in place instead of swapping in a copy.
    EXPECT_EQ(world->color_r + world->color_g + world->color_b, 0);
    EXPECT_EQ(find<QPushButton>("scene_bg_color")->text(), "#000000");
}

TEST_F(SceneSettingsTest, BlackOrWhiteFollowsTheRedChannel) {
    struct Case {
        Rgb from;
        int to;
    };
    // The cut lies between red 127 and 128, and green and blue are set to mislead: 127, 255, 255
    // is a bright colour yet turns white, and 128, 0, 0 is a dark one yet turns black. A rule
    // based on overall brightness would fail both cases.
    for (const Case& c : {Case{{127, 255, 255}, 255}, Case{{128, 0, 0}, 0}}) {
        SCOPED_TRACE(c.from.r);
        open_scene(scene_csv("", {world_row(1, c.from.r, c.from.g, c.from.b), glyph_row(2)}));
        find<QPushButton>("scene_bg_bw")->click();
        const NodePtr world = worlds().front();
        EXPECT_EQ((Rgb{int(world->color_r), int(world->color_g), int(world->color_b)}),
                  (Rgb{c.to, c.to, c.to}));
    }
}

TEST_F(SceneSettingsTest, EightCyclesTheSevenRenderModes) {
    open_scene(scene_csv("", {world_row(1), glyph_row(2)}));
    EXPECT_EQ(render_mode()->currentText(), "Normal");
    std::vector<std::int64_t> stored;
    // A row without a render_mode column starts at 0, so seven presses go through 1 to 6 and wrap
    // round to 0.
    for (int press = 0; press < RENDER_MODE_COUNT; ++press) {
        key(Qt::Key_8);
        stored.push_back(worlds().front()->render_mode);
    }
    EXPECT_EQ(stored, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(render_mode()->currentText(), "Normal");
    // Each press is its own undo step.
    window.units().edits->_undo();
    EXPECT_EQ(worlds().front()->render_mode, 6);
    EXPECT_EQ(render_mode()->currentText(), "Premultiplied Alpha");
}

TEST_F(SceneSettingsTest, TheSmallerOfTwoWorldRowsIsShownAndEdited) {
    // The World row with the larger id comes first in the file, so choosing by position would show
    // mode 5. Mode 2 of id 3 is what must appear, as "Subtractive".
    open_scene(
        scene_csv("render_mode", {world_row(9) + ",5", world_row(3) + ",2", glyph_row(4) + ",0"}));
    EXPECT_EQ(render_mode()->currentText(), "Subtractive");
    // The combo index is stored as the mode itself: index 3 becomes render_mode 3 on id 3, while
    // id 9 keeps its 5.
    render_mode()->setCurrentIndex(3);
    for (const NodePtr& world : worlds())
        EXPECT_EQ(world->render_mode, world->id == 3 ? 3 : 5) << world->id;
}

TEST_F(SceneSettingsTest, ATagSizeOutOfRangeShowsClampedAndIsKeptUntilMoved) {
    open_scene(scene_csv("tag_font_size", {world_row(1) + ",50", glyph_row(2) + ",11"}));
    EXPECT_EQ(tag_size()->value(), 36);
    EXPECT_EQ(find<QLabel>("tag_font_size_label")->text(), "Tag Text Size: 36 pt");
    // Filling the panel must not write back. The slider cannot go past 36, so storing what it
    // shows would turn 50 into 36 merely by opening the scene.
    EXPECT_EQ(worlds().front()->tag_font_size, 50);
    tag_size()->setValue(20);
    EXPECT_EQ(worlds().front()->tag_font_size, 20);
    EXPECT_EQ(find<QLabel>("tag_font_size_label")->text(), "Tag Text Size: 20 pt");
}

TEST_F(SceneSettingsTest, FogShowsItsDefaultsForUnsetDistancesAndStoresBothBoxes) {
    open_scene(scene_csv("fog_enabled,fog_start,fog_end",
                         {world_row(1) + ",1,0,500", glyph_row(2) + ",0,0,0"}));
    EXPECT_TRUE(find<QCheckBox>("scene_fog")->isChecked());
    // A stored start of 0 counts as unset and is shown as 20.
    EXPECT_DOUBLE_EQ(fog_start()->value(), 20.0);
    EXPECT_TRUE(fog_start()->isEnabled());
    // Shown, not written.
    EXPECT_EQ(worlds().front()->fog_start, 0.0);
    // Changing one box stores both. The end goes from 500 to 300, and the start, until now only
    // displayed as 20, replaces the stored 0.
    fog_end()->setValue(300.0);
    EXPECT_EQ(worlds().front()->fog_start, 20.0);
    EXPECT_EQ(worlds().front()->fog_end, 300.0);

    find<QCheckBox>("scene_fog")->click();
    EXPECT_EQ(worlds().front()->fog_enabled, 0);
    EXPECT_FALSE(fog_start()->isEnabled());
    EXPECT_FALSE(fog_end()->isEnabled());
}

TEST_F(SceneSettingsTest, EnablingFogWithUnsetDistancesKeepsTheSceneVisible) {
    open_scene(scene_csv("", {world_row(1), glyph_row(2)}));
    window.viewport()->resize(400, 300);
    const auto centre_is_red = [&] {
        const QImage image = window.viewport()->grabFramebuffer();
        // The centre pixel tells the sphere from the background: 20, 20, 31 fails both parts,
        // since 20 is neither above 120 nor above twice 31.
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        return c.red() > 120 && c.red() > 2 * c.blue();
    };
    // Checked before fog is switched on, so that a failure further down can be put down to the fog
    // and not to the drawing itself.
    ASSERT_TRUE(centre_is_red());
    find<QCheckBox>("scene_fog")->click();
    EXPECT_EQ(worlds().front()->fog_enabled, 1);
    EXPECT_TRUE(centre_is_red());
}

TEST_F(SceneSettingsTest, TagColourModeDisablesTheTagColourSwatch) {
    open_scene(scene_csv("tag_color_mode", {world_row(1) + ",1", glyph_row(2) + ",0"}));
    auto* mode = find<QCheckBox>("tag_color_mode");
    auto* swatch = find<QPushButton>("tag_text_color");
    EXPECT_TRUE(mode->isChecked());
    // The swatch is already disabled when the scene is loaded with mode 1, before anything is
    // clicked.
    EXPECT_FALSE(swatch->isEnabled());
    mode->click();
    EXPECT_EQ(worlds().front()->tag_color_mode, TAG_COLOR_MODE_UNIFORM);
    EXPECT_TRUE(swatch->isEnabled());
}

TEST_F(SceneSettingsTest, ColourDialogsEditTheirFieldsAndACancelStillLeavesAWorldRow) {
    open_scene(scene_csv("", {glyph_row(1)}));
    std::vector<std::string> titles;
    QColor answer;  // invalid: cancelled
    // Stands in for the colour dialog, which would otherwise wait for a user. The lambda holds
    // answer by reference, so assigning to it later changes what the next dialog returns.
    pick_color = [&](const QColor&, const QString& title, bool with_alpha) {
        EXPECT_FALSE(with_alpha);
        titles.push_back(title.toStdString());
        return answer;
    };
    find<QPushButton>("scene_bg_color")->click();
    ASSERT_EQ(worlds().size(), 1u);
    // Comparing the whole node shows that the cancelled dialog changed no field: the new row has
    // the next id, 2, and its defaults throughout.
    EXPECT_EQ(*worlds().front(), default_world_node(2));

    answer = QColor(1, 2, 3);
    find<QPushButton>("scene_bg_color")->click();
    find<QPushButton>("tag_text_color")->click();
    find<QPushButton>("ref_grid_color")->click();
    // The cancelled dialog was recorded too, which is why the background title appears twice.
    EXPECT_EQ(titles, (std::vector<std::string>{"Background Color", "Background Color",
                                                "Tag Text Color", "Grid Color"}));
    const Node& world = *worlds().front();
    EXPECT_EQ((std::array{world.color_r, world.color_g, world.color_b, world.color_a}),
              (std::array<std::int64_t, 4>{1, 2, 3, 255}));
    EXPECT_EQ((std::array{world.tag_color_r, world.tag_color_g, world.tag_color_b}),
              (std::array<std::int64_t, 3>{1, 2, 3}));
    EXPECT_EQ((std::array{world.ref_grid_color_r, world.ref_grid_color_g, world.ref_grid_color_b}),
              (std::array<std::int64_t, 3>{1, 2, 3}));
    EXPECT_EQ(find<QPushButton>("tag_text_color")->text(), "#010203");
}

TEST_F(SceneSettingsTest, EditsUndoAndTheSavedFileCarriesThem) {
    // No World row at first, so the key press below both creates it and turns it white. The edits
    // after that work on the same row.
    open_scene(scene_csv("", {glyph_row(1)}));
    key(Qt::Key_B);
    render_mode()->setCurrentIndex(1);
    tag_size()->setValue(24);
    find<QCheckBox>("tag_color_mode")->click();
    find<QCheckBox>("scene_fog")->click();
    fog_start()->setValue(5.0);

    const auto saved = dir / "saved_node.csv";
    ASSERT_TRUE(window.units().files->_save_csv_as_path(QString::fromStdString(saved.string())));
    // The path is taken from the document, not from saved, so this also checks that the document
    // now points at the new file. Loading it again compares what is on disk rather than the nodes
    // in memory.
    const NodeList read = load_node_csv(window.document().file().path.value());
    const NodePtr world = find_world_node(read);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->id, 2);
    EXPECT_EQ(world->color_r, 255);
    EXPECT_EQ(world->render_mode, 1);
    EXPECT_EQ(world->tag_font_size, 24);
    EXPECT_EQ(world->tag_color_mode, TAG_COLOR_MODE_NODE);
    EXPECT_EQ(world->fog_enabled, 1);
    EXPECT_EQ(world->fog_start, 5.0);
    // The end distance was not edited, but setting the start to 5 stored both boxes, so the
    // displayed 200 was saved as well.
    EXPECT_EQ(world->fog_end, 200.0);

    // Back to the start one step at a time; the panel follows.
    while (window.document().can_undo()) window.units().edits->_undo();
    // The earliest edit created the World row, so undoing everything removes it and the panel
    // returns to the values it shows without one.
    EXPECT_TRUE(worlds().empty());
    EXPECT_EQ(render_mode()->currentText(), "Normal");
    EXPECT_EQ(tag_size()->value(), TAG_DEFAULT_FONT_SIZE);
    EXPECT_FALSE(find<QCheckBox>("scene_fog")->isChecked());
    EXPECT_EQ(find<QPushButton>("scene_bg_color")->text(), "#14141F");
}

TEST_F(SceneSettingsTest, TheControlsSitInTheirGroups) {
    QGroupBox* display = nullptr;
    QGroupBox* settings = nullptr;
    for (QGroupBox* group : window.findChildren<QGroupBox*>()) {
        if (group->title() == "Display") display = group;
        if (group->title() == "Scene Settings") settings = group;
    }
    ASSERT_NE(display, nullptr);
    ASSERT_NE(settings, nullptr);
    // isAncestorOf accepts any depth, so layouts and inner containers may change as long as the
    // control stays inside its group.
    for (const char* name : {"ref_grid_color", "tag_text_color", "tag_color_mode", "tag_font_size"})
        EXPECT_TRUE(display->isAncestorOf(find<QWidget>(name))) << name;
    for (const char* name : {"scene_bg_color", "scene_bg_bw", "scene_render_mode", "scene_fog",
                             "scene_fog_start", "scene_fog_end"})
        EXPECT_TRUE(settings->isAncestorOf(find<QWidget>(name))) << name;
    QStringList modes;
    for (int i = 0; i < render_mode()->count(); ++i) modes << render_mode()->itemText(i);
    // The order matters as much as the names: the index is the stored render_mode, so moving an
    // entry would change the meaning of saved scenes.
    EXPECT_EQ(modes, (QStringList{"Normal", "Additive", "Subtractive", "Dark (Multiply)", "Off",
                                  "Screen", "Premultiplied Alpha"}));
    EXPECT_EQ(tag_size()->minimum(), TAG_FONT_SIZE_MIN);
    EXPECT_EQ(tag_size()->maximum(), TAG_FONT_SIZE_MAX);
    // No scene is opened in this test, so these are the panel's starting values: fog off, its
    // boxes disabled, yet the default distance already displayed.
    EXPECT_FALSE(fog_start()->isEnabled());
    EXPECT_DOUBLE_EQ(fog_end()->value(), 200.0);
}

}  // namespace
}  // namespace solvane
