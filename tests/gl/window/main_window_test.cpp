// The real window, driven through its commands, actions and viewport signals.
#include "gl/window/main_window.h"
#include "gl/window/node_table.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>

#include "core/editing/node_editing.h"
#include "core/files/csv_reader.h"
#include "gl/view/viewport.h"
#include "gl/window/file_commands.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

using MainWindowTest = WindowTest;

const std::regex STAMP_DIGITS("\\d{14}");

TEST_F(MainWindowTest, StartsEmptyWithTheReadyMessage) {
    // "[*]" marks unsaved changes when there are.
    EXPECT_EQ(window.windowTitle(), "Untitled[*] — Solvane");
    // windowTitle() hands back the "[*]" placeholder as it was set; Qt turns it into an asterisk
    // on screen only while isWindowModified() is true. So the title text and the flag need
    // separate checks.
    EXPECT_FALSE(window.isWindowModified());
    EXPECT_EQ(window.size(), QSize(1280, 800));
    EXPECT_EQ(status(), "Ready — File > Open Node CSV, Open Example or Import Data… to begin.");
    EXPECT_NE(widget<QLabel>("-- fps"), nullptr);
    EXPECT_FALSE(action("&Save")->isEnabled());
    EXPECT_TRUE(window.document().shared_nodes()->empty());
    // Addresses are compared, not contents: the view has to draw from the document's own list, so
    // that an edit made in place needs no copying across.
    EXPECT_EQ(&window.viewport()->nodes(), window.document().shared_nodes().get());

    QStringList menus;
    // The order counts as well as the names, because the File entries below are taken from the
    // menu at index 0.
    for (QAction* menu : window.menuBar()->actions()) menus << menu->text();
    EXPECT_EQ(menus,
              QStringList({"&File", "&Edit", "&Textures", "&Meshes", "&Tools", "&View", "&Help"}));
    QStringList file_entries;
    for (QAction* entry : window.menuBar()->actions()[0]->menu()->actions())
        file_entries << (entry->isSeparator() ? "-" : entry->text());
    EXPECT_EQ(file_entries,
              QStringList({"&Open Node CSV…", "&Merge Node CSV…", "Watch and &Reload", "&Save",
                           "Save &As…", "-", "Save &Scene as PNG…", "Export Sc&ene…",
                           "Export &Image…", "Save Se&lection As…", "-", "Open &Example",
                           "Open &Recent", "Import &Data…", "Import &PDB File…", "-", "&Quit"}));
    EXPECT_EQ(action("Save &Scene as PNG…")->shortcut(), QKeySequence("F12"));
    EXPECT_EQ(action("&Pause Rate Animation")->shortcut(), QKeySequence("P"));
    EXPECT_NE(window.findChild<QToolBar*>("manipulateToolbar"), nullptr);
    EXPECT_NE(window.findChild<QToolBar*>("cameraToolbar"), nullptr);
    // Run from a build inside the development tree, the tree is the application folder.
    EXPECT_EQ(default_app_dir(), path(SOLVANE_TEST_DATA).parent_path().parent_path());
}

TEST_F(MainWindowTest, OpenReplacesTheSceneAndSharesTheListWithTheView) {
    const path file = write_scene();
    ASSERT_TRUE(open(file));
    EXPECT_EQ(status(), "Loaded 4 nodes from scene_node.csv");
    EXPECT_EQ(window.document().shared_nodes()->size(), 4u);
    // Opening puts a list in the document, and the view has to be pointed at that same object;
    // otherwise it would go on drawing the earlier scene.
    EXPECT_EQ(&window.viewport()->nodes(), window.document().shared_nodes().get());
    EXPECT_EQ((*window.document().shared_nodes())[1]->text,
              "red one");  // the companion tag file came along
    EXPECT_TRUE(action("&Save")->isEnabled());
    EXPECT_EQ(window.document().file().path, file);
    // The path is still the name the user opened, without a stamp. This flag is what separates a
    // first save, which makes a new stamped name, from later ones that overwrite it.
    EXPECT_FALSE(window.document().file().stamped);
    EXPECT_NE(widget<QLabel>("File: scene_node.csv"), nullptr);
    EXPECT_NE(widget<QLabel>("Nodes: 4"), nullptr);
    EXPECT_NE(widget<QLabel>("Visible: 3"), nullptr);
}

