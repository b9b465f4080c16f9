// The Help menu: the bindings list reads what the view and the window really bind.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <algorithm>

#include "core/base/version.h"
#include "gl/view/viewport.h"
#include "gl/window/help_commands.h"
#include "support/modal_answer.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

// The expected rows are built from the bindings themselves, so a key added to the view or the
// window without a row in the list fails here. The two helpers put those expectations into the
// list's own form.
class HelpCommandsTest : public WindowTest {
  protected:
    // The whole row has to be equal: a binding listed under another heading, or with its keys
    // spelled otherwise, does not count.
    static bool listed(const std::vector<BindingRow>& rows, const BindingRow& wanted) {
        return std::find(rows.begin(), rows.end(), wanted) != rows.end();
    }
    // One row carries all the shortcuts of an action, joined in the action's own order, as in
    // "Ctrl+Shift+Z, Ctrl+Y" for Redo. A change of separator or text format in the list has to be
    // made here too.
    static QString keys_of(const QList<QKeySequence>& shortcuts) {
        QStringList keys;
        for (const QKeySequence& shortcut : shortcuts)
            keys << shortcut.toString(QKeySequence::NativeText);
        return keys.join(", ");
    }
};

TEST_F(HelpCommandsTest, TheListHasEveryViewKeyGestureAndWindowShortcut) {
    const std::vector<BindingRow> rows = window.units().help->make_keyboard_dialog()->shown_rows();
    // With nothing typed in the filter, the dialog shows exactly the bindings, in the same order.
    EXPECT_EQ(rows, window.units().help->bindings());

    for (const ViewKeyBinding& binding : Viewport::key_bindings())
        EXPECT_TRUE(listed(rows, {"3D view", key_text(binding), binding.description}))
            << key_text(binding).toStdString();
    for (const ViewMouseBinding& binding : Viewport::mouse_bindings())
        EXPECT_TRUE(listed(rows, {"3D view (mouse)", binding.gesture, binding.description}))
            << binding.gesture;

    // Counted so that the loop cannot pass by finding nothing to check.
    int actions = 0;
    for (const QAction* action : window.findChildren<QAction*>()) {
        // An action without keys has nothing to list, so no row is asked for.
        if (action->shortcuts().isEmpty()) continue;
        ++actions;
        const QString keys = keys_of(action->shortcuts());
        // The list shows the text without its mnemonic mark: "Find &Next" is looked up as "Find
        // Next".
        const QString text = QString(action->text()).remove('&');
        // Only keys and description are compared, because the row's heading is the menu path,
        // which the action alone does not tell. Two known paths are checked at the end.
        EXPECT_TRUE(std::any_of(
            rows.begin(), rows.end(),
            [&](const BindingRow& row) { return row.keys == keys && row.description == text; }))
            << text.toStdString() << " (" << keys.toStdString() << ")";
    }
    EXPECT_GE(actions, 10);
    int shortcuts = 0;
    for (const QShortcut* shortcut : window.findChildren<QShortcut*>()) {
        ++shortcuts;
        // A QShortcut has no text of its own, so its row takes the description from whatsThis. An
        // empty one would leave keys listed without a meaning.
        EXPECT_FALSE(shortcut->whatsThis().isEmpty()) << keys_of({shortcut->key()}).toStdString();
        EXPECT_TRUE(listed(rows, {"Window", keys_of({shortcut->key()}), shortcut->whatsThis()}));
    }
    EXPECT_GE(shortcuts, 4);

    // Menu entries sit under their menu's path.
    EXPECT_TRUE(listed(rows, {"Edit", "Ctrl+Shift+Z, Ctrl+Y", "Redo"}));
    EXPECT_TRUE(listed(rows, {"Help", "F1", "Keyboard and Mouse…"}));
}

