// File > Save Selection As through the real window: its options dialog, the files it writes
// and what it says.
#include "gl/window/selection_save_command.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <QRadioButton>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/editing/node_editing.h"
#include "core/files/csv_reader.h"
#include "core/spatial/scene.h"
#include "gl/dialogs/save_selection_dialog.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/playback/channel_playback.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using test::path;
using test::read_file;

// Runs the export of selected nodes end to end in a test window: a scene is opened, nodes are
// selected, the command runs, and the status line and the written files are compared with expected
// values. The fixture swaps the command's two interactive steps for callbacks, which must be
// installed before the command runs and stay in place until replaced. Tests that need no dialog
// call the save step with a target path instead. A derived fixture puts channel files beside the
// scene, to check which companion files an export writes, replaces or leaves alone.
class SelectionSaveTest : public test::WindowTest {
  protected:
    SelectionSaveCommand& command() { return *window.units().selection_save; }
    void select(const std::vector<std::int64_t>& ids) { window.selection().select(ids); }

    // Answers the options dialog with `policy` (after letting the test look at it) and the
    // file dialog with `target`.
    void answer(DetachPolicy policy, const path& target,
                std::function<void(SaveSelectionDialog&)> look = {}) {
        // The policy and the look callback are captured by copy because this runs later, inside
        // the command, after answer() has returned.
        command()._run_options = [policy, look](SaveSelectionDialog& dialog) {
            QRadioButton* button = policy == DETACH_ANCESTORS ? dialog.ancestors_button()
                                   : policy == DETACH_RAW     ? dialog.raw_button()
                                                              : dialog.bake_button();
            // The button is clicked before the look callback runs, so a test that inspects the
            // dialog sees the options and preview of the chosen policy, not the initial ones.
            button->click();
            if (look) look(dialog);
            return true;
        };
        // Records the path the command proposes before handing back the target, so a test can
        // check the suggestion even when it returns an empty target.
        command()._choose_file = [this, target](const path& start) {
            offered = start;
            return target;
        };
    }

    // Start path the command last passed to the file dialog. It stays empty until that dialog is
    // asked for, which lets a test prove that the dialog was never reached.
    path offered;
};

TEST_F(SelectionSaveTest, TheEntryIsEnabledExactlyWhileSomethingIsSelected) {
    QAction* entry = action("Save Se&lection As…");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->shortcut(), QKeySequence("Ctrl+Alt+S"));
    EXPECT_FALSE(entry->isEnabled());
    ASSERT_TRUE(open(write_scene()));
    EXPECT_FALSE(entry->isEnabled());
    select({3});
    EXPECT_TRUE(entry->isEnabled());
    window.selection().clear();
    EXPECT_FALSE(entry->isEnabled());
    select({2, 4});
    EXPECT_TRUE(entry->isEnabled());
    ASSERT_TRUE(open(write_scene()));  // a new scene starts with nothing selected
    EXPECT_FALSE(entry->isEnabled());

    // Called directly because the entry is disabled by now. No answers are installed, so the
    // command has to stop at its own check of the selection before it reaches either dialog.
    command()._save_selection_as();
    EXPECT_EQ(status(), "Select one or more nodes first.");
}

