// The Hyperglyph Generator over the real window: its controls, designs reproduced from their
// seed, insertion through the document and saving the recipe, posed or as generated.
#include "gl/dialogs/hyperglyph_generator_dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "core/glyphs/recipe_limits.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "gl/window/edit_commands.h"
#include "gl/window/glyph_tools.h"
#include "gl/window/node_table.h"
#include "hyperglyph_lab/hyperglyph.h"
#include "support/modal_answer.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;
using ::testing::ElementsAre;

// Drives the real dialog, made by the window's own glyph tools, and compares what it shows, saves
// and inserts with designs computed directly from the same settings. Most tests call fix and then
// regenerate, because saving and inserting work on the design last generated and do nothing before
// there is one. Saving can open a question and a file dialog, so an answer has to be armed before
// the click that opens them. The inserted nodes are read back from the window's document, along
// with the status line, the selection and the undo history.
class HyperglyphGeneratorTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        generator = window.units().glyph_tools->make_hyperglyph_generator();
    }
    // The dialog is destroyed here, while the window whose tools made it still exists.
    void TearDown() override { generator.reset(); }

    template <class Widget>
    Widget* control(const QString& text) const {
        for (Widget* w : generator->findChildren<Widget*>())
            if (w->text() == text) return w;
        // The failure prints the missing label first, because the callers use the returned pointer
        // without checking it.
        ADD_FAILURE() << "no control " << text.toStdString();
        return nullptr;
    }
    // Spin boxes are found by object name, since the text of a spin box is its current value and
    // changes with it.
    QSpinBox* box(const char* name) const { return generator->findChild<QSpinBox*>(name); }
    // A fixed design: Randomize off and these settings.
    void fix(int seed, int levels = 5, int max_nodes = 500) {
        // With Randomize on, Regenerate would draw a seed of its own and show it in the box in
        // place of the one set below.
        control<QCheckBox>("Randomize")->setChecked(false);
        box("hyperglyph_seed")->setValue(seed);
        box("hyperglyph_branch_levels")->setValue(levels);
        box("hyperglyph_max_nodes")->setValue(max_nodes);
    }
    void regenerate() { control<QPushButton>("Regenerate")->click(); }
    static QString info_for(const Hyperglyph& design, const QString& seed_text,
                            std::uint64_t seed) {
        // QString::arg fills the lowest-numbered marker left, so the calls must stay in the order
        // %1 to %5. The last two give, for example, "fixed seed (Randomize off): 42".
        return QString(
                   "%1 nodes &nbsp;|&nbsp; family=%2 &nbsp;|&nbsp; palette=%3 &nbsp;|&nbsp; "
                   "%4: %5")
            .arg(design.nodes.size())
            .arg(QString::fromStdString(design.metadata.geometry_family))
            .arg(QString::fromStdString(design.metadata.palette_scheme))
            .arg(seed_text)
            .arg(seed);
    }

    std::unique_ptr<HyperglyphGeneratorDialog> generator;
};

TEST_F(HyperglyphGeneratorTest, OpensWithItsControlsAndNothingToSaveOrInsert) {
    EXPECT_EQ(generator->windowTitle(), "Hyperglyph Generator");
    EXPECT_EQ(generator->size(), QSize(640, 660));
    EXPECT_EQ(box("hyperglyph_max_nodes")->value(), 500);
    EXPECT_EQ(box("hyperglyph_max_nodes")->minimum(), 2);
    EXPECT_EQ(box("hyperglyph_max_nodes")->maximum(), 20000);
    EXPECT_EQ(box("hyperglyph_max_nodes")->singleStep(), 50);
    EXPECT_EQ(box("hyperglyph_max_nodes")->toolTip(),
              "Upper bound on total node count (a cap, not a target).");
    EXPECT_EQ(box("hyperglyph_branch_levels")->value(), 5);
    EXPECT_EQ(box("hyperglyph_seed")->value(), 42);
    // The largest int, which is the most a QSpinBox can hold.
    EXPECT_EQ(box("hyperglyph_seed")->maximum(), 2147483647);
    // The box is locked because the dialog opens with Randomize checked; unchecking it unlocks the
    // box at once, without a Regenerate.
    EXPECT_FALSE(box("hyperglyph_seed")->isEnabled());
    control<QCheckBox>("Randomize")->setChecked(false);
    EXPECT_TRUE(box("hyperglyph_seed")->isEnabled());
    EXPECT_TRUE(control<QCheckBox>("Idle Motion (rotate_rate)")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("Capture live orientation")->isChecked());
    EXPECT_EQ(generator->info_text(), "No hyperglyph generated yet — click Regenerate.");
    EXPECT_FALSE(control<QPushButton>("Save Recipe…")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("Insert into Scene")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("Insert into Scene")->isDefault());
    EXPECT_FALSE(generator->recipe_to_save());
    EXPECT_FALSE(generator->preview()->settings().show_grid);

    // Nothing to do yet: nothing happens.
    generator->_insert_into_scene();
    // The insertion and the save are called directly because click() does nothing on a disabled
    // button, so the buttons could not show how the methods themselves behave without a design.
    EXPECT_TRUE(window.document().shared_nodes()->empty());
    EXPECT_FALSE(generator->_save_recipe_to(dir / "none.json"));
}

