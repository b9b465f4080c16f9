// The registry the view's keys, the menus and the help share.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <stdexcept>
#include <vector>

#include "gl/common/command_context.h"
#include "gl/common/command_registry.h"

namespace solvane {
namespace {

// Builds a command whose handler appends mark to the vector behind ran, so a test can tell by
// number which registration ran and in what order. The handler keeps the bare pointer, so the
// vector must outlive the command; with the default null the handler does nothing.
Command make(CommandId id, std::vector<ViewKey> keys, std::vector<int>* ran = nullptr,
             int mark = 0) {
    return {id,
            [ran, mark] {
                if (ran != nullptr) ran->push_back(mark);
            },
            std::move(keys), "help"};
}

TEST(CommandRegistry, KeysChooseTheBindingThatAsksForTheMostHeldModifiers) {
    CommandRegistry registry;
    registry.add(make(CommandId::NextGeometry, {{Qt::Key_O}}));
    registry.add(make(CommandId::PreviousGeometry, {{Qt::Key_O, Qt::ShiftModifier}}));
    registry.add(make(CommandId::NextPalette, {{Qt::Key_Equal, Qt::AltModifier}}));
    registry.add(make(CommandId::NextColor, {{Qt::Key_Equal}}));
    // One command may hold several bindings with different modifiers. Bar asks for none, yet it
    // must still be found while Shift is held, as a case below checks.
    registry.add(
        make(CommandId::DoubleDrawLimit, {{Qt::Key_Backslash, Qt::ShiftModifier}, {Qt::Key_Bar}}));

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<CommandId> expected;
    };
    // Shift is the one modifier that may be held without being asked for; Ctrl or Alt must be part
    // of the binding. Shift+O therefore fits both O and Shift+O, and the latter wins because it
    // asks for one held modifier against none, whereas Ctrl+O finds nothing although O is bound.
    const std::vector<Case> cases{
        {"plain key", Qt::Key_O, Qt::NoModifier, CommandId::NextGeometry},
        {"shift chooses the shifted binding", Qt::Key_O, Qt::ShiftModifier,
         CommandId::PreviousGeometry},
        {"ctrl is a chord the view does not bind", Qt::Key_O, Qt::ControlModifier, {}},
        {"alt binding", Qt::Key_Equal, Qt::AltModifier, CommandId::NextPalette},
        {"shift may come along with an alt binding", Qt::Key_Equal,
         Qt::AltModifier | Qt::ShiftModifier, CommandId::NextPalette},
        {"shift may come along with a plain key", Qt::Key_Bar, Qt::ShiftModifier,
         CommandId::DoubleDrawLimit},
        {"the keypad changes nothing", Qt::Key_Equal, Qt::KeypadModifier, CommandId::NextColor},
        {"a second key of one command", Qt::Key_Backslash, Qt::ShiftModifier,
         CommandId::DoubleDrawLimit},
        {"a shifted binding needs shift", Qt::Key_Backslash, Qt::NoModifier, {}},
        {"an unbound key", Qt::Key_Z, Qt::NoModifier, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Command* found = registry.for_key(c.key, c.modifiers);
        // Both sides must agree on whether there is a command before either is dereferenced; the
        // fatal assertion ends the test when just one of them is set.
        ASSERT_EQ(found != nullptr, c.expected.has_value());
        if (found != nullptr) {
            EXPECT_EQ(found->id, *c.expected);
        }
    }
}

TEST(CommandRegistry, OneEntryPerIdInIdOrderAndALaterOneReplaces) {
    CommandRegistry registry;
    std::vector<int> ran;
    registry.add(make(CommandId::ShowAll, {{Qt::Key_H, Qt::ShiftModifier}}, &ran, 1));
    registry.add(make(CommandId::SelectParent, {{Qt::Key_Up}}, &ran, 2));
    registry.add(make(CommandId::HideSelected, {{Qt::Key_H}}, &ran, 3));
    // This second registration of ShowAll changes both the handler mark, from 1 to 4, and the key,
    // from Shift+H to A, so the checks below can tell a full replacement from a partial one.
    registry.add(make(CommandId::ShowAll, {{Qt::Key_A}}, &ran, 4));

    std::vector<CommandId> ids;
    for (const Command& command : registry.commands()) ids.push_back(command.id);
    EXPECT_EQ(ids, (std::vector<CommandId>{CommandId::SelectParent, CommandId::HideSelected,
                                           CommandId::ShowAll}));
    // The old Shift+H binding went with the replaced entry. The press now falls through to the
    // plain H of HideSelected, since an extra Shift is tolerated.
    EXPECT_EQ(registry.for_key(Qt::Key_H, Qt::ShiftModifier)->id, CommandId::HideSelected);
    EXPECT_EQ(registry.for_key(Qt::Key_A, Qt::NoModifier)->id, CommandId::ShowAll);

    EXPECT_TRUE(registry.run(CommandId::ShowAll));
    EXPECT_TRUE(registry.run(CommandId::SelectParent));
    // An id without an entry is reported by the return value, not by an exception, and leaves
    // nothing in ran.
    EXPECT_FALSE(registry.run(CommandId::QuickSave));
    EXPECT_EQ(ran, (std::vector<int>{4, 2}));
    EXPECT_EQ(registry.find(CommandId::QuickSave), nullptr);
}

TEST(CommandRegistry, AHandlerMayRegisterCommandsAndFailuresReachTheCaller) {
    CommandRegistry registry;
    int added = 0;
    // The loop relies on the ids being consecutive from 0 with DropPendingLink the last. It skips
    // CreateNode so that the running handler is not itself replaced.
    registry.add({CommandId::CreateNode,
                  [&] {
                      // Enough entries to move the ones the running handler lives in.
                      for (int id = 0; id <= static_cast<int>(CommandId::DropPendingLink); ++id)
                          if (static_cast<CommandId>(id) != CommandId::CreateNode)
                              registry.add(make(static_cast<CommandId>(id), {}));
                      // Reads a capture after the registrations, which works only if the running
                      // handler outlives any move of the registry's entries.
                      ++added;
                  },
                  {{Qt::Key_N}},
                  "Create a node"});
    EXPECT_TRUE(registry.run(CommandId::CreateNode));
    EXPECT_EQ(added, 1);
    // Ids 0 to DropPendingLink inclusive give one entry apiece, hence the + 1; CreateNode counts
    // once, from its own registration.
    EXPECT_EQ(registry.commands().size(), static_cast<std::size_t>(CommandId::DropPendingLink) + 1);

    // The registry itself catches nothing: turning a failure into a message is the work of the
    // context, tested further down.
    registry.add({CommandId::QuickSave, [] { throw std::runtime_error("disk full"); }, {}, "save"});
    EXPECT_THROW((void)registry.run(CommandId::QuickSave), std::runtime_error);
}

TEST(CommandRegistry, KeyTextIsHowTheUserPressesIt) {
    EXPECT_EQ(key_text({Qt::Key_N, Qt::ShiftModifier}), "Shift+N");
    EXPECT_EQ(key_text({Qt::Key_Escape}), "Esc");
    EXPECT_EQ(key_text({Qt::Key_Equal, Qt::AltModifier}), "Alt+=");
    // Qt reports Shift+Tab as Key_Backtab, so this binding carries its own text, which must be
    // used as it stands without a second Shift in front.
    EXPECT_EQ(key_text({Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"}), "Shift+Tab");
}

// A menu entry made from the registry: its text and tip, and its handler run through the
// context's guard, so that a failure reaches the status bar.
TEST(CommandRegistry, MenuEntriesAreMadeFromTheEntryAndRunGuarded) {
    QMainWindow window;
    // Hands back the colour it is given, so no colour dialog can open during the test.
    const CommandContext::ColorPicker pick = [](const QColor& c, const QString&, bool) {
        return c;
    };
    CommandContext context(&window, pick);
    int ran = 0;
    context.commands().add({CommandId::ResetCamera,
                            [&] {
                                // The first run succeeds and the second throws, which takes one
                                // and the same action through both outcomes.
                                if (++ran == 2) throw std::runtime_error("no scene");
                            },
                            {},
                            "Start the view over",
                            "Reset &Camera"});
    QMenu* menu = window.menuBar()->addMenu("&View");
    QAction* action = context.add_command(menu, CommandId::ResetCamera);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "Reset &Camera");
    EXPECT_EQ(action->toolTip(), "Start the view over");
    EXPECT_TRUE(action->shortcut().isEmpty());
    action->trigger();
    EXPECT_EQ(ran, 1);
    ::testing::internal::CaptureStderr();
    // The exception must not escape from trigger, or the test would end here. The standard error
    // output is captured around the call and dropped unchecked.
    action->trigger();
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(window.statusBar()->currentMessage(), "Error: no scene");
    // Without a registered entry there is nothing to make an action from, and the caller gets
    // null.
    EXPECT_EQ(context.add_command(menu, CommandId::QuickSave), nullptr);
}

}  // namespace
}  // namespace solvane