// Glyph 3 hangs under glyph 2 at x = 5 and spins: under each policy the file holds what the
// core's export builds, and the status line says what the export changed.
TEST_F(SelectionSaveTest, EachPolicyWritesWhatTheExportBuilds) {
    // The ids are the ones expected in the written file, in file order. They are not the
    // selection, which is glyph 3 alone in each case.
    struct Case {
        const char* name;
        DetachPolicy policy;
        std::vector<std::int64_t> ids;
        std::string message;
    };
    // Selecting glyph 3 also brings the World row, node 1, so bake and raw save 2 nodes and
    // re-root one. Keeping ancestors adds glyph 2, which makes 3 nodes with nothing re-rooted, and
    // its text is what causes a tag file to be written in that case only.
    const std::vector<Case> cases = {
        {"bake",
         DETACH_BAKE,
         {1, 3},
         "Saved 2 node(s) to part_node.csv — 1 re-rooted, 1 with motion rates now moving in world "
         "space."},
        {"ancestors",
         DETACH_ANCESTORS,
         {1, 2, 3},
         "Saved 3 node(s) to part_node.csv (+ tags to part_tag.csv)."},
        {"raw",
         DETACH_RAW,
         {1, 3},
         "Saved 2 node(s) to part_node.csv — 1 re-rooted, 1 with motion rates now moving in world "
         "space."},
    };
    const path scene_file = write_scene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reopening the file drops the rotation made for the previous case, so the edits don't add
        // up from case to case.
        ASSERT_TRUE(open(scene_file));
        // The rotated parent makes the bake differ from the authored values.
        window.document().edit(
            {find_node(window.document().nodes(), 2)}, [](Node& n) { n.rotate_z = 90.0; },
            EditKind::Placement, "Rotate");
        select({3});
        // Each case gets its own folder. In a shared one, the raw case would find the part_tag.csv
        // left by the ancestors case, and its message would report an emptied tag file.
        const path target = dir / c.name / "part_node.csv";
        std::filesystem::create_directories(target.parent_path());
        ExportOptions options{.detach = c.policy};
        // Built from the live scene after the rotation, so the expected nodes and the command's
        // export start from the same state. Moving this above the edit would compare against an
        // unrotated parent.
        const SelectionExport expected = build_selection(*window.document().scene(), {3}, options);
        // The captures are references to this iteration's locals. That holds because the command
        // runs before the iteration ends and the next one installs a new answer before running it
        // again.
        answer(c.policy, target, [&](SaveSelectionDialog& dialog) {
            EXPECT_EQ(dialog.options().detach, c.policy);
            EXPECT_EQ(dialog.preview_text().toStdString(), describe_plan(expected.plan, 1));
            EXPECT_TRUE(dialog.save_enabled());
            EXPECT_FALSE(dialog.channels_box()->isEnabled());
        });
        command()._save_selection_as();
        EXPECT_EQ(status(), c.message);

        const NodeList written = load_node_csv(target);
        // An assertion that stops the test, because the loop below uses one index for both lists.
        ASSERT_EQ(written.size(), expected.nodes.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(written[i]->id, c.ids[i]);
            EXPECT_EQ(written[i]->id, expected.nodes[i]->id);
            EXPECT_EQ(written[i]->parent_id, expected.nodes[i]->parent_id);
            // Placement is compared with a tolerance because the written values have been through
            // CSV text, while the expected ones come straight from memory.
            EXPECT_NEAR(written[i]->translate_x, expected.nodes[i]->translate_x, 1e-6);
            EXPECT_NEAR(written[i]->translate_y, expected.nodes[i]->translate_y, 1e-6);
            EXPECT_NEAR(written[i]->rotate_z, expected.nodes[i]->rotate_z, 1e-6);
        }
        // Under a parent turned a quarter, only the bake moves glyph 3 off its authored x = 5.
        const NodePtr three = find_node(written, 3);
        ASSERT_NE(three, nullptr);
        // Both detaching policies leave glyph 3 with parent 0, not under the World row's id 1.
        // Only the ancestors policy writes glyph 2, so only there can the old parent id still
        // resolve.
        EXPECT_EQ(three->parent_id, c.policy == DETACH_ANCESTORS ? 2 : 0);
        // Sum of the distances from x = 5 and y = 0. With a parent at the origin, a quarter turn
        // takes (5, 0) to (0, 5) or (0, -5), which gives 5 + 5 = 10, far above the bake's
        // threshold. An untouched position gives 0.
        const double off_authored =
            std::abs(three->translate_x - 5.0) + std::abs(three->translate_y);
        if (c.policy == DETACH_BAKE)
            EXPECT_GT(off_authored, 1e-3);
        else
            EXPECT_LT(off_authored, 1e-9);
    }
}