TEST_F(MainWindowTest, AFileNameWithMarkupShowsAsItsCharacters) {
    ASSERT_TRUE(open(write_scene("<b>bold.csv", SCENE)));
    // A QLabel left on its default format guesses whether its text is markup. "<b>" would then be
    // taken as a tag and vanish from the shown name, so the label must be set to plain text.
    QLabel* label = widget<QLabel>("File: <b>bold.csv");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(MainWindowTest, FailedOpenKeepsThePreviousScene) {
    ASSERT_TRUE(open(write_scene()));
    // Holding the shared pointer keeps the old list alive, so a new list cannot turn up at the
    // same address and pass the comparison below by accident.
    const auto before = window.document().shared_nodes();
    const NodePtr first = (*before)[0];
    struct Case {
        const char* name;
        const char* csv;
    };
    // Two kinds of failure: a row with four values under a two-column header, and a file that is
    // not there. A null csv means that the name is used but nothing is written.
    for (const Case& c :
         {Case{"broken_node.csv", "id,type\n1,5,7,8\n"}, Case{"missing_node.csv", nullptr}}) {
        SCOPED_TRACE(c.name);
        const path file = c.csv ? dir.write(c.name, c.csv) : dir / c.name;
        EXPECT_FALSE(open(file));
        EXPECT_TRUE(status().starts_with("Error: ")) << status();
        // The message must name the file that failed, while the document's path, checked below,
        // must still be that of the scene on show.
        EXPECT_NE(status().find(c.name), std::string::npos) << status();
        EXPECT_EQ(window.document().shared_nodes(), before);
        // The list being the same object is not enough, since a load could have refilled it in
        // place before failing. The first record must be the same object too.
        EXPECT_EQ((*window.document().shared_nodes())[0], first);
        EXPECT_EQ(window.document().file().path, dir / "scene_node.csv");
    }
}

// A pipe nobody writes to, or an endless device, under a node file's name: Open, Merge and a
// watched reload answer at once with what it is, and the scene stays as it was.
TEST_F(MainWindowTest, OpeningAPipeOrADeviceAnswersAtOnceAndKeepsTheScene) {
    ASSERT_TRUE(open(write_scene()));
    const auto before = window.document().shared_nodes();
    // Opening a pipe for reading normally waits until someone opens it for writing, and reading
    // the device would not come to an end. The kind of file therefore has to be known before any
    // content is read.
    const path pipe = test::make_fifo(dir / "pipe_node.csv");
    const path zero = test::link_to_zero(dir / "zero_node.csv");
    struct Case {
        path file;
        std::string reason;
    };
    for (const Case& c : {Case{pipe, "it is a named pipe, not a file"},
                          Case{zero, "it is a character device, not a file"}}) {
        SCOPED_TRACE(c.file.string());
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(open(c.file));
        EXPECT_EQ(status(), "Error: Cannot read '" + c.file.string() + "': " + c.reason);
        EXPECT_FALSE(merge(c.file));
        EXPECT_EQ(status(), "Merge failed: Cannot read '" + c.file.string() + "': " + c.reason);
        // One second covers the open and the merge together. A call that waited on the pipe would
        // not get this far at all.
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(window.document().shared_nodes(), before);
        EXPECT_EQ(window.document().file().path, dir / "scene_node.csv");
    }
}

// A tag file past its budget is not read; the load message says so, with its size.
TEST_F(MainWindowTest, ATagFilePastItsBudgetIsNamedInTheLoadMessage) {
    const path file = write_scene("plain_node.csv");  // no text column: tags come from beside
    const path tags = dir / "plain_tag.csv";
    // The size is 5 * 2^30 bytes, twenty times the 256 MiB budget. The file begins with a proper
    // tag header, so the size is the only thing that speaks against it.
    test::sparse_file(tags, std::uint64_t{5} << 30, "record_id,table_id,title\n");
    // Tags are an extra: when they cannot be read the nodes still load and the open still
    // succeeds, with the reason added to the message.
    ASSERT_TRUE(open(file));
    EXPECT_EQ(status(), "Loaded 4 nodes from plain_node.csv | tags not loaded: Cannot read '" +
                            tags.string() +
                            "': it is 5 GiB, more than the 256 MiB a tag file may hold");
    EXPECT_TRUE((*window.document().shared_nodes())[1]->text.empty());
}

TEST_F(MainWindowTest, MergeAppendsWithoutMovingRecordsAndSelectsTheMergedNodes) {
    ASSERT_TRUE(open(write_scene()));
    const auto list = window.document().shared_nodes();
    // The list may stay the same object while its records are swapped, so the address of each
    // record is noted as well. Plain pointers are enough here, because the list keeps the records
    // alive.
    std::vector<const Node*> records;
    for (const NodePtr& node : *list) records.push_back(node.get());
    // This is a copy, so it keeps the values from before the merge for the comparison below.
    const CameraRig camera = window.viewport()->camera();
    // The scene holds ids 1 to 4, so merged nodes are numbered from 5. Row 1 is a World row and is
    // skipped; 7 becomes 5, 8 becomes 6 and 9 becomes 7. Row 9 names parent 99, which neither file
    // has, so it is re-rooted.
    const path other =
        dir.write("other_node.csv", std::string(HEADER) +
                                        "1,0,0,0,0,0,0,1,1,1,0,0,0,255,3,0,0,0,0,0,0,0\n"
                                        "7,5,0,0,9,9,0,1,1,1,9,9,9,255,3,0,0,0,0,0,0,0\n"
                                        "8,5,7,1,1,0,0,1,1,1,9,9,9,255,3,0,0,0,0,0,0,0\n"
                                        "9,5,99,1,1,0,0,1,1,1,9,9,9,255,3,0,0,0,0,0,0,0\n");
    ASSERT_TRUE(merge(other));
    EXPECT_EQ(status(),
              "Merged 3 node(s) from other_node.csv — 7 nodes total | skipped 1 World/Camera "
              "row(s); re-rooted 1 orphan(s)");
    EXPECT_EQ(window.document().shared_nodes(), list);  // the same list object, appended in place
    ASSERT_EQ(list->size(), 7u);
    // Merged nodes go after the existing ones, so the old indexes and the old record addresses
    // both hold.
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ((*list)[i].get(), records[i]);
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{5, 6, 7}));
    // The table and the view each show the selection, and both must have changed to the new ids.
    EXPECT_EQ(window.viewport()->settings().selected_node_ids,
              (std::unordered_set<std::int64_t>{5, 6, 7}));
    // Index 5 is the node that was 8 in its own file, with parent 7. As 7 was renumbered to 5, the
    // parent reference has to follow; left at 7 it would point at the node that was 9.
    EXPECT_EQ((*list)[5]->parent_id, 5);
    EXPECT_EQ(window.viewport()->camera().distance, camera.distance);
    EXPECT_EQ(window.viewport()->camera().azimuth, camera.azimuth);
    // A merge does not change which file the scene belongs to: the path stays that of the scene,
    // not that of the merged file.
    EXPECT_EQ(window.document().file().path, dir / "scene_node.csv");
    EXPECT_NE(widget<QLabel>("Nodes: 7"), nullptr);
    EXPECT_TRUE(widget<QPushButton>("Move")->isEnabled());
}