TEST_F(HyperglyphGeneratorTest, TheSameSeedGivesTheSameDesign) {
    fix(42);
    regenerate();
    // Only the seed is named, so the match also requires the generator's defaults to give the same
    // design as the 5 levels and 500 nodes set by fix.
    const Hyperglyph expected = generate_hyperglyph({.seed = 42});
    ASSERT_TRUE(generator->recipe());
    EXPECT_EQ(*generator->recipe(), expected.recipe);
    EXPECT_EQ(generator->recipe()->name, "Hyperglyph_42");
    const QString first_info = generator->info_text();
    EXPECT_EQ(first_info, info_for(expected, "fixed seed (Randomize off)", 42));
    // The sizes must match before the loop, which indexes both lists. Nodes are compared by value,
    // since the preview and the expected design hold separate objects.
    ASSERT_EQ(generator->preview()->nodes().size(), expected.nodes.size());
    for (std::size_t i = 0; i < expected.nodes.size(); ++i)
        EXPECT_EQ(*generator->preview()->nodes()[i], *expected.nodes[i]) << i;
    EXPECT_TRUE(control<QPushButton>("Save Recipe…")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("Insert into Scene")->isEnabled());

    // Generating again with nothing changed must repeat the design, so no state may carry over
    // from one run to the next.
    regenerate();
    EXPECT_EQ(generator->info_text(), first_info);
    EXPECT_EQ(*generator->recipe(), expected.recipe);

    // A random seed shows in the box; with Randomize off again it gives the design back.
    control<QCheckBox>("Randomize")->setChecked(true);
    regenerate();
    const std::uint64_t drawn = generator->seed();
    EXPECT_EQ(static_cast<std::uint64_t>(box("hyperglyph_seed")->value()), drawn);
    // A copy, because the next Regenerate replaces the dialog's recipe.
    const GlyphRecipe random_design = *generator->recipe();
    EXPECT_EQ(random_design, generate_hyperglyph({.seed = drawn}).recipe);
    EXPECT_TRUE(generator->info_text().endsWith(QString("random seed: %1").arg(drawn)));
    // No seed is typed in here: the box still holds the drawn one, and that alone has to bring the
    // design back.
    control<QCheckBox>("Randomize")->setChecked(false);
    regenerate();
    EXPECT_EQ(*generator->recipe(), random_design);
}

TEST_F(HyperglyphGeneratorTest, IdleMotionIsTheDesignsOwnAndCanBeLeftOut) {
    // Levels and node cap differ from the dialog's opening values, so the size check below also
    // shows that both boxes reach the generator.
    fix(7, 4, 300);
    control<QCheckBox>("Idle Motion (rotate_rate)")->setChecked(false);
    regenerate();
    const Hyperglyph still = generate_hyperglyph(
        {.branch_levels = 4, .max_nodes = 300, .seed = 7, .idle_motion = false});
    ASSERT_EQ(generator->preview()->nodes().size(), still.nodes.size());
    for (const NodePtr& node : generator->preview()->nodes())
        EXPECT_EQ(node->rotate_rate_x + node->rotate_rate_y + node->rotate_rate_z, 0.0);
    EXPECT_FALSE(generator->preview()->is_animating());
}