TEST_F(SelectionSaveTest, TheDialogPreviewsEveryOptionAndRefusesAnEmptyPlan) {
    ASSERT_TRUE(open(write_scene()));
    Scene& scene = *window.document().scene();
    // The dialog is built directly and never shown; the clicks below drive it. The last argument
    // says whether channels can be included, and the world_only dialog below passes true for
    // contrast.
    SaveSelectionDialog dialog(scene, {2}, &window, false);
    EXPECT_EQ(dialog.windowTitle(), "Save Selection");
    EXPECT_EQ(dialog.preview_text().toStdString(), describe_plan(plan_selection(scene, {2}), 1));
    // Both boxes start checked, so one click turns each of them off.
    dialog.descendants_box()->click();
    dialog.world_box()->click();
    const ExportOptions bare{.include_descendants = false, .include_world_row = false};
    EXPECT_EQ(dialog.options().include_descendants, false);
    EXPECT_EQ(dialog.options().include_world_row, false);
    // By default glyph 2 brings its child 3 and the World row, 3 nodes in all. With both options
    // off only glyph 2 itself remains.
    EXPECT_EQ(dialog.plan().count, 1U);
    EXPECT_EQ(dialog.preview_text().toStdString(),
              describe_plan(plan_selection(scene, {2}, bare), 1));
    EXPECT_FALSE(dialog.include_channels());
    EXPECT_EQ(dialog.channels_box()->toolTip(), "This scene has no channel animation loaded.");

    // The World row alone is nothing to export.
    SaveSelectionDialog world_only(scene, {1}, &window, true);
    EXPECT_FALSE(world_only.save_enabled());
    EXPECT_EQ(world_only.preview_text(), "Nothing to save — select one or more glyphs first.");
    EXPECT_TRUE(world_only.include_channels());

    select({1});
    // This answer accepts the options dialog whether or not its save button is enabled, so the
    // refusal checked below has to come from the command and not from the button.
    answer(DETACH_BAKE, dir / "never_node.csv");
    command()._save_selection_as();
    EXPECT_EQ(status(), "Nothing to save — the selection holds no exportable nodes.");
    EXPECT_TRUE(offered.empty());  // no file dialog
    EXPECT_FALSE(std::filesystem::exists(dir / "never_node.csv"));
}

TEST_F(SelectionSaveTest, TheDefaultNameFollowsTheOpenFile) {
    struct Case {
        const char* open;
        const char* suggested;
    };
    // A name ending in _node gets _selection inserted before that suffix, and digits after it are
    // dropped: storm_hl_node20250102030405.csv keeps the stem storm_hl. A name without the suffix,
    // such as scene.csv, gains all of _selection_node. The extension keeps its case, as .CSV
    // shows.
    for (const Case& c : std::vector<Case>{
             {"storm_hl_node.csv", "storm_hl_selection_node.csv"},
             {"scene.csv", "scene_selection_node.csv"},
             {"storm_hl_node20250102030405.csv", "storm_hl_selection_node.csv"},
             {"Region_node.CSV", "Region_selection_node.CSV"},
         }) {
        SCOPED_TRACE(c.open);
        ASSERT_TRUE(open(write_scene(c.open)));
        EXPECT_EQ(command()._selection_default_name(), dir / c.suggested);
        select({2});
        // The empty target means no file is chosen. Only the path offered to the file dialog
        // matters here, and a selection is needed for the command to get that far.
        answer(DETACH_BAKE, {});
        command()._save_selection_as();
        EXPECT_EQ(offered, dir / c.suggested);
    }
    ASSERT_TRUE(open(write_scene()));
    // With the opened content replaced by nothing, the suggestion falls back to the stem hl
    // instead of using the last opened file's name.
    window.document().replace({});
    EXPECT_EQ(command()._selection_default_name().filename(), "hl_selection_node.csv");
}