TEST_F(MainWindowTest, MergeThatAddsNothingLeavesTheSceneAlone) {
    ASSERT_TRUE(open(write_scene()));
    struct Case {
        const char* name;
        std::string csv;
        std::string message;
    };
    // Three ways to add nothing: no rows at all, only a World row that the scene already has, and
    // a row that does not fit its header. merge() returns false for each, but only the last is
    // reported as a failure.
    const std::vector<Case> cases{
        {"empty_node.csv", HEADER, "Merge: empty_node.csv has no node rows."},
        {"world_node.csv", std::string(HEADER) + "1,0,0,0,0,0,0,1,1,1,0,0,0,255,3,0,0,0,0,0,0,0\n",
         "Merge: nothing to add from world_node.csv (only per-file World/Camera rows, already "
         "present here)."},
        {"bad_node.csv", "id,type\n1,5,6,7\n", "Merge failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(merge(dir.write(c.name, c.csv)));
        // Only the beginning is compared, because the last case gives just the prefix and the
        // parser's own reason follows it.
        EXPECT_TRUE(status().starts_with(c.message)) << status();
        EXPECT_EQ(window.document().shared_nodes()->size(), 4u);
    }
}

TEST_F(MainWindowTest, MergeRefusesIdsPastTheLargestPossibleId) {
    // This is 2^63 - 1, the largest signed 64-bit value. New ids are counted up from the highest
    // one in use, so the next would overflow; the merge must refuse before it adds anything.
    ASSERT_TRUE(open(write_scene(
        "big_node.csv", std::string(HEADER) +
                            "9223372036854775807,5,0,0,0,0,0,1,1,1,0,0,0,255,3,0,0,0,0,0,0,0\n")));
    EXPECT_FALSE(merge(write_scene()));
    EXPECT_EQ(status(),
              "Merge failed: Cannot create a node: the scene already uses the largest possible "
              "node id (9223372036854775807).");
    EXPECT_EQ(window.document().shared_nodes()->size(), 1u);

    // Two below the limit, so just two ids are left, ending in 806 and 807, while the merge needs
    // four. The whole merge is refused, rather than adding the two that would fit.
    ASSERT_TRUE(
        open(write_scene("nearly_node.csv",
                         std::string(HEADER) +
                             "9223372036854775805,5,0,0,0,0,0,1,1,1,0,0,0,255,3,0,0,0,0,0,0,0\n")));
    EXPECT_FALSE(merge(write_scene()));
    EXPECT_EQ(status(),
              "Merge failed: Cannot merge 4 node(s): their ids would pass the largest possible "
              "node id.");
}

TEST_F(MainWindowTest, WatchNeedsAFileAndMergeTurnsItOff) {
    action("Watch and &Reload")->trigger();
    EXPECT_EQ(status(), "Watch and Reload: open a node CSV first.");
    // Triggering a checkable action flips its check mark before the command runs, so a refused
    // watch has to clear the mark again.
    EXPECT_FALSE(action("Watch and &Reload")->isChecked());
    EXPECT_FALSE(window.units().files->watching());

    ASSERT_TRUE(open(write_scene()));
    action("Watch and &Reload")->trigger();
    EXPECT_EQ(status(),
              "Watching scene_node.csv — the scene will reload whenever the file changes on disk.");
    EXPECT_TRUE(window.units().files->watching());
    // A reload replaces the scene with what is in the file, which would drop the nodes just merged
    // in. That is why a merge ends the watch.
    ASSERT_TRUE(merge(write_scene("more_node.csv")));
    EXPECT_FALSE(window.units().files->watching());
    EXPECT_FALSE(action("Watch and &Reload")->isChecked());
}

TEST_F(MainWindowTest, ReloadOnChangeKeepsCameraAndSurvivingSelection) {
    const path file = write_scene();
    ASSERT_TRUE(open(file));
    // One node that outlives the reload and one that does not: 3 is in the new file, 4 is missing
    // from it.
    window.node_table()->select_by_ids({3, 4});
    action("Watch and &Reload")->trigger();
    const NodePtr held =
        (*window.document().shared_nodes())[2];  // node 3, held as a selection holds it
    window.viewport()->set_camera(33.0, 21.0, 42.0);
    const CameraRig camera = window.viewport()->camera();

    // Unchanged file: nothing happens.
    window.units().files->_watch_tick();
    EXPECT_TRUE(status().starts_with("Watching")) << status();

    // Node 4 gone, node 5 new.
    dir.write("scene_node.csv", std::string(HEADER) +
                                    "1,0,0,0,0,0,0,1,1,1,20,20,30,255,3,0,0,0,0,0,0,0\n"
                                    "3,5,0,0,1,0,0,1,1,1,0,255,0,255,7,0,0,0,0,0,0,0\n"
                                    "5,5,0,0,2,0,0,1,1,1,0,255,0,255,7,0,0,0,0,0,0,0\n");
    // Two writes close together can end up with the same file time, so the time is moved forward
    // explicitly to make the change visible to the tick.
    shift_mtime(file, 5);
    window.units().files->_watch_tick();
    EXPECT_EQ(status(), "Reloaded 3 nodes from scene_node.csv  [watching]");
    // The selection is carried over by id: 3 is still there, 4 is dropped, and the new node 5 does
    // not become selected.
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(window.viewport()->camera().distance, camera.distance);
    EXPECT_EQ(window.viewport()->camera().azimuth, camera.azimuth);
    EXPECT_EQ(held->id, 3);  // the old record stays valid for its holder
    // Still the value from the first load: the reload brings in new records and does not write
    // into the old ones.
    EXPECT_EQ(held->translate_x, 5.0);
    // After a reload the document may hold a different list object, and the view must have
    // followed it.
    EXPECT_EQ(&window.viewport()->nodes(), window.document().shared_nodes().get());

    // A time that goes backwards does not reload.
    dir.write("scene_node.csv", SCENE);
    shift_mtime(file, -60);
    // A reload, whether it worked or failed, would replace this text, so finding it unchanged
    // shows that the tick did nothing.
    window.statusBar()->showMessage("marker");
    window.units().files->_watch_tick();
    EXPECT_EQ(status(), "marker");
    // The file on disk has four nodes again, but the scene still shows the three from the last
    // reload.
    EXPECT_EQ(window.document().shared_nodes()->size(), 3u);
}

TEST_F(MainWindowTest, FailedReloadKeepsTheSceneAndRetries) {
    const path file = write_scene();
    ASSERT_TRUE(open(file));
    action("Watch and &Reload")->trigger();
    const auto before = window.document().shared_nodes();
    // Three values under a two-column header, which the reader rejects. It stands for a file
    // caught in a bad state while it is being watched.
    dir.write("scene_node.csv", "id,type\n1,5,6\n");
    shift_mtime(file, 5);
    window.units().files->_watch_tick();
    EXPECT_TRUE(status().starts_with("Watch: reload failed, keeping current scene (")) << status();
    EXPECT_EQ(window.document().shared_nodes(), before);

    // Fixed without touching the time again: the next tick still reloads.
    const auto stamp = std::filesystem::last_write_time(file);
    dir.write("scene_node.csv", SCENE);
    std::filesystem::last_write_time(file, stamp);
    window.units().files->_watch_tick();
    EXPECT_EQ(status(), "Reloaded 4 nodes from scene_node.csv  [watching]");
}

// The watched file replaced by a pipe or a device: the reload answers at once and keeps the scene.
TEST_F(MainWindowTest, AWatchedFileReplacedByAPipeOrADeviceKeepsTheScene) {
    const path file = write_scene();
    ASSERT_TRUE(open(file));
    action("Watch and &Reload")->trigger();
    const auto before = window.document().shared_nodes();
    struct Case {
        const char* name;
        std::string reason;
    };
    for (const Case& c : {Case{"pipe", "it is a named pipe, not a file"},
                          Case{"device", "it is a character device, not a file"}}) {
        SCOPED_TRACE(c.name);
        // The name has to be free before a pipe or a link can be made under it. On the second
        // round this removes the pipe from the first.
        std::filesystem::remove(file);
        if (std::string(c.name) == "pipe")
            test::make_fifo(file);
        else
            test::link_to_zero(file);
        // A link's time is its target's: the device's may be older than the scene.
        EXPECT_FALSE(window.units().files->_reload_current_csv());
        EXPECT_EQ(status(), "Watch: reload failed, keeping current scene (Cannot read '" +
                                file.string() + "': " + c.reason + ")");
        EXPECT_EQ(window.document().shared_nodes(), before);
    }
}

TEST_F(MainWindowTest, SaveStampsOnceThenOverwritesTheStampedPair) {
    const path file = write_scene();
    ASSERT_TRUE(open(file));
    // The original bytes are kept to show further down that neither save touched the file that was
    // opened.
    const std::string original = test::read_file(file);
    // Watching is switched on here so that the check after the save can see it switched off.
    action("Watch and &Reload")->trigger();

    action("&Save")->trigger();
    ASSERT_TRUE(window.document().file().path);
    const std::string node_name = window.document().file().path->filename().string();
    ASSERT_TRUE(std::regex_match(node_name, std::regex("scene_node\\d{14}\\.csv"))) << node_name;
    // "scene_node" has 10 characters, so the 14 digits of the stamp start at index 10. The tag
    // file must carry the same stamp, or the two would not be recognisable as a pair.
    const std::string stamp = node_name.substr(10, 14);
    const std::string tag_name = "scene_tag" + stamp + ".csv";
    EXPECT_EQ(status(), "Saved 4 nodes to " + node_name + " (+ tags to " + tag_name + ")");
    EXPECT_TRUE(window.document().file().stamped);
    EXPECT_FALSE(window.units().files->watching());  // a save is never reloaded over later edits
    EXPECT_NE(widget<QLabel>(QString::fromStdString("File: " + node_name)), nullptr);

    (*window.document().shared_nodes())[1]->translate_x = 77.0;
    action("&Save")->trigger();
    // The path already carries a stamp, so the second save keeps it, even if the clock has moved
    // on since the first.
    EXPECT_EQ(window.document().file().path->filename(), node_name);
    // The complete listing: the opened pair plus one stamped pair. A second stamp would show up
    // here as extra files.
    EXPECT_EQ(files(), (std::set<path>{"scene_node.csv", "scene_tag.csv", node_name, tag_name}));
    EXPECT_EQ(test::read_file(file), original);

    // Reading the file back compares whole records by value, which catches a field that is lost or
    // rounded on the way to disk.
    const NodeList back = load_node_csv(dir / node_name);
    ASSERT_EQ(back.size(), window.document().shared_nodes()->size());
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(*back[i], *(*window.document().shared_nodes())[i]) << i;
    EXPECT_EQ(back[1]->text, "red one");
}

TEST_F(MainWindowTest, SaveAsStampsTheChosenName) {
    ASSERT_TRUE(open(write_scene()));
    struct Case {
        const char* chosen;
        const char* stem;
        bool tag;
    };
    // "data" does not end in "node", so no tag name can be derived and the tag file is skipped.
    // The second name already has 14 digits after "copy_node"; they are replaced by a new stamp,
    // not followed by a second one.
    for (const Case& c : {Case{"data.csv", "data", false},
                          Case{"copy_node20200101000000.csv", "copy_node", true}}) {
        SCOPED_TRACE(c.chosen);
        // The path goes straight to the step behind the file dialog, so no dialog has to be
        // driven.
        ASSERT_TRUE(window.units().files->_save_csv_as_path(
            QString::fromStdString((dir / c.chosen).string())));
        const std::string name = window.document().file().path->filename().string();
        ASSERT_TRUE(std::regex_match(name, std::regex(std::string(c.stem) + "\\d{14}\\.csv")))
            << name;
        EXPECT_TRUE(std::filesystem::exists(dir / name));
        if (c.tag) {
            // "copy_node" has 9 characters, so here the stamp starts at index 9.
            EXPECT_TRUE(status().ends_with(" (+ tags to copy_tag" + name.substr(9, 14) + ".csv)"))
                << status();
        } else {
            EXPECT_EQ(status(), "Saved 4 nodes to " + name +
                                    " (tag file skipped: name doesn't end in 'node')");
        }
    }
    // The name as chosen is not written: even one that already looks stamped gets a new stamp, so
    // Save As does not write over an older stamped file.
    EXPECT_FALSE(std::filesystem::exists(dir / "copy_node20200101000000.csv"));
}

TEST_F(MainWindowTest, SaveWithoutTheTagBoxWritesOnlyTheNodeFile) {
    ASSERT_TRUE(open(write_scene()));
    widget<QCheckBox>("Also Save Tag File")->setChecked(false);
    action("&Save")->trigger();
    const std::string name = window.document().file().path->filename().string();
    EXPECT_EQ(status(), "Saved 4 nodes to " + name);
    // The opened node file, its tag file and the one saved node file; a fourth would be the tag
    // file that was switched off.
    EXPECT_EQ(files().size(), 3u);
}

// The tag-file choice lives on the document: the box shows and sets it, saves read it there,
// and it outlasts the scene it was made in.
TEST_F(MainWindowTest, TheTagFileChoiceIsTheDocumentsAndOutlastsTheScene) {
    ASSERT_TRUE(open(write_scene()));
    QCheckBox* box = widget<QCheckBox>("Also Save Tag File");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(window.document().save_options().tag_file);
    EXPECT_TRUE(box->isChecked());
    // The spy is attached after the scene is open, so it counts only the changes made below.
    QSignalSpy changes(&window.document(), &SceneDocument::saveOptionsChanged);

    box->setChecked(false);
    EXPECT_FALSE(window.document().save_options().tag_file);
    window.document().set_save_options(SaveOptions{.tag_file = true});
    EXPECT_TRUE(box->isChecked());
    window.document().set_save_options(SaveOptions{.tag_file = true});  // unchanged: no signal
    // Two real changes: true to false through the box, then false to true through the document.
    // The third call sets the value already held and stays silent.
    EXPECT_EQ(changes.count(), 2);

    window.document().set_save_options(SaveOptions{.tag_file = false});
    EXPECT_FALSE(box->isChecked());
    const path other = dir / "other_node.csv";
    // Only the node file is copied, so any "other_tag" file found at the end could only have come
    // from the save.
    std::filesystem::copy_file(dir / "scene_node.csv", other);
    ASSERT_TRUE(open(other));
    EXPECT_FALSE(window.document().save_options().tag_file);
    EXPECT_FALSE(box->isChecked());
    action("&Save")->trigger();
    const std::string name = window.document().file().path->filename().string();
    EXPECT_EQ(status(), "Saved 4 nodes to " + name);
    // substr(10) cuts off "other_node" and leaves the stamp with ".csv", which gives the exact
    // name the tag file would have had.
    EXPECT_FALSE(std::filesystem::exists(dir / ("other_tag" + name.substr(10))));
}

TEST_F(MainWindowTest, FailedSaveShowsTheErrorAndWritesNothing) {
    ASSERT_TRUE(open(write_scene()));
    // The folder does not exist, and a save must fail on that instead of making the folder itself.
    EXPECT_FALSE(window.units().files->_save_csv_as_path(
        QString::fromStdString((dir / "no-such-folder" / "x_node.csv").string())));
    EXPECT_TRUE(status().starts_with("Save error: ")) << status();
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
}

TEST_F(MainWindowTest, QuickSaveWritesBothFilesIntoTheApplicationFolder) {
    ASSERT_TRUE(open(write_scene()));
    // The box is cleared on purpose: a quick save writes the tag file whatever the save option
    // says.
    widget<QCheckBox>("Also Save Tag File")->setChecked(false);
    emit window.viewport()->quickSaveRequested();  // the K key
    std::vector<path> saved;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "app"))
        saved.push_back(entry.path().filename());
    // A directory is listed in no particular order. After sorting, "hl_node" comes before
    // "hl_tag", so index 0 is the node file.
    std::sort(saved.begin(), saved.end());
    ASSERT_EQ(saved.size(), 2u);
    const std::string node_name = saved[0].string();
    const std::string tag_name = saved[1].string();
    EXPECT_TRUE(std::regex_match(node_name, std::regex("hl_node\\d{14}\\.csv"))) << node_name;
    // "hl_node" has 7 characters, so the shared stamp starts at index 7.
    EXPECT_EQ(tag_name, "hl_tag" + node_name.substr(7, 14) + ".csv");
    EXPECT_EQ(status(), "Quick-saved 4 nodes to " + node_name + " (+ " + tag_name + ") in " +
                            (dir / "app").string());
    // A quick save is a copy on the side. The document keeps its path and stays unstamped, so the
    // next ordinary Save behaves as if it had not happened.
    EXPECT_EQ(window.document().file().path, dir / "scene_node.csv");
    EXPECT_FALSE(window.document().file().stamped);
    EXPECT_NE(widget<QLabel>("File: scene_node.csv"), nullptr);
    const NodeList back = load_node_csv(dir / "app" / node_name);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(*back[1], *(*window.document().shared_nodes())[1]);

    // An application folder that cannot be made: below a file.
    MainWindow blocked(WindowSettings{.app_dir = dir / "scene_node.csv" / "below-a-file"});
    ASSERT_TRUE(blocked.units().files->_load_csv_path(
        QString::fromStdString((dir / "scene_node.csv").string())));
    blocked.units().files->_quick_save();
    const std::string blocked_status = blocked.statusBar()->currentMessage().toStdString();
    EXPECT_TRUE(blocked_status.starts_with("Quick-save error: ")) << blocked_status;
}

