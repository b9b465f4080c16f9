/*
 * Tests the undo history of a node list: which entry undo and redo act on, when the list counts as
 * saved, how the memory bound discards entries, and what becomes of the selections and files tied
 * to an entry. A change is made on the list before it is pushed, so push only stores it. Undo and
 * redo then alter the list passed in, which must be in the state the entry expects, and return the
 * entry, or null when there is none.
 */
#include "core/editing/scene_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_nodes.h"

namespace solvane {
namespace {

using test::make_node;

// Sets translate_x of the first record, as one recorded gesture.
SceneChange move_first(NodeList& nodes, double x, std::string label = "Move") {
    // Changes the list as well as describing the change, so the result is ready to push. Moving to
    // the value already there gives a change without edits.
    EditRecorder recorder;
    recorder.before(nodes, 0);
    nodes[0]->translate_x = x;
    return SceneChange{.label = std::move(label), .steps = {recorder.finish(nodes)}};
}

TEST(SceneHistory, UndoAndRedoWalkTheEntriesWithTheirLabels) {
    NodeList nodes{make_node(1, 0)};
    SceneHistory history;
    history.push(move_first(nodes, 1.0, "A"));
    history.push(move_first(nodes, 2.0, "B"));
    EXPECT_EQ(history.undo_label(), "B");
    EXPECT_EQ(history.redo_label(), "");

    struct Step {
        const char* action;
        std::string undo_label, redo_label;
        double x;
    };
    const Step steps[] = {
        {"undo", "A", "B", 1.0}, {"undo", "", "A", 0.0},  {"redo", "A", "B", 1.0},
        {"redo", "B", "", 2.0},  {"undo", "A", "B", 1.0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        const SceneChange* entry =
            std::string(step.action) == "undo" ? history.undo(nodes, {}) : history.redo(nodes);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(history.undo_label(), step.undo_label);
        EXPECT_EQ(history.redo_label(), step.redo_label);
        EXPECT_EQ(nodes[0]->translate_x, step.x);
    }
}

TEST(SceneHistory, NothingToUndoOrRedo) {
    NodeList nodes{make_node(1, 0)};
    SceneHistory history;
    history.push(SceneChange{.label = "Nothing"});
    EXPECT_EQ(history.size(), 0u) << "empty changes are not entries";
    EXPECT_EQ(history.undo(nodes, {}), nullptr);
    EXPECT_EQ(history.redo(nodes), nullptr);
    history.push(move_first(nodes, 1.0));
    EXPECT_NE(history.undo(nodes, {}), nullptr);
    EXPECT_EQ(history.undo(nodes, {}), nullptr);
    EXPECT_FALSE(history.can_undo());
    EXPECT_EQ(nodes[0]->translate_x, 0.0);
}

TEST(SceneHistory, APushDropsWhatCouldHaveBeenRedone) {
    NodeList nodes{make_node(1, 0)};
    SceneHistory history;
    history.push(move_first(nodes, 1.0, "A"));
    history.push(move_first(nodes, 2.0, "B"));
    history.undo(nodes, {});
    // Measured while B waits for redo, so undone entries count as well. C records the same kind of
    // edit with a label of the same length, and swapping it for B leaves the total unchanged.
    const std::size_t bytes_with_b = history.memory_bytes();
    history.push(move_first(nodes, 3.0, "C"));
    EXPECT_FALSE(history.can_redo());
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.memory_bytes(), bytes_with_b) << "C takes the place of B";
    history.undo(nodes, {});
    EXPECT_EQ(history.undo_label(), "A");
    EXPECT_EQ(history.redo_label(), "C");
    EXPECT_EQ(nodes[0]->translate_x, 1.0);
}

// Actions: e edit (push), u undo, r redo, s save (mark clean), c clear. `clean` holds the
// expected is_clean() after each action.
TEST(SceneHistory, CleanMarkFollowsTheSavedState) {
    struct Case {
        const char* name;
        std::string actions;
        std::string clean;
    };
    // In "eueu" the second edit drops the first from the redo tail, yet undoing it still reaches
    // the loaded state, so the list is clean. In "esueur" the save came after the first edit; once
    // that entry is dropped, neither undo nor redo can reach the saved state, and the list stays
    // unclean.
    const Case cases[] = {
        {"back to the loaded state and forward again", "euur", "0110"},
        {"saved after an edit", "eseuur", "010101"},
        {"an edit after undoing to the saved state keeps it", "eueu", "0101"},
        {"the saved state's entry dropped with the redo tail", "esueur", "010000"},
        {"clearing gives a clean state", "esuec", "01001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.actions.size(), c.clean.size());
        NodeList nodes{make_node(1, 0)};
        SceneHistory history;
        double x = 0.0;
        for (std::size_t i = 0; i < c.actions.size(); ++i) {
            switch (c.actions[i]) {
                case 'e':
                    // Counting x up gives each edit a new value; repeating one could record
                    // nothing, and push ignores an empty change.
                    history.push(move_first(nodes, ++x));
                    break;
                case 'u':
                    history.undo(nodes, {});
                    break;
                case 'r':
                    history.redo(nodes);
                    break;
                case 's':
                    history.mark_clean();
                    break;
                default:
                    history.clear();
            }
            EXPECT_EQ(history.is_clean(), c.clean[i] == '1') << "after action " << i;
        }
    }
}

TEST(SceneHistory, TheMemoryBoundDropsTheOldestEntriesButNeverTheNewest) {
    NodeList nodes{make_node(1, 0)};
    // Measures one entry with a sample edit; the next line takes that edit back by hand, so that
    // the history starts from 0.0.
    const std::size_t entry = move_first(nodes, 0.5).memory_bytes();
    nodes[0]->translate_x = 0.0;
    // Room for two and a half entries: the third push goes over the limit and drops the oldest,
    // and after five pushes entries 4 and 5 remain.
    SceneHistory history(entry * 5 / 2);
    for (int i = 1; i <= 5; ++i) history.push(move_first(nodes, i, std::to_string(i)));
    EXPECT_EQ(history.size(), 2u);
    EXPECT_EQ(history.memory_bytes(), 2 * entry);
    EXPECT_EQ(history.undo_label(), "5");
    history.undo(nodes, {});
    history.undo(nodes, {});
    EXPECT_FALSE(history.can_undo()) << "entries 1 to 3 are gone";
    EXPECT_EQ(nodes[0]->translate_x, 3.0);
    EXPECT_FALSE(history.is_clean()) << "the loaded state cannot be reached again";

    NodeList many;
    for (int id = 1; id <= 100; ++id) many.push_back(make_node(id, 0));
    SceneChange large{.label = "Delete", .steps = {removal_step(many, {0, 1, 2, 3, 4, 5, 6, 7})}};
    // Makes sure the change is over the limit on its own, or the checks below would not test the
    // exception for the newest entry.
    ASSERT_GT(large.memory_bytes(), history.byte_limit());
    apply_change(many, large);
    // Entries 4 and 5 are both undone by now, so this push discards them with the redo tail, and
    // the history goes on with `many` instead of `nodes`.
    history.push(std::move(large));
    EXPECT_EQ(history.size(), 1u) << "the newest entry stays, however large";
    EXPECT_GT(history.memory_bytes(), history.byte_limit());
    EXPECT_EQ(history.undo(many, {})->label, "Delete");
    EXPECT_EQ(many.size(), 100u);
}

TEST(SceneHistory, UndoAndRedoHandBackTheSelections) {
    NodeList nodes{make_node(1, 0), make_node(2, 0)};
    SceneHistory history;
    SceneChange change = move_first(nodes, 4.0);
    change.selection_before = {1};
    change.selection_after = {1};
    history.push(std::move(change));

    // The selection passed here replaces the stored selection_after, so the redo that follows
    // hands back {1, 2} instead of the {1} that was pushed.
    const SceneChange* undone = history.undo(nodes, std::vector<std::int64_t>{1, 2});
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->selection_before, (std::vector<std::int64_t>{1}));
    const SceneChange* redone = history.redo(nodes);
    ASSERT_NE(redone, nullptr);
    EXPECT_EQ(redone->selection_after, (std::vector<std::int64_t>{1, 2}))
        << "the selection as it was when undone";

    undone = history.undo(nodes);
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->selection_after, (std::vector<std::int64_t>{1, 2}))
        << "kept when undo is given no selection";
}

}  // namespace
}  // namespace solvane