TEST_F(HelpCommandsTest, TypingNarrowsTheList) {
    const auto dialog = window.units().help->make_keyboard_dialog();
    const std::size_t all = dialog->shown_rows().size();
    // The rule the filter is held to: the typed text occurs in at least one of the three columns,
    // in either case.
    const auto contains = [](const BindingRow& row, const QString& text) {
        return row.where.contains(text, Qt::CaseInsensitive) ||
               row.keys.contains(text, Qt::CaseInsensitive) ||
               row.description.contains(text, Qt::CaseInsensitive);
    };

    // Typed in capitals as key events, while the rows are checked for "camera": this shows that
    // case is ignored.
    QTest::keyClicks(dialog->filter(), "CAMERA");
    std::vector<BindingRow> shown = dialog->shown_rows();
    // More than one row but fewer than all rules out both a filter that hides too much and one
    // that does nothing.
    EXPECT_GT(shown.size(), 1u);
    EXPECT_LT(shown.size(), all);
    for (const BindingRow& row : shown) EXPECT_TRUE(contains(row, "camera"));
    EXPECT_TRUE(listed(shown, {"3D view", "Shift+C", "Switch to the next camera"}));

    dialog->filter()->setText("shift+n");
    // The match is on the keys column here, since neither the heading nor the description holds
    // "shift+n". Equality also shows that no other row is left.
    EXPECT_EQ(
        dialog->shown_rows(),
        (std::vector<BindingRow>{{"3D view", "Shift+N", "Create a child of the selected node"}}));

    dialog->filter()->setText("no binding says this");
    EXPECT_TRUE(dialog->shown_rows().empty());
    // An empty filter brings back every row, even after a text that matched none.
    dialog->filter()->clear();
    EXPECT_EQ(dialog->shown_rows().size(), all);
}

TEST_F(HelpCommandsTest, AboutShowsTheReleaseTheEnvironmentAndTheLicences) {
    // No environment has been set yet, so the dialog names the command that reports it instead.
    const QString without = window.units().help->make_about_dialog()->text();
    EXPECT_TRUE(without.contains(QString("Solvane ") + PRODUCT_VERSION)) << without.toStdString();
    EXPECT_TRUE(without.contains("solvane --check"));
    for (const char* library : {"Qt 6", "Eigen", "nlohmann_json", "nanoflann", "gemmi", "assimp",
                                "libzip", "zlib", "stb", "PEGTL"})
        EXPECT_TRUE(without.contains(library)) << library;
    EXPECT_TRUE(without.contains("MPL-2.0"));
    EXPECT_TRUE(without.contains("BSD-2-Clause"));

    // Once a source of environment lines is set, a newly made dialog shows its lines and drops the
    // hint to the command.
    window.units().help->set_environment([] {
        return EnvironmentLines{{"Qt", "6.4.2"}, {"GL version", "4.5 (Compatibility)"}};
    });
    const QString with = window.units().help->make_about_dialog()->text();
    EXPECT_TRUE(with.contains("GL version")) << with.toStdString();
    EXPECT_TRUE(with.contains("4.5 (Compatibility)"));
    EXPECT_FALSE(with.contains("solvane --check"));
}

TEST_F(HelpCommandsTest, AboutShowsTheProjectsLicenceAboveTheLibrariesOnes) {
    const QString text = window.units().help->make_about_dialog()->text();
    // indexOf gives the first place, or -1 when the text is missing. Requiring 0 or more here and
    // then a strictly growing order also fails if one of the later two is absent. The search minds
    // case, so "Licence" does not match the small-letter "licence" in the other two texts.
    const auto licence = text.indexOf("Licence");
    const auto terms = text.indexOf("Solvane is free software under the BSD 3-Clause licence");
    const auto libraries = text.indexOf("Libraries and their licences");
    EXPECT_GE(licence, 0) << text.toStdString();
    EXPECT_GT(terms, licence);
    EXPECT_GT(libraries, terms);
    EXPECT_TRUE(text.contains("Copyright (c) 2026, The Solvane developers."));
    EXPECT_TRUE(text.contains("/usr/share/doc/solvane/copyright"));
}

TEST_F(HelpCommandsTest, TheHelpMenuOpensBothDialogs) {
    for (const auto& [entry, title] : {std::pair{"&Keyboard and Mouse…", "Keyboard and Mouse"},
                                       std::pair{"&About Solvane…", "About Solvane"}}) {
        // Armed before the entry is triggered, because a modal dialog holds the test inside
        // trigger() until something answers it.
        const auto seen = answer_next_modal();
        action(entry)->trigger();
        EXPECT_TRUE(seen->seen) << entry;
        EXPECT_EQ(seen->title, title);
    }
}

}  // namespace
}  // namespace solvane