TEST_F(MainWindowTest, SavesTheViewAsPng) {
    ASSERT_TRUE(open(write_scene()));
    window.viewport()->resize(320, 240);
    ASSERT_TRUE(window.units().files->_save_scene_png_path(
        QString::fromStdString((dir / "shot.png").string())));
    EXPECT_EQ(status(), "Saved scene to shot.png");
    // The picture is read back from disk and must have the size of the view, not that of the
    // window.
    EXPECT_EQ(QImage(QString::fromStdString((dir / "shot.png").string())).size(),
              window.viewport()->size());

    // The parent folder is missing, so the system reports ENOENT. Its text has to reach the user
    // along with the full path.
    const path bad = dir / "missing" / "shot.png";
    EXPECT_FALSE(window.units().files->_save_scene_png_path(QString::fromStdString(bad.string())));
    EXPECT_EQ(status(),
              "Screenshot error: Cannot write '" + bad.string() + "': " + std::strerror(ENOENT));
}

TEST_F(MainWindowTest, PauseFreezesRatesForASaveAndResumeRestoresThem) {
    ASSERT_TRUE(open(write_scene()));
    // Pausing writes zeros into the records themselves and remembers the old rates. A save needs
    // no special case for this: it writes the zeros it finds.
    action("&Pause Rate Animation")->trigger();
    EXPECT_EQ(status(),
              "Rate animation paused (2 node(s) frozen) — Save now to write a static snapshot.");
    EXPECT_TRUE(window.document().rates_paused());
    EXPECT_EQ((*window.document().shared_nodes())[2]->rotate_rate_z, 0.0);
    EXPECT_EQ((*window.document().shared_nodes())[3]->translate_rate_x, 0.0);
    action("&Save")->trigger();
    // Save has moved the document to the stamped name, so the path is read again here.
    const NodeList saved = load_node_csv(*window.document().file().path);
    for (const NodePtr& node : saved) EXPECT_EQ(node->rotate_rate_z, 0.0) << node->id;

    action("&Pause Rate Animation")->trigger();
    EXPECT_EQ(status(), "Rate animation resumed.");
    EXPECT_FALSE(window.document().rates_paused());
    // The rates come back exactly, even though a save took place between pause and resume.
    EXPECT_EQ((*window.document().shared_nodes())[2]->rotate_rate_z, 12.5);
    EXPECT_EQ((*window.document().shared_nodes())[3]->translate_rate_x, 0.5);
}

