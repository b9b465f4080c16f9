// The Tools menu of the real window: its two entries and the modal dialogs they open.
#include "gl/window/glyph_tools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <utility>

#include "gl/dialogs/glyph_composer_dialog.h"
#include "gl/dialogs/hyperglyph_generator_dialog.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;
using ::testing::ElementsAre;

class GlyphToolsTest : public WindowTest {
  protected:
    // Triggers the entry and reports the title and kind of the modal dialog it opened, which
    // is closed again.
    template <class Dialog>
    QString open_modal(const QString& entry) {
        QString title;
        bool right_kind = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            title = modal->windowTitle();
            right_kind = qobject_cast<Dialog*>(modal) != nullptr;
            modal->close();
        });
        action(entry)->trigger();
        EXPECT_TRUE(right_kind) << entry.toStdString();
        return title;
    }
};

TEST_F(GlyphToolsTest, TheToolsMenuSitsBeforeViewWithItsEntries) {
    QStringList menus;
    QMenu* tools = nullptr;
    for (QAction* a : window.menuBar()->actions()) {
        menus << a->text();
        if (a->text() == "&Tools") tools = a->menu();
    }
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(menus.indexOf("&Tools") + 1, menus.indexOf("&View"));
    QStringList entries;
    for (QAction* a : tools->actions()) entries << a->text();
    EXPECT_THAT(entries,
                ElementsAre("&Glyph Composer…", "&Hyperglyph Generator…", "Record Video…"));
    EXPECT_EQ(action("&Glyph Composer…")->shortcut(), QKeySequence("Ctrl+G"));
    EXPECT_EQ(action("&Hyperglyph Generator…")->shortcut(), QKeySequence("Ctrl+H"));
    EXPECT_EQ(action("&Glyph Composer…")->toolTip(),
              "Build and preview hierarchical glyph templates.");
    EXPECT_EQ(action("&Hyperglyph Generator…")->toolTip(),
              "Procedurally generate a single randomized multi-level hyperglyph\n"
              "from a branch-level count and a node budget. For batches of many\n"
              "designs at once, see hyperglyph_lab/ instead.");
}

TEST_F(GlyphToolsTest, EachEntryOpensItsDialogModallyOverTheWindow) {
    EXPECT_EQ(open_modal<GlyphComposerDialog>("&Glyph Composer…"), "Glyph Composer");
    EXPECT_EQ(open_modal<HyperglyphGeneratorDialog>("&Hyperglyph Generator…"),
              "Hyperglyph Generator");
    // Closing discards the dialog: nothing reached the scene.
    EXPECT_TRUE(window.document().shared_nodes()->empty());
    EXPECT_FALSE(window.document().can_undo());
}

// Ctrl+G and Ctrl+H reach the menu, not the view's own G (next grid) and H (hide) keys.
TEST_F(GlyphToolsTest, TheShortcutsWorkFromTheView) {
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);             // no window manager under Xvfb
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));  // window shortcuts need an active window
    window.viewport()->setFocus();
    for (const auto& [key, title] : {std::pair{Qt::Key_G, QString("Glyph Composer")},
                                     std::pair{Qt::Key_H, QString("Hyperglyph Generator")}}) {
        QString opened;
        QTimer::singleShot(0, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = modal->windowTitle();
                modal->close();
            }
        });
        QTest::keyClick(window.viewport(), key, Qt::ControlModifier);
        EXPECT_EQ(opened, title);
    }
}

}  // namespace
}  // namespace solvane
