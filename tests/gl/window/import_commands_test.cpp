// Drops, PDB imports and mesh imports through the real window, with real drag and drop events.
#include "gl/window/import_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/editing/node_editing.h"
#include "core/import/pdb_loader.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/create_panel.h"
#include "gl/window/inspector_panel.h"
#include "support/hostile_files.h"
#include "support/hostile_meshes.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using test::path;

// Both paths are absolute and lie outside the test's own directory, so the files must be installed
// on the machine. The PDB test and the mesh target test assert that their file exists first, which
// keeps a missing file from looking like a failed import.
const path PEPTIDE = "/usr/share/pymol/data/demo/pept.pdb";
const path SPIDER = "/usr/share/assimp/models/OBJ/spider.obj";

// Plays the part of Qt's drag and drop. drop() turns local files into URLs, drop_urls() takes them
// as they are, and both go through drag_enter() first. sendEvent runs the window's handlers before
// it returns, but the load comes later in the event loop, so drop_urls() keeps that loop turning
// until the status text changes.
class ImportTest : public test::WindowTest {
  protected:
    ImportCommands& imports() { return *window.units().imports; }

    // Returns an object without a parent that the caller must delete: drag_enter() and drop_urls()
    // wrap it in a unique_ptr, since the events only borrow it.
    static QMimeData* urls_of(const std::vector<QUrl>& urls) {
        auto* data = new QMimeData;
        data->setUrls(QList<QUrl>(urls.begin(), urls.end()));
        return data;
    }
    static QUrl url(const path& file) {
        return QUrl::fromLocalFile(QString::fromStdString(file.string()));
    }

    // The accepted flag can be read straight after sendEvent because delivery is synchronous. The
    // mime data is declared before the event and so outlives it.
    bool drag_enter(const std::vector<QUrl>& urls) {
        std::unique_ptr<QMimeData> data(urls_of(urls));
        QDragEnterEvent event(QPoint(300, 300), Qt::CopyAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }

    // Drops the files on the window and waits for the load that the drop schedules.
    bool drop(const std::vector<path>& files, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        std::vector<QUrl> urls;
        for (const path& file : files) urls.push_back(url(file));
        return drop_urls(urls, modifiers);
    }
    // False means that the window refused the entry or the drop. True means only that the drop was
    // taken up, not that the load succeeded, so callers check the status text for the outcome.
    bool drop_urls(const std::vector<QUrl>& urls,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // As in a real drag, the drop goes to the widget that accepted the drag's entry.
        if (!drag_enter(urls)) return false;
        // A second mime object, since drag_enter() destroyed its own when it returned.
        std::unique_ptr<QMimeData> data(urls_of(urls));
        QDropEvent event(QPointF(300, 300), Qt::CopyAction, data.get(), Qt::LeftButton, modifiers);
        QApplication::sendEvent(&window, &event);
        if (!event.isAccepted()) return false;
        // The placeholder must be there as soon as the drop is handled. The loop below takes any
        // other text as the end of the load and would not wait at all if the placeholder came
        // later or read differently.
        EXPECT_EQ(status(), "Loading dropped item(s)…");
        QElapsedTimer waited;
        waited.start();
        // The limit of 10 seconds is checked between rounds of event handling, so it ends the wait
        // for a load that reports nothing, but cannot interrupt one that blocks inside
        // processEvents().
        while (status() == "Loading dropped item(s)…" && waited.elapsed() < 10000)
            QApplication::processEvents();
        return true;
    }
    // findChildren() returns hidden widgets too, so the PDB test can find the group and ask
    // whether it is hidden. Null when no group has this title.
    QGroupBox* channels_group() {
        for (QGroupBox* g : window.findChildren<QGroupBox*>())
            if (g->title() == "Channels") return g;
        return nullptr;
    }
};

// The name alone is not enough: the web link ends in the same scene_node.csv as the accepted file
// and is still refused. An empty URL list is refused as well.
TEST_F(ImportTest, DragEnterAcceptsOnlyWhatCanLoad) {
    struct Case {
        const char* name;
        std::vector<QUrl> urls;
        bool accepted;
    };
    const path scene = write_scene();
    const path text = dir.write("notes.txt", "hello");
    for (const Case& c : std::vector<Case>{
             {"node CSV", {url(scene)}, true},
             {"folder", {url(dir.path())}, true},
             {"PDB", {url(PEPTIDE)}, true},
             {"text file", {url(text)}, false},
             {"web link", {QUrl("https://example.org/scene_node.csv")}, false},
             {"nothing", {}, false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drag_enter(c.urls), c.accepted);
    }
    // A web link yields no paths: the drop itself is ignored and nothing is shown.
    EXPECT_FALSE(drop_urls({QUrl("https://example.org/scene_node.csv")}));
    EXPECT_EQ(status(), "Ready — File > Open Node CSV, Open Example or Import Data… to begin.");
}

// Opening leaves nothing to undo, so the single undo() at the end can only take back the merge.
// The merge brings in 3 of the file's 4 rows: 4 + 3 = 7, and undo returns to 4.
TEST_F(ImportTest, ADroppedNodeCsvOpensAndWithShiftMerges) {
    const path scene = write_scene();
    ASSERT_TRUE(drop({scene}));
    EXPECT_EQ(status(), "Loaded 4 nodes from scene_node.csv");
    EXPECT_EQ(window.document().file().path, scene);
    EXPECT_FALSE(window.document().can_undo());

    ASSERT_TRUE(drop({scene}, Qt::ShiftModifier));
    EXPECT_TRUE(status().starts_with("Merged 3 node(s) from scene_node.csv — 7 nodes total"))
        << status();
    EXPECT_EQ(window.document().shared_nodes()->size(), 7U);
    EXPECT_EQ(window.document().file().path, scene);
    ASSERT_TRUE(window.document().undo());  // the merge is one step
    EXPECT_EQ(window.document().shared_nodes()->size(), 4U);
}

// The drop hands over just the folder's path; the scene and the image folder inside it both have
// to be found from there.
TEST_F(ImportTest, AFolderWithASceneAndItsMediaOpensBoth) {
    const path scene = dir.write("bundle/scene_node.csv", test::SCENE);
    std::filesystem::create_directories(dir / "bundle" / "media");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "bundle/media/a.png").string())));
    ASSERT_TRUE(drop({dir / "bundle"}));
    EXPECT_EQ(window.document().file().path, scene);
    EXPECT_TRUE(status().starts_with("Loaded 4 nodes from scene_node.csv")) << status();
    // An empty result must stop the test here, because the next line reads through it.
    ASSERT_TRUE(window.viewport()->texture_folder());
    EXPECT_EQ(window.viewport()->texture_folder()->filename(), "media");
}