TEST_F(MainWindowTest, ReplacingTheSceneEndsAPause) {
    ASSERT_TRUE(open(write_scene()));
    // From here the pause remembers 12.5 for node 3 and 0.5 for node 4, and the next file uses
    // those same ids.
    action("&Pause Rate Animation")->trigger();
    // Same ids, other rates: a later resume must not write the old scene's rates into them.
    ASSERT_TRUE(
        open(write_scene("again_node.csv", std::string(HEADER) +
                                               "3,5,0,0,0,0,0,1,1,1,0,0,0,255,3,0,0,1,0,0,0,0\n"
                                               "4,5,0,0,0,0,0,1,1,1,0,0,0,255,3,0,0,0,0,0,0,0\n")));
    EXPECT_FALSE(window.document().rates_paused());
    EXPECT_FALSE(action("&Pause Rate Animation")->isChecked());
    // A full pause and resume in the new scene. Only node 3 has a rate there, hence the count of
    // 1.
    action("&Pause Rate Animation")->trigger();
    EXPECT_EQ(status(),
              "Rate animation paused (1 node(s) frozen) — Save now to write a static snapshot.");
    action("&Pause Rate Animation")->trigger();
    // The new file's own values, 1 and 0. Rates left over from the first scene would have given
    // 12.5 and 0.5.
    EXPECT_EQ((*window.document().shared_nodes())[0]->rotate_rate_z, 1.0);
    EXPECT_EQ((*window.document().shared_nodes())[1]->translate_rate_x, 0.0);
}