// The file dialog asked once about replacing the node file; its tag companion goes with it, so
// a reopened export never shows a stale companion's tags.
TEST_F(SelectionSaveTest, TheTagCompanionIsWrittenWheneverItsNameCanBeUsed) {
    ASSERT_TRUE(open(write_scene()));
    // Taken before any export and compared after all of them. Saving a selection writes a copy, so
    // the document must keep its own path, its stamped flag and the state of its Save entry.
    const auto path_before = window.document().file().path;
    const bool stamped_before = window.document().file().stamped;
    const bool save_before = action("&Save")->isEnabled();
    const ExportOptions options;
    // An empty tag_file means that no companion may exist after the save, which differs from a
    // companion holding only its header line.
    struct Case {
        const char* name;
        std::vector<std::int64_t> ids;
        const char* file;
        std::string message;
        std::optional<std::string> tag_file;  // what the companion holds after the save
        std::string text_of_2;                // glyph 2's text when the export is reopened
    };
    // These take the names of the companions of old_node.csv and stale_node.csv. The first must be
    // overwritten with current text. The second must be cut down to its header, because glyph 4
    // has no text to put there.
    dir.write("old_tag.csv", "id,table_id,record_id,title\n0,0,2,stale\n");
    dir.write("stale_tag.csv", "id,table_id,record_id,title\n0,0,4,deleted tag\n");
    // Glyph 2 saves 3 nodes (the World row, itself and child 3) and glyph 4 saves 2. In the
    // Region.csv case the name yields no companion, yet glyph 2 still reads back as "red one", so
    // the node file carries the text itself.
    for (const Case& c : std::vector<Case>{
             {"tags",
              {2},
              "Region_node.csv",
              "Saved 3 node(s) to Region_node.csv (+ tags to Region_tag.csv).",
              "id,table_id,record_id,title\r\n0,0,2,red one\r\n",
              "red one"},
             {"no tag text", {4}, "quiet_node.csv", "Saved 2 node(s) to quiet_node.csv.", {}, ""},
             {"no node suffix",
              {2},
              "Region.csv",
              "Saved 3 node(s) to Region.csv (tags skipped: name doesn't end in 'node').",
              {},
              "red one"},
             {"existing tag file",
              {2},
              "old_node.csv",
              "Saved 3 node(s) to old_node.csv (+ tags to old_tag.csv).",
              "id,table_id,record_id,title\r\n0,0,2,red one\r\n",
              "red one"},
             {"existing tag file, no tags",
              {4},
              "stale_node.csv",
              "Saved 2 node(s) to stale_node.csv (no tags: emptied stale_tag.csv).",
              "id,table_id,record_id,title\r\n",
              ""},
         }) {
        SCOPED_TRACE(c.name);
        select(c.ids);
        EXPECT_TRUE(command()._save_selection_to(dir / c.file, options, false));
        EXPECT_EQ(status(), c.message);
        // Empty when the file name doesn't end in node. Region.csv depends on this: Region_tag.csv
        // already exists from the first case, so a path returned here would fail the check that no
        // companion exists.
        const auto tag = companion_tag_path(dir / c.file);
        if (c.tag_file) {
            ASSERT_TRUE(tag);
            // Compares whole contents, line endings included. The seeded files use bare newlines
            // while the export writes carriage returns too, so a file left as it was cannot match.
            EXPECT_EQ(read_file(*tag), *c.tag_file);
        } else if (tag) {
            EXPECT_FALSE(std::filesystem::exists(*tag));
        }
        const NodeList back = load_node_csv(dir / c.file);
        for (const NodePtr& node : back) {
            EXPECT_EQ(node->text, node->id == 2 ? c.text_of_2 : "") << node->id;
        }
    }
    EXPECT_EQ(window.document().file().path, path_before);
    EXPECT_EQ(window.document().file().stamped, stamped_before);
    EXPECT_EQ(action("&Save")->isEnabled(), save_before);
}

