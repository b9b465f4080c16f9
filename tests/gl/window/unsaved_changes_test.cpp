// Unsaved work is never thrown away without a question: closing, Quit, Open, Import PDB and
// drops that replace the scene ask "Save changes to …?" first, when there is something to save.
#include <gtest/gtest.h>

#include <QMessageBox>

#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "gl/window/file_commands.h"
#include "gl/window/import_commands.h"
#include "support/file_size_limit.h"
#include "support/modal_answer.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

// Starts each test on an opened, unmodified scene with the question switched on. Whatever discards
// an edit after that opens a modal box, so a test has to arm its answer before it triggers the
// action.
class UnsavedChangesTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window.units().files->set_ask_before_discarding(true);
        ASSERT_TRUE(open(write_scene()));
    }
    // Raises the view's own signal instead of editing the document directly, so the window's
    // handling of it makes the edit. The assertion stops only this helper, not the calling test.
    void make_an_edit() {
        emit window.viewport()->createNode();
        ASSERT_TRUE(window.document().is_modified());
    }
};

// An answer is armed although no question is expected: if one did appear it would be answered and
// recorded, not left blocking the test.
TEST_F(UnsavedChangesTest, NothingChangedClosesWithoutAQuestion) {
    const auto seen = answer_next_modal(QMessageBox::Cancel);
    EXPECT_TRUE(window.close());
    QApplication::processEvents();
    EXPECT_FALSE(seen->seen);
}

// The answer given and its two outcomes: what close() returns, and whether the work reached the
// disk.
struct CloseCase {
    const char* name;
    QMessageBox::StandardButton answer;
    bool closes;
    bool saved;
};

class CloseWithChangesTest : public UnsavedChangesTest,
                             public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWithChangesTest, AsksAndFollowsTheAnswer) {
    const CloseCase& c = GetParam();
    make_an_edit();
    const std::size_t count = window.document().nodes().size();
    const std::size_t files_before = files().size();
    // Armed before close(), which does not return until its question is answered.
    const auto seen = answer_next_modal(c.answer);
    EXPECT_EQ(window.close(), c.closes);
    EXPECT_TRUE(seen->was_message_box);
    EXPECT_EQ(seen->text.toStdString(), "Save changes to scene_node.csv?");
    EXPECT_EQ(window.document().nodes().size(), count);  // nothing is dropped by asking
    // Only a save clears the modified flag, so Discard closes the window with the document still
    // modified, as Cancel leaves it.
    EXPECT_EQ(window.document().is_modified(), !c.saved);
    EXPECT_EQ(files().size() > files_before, c.saved);  // a stamped node and tag pair
}

// The last argument turns each case's name into part of the test name, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Answers, CloseWithChangesTest,
                         ::testing::Values(CloseCase{"Cancel", QMessageBox::Cancel, false, false},
                                           CloseCase{"Discard", QMessageBox::Discard, true, false},
                                           CloseCase{"Save", QMessageBox::Save, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnsavedChangesTest, AFailedSaveKeepsTheWindowOpen) {
    make_an_edit();
    const auto seen = answer_next_modal(QMessageBox::Save);
    bool closed = true;
    {
        // The inner braces keep the limit to the close() call, so the checks below run without it.
        const FileSizeLimit full_disk(64);  // the save fails part-way through
        closed = window.close();
    }
    EXPECT_TRUE(seen->was_message_box);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window.document().is_modified());
}

TEST_F(UnsavedChangesTest, CancelBeforeADropThatReplacesTheSceneKeepsIt) {
    make_an_edit();
    const std::size_t count = window.document().nodes().size();
    const path other = write_scene("other_node.csv", SCENE);
    const auto seen = answer_next_modal(QMessageBox::Cancel);
    (void)window.units().imports->apply_drop({other}, false);
    EXPECT_TRUE(seen->was_message_box);
    EXPECT_EQ(window.document().nodes().size(), count);
    // The file name tells the two scenes apart even if their node counts were to match.
    EXPECT_EQ(window.document().file().path->filename(), "scene_node.csv");
    EXPECT_EQ(status(), "Drop: cancelled, the scene is kept");

    // Discard lets the drop go on.
    const auto again = answer_next_modal(QMessageBox::Discard);
    (void)window.units().imports->apply_drop({other}, false);
    EXPECT_EQ(window.document().file().path->filename(), "other_node.csv");
}

TEST_F(UnsavedChangesTest, OpenAsksBeforeTheFileDialog) {
    make_an_edit();
    // Cancel answers the question; no file dialog follows.
    const auto seen = answer_next_modal(QMessageBox::Cancel);
    action("&Open Node CSV…")->trigger();
    EXPECT_TRUE(seen->was_message_box);
    EXPECT_TRUE(window.document().is_modified());
}

}  // namespace
}  // namespace solvane