TEST_F(MainWindowTest, DisplayTogglesKeepMenuPanelAndViewInStep) {
    struct Case {
        QString entry;
        QString box;
        // A pointer to the member lets one loop read a different flag in each case.
        bool ViewSettings::*flag;
    };
    const std::vector<Case> cases{
        {"Show &Axes", "Show Axes", &ViewSettings::show_axes},
        {"Show &Grid", "Show Grid", &ViewSettings::show_grid},
        {"Show &Hidden Nodes", "Show Hidden Nodes", &ViewSettings::show_hidden},
        {"Show Tag &Labels", "Show Tag Labels", &ViewSettings::show_tags},
        {"Stereo &3D (Cross-Eye)", "Enable Stereo View", &ViewSettings::stereo_mode},
    };
    Viewport& view = *window.viewport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        // The starting value is read, not assumed, because the defaults differ from flag to flag
        // or may change.
        const bool initial = view.settings().*c.flag;
        EXPECT_EQ(action(c.entry)->isChecked(), initial);
        // First the menu drives the panel and the view, then the box drives the menu and the view,
        // so the link is tested both ways and each flag ends where it began.
        action(c.entry)->trigger();
        EXPECT_EQ(view.settings().*c.flag, !initial);
        EXPECT_EQ(widget<QCheckBox>(c.box)->isChecked(), !initial);
        widget<QCheckBox>(c.box)->setChecked(initial);
        EXPECT_EQ(view.settings().*c.flag, initial);
        EXPECT_EQ(action(c.entry)->isChecked(), initial);
    }
    action("Enforce &Minimum Glyph Size (0.2)")->trigger();
    EXPECT_TRUE(view.enforce_scale_floor());
    EXPECT_EQ(status(), "Minimum glyph size 0.2 enforced.");
    action("Show Selection &Box")->trigger();
    EXPECT_FALSE(view.settings().show_selection_box);
    EXPECT_EQ(status(), "Selection box hidden (selection still active).");
}