// The archive is unpacked into a new folder named after it. Plain files already hold the names
// scene and scene_2, so the next free one is scene_3, and the archive's own scene folder appears
// inside that: pack/scene_3/scene/scene_node.csv.
TEST_F(ImportTest, AZippedSceneExtractsBesideTheArchiveAndOpens) {
    dir.write("pack/scene/scene_node.csv", test::SCENE);
    // Changing into pack first makes the archive store scene/scene_node.csv rather than a longer
    // path. The single quotes keep a directory name with spaces in one piece. This needs the zip
    // command; without it the exit code is not 0 and the test stops.
    const std::string zip = "cd '" + (dir / "pack").string() + "' && zip -q -r scene.zip scene";
    ASSERT_EQ(std::system(zip.c_str()), 0);
    // A file, not a folder, already has the archive's name.
    dir.write("pack/scene_2", "in the way");
    // The folder can go only once zip has read it, and it has to go before a plain file can take
    // its name.
    std::filesystem::remove_all(dir / "pack" / "scene");
    dir.write("pack/scene", "in the way too");
    ASSERT_TRUE(drop({dir / "pack" / "scene.zip"}));
    EXPECT_EQ(window.document().file().path, dir / "pack" / "scene_3" / "scene" / "scene_node.csv")
        << status();
    EXPECT_TRUE(status().starts_with("Loaded 4 nodes from scene_node.csv")) << status();
}

TEST_F(ImportTest, APdbBecomesABallAndStickSceneWithoutAFile) {
    ASSERT_TRUE(std::filesystem::exists(PEPTIDE));
    // The expected counts come from loading the same file directly, so the test holds for whatever
    // copy of the peptide is installed.
    const PdbImportResult expected = load_pdb_file(PEPTIDE);
    // The scene before has channels: they must not play onto the protein.
    dir.write("anim/hl_ch-map.csv", "channel_id,track_id,attribute\n1,1,color_g\n");
    dir.write("anim/hl_ch-tracks.csv", "frame,ch1\n0,0\n1,100\n");
    ASSERT_TRUE(open(
        dir.write("anim/scene.csv", test::with_column(test::still_scene(), "ch_input_id", "1"))));
    // Without this check the later one would prove nothing, since a group that was never shown is
    // hidden after the drop too.
    ASSERT_FALSE(channels_group()->isHidden());

    ASSERT_TRUE(drop({PEPTIDE}));
    EXPECT_EQ(status(), QString("Imported %1 atoms, %2 bonds, %3 chain(s) from pept.pdb")
                            .arg(expected.atom_count)
                            .arg(expected.bond_count)
                            .arg(expected.chain_count)
                            .toStdString());
    EXPECT_EQ(window.document().shared_nodes()->size(), expected.nodes.size());
    EXPECT_NE(widget<QLabel>("File: pept.pdb"), nullptr);
    // The scene has a source name for the label but no path to write back to, and so Save is
    // disabled.
    EXPECT_FALSE(window.document().file().path);
    EXPECT_FALSE(action("&Save")->isEnabled());
    // The import replaces the document instead of editing it, so there is no step back to the
    // scene with channels.
    EXPECT_FALSE(window.document().can_undo());
    EXPECT_TRUE(channels_group()->isHidden());
    EXPECT_TRUE(window.document().animated().drawn.empty());

    // The loader is called without a drop so that its return value can be checked: an empty PDB
    // file gives false and a message.
    EXPECT_FALSE(
        imports()._load_pdb_path(QString::fromStdString(dir.write("bad.pdb", "").string())));
    EXPECT_TRUE(status().starts_with("PDB import failed: ")) << status();
}

