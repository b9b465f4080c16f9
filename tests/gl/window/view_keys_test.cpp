// The window's units and the view register the commands of the view's keys in one registry:
// every key of the window runs the command named here, and Help lists each of them.
#include <gtest/gtest.h>

#include <QTest>
#include <map>

#include "gl/view/viewport.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

class ViewKeysTest : public WindowTest {};

TEST_F(ViewKeysTest, EveryKeyOfTheWindowRunsItsCommand) {
    const std::map<QString, CommandId> expected{
        {"Up", CommandId::SelectParent},
        {"Down", CommandId::SelectFirstChild},
        {"Tab", CommandId::SelectNextSibling},
        {"Shift+Tab", CommandId::SelectPreviousSibling},
        {"N", CommandId::CreateNode},
        {"Shift+N", CommandId::CreateChildNode},
        {"\\", CommandId::HalveDrawLimit},
        {"Shift+\\", CommandId::DoubleDrawLimit},
        {"|", CommandId::DoubleDrawLimit},
        {"T", CommandId::ToggleTags},
        {"B", CommandId::ToggleBackground},
        {"8", CommandId::CycleRenderMode},
        {"K", CommandId::QuickSave},
        {"G", CommandId::SelectNextGrid},
        {"O", CommandId::NextGeometry},
        {"Shift+O", CommandId::PreviousGeometry},
        {"J", CommandId::NextTopology},
        {"Shift+J", CommandId::PreviousTopology},
        {"=", CommandId::NextColor},
        {"-", CommandId::PreviousColor},
        {"Alt+=", CommandId::NextPalette},
        {"Alt+-", CommandId::PreviousPalette},
        {"H", CommandId::HideSelected},
        {"Shift+H", CommandId::ShowAll},
        {"I", CommandId::IsolateSelected},
        {"Space", CommandId::PlayPauseChannels},
        {"Shift+Space", CommandId::StopChannels},
        {"D", CommandId::ToggleDrawMode},
        {"Esc", CommandId::Escape},
        {"C", CommandId::ToggleFlyMode},
        {"Shift+C", CommandId::NextCamera},
    };
    const CommandRegistry& commands = window.context().commands();
    EXPECT_EQ(&window.viewport()->commands(), &commands);  // the view reads the window's
    std::map<QString, CommandId> bound;
    for (const Command& command : commands.commands())
        for (const ViewKey& key : command.keys) {
            SCOPED_TRACE(key_text(key).toStdString());
            EXPECT_TRUE(bound.emplace(key_text(key), command.id).second) << "bound twice";
            const Command* pressed = commands.for_key(key.key, key.modifiers);
            ASSERT_NE(pressed, nullptr);
            EXPECT_EQ(pressed->id, command.id);
            EXPECT_FALSE(command.help.isEmpty());
        }
    EXPECT_EQ(bound, expected);
}

// T has one holder: the key flips the view's setting and the menu entry and panel box follow.
TEST_F(ViewKeysTest, TheTagKeyAndItsMenuEntryShareOneSetting) {
    ASSERT_TRUE(open(write_scene()));
    QTest::keyClick(window.viewport(), Qt::Key_T);
    EXPECT_TRUE(window.viewport()->settings().show_tags);
    EXPECT_TRUE(action("Show Tag &Labels")->isChecked());
    action("Show Tag &Labels")->trigger();
    EXPECT_FALSE(window.viewport()->settings().show_tags);
    QTest::keyClick(window.viewport(), Qt::Key_T);
    EXPECT_TRUE(action("Show Tag &Labels")->isChecked());
}

// Reset Camera's menu entry comes from the view's registered command.
TEST_F(ViewKeysTest, ResetCameraIsTheViewsCommandInTheViewMenu) {
    ASSERT_TRUE(open(write_scene()));
    window.viewport()->view_camera().select(1);
    ASSERT_EQ(window.viewport()->view_camera().active(), 1);
    QAction* reset = action("Reset &Camera");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->toolTip(), window.context().commands().find(CommandId::ResetCamera)->help);
    reset->trigger();
    EXPECT_EQ(window.viewport()->view_camera().active(), 0);
}

}  // namespace
}  // namespace solvane