TEST_F(MainWindowTest, CameraButtonsAndFlyModeFollowTheView) {
    ASSERT_TRUE(open(write_scene()));
    widget<QPushButton>("+X View")->click();
    EXPECT_EQ(status(), "Camera: +X View");
    EXPECT_TRUE(widget<QPushButton>("+X View")->isChecked());
    EXPECT_FALSE(widget<QPushButton>("Main")->isChecked());
    widget<QPushButton>("+X View")->click();  // the checked one again: it stays checked
    EXPECT_TRUE(widget<QPushButton>("+X View")->isChecked());

    // Flight starts from the free camera, so "Main" is checked again.
    action("&Follow Selected Node")->trigger();
    widget<QPushButton>("Fly")->click();
    EXPECT_TRUE(window.viewport()->fly_mode());
    EXPECT_TRUE(widget<QPushButton>("Main")->isChecked());
    EXPECT_TRUE(action("&Camera Mode (Free Flight)")->isChecked());
    EXPECT_FALSE(action("&Follow Selected Node")->isChecked());
    EXPECT_EQ(
        status(),
        "Camera Mode ON — Left: fly/turn · Right: look around · Both: slide · Wheel: fly  [C]");
}

TEST_F(MainWindowTest, GlobalScaleAndCameraSmoothingControls) {
    // Finds the slider through the label beside it, as the first slider under the same parent
    // widget. The label's text changes with the value, so each call has to pass the text shown at
    // that moment.
    auto slider_after = [&](const char* label) {
        QLabel* found = widget<QLabel>(label);
        const QList<QWidget*> siblings = found->parentWidget()->findChildren<QWidget*>();
        for (QWidget* w : siblings)
            if (auto* s = qobject_cast<QSlider*>(w)) return s;
        return static_cast<QSlider*>(nullptr);
    };
    // The slider counts in tenths: 25 gives a scale of 2.5.
    slider_after("Scale: 1.0")->setValue(25);
    EXPECT_EQ(window.viewport()->base_scale(), 2.5);
    EXPECT_NE(widget<QLabel>("Scale: 2.5"), nullptr);

    widget<QPushButton>("Ortavo")->click();
    EXPECT_NE(widget<QLabel>("Smoothing: 0.33 s  (Ortavo)"), nullptr);
    EXPECT_DOUBLE_EQ(window.viewport()->camera_smoothing_tau(), 0.33);
    // This slider counts in hundredths of a second, so 32 means 0.32 s. A value set by hand no
    // longer matches the preset, and the label drops the preset's name.
    slider_after("Smoothing: 0.33 s  (Ortavo)")->setValue(32);
    EXPECT_NE(widget<QLabel>("Smoothing: 0.32 s"), nullptr);
    widget<QPushButton>("Off")->click();
    EXPECT_NE(widget<QLabel>("Smoothing: Off"), nullptr);
    EXPECT_EQ(window.viewport()->camera_smoothing_tau(), 0.0);
}

TEST_F(MainWindowTest, AFailingCommandIsLoggedAndShownButNeverEscapes) {
    ::testing::internal::CaptureStderr();
    window.context().guarded("probe", [] { throw std::runtime_error("disk on fire"); });
    // Not a std::exception, so it has no what() to show. The guard must still catch it and falls
    // back to a fixed text.
    window.context().guarded("probe", [] { throw 42; });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "[MainWindow] probe: disk on fire\n[MainWindow] probe: unknown failure\n");
    // Both failures are logged, but the status bar holds a single message, so the later one is
    // what remains.
    EXPECT_EQ(status(), "Error: unknown failure");
}

TEST_F(MainWindowTest, TheTitleNamesTheFileAndMarksUnsavedChanges) {
    ASSERT_TRUE(open(write_scene("title_node.csv")));
    EXPECT_EQ(window.windowTitle(), "title_node.csv[*] — Solvane");
    EXPECT_FALSE(window.isWindowModified());
    // The signal is emitted directly, in place of the gesture; the window's handler then changes
    // the document.
    emit window.viewport()->createNode();
    EXPECT_TRUE(window.isWindowModified());
}