// The CSV is opened and the PDB left out. The note about the PDB is joined to the load's own
// message with " | ", so that neither text replaces the other.
TEST_F(ImportTest, ANodeCsvDroppedWithAPdbOpensTheCsvAndSaysWhy) {
    const path scene = write_scene();
    ASSERT_TRUE(drop({scene, PEPTIDE}));
    EXPECT_EQ(status(),
              "Loaded 4 nodes from scene_node.csv | drop: ignored 1 PDB file(s) — a node CSV was "
              "dropped too");
}

// Dropped pipes and devices answer at once with what they are; the scene stays.
TEST_F(ImportTest, ADroppedPipeOrDeviceAnswersAtOnceWithWhatItIs) {
    ASSERT_TRUE(open(write_scene()));
    // Kept to compare at the end: the check asks for the very same list object, not just for equal
    // nodes.
    const auto before = window.document().shared_nodes();
    // A pipe without a writer blocks its reader and a zero device never ends, so each must be
    // recognised by its type and not by reading it. Their .pdb names make them pass for PDB files.
    const path pipe = test::make_fifo(dir / "pipe.pdb");
    const path zero = test::link_to_zero(dir / "zero.pdb");
    QElapsedTimer clock;
    clock.start();
    (void)drop({pipe});  // accepted: what it is shows once it is read
    EXPECT_EQ(status(), "PDB import failed: Cannot read PDB file '" + pipe.string() +
                            "': it is a named pipe, not a file");
    (void)drop({zero});
    EXPECT_EQ(status(), "PDB import failed: Cannot read PDB file '" + zero.string() +
                            "': it is a character device, not a file");
    // Both answers together must take under 2 seconds. That is far below the 10 seconds at which
    // drop_urls() gives up, so a wait that merely timed out cannot pass.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(window.document().shared_nodes(), before);
}

// apply_drop() is called directly, since a text file is already refused at the drag's entry and
// would not get as far as a message. The first path names a file that was never written.
TEST_F(ImportTest, BadDropsSayWhy) {
    const DropPlan plan = imports().apply_drop({dir / "missing_node.csv"});
    EXPECT_TRUE(plan.is_empty());
    EXPECT_TRUE(status().starts_with("Drop: ")) << status();
    // The bare prefix would satisfy the check above, so this one demands that a reason follows it.
    EXPECT_NE(status(), "Drop: ");
    (void)imports().apply_drop({dir.write("readme.txt", "x")});
    EXPECT_TRUE(status().starts_with("Drop: ")) << status();
}