TEST_F(HyperglyphGeneratorTest, ADesignOverTwoThousandNodesWarnsAndAsksBeforeSaving) {
    fix(42, 5, 20000);
    regenerate();
    const Hyperglyph expected = generate_hyperglyph({.max_nodes = 20000, .seed = 42});
    // Guards the premise of the test: at 2,000 nodes or fewer there would be no warning and no
    // question.
    ASSERT_GT(expected.nodes.size(), 2000u);
    EXPECT_EQ(generator->info_text(),
              info_for(expected, "fixed seed (Randomize off)", 42) +
                  "<br><i>Over 2,000 nodes — fine here and in the scene, but heavy to edit in "
                  "the Glyph Composer.</i>");

    // Cancelled at the question: no file dialog follows.
    std::shared_ptr<ModalSeen> after;
    // Armed before the click, since a modal dialog blocks until it is answered. The callback arms
    // a second watcher once the question is met, so a file dialog opening after Cancel would be
    // recorded in after.
    const auto asked =
        answer_next_modal(QMessageBox::Cancel, {}, [&] { after = answer_next_modal(); });
    control<QPushButton>("Save Recipe…")->click();
    EXPECT_TRUE(asked->was_message_box);
    EXPECT_EQ(asked->title, "Large hyperglyph");
    EXPECT_EQ(asked->text, QString("This design expands to about %1 nodes.")
                               .arg(QString::fromStdString(grouped_count(
                                   static_cast<std::int64_t>(expected.nodes.size())))));
    EXPECT_EQ(asked->informative,
              "The recipe file itself stays small, and the glyph renders fine in the scene — but "
              "the Glyph Composer rebuilds the entire tree after every edit, so it will feel "
              "sluggish above a few thousand nodes.\n\nIn the Composer, turn off Auto Preview and "
              "use Preview Now, or lower the per-level Count values, to keep editing responsive.");
    // Lets pending events run, so that a file dialog opened late would still be noticed before the
    // check that none was seen.
    QApplication::processEvents();
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->seen);

    // Saved when confirmed.
    std::shared_ptr<ModalSeen> file_dialog;
    (void)answer_next_modal(QMessageBox::Save, {}, [&] {
        // Armed from inside the first answer because the two dialogs come one after the other: the
        // question takes Save, then the file dialog takes the path.
        file_dialog = answer_next_modal(QMessageBox::Ok, dir / "big.json");
    });
    control<QPushButton>("Save Recipe…")->click();
    ASSERT_TRUE(file_dialog);
    EXPECT_TRUE(file_dialog->was_file_dialog);
    EXPECT_EQ(file_dialog->title, "Save Glyph Recipe");
    EXPECT_EQ(load_recipe(dir / "big.json"), *generator->recipe_to_save());
}

TEST_F(HyperglyphGeneratorTest, ASmallDesignSavesWithoutAskingAsGeneratedOrAsPosed) {
    fix(42);
    regenerate();
    // At this size no question comes first, so the single answer armed below goes to the file
    // dialog.
    ASSERT_LE(generator->preview()->nodes().size(), 2000u);
    const auto seen = answer_next_modal(QMessageBox::Ok, dir / "small.json");
    control<QPushButton>("Save Recipe…")->click();
    EXPECT_TRUE(seen->was_file_dialog);
    // Nothing has turned yet: the posed recipe is the generated one.
    EXPECT_EQ(load_recipe(dir / "small.json"), *generator->recipe());
    EXPECT_EQ(status(), "Hyperglyph Generator: saved recipe (live orientation) to " +
                            (dir / "small.json").string() +
                            " — open it with Tools > Glyph Composer > Load Template");

    // The preview's animation turns nodes in place; the first node met on each level poses it.
    const NodeList& shown = generator->preview()->nodes();
    // Finds the first node of a level in list order, passing over links, to match the node whose
    // rotation the saved recipe takes for that level.
    const auto first_of_level = [&](std::int64_t level) {
        for (const NodePtr& node : shown)
            if (node->branch_level == level && node->type != NODE_TYPE_LINK) return node;
        return NodePtr{};
    };
    // The pointers are shared with the preview, so this turns the shown nodes themselves. Both
    // angles lie beyond a full turn to exercise the folding.
    first_of_level(1)->rotate_x = 725.0;
    first_of_level(2)->rotate_z = -400.0;
    ASSERT_TRUE(generator->_save_recipe_to(dir / "posed.json"));
    // Every node starts with its level's rotation; the turned ones come back folded.
    GlyphRecipe posed = *generator->recipe();
    // The recipe's levels are indexed by branch level. 725 less two full turns is 5, and -400 plus
    // two full turns is 320, so negative angles come back positive.
    posed.levels[1].rotate_x = 5.0;
    posed.levels[2].rotate_z = 320.0;
    EXPECT_EQ(load_recipe(dir / "posed.json"), posed);

    control<QCheckBox>("Capture live orientation")->setChecked(false);
    ASSERT_TRUE(generator->_save_recipe_to(dir / "plain.json"));
    // The preview's nodes are still turned, so only the unchecked box can account for the
    // generated rotations being saved.
    EXPECT_EQ(load_recipe(dir / "plain.json"), *generator->recipe());
    EXPECT_EQ(status(), "Hyperglyph Generator: saved recipe to " + (dir / "plain.json").string() +
                            " — open it with Tools > Glyph Composer > Load Template");

    const auto failed = answer_next_modal();
    // The folder does not exist and is not created: the save reports the failure in a message box
    // and returns false.
    EXPECT_FALSE(generator->_save_recipe_to(dir / "no-folder" / "x.json"));
    EXPECT_EQ(failed->title, "Save failed");
    EXPECT_FALSE(failed->text.isEmpty());
}