// Every menu shortcut typed while the view has focus runs the menu's command, never a view key
// that shares its letter (Ctrl+O once cycled the selected node's geometry).
TEST_F(MainWindowTest, MenuShortcutsTypedInTheViewReachTheWindow) {
    ASSERT_TRUE(open(write_scene()));
    // A letter key that slipped through to the view would act on the selected node, so one has to
    // be selected for the geometry and topology checks to mean anything.
    window.selection().select_one(2);
    const std::int64_t geometry = find_node(window.document().nodes(), 2)->geometry;
    const std::int64_t topology = find_node(window.document().nodes(), 2)->topo;
    window.show();
    QApplication::setActiveWindow(&window);  // shortcuts are the active window's
    window.viewport()->setFocus();
    // Counts the chords really typed; without it, a loop that skipped every action would pass.
    int checked = 0;
    for (QAction* action : window.menuBar()->findChildren<QAction*>()) {
        const QKeySequence shortcut = action->shortcut();
        // A disabled action does not answer its shortcut, so typing it would prove nothing.
        if (shortcut.isEmpty() || !action->isEnabled()) continue;
        SCOPED_TRACE(shortcut.toString().toStdString());
        // What each command does is tested elsewhere; here only who receives the keys.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::disconnect(action, &QAction::toggled, nullptr, nullptr);
        QSignalSpy triggered(action, &QAction::triggered);
        const QKeyCombination chord = shortcut[0];
        QTest::keyClick(window.viewport(), chord.key(), chord.keyboardModifiers());
        // Exactly once: if two actions shared a chord, Qt would treat it as ambiguous and trigger
        // neither, so a duplicate shortcut also fails here.
        EXPECT_EQ(triggered.count(), 1);
        ++checked;
    }
    EXPECT_GE(checked, 16);  // every menu shortcut there is today
    EXPECT_EQ(find_node(window.document().nodes(), 2)->geometry, geometry);
    EXPECT_EQ(find_node(window.document().nodes(), 2)->topo, topology);
    EXPECT_FALSE(window.viewport()->draw_mode());
}

// The view's own guard reports where the window's does, not only on the console.
TEST_F(MainWindowTest, AFailingViewGestureReachesTheStatusBar) {
    // The handler is called directly from the signal, so its exception comes up inside the view's
    // key handling, where the view's own guard has to catch it.
    QObject::connect(window.viewport(), &Viewport::drawLimitChanged,
                     [](int, int) { throw std::runtime_error("no room to draw"); });
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(open(write_scene()));
    // Backslash halves the draw limit, and that emits the signal the throwing handler is attached
    // to.
    QTest::keyClick(window.viewport(), Qt::Key_Backslash);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // A search, not an exact match, because loading the scene also runs while stderr is captured
    // and may write lines of its own.
    EXPECT_NE(log.find("[Viewport] key failed: no room to draw"), std::string::npos);
    EXPECT_EQ(status(), "Error: no room to draw");
}

TEST_F(MainWindowTest, ModeButtonsFollowTheSelection) {
    ASSERT_TRUE(open(write_scene()));
    QPushButton* move = widget<QPushButton>("Move");
    EXPECT_FALSE(move->isEnabled());
    window.node_table()->select_by_ids({2});
    ASSERT_TRUE(move->isEnabled());
    move->click();
    EXPECT_EQ(window.viewport()->settings().gizmo_mode, GizmoMode::Move);
    EXPECT_EQ(status(),
              "Move mode — drag a handle for one axis, or drag anywhere else for the free-form "
              "drag.");
    // The modes exclude each other: choosing Size releases the Move button.
    widget<QPushButton>("Size")->click();
    EXPECT_FALSE(move->isChecked());
    EXPECT_EQ(window.viewport()->settings().gizmo_mode, GizmoMode::Size);
    // The axes are stored in the order X, Y, Z, so clearing Y turns off the middle entry and
    // leaves the other two.
    widget<QCheckBox>("Y")->setChecked(false);
    EXPECT_EQ(window.viewport()->settings().gizmo_axes, (std::array<bool, 3>{true, false, true}));

    // Emptying the selection must also end the mode, in the view's settings as well as on the
    // buttons; otherwise a handle mode would stay on with no node to act on.
    window.node_table()->select_by_ids({});
    EXPECT_FALSE(move->isEnabled());
    EXPECT_FALSE(widget<QPushButton>("Size")->isChecked());
    EXPECT_FALSE(window.viewport()->settings().gizmo_mode.has_value());
}

TEST_F(MainWindowTest, ViewReportsReachTheStatusBar) {
    // Shown with one decimal: 59.94 becomes 59.9.
    emit window.viewport()->fpsUpdated(59.94f);
    EXPECT_NE(widget<QLabel>("59.9 fps"), nullptr);
    // No scene is open here, so the numbers on show can only come from the signal itself.
    emit window.viewport()->drawLimitChanged(5, 10);
    EXPECT_EQ(status(), "Draw limit: 5 / 10 nodes  (\\ halve · Shift+\\ double)");
    EXPECT_NE(widget<QLabel>("Visible: 5"), nullptr);
    // A limit equal to the total hides nothing, so the message changes from a count to "All".
    emit window.viewport()->drawLimitChanged(10, 10);
    EXPECT_EQ(status(), "All 10 nodes visible  (Shift+\\ to restore)");
    emit window.viewport()->tagToggled(true);  // the T key
    EXPECT_TRUE(action("Show Tag &Labels")->isChecked());
    EXPECT_TRUE(widget<QCheckBox>("Show Tag Labels")->isChecked());
}

TEST_F(MainWindowTest, OpenThroughTheMenuAndItsFileDialog) {
    const path file = write_scene();
    // trigger() below does not return until the dialog closes. The timer is set up beforehand so
    // that its code runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Open Hollin Node CSV");
        dialog->selectFile(QString::fromStdString(file.string()));
        static_cast<QDialog*>(dialog)->accept();  // public in QDialog
    });
    action("&Open Node CSV…")->trigger();
    // By now the dialog is closed and the file loaded, so the status can be read without waiting.
    EXPECT_EQ(status(), "Loaded 4 nodes from scene_node.csv");
}

}  // namespace
}  // namespace solvane
