// The Glyph Composer over the real window: its levels and form, the debounced preview and its
// camera, templates on disk, insertion through the document, the Draw Mode brush, and recipes
// beyond the limits.
#include "gl/dialogs/glyph_composer_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <cmath>

#include "core/base/error.h"
#include "core/editing/node_editing.h"
#include "core/glyphs/recipe_limits.h"
#include "gl/common/topo_scale_ui.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "gl/window/draw_mode_controls.h"
#include "gl/window/edit_commands.h"
#include "gl/window/glyph_tools.h"
#include "gl/window/node_table.h"
#include "support/modal_answer.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;
using ::testing::ElementsAre;

// Time enough for any pending debounce to have fired; nothing is asserted about speed.
constexpr int SETTLE_MS = 3 * GlyphComposerDialog::PREVIEW_DEBOUNCE_MS;
// An upper limit for a slow machine; a wait ends as soon as the signal arrives.
constexpr int WAIT_MS = 20000;

// Makes a composer over a real window for each test and records its preview signals. Widgets are
// reached by object name or button text, as a user would find them, while results are read from
// the recipe, the document and the status bar.
class GlyphComposerTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        composer = window.units().glyph_tools->make_composer();
        // The spy is attached before the test lets the event loop run, so the debounced preview
        // that follows opening is recorded too.
        previews =
            std::make_unique<QSignalSpy>(composer.get(), &GlyphComposerDialog::previewRegenerated);
    }
    // The spy goes before the dialog it watches. The dialog is also a child of the window, so it
    // is deleted while the window still lives; its destructor then takes it off the parent's list,
    // and it is not deleted twice.
    void TearDown() override {
        previews.reset();
        composer.reset();
    }

    // Waits for the next preview; false when none came.
    bool next_preview() { return previews->wait(WAIT_MS); }
    // Looks a widget up by object name. A wrong name records a failure that includes it and
    // returns null. Tests that change the selected level look widgets up again afterwards instead
    // of holding on to pointers from the form before.
    template <class Widget>
    Widget* field(const char* name) const {
        auto* found = composer->findChild<Widget*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The text must match exactly, including the one-character ellipsis in "Load Template…" and
    // the real minus sign in "− Remove"; three dots or a hyphen would find nothing.
    QPushButton* button(const QString& text) const {
        for (QPushButton* b : composer->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    // The level list as the user reads it, top to bottom: name, count, geometry and, for a linked
    // level, the link mark.
    QStringList rows() const {
        QStringList texts;
        auto* list = field<QListWidget>("composer_levels");
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }
    void select_row(int row) const { field<QListWidget>("composer_levels")->setCurrentRow(row); }
    // Writes the recipe with save_recipe itself, not through the dialog. Two calls with the same
    // name in one test write the same path, so a test that still needs its first file passes
    // another name.
    path template_file(const GlyphRecipe& recipe, const std::string& name = "t.json") const {
        const path file = dir / name;
        save_recipe(recipe, file);
        return file;
    }
    // Keeps the order of the document's list, so comparisons with it check the position of the
    // nodes as well as their ids.
    std::vector<std::int64_t> ids() const {
        std::vector<std::int64_t> list;
        for (const NodePtr& node : *window.document().shared_nodes()) list.push_back(node->id);
        return list;
    }

    std::unique_ptr<GlyphComposerDialog> composer;
    std::unique_ptr<QSignalSpy> previews;
};

// One row of three unit spheres two apart along X: its extents are known by hand.
GlyphRecipe row_of_three() {
    // Fields left out keep the defaults of LevelSpec. The centres lie at -2, 0 and 2, which makes
    // the span 4 plus one sphere diameter.
    return GlyphRecipe{.name = "Row",
                       .levels = {LevelSpec{.count = 3,
                                            .geometry = GEO_SPHERE,
                                            .topo = TOPO_NONE,
                                            .dist_mode = "linear",
                                            .dist_step = 2.0,
                                            .dist_axis = 0}}};
}

// Every kind of value a template holds, each within what the form shows exactly.
GlyphRecipe rich_recipe() {
    // The dash and the ü in the name make the round trip cover text outside ASCII.
    GlyphRecipe recipe{.name = "Spiral — ü", .levels = {}};
    // Auto is off, so the stored topology scale has to survive as it is. The form's box rounds
    // this value to six decimals, which is why the byte comparison also shows that the exact
    // number is not read back from the box.
    recipe.levels.push_back(LevelSpec{.count = 3,
                                      .geometry = GEO_CUBE,
                                      .topo = TOPO_CUBE,
                                      .ratio = 0.25,
                                      .topo_scale = TOPO_SCALE_ORTAVO,
                                      .topo_scale_auto = false,
                                      .dist_mode = "grid",
                                      .dist_grid_cols = 2,
                                      .dist_grid_sx = 1.5,
                                      .dist_grid_sy = 2.5,
                                      .scale_x = 0.5,
                                      .scale_y = 1.25,
                                      .rotate_z = -20.0,
                                      .color_start = {10, 20, 30, 255},
                                      .color_end = Rgba{200, 100, 50, 128}});
    // Has both link colours of its own. The level after it has a link but no link colours, a pair
    // that the test of the last shown colours relies on.
    recipe.levels.push_back(LevelSpec{.count = 4,
                                      .geometry = GEO_TORUS,
                                      .topo = TOPO_SPHERE,
                                      .dist_mode = "angular",
                                      .dist_tilt = 15.0,
                                      .dist_tz = 0.5,
                                      .rotate_x = 90.0,
                                      .link_geo = GEO_CYLINDER,
                                      .link_ratio = 0.2,
                                      .link_color_start = Rgba{1, 2, 3, 4},
                                      .link_color_end = Rgba{5, 6, 7, 8}});
    recipe.levels.push_back(LevelSpec{.count = 2,
                                      .geometry = GEO_STAR,
                                      .topo = TOPO_NONE,
                                      .dist_mode = "linear",
                                      .dist_step = 1.5,
                                      .dist_axis = 2,
                                      .link_geo = GEO_LINE});
    return recipe;
}

// The default recipe is one root with six children, so 7 nodes are expected from the signal, whose
// first argument is the node count, and in the preview's own list.
TEST_F(GlyphComposerTest, OpensOnTheDefaultRecipeAndPreviewsItOnce) {
    EXPECT_EQ(composer->windowTitle(), "Glyph Composer");
    EXPECT_EQ(composer->size(), QSize(900, 700));
    EXPECT_EQ(composer->parentWidget(), &window);
    EXPECT_EQ(composer->recipe(), default_recipe());
    EXPECT_THAT(rows(), ElementsAre("Root  ×1  Sphere", "Level 1  ×6  Sphere"));
    EXPECT_EQ(composer->current_level(), 0u);
    EXPECT_EQ(field<QLineEdit>("composer_name")->text(), "My Glyph");
    EXPECT_FALSE(composer->preview()->settings().show_grid);

    ASSERT_TRUE(next_preview());
    ASSERT_EQ(previews->count(), 1);
    EXPECT_EQ(previews->at(0).at(0).toInt(), recipe_node_count(default_recipe()));
    EXPECT_EQ(static_cast<std::int64_t>(composer->preview()->nodes().size()),
              recipe_node_count(default_recipe()));
    // The preview has its own list: the scene is untouched.
    EXPECT_TRUE(window.document().shared_nodes()->empty());
    // Keeps the event loop running well past the debounce, so that a second preview set off by
    // opening would show up in the count.
    QTest::qWait(SETTLE_MS);
    EXPECT_EQ(previews->count(), 1);
}

TEST_F(GlyphComposerTest, EditsRegenerateThePreviewOnceAfterTheLastOne) {
    ASSERT_TRUE(next_preview());
    previews->clear();
    const QTimer& timer = composer->preview_timer();
    EXPECT_TRUE(timer.isSingleShot());
    EXPECT_EQ(timer.interval(), 350);

    auto* count = field<QSpinBox>("composer_count");
    // These changes come one after the other without the event loop running, so the timer cannot
    // fire in between; it stays active and the count stays 0 until the wait below.
    for (int roots : {2, 3, 4}) count->setValue(roots);
    field<QDoubleSpinBox>("composer_rotate_z")->setValue(30.0);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(previews->count(), 0);

    ASSERT_TRUE(next_preview());
    // The wait above ends at the first signal; this one leaves time for a surplus preview to
    // arrive before the count is checked.
    QTest::qWait(SETTLE_MS);
    ASSERT_EQ(previews->count(), 1);
    // Four roots with six children each, and the roots turned as typed.
    EXPECT_EQ(previews->at(0).at(0).toInt(), 4 + 4 * 6);
    EXPECT_EQ(composer->recipe().levels[0].count, 4);
    EXPECT_EQ(composer->preview()->nodes().front()->rotate_z, 30.0);

    // Without Auto-preview only Preview Now previews.
    previews->clear();
    // The box is found by its label. Switching it off must also keep later edits from starting the
    // timer, not merely ignore it when it fires.
    for (QCheckBox* box : composer->findChildren<QCheckBox*>())
        if (box->text() == "Auto-preview") box->setChecked(false);
    count->setValue(5);
    EXPECT_FALSE(timer.isActive());
    QTest::qWait(SETTLE_MS);
    EXPECT_EQ(previews->count(), 0);
    button("Preview Now")->click();
    // Preview Now works within the click: the signal is counted without the event loop having run.
    ASSERT_EQ(previews->count(), 1);
    EXPECT_EQ(previews->at(0).at(0).toInt(), 5 + 5 * 6);
}

TEST_F(GlyphComposerTest, APreviewKeepsTheUsersCameraAndResetViewFramesTheGlyph) {
    ASSERT_TRUE(composer->_load_template_from(template_file(row_of_three())));
    // Loading frames the glyph: three balls of radius b (the global scale) at x = -2, 0, 2.
    const double b = window.viewport()->base_scale();
    const CameraRig framed = composer->preview()->camera();
    // The camera distance is 1.6 times the widest extent, but at least 1. The centres span 4 and a
    // radius sticks out at both ends, so with b = 0.5, for example, it would be 1.6 * 5 = 8.
    EXPECT_DOUBLE_EQ(framed.distance, std::max(1.6 * (4.0 + 2.0 * b), 1.0));
    EXPECT_NEAR(framed.target[0], 0.0, 1e-12);
    EXPECT_NEAR(framed.target[1], 0.0, 1e-12);
    EXPECT_NEAR(framed.target[2], 0.0, 1e-12);

    // Values that framing this glyph would not produce, so a preview that moved the camera would
    // be noticed.
    composer->preview()->set_camera(120.0, 10.0, 77.0, Point3{1.0, 2.0, 3.0});
    // An edit goes through the debounced preview, unlike a load, and changes the extent of the
    // glyph; the camera must stay put all the same.
    field<QDoubleSpinBox>("composer_step")->setValue(4.0);
    ASSERT_TRUE(next_preview());
    const CameraRig kept = composer->preview()->camera();
    EXPECT_EQ(kept.azimuth, 120.0);
    EXPECT_EQ(kept.distance, 77.0);
    EXPECT_EQ(kept.target, (Point3{1.0, 2.0, 3.0}));

    // Now four units apart: -4, 0 and 4.
    button("Reset View")->click();
    // The span of the centres has doubled to 8 while the radius has not changed, which gives 1.6 *
    // (8 + 2b).
    EXPECT_DOUBLE_EQ(composer->preview()->camera().distance, std::max(1.6 * (8.0 + 2.0 * b), 1.0));
    EXPECT_NEAR(composer->preview()->camera().target[0], 0.0, 1e-12);
}

TEST_F(GlyphComposerTest, InsertAddsTheGlyphUnderTheFirstSelectedNodeWithFreshIdsInOneUndoStep) {
    ASSERT_TRUE(open(write_scene()));
    // Node 3 becomes the parent of the inserted root.
    window.node_table()->select_by_ids({3});
    button("Insert into Scene")->click();

    const auto count = recipe_node_count(default_recipe());
    std::vector<std::int64_t> expected{1, 2, 3, 4};
    // The scene ends at id 4 and the glyph has 7 nodes, so the new ids run from 5 to 11 and come
    // after the existing ones.
    for (std::int64_t id = 5; id < 5 + count; ++id) expected.push_back(id);
    EXPECT_EQ(ids(), expected);
    const NodePtr root = find_node(window.document().nodes(), 5);
    EXPECT_EQ(root->parent_id, 3);
    // The glyph's own levels are shifted to the place where it hangs: its root is at 2 and the
    // children at 3 here, against 0 and 1 when it is inserted at the top level below.
    EXPECT_EQ(root->branch_level, 2);
    for (std::int64_t id = 6; id < 5 + count; ++id) {
        EXPECT_EQ(find_node(window.document().nodes(), id)->parent_id, 5);
        EXPECT_EQ(find_node(window.document().nodes(), id)->branch_level, 3);
    }
    // The new root alone is selected, not its children.
    EXPECT_THAT(selected_ids(), ElementsAre(5));
    EXPECT_EQ(status(), "Glyph Composer: inserted 7 nodes (parent=3, ids 5–11)");
    EXPECT_EQ(window.document().undo_text(), "Undo Insert Glyph");

    // One undo takes out all 7 nodes and brings back the selection from before the insertion, so
    // nodes and selection belong to the same step.
    window.units().edits->_undo();
    EXPECT_THAT(ids(), ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(selected_ids(), ElementsAre(3));
    window.units().edits->_redo();
    EXPECT_EQ(ids(), expected);

    // An id once handed out is never handed out again, and without a selection the glyph goes
    // to the top level. Inserting again adds another copy.
    window.units().edits->_undo();
    window.node_table()->select_by_ids({});
    button("Insert into Scene")->click();
    // The undone insertion used up ids 5 to 11, so this one starts at 12 although the scene ends
    // at 4 again. Reusing them could let a later redo bring back nodes with the same ids.
    EXPECT_EQ(find_node(window.document().nodes(), 12)->parent_id, 0);
    EXPECT_EQ(find_node(window.document().nodes(), 12)->branch_level, 0);
    EXPECT_EQ(find_node(window.document().nodes(), 13)->branch_level, 1);
    EXPECT_EQ(status(), "Glyph Composer: inserted 7 nodes (parent=0, ids 12–18)");
    button("Insert into Scene")->click();
    // Four scene nodes and two copies of 7; the first insertion is still undone.
    EXPECT_EQ(window.document().shared_nodes()->size(), 4u + 2u * 7u);
}

TEST_F(GlyphComposerTest, SaveAndLoadRoundTripATemplateByteForByte) {
    // Written by save_recipe and not by the dialog, so the copies below are compared with a file
    // the form had no part in.
    const path original = template_file(rich_recipe());
    ASSERT_TRUE(composer->_load_template_from(original));
    EXPECT_EQ(composer->recipe(), rich_recipe());
    EXPECT_EQ(field<QLineEdit>("composer_name")->text().toStdString(), "Spiral — ü");
    EXPECT_THAT(rows(),
                ElementsAre("Root  ×3  Cube", "Level 1  ×4  Torus  ⌁", "Level 2  ×2  Star  ⌁"));

    // Every form is built and written back on the way.
    for (int row : {1, 2, 0}) select_row(row);
    ASSERT_TRUE(composer->_save_template_to(dir / "copy.json"));
    EXPECT_EQ(read_file(dir / "copy.json"), read_file(original));
    EXPECT_EQ(status(), "Glyph Composer: saved template to " + (dir / "copy.json").string());

    // Through the buttons and their file dialogs.
    const auto saving = answer_next_modal(QMessageBox::Ok, dir / "again.json");
    // The answer has to be arranged before the click, because the click does not return until the
    // modal dialog has closed.
    button("Save Template…")->click();
    EXPECT_TRUE(saving->was_file_dialog);
    EXPECT_EQ(saving->title, "Save Glyph Template");
    EXPECT_EQ(read_file(dir / "again.json"), read_file(original));
    // Puts a different recipe in place first, so that the load below has something to change. It
    // goes into d.json and leaves t.json as it was.
    ASSERT_TRUE(composer->_load_template_from(template_file(default_recipe(), "d.json")));
    const auto loading = answer_next_modal(QMessageBox::Ok, dir / "again.json");
    button("Load Template…")->click();
    EXPECT_EQ(loading->title, "Load Glyph Template");
    EXPECT_EQ(composer->recipe(), rich_recipe());
}

TEST_F(GlyphComposerTest, AFailedSaveOrLoadSaysWhyAndKeepsTheRecipe) {
    // The folder does not exist, so the file cannot be created.
    const path unwritable = dir / "missing-folder" / "t.json";
    std::string reason;
    // Takes the reason from the call the dialog depends on, rather than spelling out a message
    // whose wording may vary with the platform.
    try {
        save_recipe(default_recipe(), unwritable);
    } catch (const std::exception& e) {
        reason = e.what();
    }
    ASSERT_FALSE(reason.empty());
    auto seen = answer_next_modal();
    EXPECT_FALSE(composer->_save_template_to(unwritable));
    EXPECT_TRUE(seen->was_message_box);
    EXPECT_EQ(seen->title, "Save failed");
    EXPECT_EQ(seen->text.toStdString(), reason);
    // A failed save must leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(unwritable));

    // Valid JSON with text where a number belongs: the file can be parsed, but it is not a recipe.
    const path broken = dir.write("broken.json", "{\"levels\": [ {\"count\": \"many\"} ]}");
    try {
        (void)load_recipe(broken);
    } catch (const Error& e) {
        reason = e.what();
    }
    seen = answer_next_modal();
    EXPECT_FALSE(composer->_load_template_from(broken));
    EXPECT_EQ(seen->title, "Load failed");
    EXPECT_EQ(seen->text.toStdString(), reason);
    // The load must fail before anything is taken over, so the recipe and the selected level are
    // still those from opening.
    EXPECT_EQ(composer->recipe(), default_recipe());
    EXPECT_EQ(composer->current_level(), 0u);
}

TEST_F(GlyphComposerTest, ARecipeBeyondTheNodeCapIsRefusedWithTheReason) {
    ASSERT_TRUE(open(write_scene()));
    GlyphRecipe huge{.name = "Huge", .levels = {}};
    // Each node gets the next level's count of children, so this makes 1 + 1000 + 1000 * 1001 =
    // 1,002,001 nodes, while no single count looks extreme.
    for (std::int64_t count : {1, 1000, 1001}) huge.levels.push_back(LevelSpec{.count = count});
    std::string reason;
    try {
        check_recipe_limits(huge);
    } catch (const Error& e) {
        reason = e.what();
    }
    ASSERT_FALSE(reason.empty());

    // Loading succeeds, since the recipe itself can be read and edited; the cap applies to what
    // would be built from it. The helper can write the file because save_recipe does not check the
    // cap, whereas the dialog's own save below refuses.
    ASSERT_TRUE(composer->_load_template_from(template_file(huge)));
    EXPECT_EQ(composer->refusal().toStdString(), "Preview not updated — " + reason);
    EXPECT_EQ(previews->count(), 0);

    button("Insert into Scene")->click();
    EXPECT_EQ(window.document().shared_nodes()->size(), 4u);
    EXPECT_EQ(status(), "Glyph Composer: Nothing inserted — " + reason);
    // A refused insertion must not leave an empty undo step either.
    EXPECT_FALSE(window.document().can_undo());

    button("Use as Draw Brush")->click();
    EXPECT_EQ(status(), "Glyph Composer: No brush made — " + reason);
    // No brush was made, so Draw Mode must not be switched on as if there were one.
    EXPECT_FALSE(window.viewport()->draw_mode());

    const auto seen = answer_next_modal();
    EXPECT_FALSE(composer->_save_template_to(dir / "huge.json"));
    EXPECT_EQ(seen->title, "Save failed");
    EXPECT_EQ(seen->text.toStdString(), reason);
    EXPECT_FALSE(std::filesystem::exists(dir / "huge.json"));

    // Brought under the cap in the form, it previews again.
    select_row(2);
    // The count box ends at 200, so showing the middle level would cut its 1000 down when the form
    // is written back. The test goes from level 0 straight to level 2, which keeps the 1000 and
    // gives 1 + 1000 + 1000 = 2001 nodes.
    field<QSpinBox>("composer_count")->setValue(1);
    ASSERT_TRUE(next_preview());
    EXPECT_EQ(previews->at(0).at(0).toInt(), 1 + 1000 + 1000 * 1);
    // The refusal text has to go once a preview succeeds, or the user would still read the old
    // reason.
    EXPECT_EQ(composer->refusal(), "");
}

TEST_F(GlyphComposerTest, UseAsDrawBrushHandsDrawModeACopyAndTurnsItOn) {
    field<QLineEdit>("composer_name")->setText("Brushy");
    // The name and the count are typed but not saved by the test, so the button has to write the
    // form back before it copies the recipe.
    field<QSpinBox>("composer_count")->setValue(3);
    button("Use as Draw Brush")->click();

    auto* controls = window.findChild<DrawModeControls*>();
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->stamp_combo()->currentText(), "Brushy");
    ASSERT_NE(controls->stamp_recipe(), nullptr);
    GlyphRecipe expected = default_recipe();
    expected.name = "Brushy";
    expected.levels[0].count = 3;
    EXPECT_EQ(*controls->stamp_recipe(), expected);
    EXPECT_TRUE(window.viewport()->draw_mode());
    EXPECT_EQ(status(),
              "Draw brush: \"Brushy\" — Draw Mode is on, click / drag in the viewer to paint it.");

    // Later edits stay in the Composer.
    field<QSpinBox>("composer_count")->setValue(9);
    // Puts the 9 into the Composer's recipe at once. If the brush shared that recipe instead of
    // holding a copy, its count would change from 3 to 9 as well.
    composer->_save_params();
    EXPECT_EQ(composer->recipe().levels[0].count, 9);
    EXPECT_EQ(*controls->stamp_recipe(), expected);
}

TEST_F(GlyphComposerTest, AddAndRemoveLevelsKeepEachFormOnItsOwnLevel) {
    button("+ Add Level")->click();
    EXPECT_THAT(rows(),
                ElementsAre("Root  ×1  Sphere", "Level 1  ×6  Sphere", "Level 2  ×6  Sphere"));
    EXPECT_EQ(composer->current_level(), 2u);
    // Compares the whole level, so a changed default in any field shows up here. It hangs its six
    // children in a ring by angle, which is possible because it has a parent level.
    EXPECT_EQ(composer->recipe().levels[2], (LevelSpec{.count = 6,
                                                       .geometry = GEO_SPHERE,
                                                       .topo = TOPO_NONE,
                                                       .dist_mode = "angular",
                                                       .scale_x = 0.4,
                                                       .scale_y = 0.4,
                                                       .scale_z = 0.4,
                                                       .color_start = {100, 200, 160, 255},
                                                       .color_end = Rgba{200, 100, 160, 255}}));
    EXPECT_TRUE(composer->preview_timer().isActive());
    // The heading is searched for among all labels of the form by its exact text, which also names
    // the parent level.
    bool heading = false;
    for (QLabel* label : composer->level_form()->findChildren<QLabel*>())
        heading = heading || label->text() == "Level 2 — children of Level 1";
    EXPECT_TRUE(heading);

    // Leaving a level writes its form back and refreshes its row.
    field<QSpinBox>("composer_count")->setValue(3);
    select_row(1);
    EXPECT_EQ(composer->recipe().levels[2].count, 3);
    EXPECT_EQ(rows()[2], "Level 2  ×3  Sphere");

    // Removing level 1 shows the level that took its place with its own values.
    button("− Remove")->click();
    // The removed level's form must not be written back after the levels have moved up: its 6
    // would land on the level now at index 1, which has to keep its 3.
    EXPECT_THAT(rows(), ElementsAre("Root  ×1  Sphere", "Level 1  ×3  Sphere"));
    EXPECT_EQ(composer->current_level(), 1u);
    EXPECT_EQ(field<QSpinBox>("composer_count")->value(), 3);
    EXPECT_EQ(field<QDoubleSpinBox>("composer_scale_x")->value(), 0.4);
    // The root was not touched by adding, switching or removing levels.
    EXPECT_EQ(composer->recipe().levels[0], default_recipe().levels[0]);

    button("− Remove")->click();
    EXPECT_THAT(rows(), ElementsAre("Root  ×1  Sphere"));
    EXPECT_EQ(composer->current_level(), 0u);
    button("− Remove")->click();  // the last level stays
    EXPECT_EQ(composer->recipe().levels.size(), 1u);
}

TEST_F(GlyphComposerTest, TheFormShowsWhatItCanAndWritesBackWhatItShows) {
    GlyphRecipe odd = row_of_three();
    // Unlike a file that fails to load, a template with values the form cannot show is accepted;
    // the values are fitted when the form displays them.
    odd.levels[0].dist_mode = "angular";  // not offered at the root
    odd.levels[0].count = 500;
    odd.levels[0].rotate_x = 720.0;
    odd.levels[0].scale_x = 0.4567;
    ASSERT_TRUE(composer->_load_template_from(template_file(odd)));

    auto* mode = field<QComboBox>("composer_mode");
    QStringList modes;
    for (int i = 0; i < mode->count(); ++i) modes << mode->itemText(i);
    EXPECT_THAT(modes, ElementsAre("Linear (along axis)", "Circular (world ring)",
                                   "Grid (world XY)", "Random"));
    // A mode that is missing from the list falls back to the first entry.
    EXPECT_EQ(mode->currentText(), "Linear (along axis)");
    // The box stops at its ends, so 500 is shown as 200 and, below, 720 degrees as 360; 0.4567 is
    // rounded to three decimals, 0.457.
    EXPECT_EQ(field<QSpinBox>("composer_count")->value(), 200);
    EXPECT_EQ(field<QDoubleSpinBox>("composer_rotate_x")->value(), 360.0);
    EXPECT_EQ(field<QDoubleSpinBox>("composer_scale_x")->value(), 0.457);
    // From here on the recipe holds what the form showed, so the loaded 500, 720 and 0.4567 are
    // gone for good.
    composer->_save_params();
    const LevelSpec& level = composer->recipe().levels[0];
    EXPECT_EQ(level.dist_mode, "linear");
    EXPECT_EQ(level.count, 200);
    EXPECT_EQ(level.rotate_x, 360.0);
    EXPECT_EQ(level.scale_x, 0.457);

    // Only the chosen mode's settings show.
    mode->setCurrentIndex(mode->findText("Grid (world XY)"));
    // Asks isHidden because the composer itself is not shown in this test: isVisible would be
    // false for every panel, the chosen one included.
    for (const char* panel : {"linear", "circular", "grid", "random"})
        EXPECT_EQ(field<QWidget>(("composer_panel_" + std::string(panel)).c_str())->isHidden(),
                  std::string(panel) != "grid")
            << panel;
    field<QSpinBox>("composer_columns")->setValue(7);
    composer->_save_params();
    EXPECT_EQ(composer->recipe().levels[0].dist_mode, "grid");
    EXPECT_EQ(composer->recipe().levels[0].dist_grid_cols, 7);
}

// A template may scale a level down to 0.001: the boxes show it, and keep it when written back.
TEST_F(GlyphComposerTest, ScaleBoxesGoDownToAThousandthWithThreeDecimals) {
    GlyphRecipe small = row_of_three();
    small.levels[0].scale_x = 0.001;
    small.levels[0].scale_y = 0.0125;
    small.levels[0].scale_z = 0.0004;  // below what a template allows: the box's least
    ASSERT_TRUE(composer->_load_template_from(template_file(small)));
    for (const char* name : {"composer_scale_x", "composer_scale_y", "composer_scale_z"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(field<QDoubleSpinBox>(name)->minimum(), 0.001);
        EXPECT_EQ(field<QDoubleSpinBox>(name)->decimals(), 3);
    }
    EXPECT_EQ(field<QDoubleSpinBox>("composer_scale_x")->value(), 0.001);
    // 0.0125 has four decimals, so the box rounds it to 0.013.
    EXPECT_EQ(field<QDoubleSpinBox>("composer_scale_y")->value(), 0.013);
    composer->_save_params();
    EXPECT_EQ(composer->recipe().levels[0].scale_x, 0.001);
    // The 0.0004 was raised to the box's minimum on display, and the raised value is what gets
    // written back.
    EXPECT_EQ(composer->recipe().levels[0].scale_z, 0.001);
}

// Enter inserts the glyph, whichever button had the focus last, never another level.
TEST_F(GlyphComposerTest, EnterPressesInsertIntoScene) {
    composer->show();
    // Focus and the default button depend on a dialog that is really on screen, hence the wait
    // before any key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(composer.get()));
    EXPECT_TRUE(button("Insert into Scene")->isDefault());
    const QStringList levels = rows();
    // The null entry stands for the name box, which is a line edit and not a button.
    for (const char* focused :
         std::vector<const char*>{"+ Add Level", "− Remove", "Reset View", nullptr}) {
        SCOPED_TRACE(focused == nullptr ? "the name box" : focused);
        const std::size_t before = window.document().shared_nodes()->size();
        QWidget* target = focused == nullptr
                              ? static_cast<QWidget*>(field<QLineEdit>("composer_name"))
                              : button(focused);
        // In a Qt dialog a focused auto-default button takes Enter for itself, so a button has to
        // give that up for Insert to be pressed instead.
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // An unchanged list shows that neither Add Level nor Remove reacted to the key.
        EXPECT_EQ(rows(), levels);
        EXPECT_EQ(window.document().shared_nodes()->size(),
                  before + recipe_node_count(default_recipe()));
    }
}

TEST_F(GlyphComposerTest, TopologyScaleControlsStoreWhatTheyShowAndOrtavoExactly) {
    auto* box = field<QDoubleSpinBox>("composer_topo_scale");
    auto* automatic = field<QCheckBox>("composer_topo_auto");
    auto* note = field<QLabel>("composer_topo_note");
    // A sphere reads its ring of children as angles.
    EXPECT_TRUE(automatic->isChecked());
    EXPECT_EQ(box->value(), 1.0);
    EXPECT_EQ(note->text(), "1:1 — this topology reads the child sweep as angles.");

    // A cube would read them as a distance: fitted while Auto.
    auto* topology = field<QComboBox>("composer_topology");
    // The type given to findData has to match the stored item data, hence the explicit qlonglong.
    topology->setCurrentIndex(topology->findData(qlonglong{TOPO_CUBE}));
    EXPECT_EQ(composer->recipe().levels[0].topo, TOPO_CUBE);
    // The fitted value is 1/180 = 0.0055555..., which the box shows with six decimals.
    EXPECT_EQ(box->value(), 0.005556);
    EXPECT_EQ(note->text(), "Fitted to Ortavo — child sweep would read as a distance.");
    EXPECT_EQ(field<QSlider>("composer_topo_slider")->value(),
              topo_scale_to_slider(TOPO_SCALE_ORTAVO));

    // Setting a spin box to the number it already shows emits no change, so this first call does
    // nothing. The step to 0.005555 and back makes 0.005556 arrive as an edit, which stores the
    // rounded number and switches Auto off.
    box->setValue(0.005556);  // what typing it gives
    box->setValue(0.005555);
    box->setValue(0.005556);
    EXPECT_EQ(composer->recipe().levels[0].topo_scale, 0.005556);
    EXPECT_FALSE(composer->recipe().levels[0].topo_scale_auto);
    EXPECT_FALSE(automatic->isChecked());
    EXPECT_EQ(note->text(), "Manual — re-check Auto to re-fit it.");

    // The button stores 1/180 itself, although the box can show no more than 0.005556.
    button("Ortavo")->click();
    EXPECT_EQ(composer->recipe().levels[0].topo_scale, 1.0 / 180.0);
    // Moves away from the fitted value, so the next click on Ortavo has something to change.
    button("1:1")->click();
    EXPECT_EQ(composer->recipe().levels[0].topo_scale, 1.0);
    button("Ortavo")->click();
    // Written back with everything else, the exact value stays.
    composer->_save_params();
    EXPECT_EQ(composer->recipe().levels[0].topo_scale, 1.0 / 180.0);

    automatic->setChecked(true);
    EXPECT_TRUE(composer->recipe().levels[0].topo_scale_auto);
    EXPECT_EQ(note->text(), "Fitted to Ortavo — child sweep would read as a distance.");
    // Switched off by hand, the number shown becomes the level's own.
    automatic->setChecked(false);
    // With Auto switched off by hand there is no exact value to keep, so the level takes the
    // rounded number on display.
    EXPECT_EQ(composer->recipe().levels[0].topo_scale, 0.005556);

    // The slider acts through the box.
    field<QSlider>("composer_topo_slider")->setValue(350);
    // Position 350 stands for 10^-0.5 = 0.3162277..., which the box rounds to 0.316228. The level
    // gets the box's number, and the tolerance is half of the last decimal.
    EXPECT_EQ(composer->recipe().levels[0].topo_scale, box->value());
    EXPECT_NEAR(box->value(), slider_to_topo_scale(350), 5e-7);
}

TEST_F(GlyphComposerTest, ScaleLockColoursAndLinksReachTheLevel) {
    QStringList titles;
    // Stands in for the colour dialog. The title is added before the colour is made, so the red
    // parts run 2, 3, 4 in the order of the picks and show which pick reached which field.
    pick_color = [&](const QColor&, const QString& title, bool with_alpha) {
        EXPECT_TRUE(with_alpha);
        titles << title;
        return QColor(1 + titles.size(), 2, 3, 4);
    };
    field<QCheckBox>("composer_lock")->setChecked(true);
    // Only Y is set; the lock has to carry the value to X and Z.
    field<QDoubleSpinBox>("composer_scale_y")->setValue(2.5);
    EXPECT_EQ(field<QDoubleSpinBox>("composer_scale_x")->value(), 2.5);
    EXPECT_EQ(field<QDoubleSpinBox>("composer_scale_z")->value(), 2.5);

    // The end colour cannot be picked until the gradient is switched on.
    EXPECT_FALSE(field<QPushButton>("composer_gradient_to")->isEnabled());
    field<QPushButton>("composer_color")->click();
    field<QCheckBox>("composer_gradient")->setChecked(true);
    EXPECT_TRUE(field<QPushButton>("composer_gradient_to")->isEnabled());
    field<QPushButton>("composer_gradient_to")->click();
    // The button shows the picked colour including its alpha, written as a plain 0 to 255 number.
    EXPECT_EQ(field<QPushButton>("composer_color")->styleSheet(),
              "background-color: rgba(2,2,3,4); border: 1px solid #555; border-radius: 3px; "
              "min-width: 60px;");
    composer->_save_params();
    EXPECT_EQ(composer->recipe().levels[0].scale_z, 2.5);
    EXPECT_EQ(composer->recipe().levels[0].color_start, (Rgba{2, 2, 3, 4}));
    EXPECT_EQ(composer->recipe().levels[0].color_end, (Rgba{3, 2, 3, 4}));

    // The lock is kept for the next level; its link takes the node colours by default.
    select_row(1);
    EXPECT_TRUE(field<QCheckBox>("composer_lock")->isChecked());
    auto* link = field<QGroupBox>("composer_link");
    EXPECT_FALSE(link->isChecked());
    link->setChecked(true);
    EXPECT_EQ(field<QComboBox>("composer_link_geometry")->currentText(), "Cylinder");
    // While the link follows the node colours there is no colour of its own to pick.
    EXPECT_FALSE(field<QPushButton>("composer_link_color")->isEnabled());
    composer->_save_params();
    EXPECT_EQ(composer->recipe().levels[1].link_geo, GEO_CYLINDER);
    // An unset start colour is how the recipe says that the link takes the node colours.
    EXPECT_FALSE(composer->recipe().levels[1].link_color_start);
    EXPECT_EQ(rows()[1], "Level 1  ×6  Sphere  ⌁");

    // Gives the link a colour of its own, but not yet a gradient, so the end colour button stays
    // disabled and the end colour unset below.
    field<QCheckBox>("composer_link_node_color")->setChecked(false);
    EXPECT_TRUE(field<QPushButton>("composer_link_color")->isEnabled());
    EXPECT_FALSE(field<QPushButton>("composer_link_gradient_to")->isEnabled());
    field<QPushButton>("composer_link_color")->click();
    composer->_save_params();
    EXPECT_EQ(composer->recipe().levels[1].link_color_start, (Rgba{4, 2, 3, 4}));
    EXPECT_FALSE(composer->recipe().levels[1].link_color_end);
    // The titles confirm that the three picks came from the intended buttons, in this order.
    EXPECT_THAT(titles, ElementsAre("Start Color", "Gradient End Color", "Link Color"));

    // Unlinked, the level keeps its link look for later.
    link->setChecked(false);
    composer->_save_params();
    EXPECT_FALSE(composer->recipe().levels[1].link_geo);
    EXPECT_EQ(composer->recipe().levels[1].link_color_start, (Rgba{4, 2, 3, 4}));
}

TEST_F(GlyphComposerTest, ALevelWithoutLinkColoursOffersTheLastOnesShown) {
    ASSERT_TRUE(composer->_load_template_from(template_file(rich_recipe())));
    // Level 1 has to be shown before level 2, since its link colours are the ones level 2 then
    // offers.
    select_row(1);
    EXPECT_TRUE(field<QCheckBox>("composer_link_gradient")->isChecked());
    select_row(2);
    // Level 2 still follows the node colours. What its buttons show is merely a starting point for
    // picking and not part of the level.
    EXPECT_TRUE(field<QCheckBox>("composer_link_node_color")->isChecked());
    EXPECT_TRUE(field<QPushButton>("composer_link_color")->styleSheet().contains("rgba(1,2,3,4)"));
    EXPECT_TRUE(
        field<QPushButton>("composer_link_gradient_to")->styleSheet().contains("rgba(5,6,7,8)"));
    // A level without an end colour of its own offers the default one.
    EXPECT_TRUE(
        field<QPushButton>("composer_gradient_to")->styleSheet().contains("rgba(80,200,180,255)"));
}

TEST_F(GlyphComposerTest, ATemplateWithoutLevelsShowsNoFormAndInsertsNothing) {
    ASSERT_TRUE(open(write_scene()));
    // The file has a name but no levels, which is accepted as an empty recipe and not treated as
    // an error.
    ASSERT_TRUE(composer->_load_template_from(dir.write("empty.json", "{\"name\": \"Nothing\"}")));
    EXPECT_TRUE(rows().isEmpty());
    // The current level is an optional, so having no level differs from being on level 0.
    EXPECT_FALSE(composer->current_level());
    EXPECT_EQ(composer->level_form(), nullptr);
    EXPECT_TRUE(composer->preview()->nodes().empty());
    const std::string before = status();
    button("Insert into Scene")->click();
    EXPECT_EQ(window.document().shared_nodes()->size(), 4u);
    // Inserting nothing is silent: no message replaces the earlier one, and no undo step is made.
    EXPECT_EQ(status(), before);
    EXPECT_FALSE(window.document().can_undo());

    // Its first level is a root level.
    button("+ Add Level")->click();
    // A level added below another one starts as "angular", but that mode is not offered at the
    // root, so the first level starts as "linear".
    EXPECT_EQ(composer->recipe().levels[0].dist_mode, "linear");
    EXPECT_THAT(rows(), ElementsAre("Root  ×6  Sphere"));
}

TEST_F(GlyphComposerTest, ThePreviewDrawsTheGlyphInTheMiddleOfItsView) {
    ASSERT_TRUE(composer->_load_template_from(template_file(row_of_three())));
    // A fixed size makes the framing independent of how the dialog would lay the view out. The
    // dialog is never shown; grabFramebuffer renders the picture on request.
    composer->preview()->resize(400, 260);
    const QImage image = composer->preview()->grabFramebuffer();
    ASSERT_FALSE(image.isNull());
    // Measures the image and not the widget, since on a high-density screen the picture has more
    // pixels than the 400 by 260 asked for.
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    const QColor corner = image.pixelColor(2, 2);
    // The middle sphere covers the centre; the corner shows the background.
    EXPECT_NE(centre, corner);
}

}  // namespace
}  // namespace solvane
