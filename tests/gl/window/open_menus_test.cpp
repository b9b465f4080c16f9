// File > Open Example and File > Open Recent through the real window, and where open dialogs
// start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <cstdio>
#include <string>

#include "gl/window/file_commands.h"
#include "gl/window/open_menus.h"
#include "gl/window/recent_files.h"
#include "support/window_fixture.h"

namespace solvane::test {
namespace {

// Three atoms of one alanine, in the fixed columns of the format.
std::string tiny_protein() {
    struct Atom {
        const char* name;
        double x, y, z;
        const char* element;
    };
    // The names begin with a blank because a one-letter element leaves the first of the four name
    // columns empty; the format below pads them on the right.
    const Atom atoms[] = {{" N", 11.104, 6.134, -6.504, "N"},
                          {" CA", 11.639, 6.071, -5.147, "C"},
                          {" C", 13.149, 5.889, -5.198, "C"}};
    std::string text;
    int serial = 1;
    for (const Atom& atom : atoms) {
        // A line comes to 79 characters with its newline, so 96 leaves room for the closing zero.
        char line[96];
        std::snprintf(line, sizeof line,
                      "ATOM  %5d %-4s ALA A   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n",
                      serial++, atom.name, atom.x, atom.y, atom.z, atom.element);
        text += line;
    }
    return text + "END\n";
}

class OpenMenusTest : public WindowTest {
  protected:
    // The recent list is emptied first so that the numbers &1 and &2 count only files a test opens
    // itself; pending events then run before the test begins.
    void SetUp() override {
        WindowTest::SetUp();
        recent().clear();
        QApplication::processEvents();
    }
    RecentFiles& recent() const { return *window.findChild<RecentFiles*>(); }
    // Searches the window's children at every depth, so submenus are found too. The title has to
    // be given with its ampersand, as in "Open &Recent".
    QMenu* menu(const QString& title) const {
        for (QMenu* m : window.findChildren<QMenu*>())
            if (m->title() == title) return m;
        ADD_FAILURE() << "no menu " << title.toStdString();
        return nullptr;
    }
    // The entries as the menu shows them when opened.
    QStringList entries(const QString& title) const {
        QMenu* m = menu(title);
        QApplication::processEvents();
        // Qt sends this signal just before a menu opens. Sending it by hand lets the menu fill
        // itself without being put on screen.
        emit m->aboutToShow();
        QStringList texts;
        for (QAction* a : m->actions())
            if (!a->isSeparator()) texts << a->text();
        return texts;
    }
    // Refreshes the menu first, so the action belongs to its current contents. The text must match
    // in full, including the number and ampersand of a recent file.
    QAction* entry(const QString& title, const QString& text) const {
        (void)entries(title);
        for (QAction* a : menu(title)->actions())
            if (a->text() == text) return a;
        ADD_FAILURE() << "no entry " << text.toStdString();
        return nullptr;
    }
};

TEST_F(OpenMenusTest, ExamplesOpenFromTheMenuTheProteinThroughThePdbImport) {
    const path examples = dir / "examples";
    std::filesystem::create_directories(examples / "graph");
    std::filesystem::create_directories(examples / "protein");
    dir.write("examples/graph/graph_node.csv", still_scene());
    dir.write("examples/protein/helix.pdb", tiny_protein());
    // Points the menu at the test's own folder, so the result does not depend on which examples
    // are installed.
    window.units().open_menus->set_example_folders({examples});
    EXPECT_EQ(entries("Open &Example"), (QStringList{"Graph with Links", "Protein (Alpha Helix)"}));

    entry("Open &Example", "Graph with Links")->trigger();
    EXPECT_EQ(window.document().file().path, examples / "graph" / "graph_node.csv");
    EXPECT_EQ(window.document().shared_nodes()->size(), 4u);
    EXPECT_EQ(status(), "Loaded 4 nodes from graph_node.csv");

    entry("Open &Example", "Protein (Alpha Helix)")->trigger();
    // Opening the CSV gave the document a path; the import takes it away again, so the scene is no
    // longer tied to graph_node.csv.
    EXPECT_FALSE(window.document().file().path.has_value());
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins and leaves the rest open.
    EXPECT_EQ(status().rfind("Imported 3 atoms", 0), 0u) << status();
}

TEST_F(OpenMenusTest, NoExamplesSaysSo) {
    window.units().open_menus->set_example_folders({});
    // A menu without examples still has one entry, which tells the user why.
    EXPECT_EQ(entries("Open &Example"), (QStringList{"(no examples installed)"}));
}

TEST_F(OpenMenusTest, RecentFilesAreKeptOnOpenAndReopenFromTheMenu) {
    const path first = write_scene("first_node.csv", still_scene());
    const path second = write_scene("second_node.csv", still_scene());
    EXPECT_EQ(entries("Open &Recent"), (QStringList{"Clear Recent"}));
    // With nothing to clear the entry stays visible but disabled.
    EXPECT_FALSE(entry("Open &Recent", "Clear Recent")->isEnabled());
    ASSERT_TRUE(open(first));
    ASSERT_TRUE(open(second));
    // The file opened last comes first, and the numbers follow the position, not the order of
    // opening.
    EXPECT_EQ(entries("Open &Recent"),
              (QStringList{"&1 second_node.csv", "&2 first_node.csv", "Clear Recent"}));
    // The open dialogs start beside the open file.
    EXPECT_EQ(window.units().files->dialog_folder().toStdString(), dir.path().string());

    entry("Open &Recent", "&2 first_node.csv")->trigger();
    EXPECT_EQ(window.document().file().path, first);
    // Reopening moves the file to the front instead of listing it twice, so the two entries swap
    // numbers.
    EXPECT_EQ(entries("Open &Recent"),
              (QStringList{"&1 first_node.csv", "&2 second_node.csv", "Clear Recent"}));
}

TEST_F(OpenMenusTest, AFileThatHasGoneIsDroppedWithAMessage) {
    const path first = write_scene("first_node.csv", still_scene());
    const path second = write_scene("second_node.csv", still_scene());
    ASSERT_TRUE(open(first));
    ASSERT_TRUE(open(second));
    // The action is fetched while the file still exists, as when a file disappears after the menu
    // was filled.
    QAction* stale = entry("Open &Recent", "&2 first_node.csv");
    std::filesystem::remove(first);
    stale->trigger();
    EXPECT_EQ(status(), "first_node.csv no longer exists; removed from Open Recent.");
    // The failed open leaves the current document alone; only the missing file's entry goes.
    EXPECT_EQ(window.document().file().path, second);
    EXPECT_EQ(recent().files(), (QStringList{QString::fromStdString(second.string())}));
    EXPECT_EQ(entries("Open &Recent"), (QStringList{"&1 second_node.csv", "Clear Recent"}));
}

TEST_F(OpenMenusTest, ClearRecentEmptiesTheList) {
    ASSERT_TRUE(open(write_scene("first_node.csv", still_scene())));
    entry("Open &Recent", "Clear Recent")->trigger();
    // Checks the list itself as well as the menu, since the menu is only filled from it when
    // shown.
    EXPECT_TRUE(recent().files().isEmpty());
    EXPECT_EQ(status(), "Open Recent cleared.");
    EXPECT_EQ(entries("Open &Recent"), (QStringList{"Clear Recent"}));
}

TEST_F(OpenMenusTest, StartsWithAWelcomeLinePointingToTheWaysIn) {
    // SetUp empties the recent list directly and not through the menu entry, so the message "Open
    // Recent cleared." does not replace this line.
    EXPECT_EQ(status(), "Ready — File > Open Node CSV, Open Example or Import Data… to begin.");
}

}  // namespace
}  // namespace solvane::test