TEST_F(HyperglyphGeneratorTest, InsertAddsTheDesignWithFreshIdsUnderTheSelectionInOneUndoStep) {
    ASSERT_TRUE(open(write_scene()));
    fix(42, 3, 60);
    regenerate();
    const GlyphRecipe recipe = *generator->recipe();
    const auto count = static_cast<std::size_t>(recipe_node_count(recipe));

    // At the top level the design spins exactly as in the preview.
    control<QPushButton>("Insert into Scene")->click();
    // The opened scene has 4 nodes, so the design fills the rows from 4 on, with ids from 5: row 4
    // + i holds id 5 + i.
    ASSERT_EQ(window.document().shared_nodes()->size(), 4 + count);
    const NodeList preview(generator->preview()->nodes().begin(),
                           generator->preview()->nodes().end());
    for (std::size_t i = 0; i < count; ++i) {
        const Node& inserted = *(*window.document().shared_nodes())[4 + i];
        EXPECT_EQ(inserted.id, static_cast<std::int64_t>(5 + i));
        EXPECT_EQ(inserted.branch_level, preview[i]->branch_level);
        EXPECT_EQ(inserted.rotate_rate_x, preview[i]->rotate_rate_x);
        EXPECT_EQ(inserted.rotate_rate_y, preview[i]->rotate_rate_y);
        EXPECT_EQ(inserted.rotate_rate_z, preview[i]->rotate_rate_z);
    }
    EXPECT_THAT(selected_ids(), ElementsAre(5));
    // The last id is 4 + count; a design of 60 nodes would read "ids 5-64".
    EXPECT_EQ(status(), QString("Hyperglyph Generator: inserted %1 nodes (parent=0, ids 5-%2)")
                            .arg(count)
                            .arg(4 + count)
                            .toStdString());
    EXPECT_EQ(window.document().undo_text(), "Undo Insert Hyperglyph");

    // Under a selected node the levels shift, and so does the motion drawn for them.
    window.node_table()->select_by_ids({3});
    control<QPushButton>("Insert into Scene")->click();
    const auto first = static_cast<std::int64_t>(5 + count);
    // Ids up to 4 + count are taken, so the second copy starts at 5 + count. The seed is passed
    // again because the motion is drawn anew for the shifted levels.
    const NodeList expected = hyperglyph_nodes(recipe, 42, true, first, 3, 2);
    ASSERT_EQ(window.document().shared_nodes()->size(), 4 + 2 * count);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(*(*window.document().shared_nodes())[4 + count + i], *expected[i]) << i;
    EXPECT_THAT(selected_ids(), ElementsAre(first));

    // One undo removes the whole second copy and restores the selection that stood before it, node
    // 3; the next removes the first copy.
    window.units().edits->_undo();
    EXPECT_EQ(window.document().shared_nodes()->size(), 4 + count);
    EXPECT_THAT(selected_ids(), ElementsAre(3));
    window.units().edits->_undo();
    EXPECT_EQ(window.document().shared_nodes()->size(), 4u);
}

}  // namespace
}  // namespace solvane