// Glyph 2 is on channel 1 (tracks 1 and 2); glyph 4 on none.
class SelectionChannelTest : public SelectionSaveTest {
  protected:
    // Writes the channel files next to the scene so that opening it finds them. Column ch3 has no
    // row in the map, so an export that reports 2 tracks has left the unused third one out.
    path channel_scene() {
        dir.write("anim/hl_ch-map.csv",
                  "channel_id,track_id,attribute\n1,1,color_g\n1,2,scale_x\n");
        dir.write("anim/hl_ch-tracks.csv", "frame,ch1,ch2,ch3\n0,0,1,7\n1,100,2,7\n2,200,3,7\n");
        return dir.write("anim/scene.csv",
                         test::with_column(test::still_scene(), "ch_input_id", "1"));
    }
};

TEST_F(SelectionChannelTest, TheChannelSubsetLoadsBackAndPlays) {
    ASSERT_TRUE(open(channel_scene()));
    select({2});
    // A folder of its own, because the export withholds channels from a folder that already holds
    // other channel files.
    const path target = dir / "region" / "Region_node.csv";
    std::filesystem::create_directories(target.parent_path());
    answer(DETACH_BAKE, target, [](SaveSelectionDialog& dialog) {
        EXPECT_TRUE(dialog.channels_box()->isEnabled());
        EXPECT_TRUE(dialog.include_channels());
    });
    command()._save_selection_as();
    EXPECT_EQ(status(), "Saved 3 node(s) to Region_node.csv (+ 1 channel(s), 2 track(s)).");
    EXPECT_TRUE(std::filesystem::exists(dir / "region" / "Region_ch-map.csv"));
    EXPECT_TRUE(std::filesystem::exists(dir / "region" / "Region_ch-tracks.csv"));
    EXPECT_EQ(window.document().file().path, dir / "anim" / "scene.csv");

    ASSERT_TRUE(open(target));
    EXPECT_EQ(status(), "Loaded 3 nodes from Region_node.csv | channels: 3 frames");
    // Frame 2 is the row "2,200,3,7". Track 1 drives color_g and gives 200, and track 2 drives
    // scale_x and gives 3, so the exported map and tracks must still agree with each other.
    window.units().playback->_ch_apply_and_show_frame(2);
    EXPECT_EQ(find_node(window.document().nodes(), 2)->color_g, 200);
    EXPECT_DOUBLE_EQ(find_node(window.document().nodes(), 2)->scale_x, 3.0);
}

// An earlier export of the same name left a full set: both kinds of companion are replaced.
TEST_F(SelectionChannelTest, AnEarlierExportsTagAndChannelFilesAreReplacedTogether) {
    ASSERT_TRUE(open(channel_scene()));
    // The old map sends channel 1 to color_b, while the scene's map uses color_g. Finding color_g
    // after the save therefore shows that the file was rewritten.
    dir.write("region/Region_ch-map.csv", "channel_id,track_id,attribute\n1,1,color_b\n");
    dir.write("region/Region_ch-tracks.csv", "frame,ch1\n0,5\n");
    dir.write("region/Region_tag.csv", "id,table_id,record_id,title\n0,0,2,old title\n");
    // The channel scene's glyph 2 has no text of its own, so without this edit there would be no
    // new tag to write over the old title.
    window.document().edit(
        {find_node(window.document().nodes(), 2)}, [](Node& n) { n.text = "new title"; },
        EditKind::Text, "Text");
    select({2});
    EXPECT_TRUE(command()._save_selection_to(dir / "region" / "Region_node.csv", {}, true));
    EXPECT_EQ(status(),
              "Saved 3 node(s) to Region_node.csv (+ tags to Region_tag.csv) (+ 1 channel(s), 2 "
              "track(s)).");
    EXPECT_EQ(read_file(dir / "region" / "Region_tag.csv"),
              "id,table_id,record_id,title\r\n0,0,2,new title\r\n");
    EXPECT_NE(read_file(dir / "region" / "Region_ch-map.csv").find("color_g"), std::string::npos);

    ASSERT_TRUE(open(dir / "region" / "Region_node.csv"));
    EXPECT_EQ(find_node(window.document().nodes(), 2)->text, "new title");
}

