// Saves through the window's File commands on a disk that fills up part-way: the previous file is
// kept byte for byte, nothing is left beside it, and the window says what failed and where.
#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>
#include <string>

#include "gl/document/scene_document.h"
#include "gl/window/file_commands.h"
#include "gl/window/main_window.h"
#include "gl/window/messages_dock.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

class FailedSaveTest : public WindowTest {
  protected:
    // Opens the small scene, saves it once under a stamped name and edits it afterwards.
    path open_saved_and_edit() {
        EXPECT_TRUE(open(write_scene()));
        action("&Save")->trigger();
        EXPECT_TRUE(window.document().file().stamped);
        const path saved = *window.document().file().path;
        window.document().edit(
            {window.document().shared_nodes()->at(1)}, [](Node& n) { n.translate_x = 9.0; },
            EditKind::Pose, "Move");
        EXPECT_TRUE(window.isWindowModified());
        return saved;
    }
    std::string last_message() const {
        return window.units()
            .messages->texts()
            .value(window.units().messages->texts().size() - 1)
            .toStdString();
    }
    // The node file is larger than this; its tag file too, barely, so both writes fail.
    static constexpr rlim_t LIMIT = 64;
};

TEST_F(FailedSaveTest, SaveKeepsTheStampedFileAndSaysWhy) {
    const path saved = open_saved_and_edit();
    const std::string before = read_file(saved);
    const auto names = file_names_in(dir.path());
    {
        const FileSizeLimit full_disk(LIMIT);
        action("&Save")->trigger();
    }
    const std::string expected =
        "Save error: Cannot write '" + saved.string() + "': " + file_too_large_text();
    EXPECT_EQ(status(), expected);
    EXPECT_EQ(last_message(), expected) << "the Messages dock keeps it";
    EXPECT_EQ(read_file(saved), before);
    EXPECT_EQ(file_names_in(dir.path()), names);
    EXPECT_TRUE(window.isWindowModified()) << "a failed save is not a save";
    EXPECT_EQ(*window.document().file().path, saved);

    // With room again, the same command saves the edit.
    action("&Save")->trigger();
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_EQ(load_node_csv(saved).at(1)->translate_x, 9.0);
}

TEST_F(FailedSaveTest, SaveAsLeavesNoFileAndKeepsTheSceneFile) {
    const path saved = open_saved_and_edit();
    const auto names = file_names_in(dir.path());
    {
        const FileSizeLimit full_disk(LIMIT);
        EXPECT_FALSE(window.units().files->_save_csv_as_path(
            QString::fromStdString((dir / "other_node.csv").string())));
    }
    EXPECT_TRUE(status().starts_with("Save error: Cannot write '" + (dir / "other_node").string()))
        << status();
    EXPECT_TRUE(status().ends_with(file_too_large_text())) << status();
    EXPECT_EQ(file_names_in(dir.path()), names);
    EXPECT_EQ(*window.document().file().path, saved)
        << "the scene still belongs to its last saved file";
    EXPECT_TRUE(window.isWindowModified());
}

}  // namespace
}  // namespace solvane