// The number of selected nodes decides where the mesh goes: two are refused, one takes the mesh
// itself, and with none a new node is made.
TEST_F(ImportTest, AMeshGoesOntoTheSelectedNodeOrBecomesANewOne) {
    ASSERT_TRUE(std::filesystem::exists(SPIDER));
    ASSERT_TRUE(open(write_scene()));
    window.selection().select(std::vector<std::int64_t>{2, 4});
    EXPECT_FALSE(imports()._load_mesh_path(QString::fromStdString(SPIDER.string())));
    EXPECT_EQ(status(), "Select exactly one node (or none) as the import target.");

    window.selection().select(std::vector<std::int64_t>{2});
    // The panels learn of the mesh from the import's signal, not from the import itself.
    QSignalSpy imported(&imports(), &ImportCommands::meshImported);
    ASSERT_TRUE(drop({SPIDER}));
    EXPECT_EQ(status(), "Assigned mesh 'spider' (id 1) to node 2.");
    // Exactly one signal must be there before its arguments are read by index. They are the mesh
    // id and the text for the combo entries.
    ASSERT_EQ(imported.count(), 1);
    EXPECT_EQ(imported[0][0].value<std::int64_t>(), 1);
    EXPECT_EQ(imported[0][1].toString(), "Mesh 1: spider");
    EXPECT_EQ(find_node(window.document().nodes(), 2)->geometry, GEO_MESH);
    EXPECT_EQ(find_node(window.document().nodes(), 2)->mesh_id, 1);
    // Both panels must know the mesh: the create panel has appended an entry to its combo, and the
    // inspector finds one for the pair of GEO_MESH and id 1. A negative index would mean that
    // there is none.
    QComboBox* defaults = window.findChild<CreatePanel*>()->geometry_combo();
    EXPECT_EQ(defaults->itemText(defaults->count() - 1), "Mesh 1: spider");
    EXPECT_GE(window.units().inspector->_geo_combo_index(GEO_MESH, 1), 0);
    ASSERT_TRUE(window.document().undo());  // one step
    // Undo gives the node its old geometry back but leaves the mesh in the combo, which is why the
    // second import below adds no entry.
    EXPECT_EQ(find_node(window.document().nodes(), 2)->geometry, 3);

    // Again with nothing selected: the same file keeps its id and its one combo entry.
    window.selection().clear();
    const int entries = defaults->count();
    ASSERT_TRUE(imports()._load_mesh_path(QString::fromStdString(SPIDER.string())));
    EXPECT_EQ(status(), "Imported mesh 'spider' (id 1) as new node 5.");
    EXPECT_EQ(defaults->count(), entries);
    const NodePtr added = find_node(window.document().nodes(), 5);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->geometry, GEO_MESH);
    EXPECT_EQ(added->mesh_id, 1);
    EXPECT_EQ(added->parent_id, 0);
    EXPECT_DOUBLE_EQ(added->scale_x, 5.0);
    EXPECT_EQ(added->color_r, 200);
    // The selection was cleared before the import, so the one selected node was put there by the
    // import.
    EXPECT_EQ(window.selection().nodes().size(), 1U);

    EXPECT_FALSE(
        imports()._load_mesh_path(QString::fromStdString(dir.write("x.obj", "").string())));
    EXPECT_TRUE(status().starts_with("Mesh import failed: ")) << status();
}

// The file makes the mesh reader abort. The test goes on afterwards and reads a message that names
// the signal, so the abort must not reach the window's own process.
TEST_F(ImportTest, AMeshThatCrashesItsReaderCostsNothingButAMessage) {
    ASSERT_TRUE(open(write_scene()));
    window.selection().select(std::vector<std::int64_t>{2});
    const path crashing = dir.write("abort.ply", test::ABORTING_PLY);
    EXPECT_FALSE(imports()._load_mesh_path(QString::fromStdString(crashing.string())));
    EXPECT_EQ(status(), "Mesh import failed: Cannot read mesh file '" + crashing.string() +
                            "': the mesh reader crashed (signal 6, Aborted)");
    ASSERT_NE(find_node(window.document().nodes(), 2), nullptr);
    EXPECT_EQ(find_node(window.document().nodes(), 2)->geometry, 3);

    // The window goes on importing.
    ASSERT_TRUE(imports()._load_mesh_path(QString::fromStdString(SPIDER.string())));
    // Node 2 is still selected and takes the good mesh. Its id is 1, so the failed file used up no
    // id.
    EXPECT_EQ(find_node(window.document().nodes(), 2)->mesh_id, 1);
}

TEST_F(ImportTest, ANodeWhoseMeshWasNotImportedShowsAsNotLoaded) {
    std::string csv = test::with_column(test::SCENE, "mesh_id", "7");
    // The text ends right after the geometry field, so the replacement turns 3 into 23 and leaves
    // the columns behind it alone. It must match the row exactly: if find() fails, replace()
    // throws out_of_range.
    const std::string glyph = "2,5,0,0,0,0,0,1,1,1,255,0,0,255,3,";
    csv.replace(csv.find(glyph), glyph.size(), "2,5,0,0,0,0,0,1,1,1,255,0,0,255,23,");
    ASSERT_TRUE(open(dir.write("meshy.csv", csv)));
    window.selection().select(std::vector<std::int64_t>{2});
    auto* combo = window.findChild<QComboBox*>("insp_geometry");
    ASSERT_NE(combo, nullptr);
    // No mesh was imported in this test, so the combo has no name to show and falls back on the id
    // 7 from the row.
    EXPECT_EQ(combo->currentText(), "Mesh 7 (not loaded)");
}

}  // namespace
}  // namespace solvane