namespace solvane {
namespace {

// A file an entry wrote follows the entry: parked by undo, back with redo, gone with an entry
// that can no longer be redone, and at the end of the history where the saved state has it.
TEST(SceneHistory, WrittenFilesFollowTheirEntries) {
    test::TempDir dir;
    const auto written = [&](const char* name) {
        return dir.write(std::string("media/") + name, "png");
    };
    auto with_file = [](SceneChange change, const std::filesystem::path& file) {
        change.written_files.push_back(file);
        return change;
    };
    NodeList nodes{make_node(1, 0)};
    {
        SceneHistory history;
        const auto map = written("zz_map.png");
        history.push(with_file(move_first(nodes, 1.0, "Fetch"), map));
        ASSERT_NE(history.undo(nodes, {}), nullptr);
        EXPECT_FALSE(std::filesystem::exists(map));
        EXPECT_EQ(test::read_file(parked_file_path(map)), "png");
        EXPECT_EQ(parked_file_path(map).filename(), ".zz_map.png.undone");
        ASSERT_NE(history.redo(nodes), nullptr);
        EXPECT_EQ(test::read_file(map), "png");
        EXPECT_FALSE(std::filesystem::exists(parked_file_path(map)));

        // Undone, then replaced by another change: its file can never come back.
        ASSERT_NE(history.undo(nodes, {}), nullptr);
        history.push(move_first(nodes, 5.0));
        EXPECT_FALSE(std::filesystem::exists(map));
        EXPECT_FALSE(std::filesystem::exists(parked_file_path(map)));
    }
    struct Case {
        const char* name;
        bool save_after_fetch;
        bool undo_at_end;
        // Follows save_after_fetch in all four cases: the file stays when the saved state includes
        // it, whether or not the entry is undone at the end.
        bool kept;
    };
    for (const Case& c : {Case{"unsaved", false, false, false}, Case{"saved", true, false, true},
                          Case{"saved, then undone", true, true, true},
                          Case{"unsaved and undone", false, true, false}}) {
        SCOPED_TRACE(c.name);
        const auto map = written("zz_end.png");
        for (const bool by_clear : {true, false}) {
            SCOPED_TRACE(by_clear ? "clear" : "destroyed");
            // An earlier pass may have deleted the file, so it is written again at the same path
            // before the next history refers to it.
            if (!std::filesystem::exists(map)) (void)written("zz_end.png");
            {
                SceneHistory history;
                // After the first pass x is already 2.0, so move_first records no field edit and
                // the entry rests on its file alone; undo must still find it.
                history.push(with_file(move_first(nodes, 2.0, "Fetch"), map));
                if (c.save_after_fetch) history.mark_clean();
                if (c.undo_at_end) {
                    ASSERT_NE(history.undo(nodes, {}), nullptr);
                }
                if (by_clear) {
                    history.clear();
                    EXPECT_EQ(std::filesystem::exists(map), c.kept);
                    EXPECT_FALSE(history.can_undo());
                }
            }
            // Checked once the history is destroyed. For "saved, then undone" the file was parked
            // by the undo and has to be back under its own name, with no parked copy left.
            EXPECT_EQ(std::filesystem::exists(map), c.kept);
            EXPECT_FALSE(std::filesystem::exists(parked_file_path(map)));
        }
    }
}

}  // namespace
}  // namespace solvane