TEST_F(SelectionChannelTest, ChannelFilesAlreadyInTheFolderAreNeverReplaced) {
    ASSERT_TRUE(open(channel_scene()));
    const std::string map_before = read_file(dir / "anim" / "hl_ch-map.csv");
    const std::string tracks_before = read_file(dir / "anim" / "hl_ch-tracks.csv");
    struct Case {
        const char* name;
        std::vector<std::int64_t> ids;
        path target;
        std::string message;
    };
    // A map under another name, with no tracks file beside it, is already enough to keep channels
    // out of this folder.
    dir.write("other/x_ch-map.csv", "channel_id,track_id,attribute\n9,9,color_r\n");
    // In the first three cases the nodes are saved and only the channels are withheld, so the save
    // still returns true. Glyph 4 is bound to no channel, so its message doesn't mention channels
    // even though the folder has channel files.
    for (const Case& c : std::vector<Case>{
             // Its outputs would be hl_ch-map.csv and hl_ch-tracks.csv: the scene's own.
             {"the scene's own files",
              {2},
              dir / "anim" / "hl_node.csv",
              "Saved 3 node(s) to hl_node.csv (channels not written: folder already has channel "
              "files — save the selection into its own folder)."},
             {"beside the scene",
              {2},
              dir / "anim" / "part_node.csv",
              "Saved 3 node(s) to part_node.csv (channels not written: folder already has channel "
              "files — save the selection into its own folder)."},
             {"another scene's folder",
              {2},
              dir / "other" / "y_node.csv",
              "Saved 3 node(s) to y_node.csv (channels not written: folder already has channel "
              "files — save the selection into its own folder)."},
             {"bound to no channel",
              {4},
              dir / "anim" / "four_node.csv",
              "Saved 2 node(s) to four_node.csv."},
         }) {
        SCOPED_TRACE(c.name);
        select(c.ids);
        EXPECT_TRUE(command()._save_selection_to(c.target, ExportOptions{}, true));
        EXPECT_EQ(status(), c.message);
        // Checked after each case, so the trace names the target that changed the scene's own
        // files.
        EXPECT_EQ(read_file(dir / "anim" / "hl_ch-map.csv"), map_before);
        EXPECT_EQ(read_file(dir / "anim" / "hl_ch-tracks.csv"), tracks_before);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "other" / "y_ch-map.csv"));
    // The original still opens with its channels.
    ASSERT_TRUE(open(dir / "anim" / "scene.csv"));
    EXPECT_EQ(status(), "Loaded 4 nodes from scene.csv | channels: 3 frames");
}

TEST_F(SelectionSaveTest, AFailedWriteSaysSoAndLeavesTheSceneAlone) {
    ASSERT_TRUE(open(write_scene()));
    select({2});
    // The save step doesn't create folders, so a missing parent makes the write fail. Tests that
    // expect success create the target's folder first.
    EXPECT_FALSE(command()._save_selection_to(dir / "missing" / "deeper" / "x_node.csv",
                                              ExportOptions{}, false));
    // Only the prefix is fixed; the rest of the message is left open and printed if the check
    // fails.
    EXPECT_TRUE(status().starts_with("Save Selection error: ")) << status();
    EXPECT_EQ(window.document().file().path, dir / "scene_node.csv");
}

}  // namespace
}  // namespace solvane
