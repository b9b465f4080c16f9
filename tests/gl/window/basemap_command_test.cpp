// Fetch Basemap through the real window, against a tile server on 127.0.0.1: the grid gets the
// map as its texture and the map's window as its extents in one undoable step, and the texture
// ids of the media folder's later files move up with the new image.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "core/editing/node_editing.h"
#include "core/editing/scene_history.h"
#include "core/files/media_folder.h"
#include "gl/dialogs/basemap_fetch_dialog.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/basemap_command.h"
#include "gl/window/edit_commands.h"
#include "gl/window/media_commands.h"
#include "support/media_files.h"
#include "support/tile_server.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

constexpr const char* COLUMNS =
    "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,rotate_y,rotate_z,"
    "scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,geometry,hide,topo,texture_id\n";

// Grid 5 (lines only) with a hidden child at (10, 50); glyph 7 shows zzz.png (3), glyph 8 b.png
// (2).
const std::string GRID_SCENE = std::string(COLUMNS) +
                               "5,6,0,0,0,0,0,0,0,0,1,1,1,90,120,160,255,20,0,0,0\n"
                               "6,5,5,1,10,50,0,0,0,0,1,1,1,255,0,0,255,3,1,0,0\n"
                               "7,5,0,0,50,0,0,0,0,0,1,1,1,255,0,0,255,1,0,0,3\n"
                               "8,5,0,0,60,0,0,0,0,0,1,1,1,255,0,0,255,1,0,0,2\n";

class BasemapCommandTest : public test::WindowTest {
  protected:
    void SetUp() override {
        test::WindowTest::SetUp();
        setenv(TILE_URL_VARIABLE, server.url_template().c_str(), 1);
        window.units().basemap->_run_dialog =
            [this](const Node& grid, const NodeList& nodes,
                   const std::filesystem::path& output) -> std::optional<FetchedBasemap> {
            ++dialogs;
            BasemapFetchDialog dialog(grid, nodes, output, dir / "cache");
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            if (!QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 30000))
                return std::nullopt;
            return FetchedBasemap{*dialog.result_path(), dialog.result_bbox(),
                                  dialog.result_attribution()};
        };
    }
    void TearDown() override { unsetenv(TILE_URL_VARIABLE); }

    void open_with_media(const std::filesystem::path& media) {
        for (const char* name : {"a.png", "b.png", "zzz.png"})
            test::write_solid_image(media / name, Qt::gray);
        ASSERT_TRUE(open(write_scene("grid_node.csv", GRID_SCENE)));
    }
    Node& node(std::int64_t id) const { return *find_node(*window.document().shared_nodes(), id); }
    void select_grid() { window.selection().select(std::vector<std::int64_t>{5}); }

    test::TileServer server;
    int dialogs = 0;
};

TEST_F(BasemapCommandTest, TheMapBecomesTheGridsTextureAndWindowAndLaterIdsMoveUp) {
    open_with_media(dir / "media");
    ASSERT_EQ(window.viewport()->texture_folder(), dir / "media");
    select_grid();
    window.units().basemap->_on_fetch_basemap();

    ASSERT_EQ(dialogs, 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "media" / "zz_basemap_grid5.png"));
    // zz_ sorts before zzz: the map is texture 3, zzz.png moves to 4, b.png stays 2.
    EXPECT_EQ(node(5).texture_id, 3);
    EXPECT_EQ(node(7).texture_id, 4);
    EXPECT_EQ(node(8).texture_id, 2);
    EXPECT_EQ(node(5).geometry, GEO_GRID);
    EXPECT_EQ(grid_extents(node(5)), (GridExtents{9.5, 10.5, 49.5, 50.5}));
    EXPECT_EQ(window.viewport()->texture_count(), 4);
    EXPECT_EQ(status(),
              "Basemap applied to World Grid 5: zz_basemap_grid5.png (texture 3), extents lon "
              "9.500..10.500, lat 49.500..50.500. © OpenStreetMap contributors");

    // One step undoes it all.
    window.units().edits->_undo();
    EXPECT_EQ(node(5).texture_id, 0);
    EXPECT_EQ(node(7).texture_id, 3);
    EXPECT_EQ(node(5).geometry, GEO_GRID_WIRE);

    // A refetch overwrites the same file: nothing moves.
    window.units().edits->_redo();
    select_grid();
    window.units().basemap->_on_fetch_basemap();
    EXPECT_EQ(node(7).texture_id, 4);
    EXPECT_EQ(node(5).texture_id, 3);
}

// The new file and the id shift are one step: after undo the folder's numbering is the one the
// ids went back to, after redo the map is back at its id, and a scene closed unsaved finds its
// folder as it was saved.
TEST_F(BasemapCommandTest, UndoTakesTheMapOutOfTheFolderAndRedoPutsItBack) {
    open_with_media(dir / "media");
    const auto map = dir / "media" / "zz_basemap_grid5.png";
    const auto parked = parked_file_path(map);
    select_grid();
    window.units().basemap->_on_fetch_basemap();
    ASSERT_TRUE(std::filesystem::exists(map));
    ASSERT_EQ(node(7).texture_id, 4);

    window.units().edits->_undo();
    EXPECT_FALSE(std::filesystem::exists(map));
    EXPECT_TRUE(std::filesystem::exists(parked));
    EXPECT_EQ(node(7).texture_id, 3);
    EXPECT_EQ(media_image_index(dir / "media", "zzz.png"), 3) << "glyph 7 shows zzz.png again";
    EXPECT_EQ(window.viewport()->texture_count(), 3);

    window.units().edits->_redo();
    EXPECT_TRUE(std::filesystem::exists(map));
    EXPECT_FALSE(std::filesystem::exists(parked));
    EXPECT_EQ(node(7).texture_id, 4);
    EXPECT_EQ(node(5).texture_id, 3);
    EXPECT_EQ(media_image_index(dir / "media", "zz_basemap_grid5.png"), 3);
    EXPECT_EQ(window.viewport()->texture_count(), 4);

    // Closed without saving: the saved scene knows no map, so the folder holds none.
    window.document().replace({});
    EXPECT_FALSE(std::filesystem::exists(map));
    EXPECT_FALSE(std::filesystem::exists(parked));
}

TEST_F(BasemapCommandTest, ASavedMapStaysWhateverHappensAfterTheSave) {
    struct Case {
        const char* name;
        bool undo_after_save;
    };
    for (const Case& c : {Case{"closed right after the save", false},
                          Case{"undone after the save, then closed", true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "media");
        open_with_media(dir / "media");
        const auto map = dir / "media" / "zz_basemap_grid5.png";
        select_grid();
        window.units().basemap->_on_fetch_basemap();
        ASSERT_TRUE(std::filesystem::exists(map));
        window.document().mark_saved();
        if (c.undo_after_save) {
            window.units().edits->_undo();
            EXPECT_FALSE(std::filesystem::exists(map));
        }
        window.document().replace({});
        EXPECT_TRUE(std::filesystem::exists(map));
        EXPECT_FALSE(std::filesystem::exists(parked_file_path(map)));
    }
}

// A fetch that replaced an existing map shifted nothing: its undo leaves the file.
TEST_F(BasemapCommandTest, UndoOfARefetchKeepsTheFile) {
    open_with_media(dir / "media");
    const auto map = dir / "media" / "zz_basemap_grid5.png";
    select_grid();
    window.units().basemap->_on_fetch_basemap();
    window.document().edit(
        {find_node(*window.document().shared_nodes(), 5)}, [](Node& grid) { grid.texture_id = 0; },
        EditKind::Look, "Texture");
    select_grid();
    window.units().basemap->_on_fetch_basemap();
    ASSERT_EQ(node(5).texture_id, 3);
    window.units().edits->_undo();
    EXPECT_EQ(node(5).texture_id, 0);
    EXPECT_TRUE(std::filesystem::exists(map));
    EXPECT_EQ(node(7).texture_id, 4);
}

TEST_F(BasemapCommandTest, TheButtonPutsTheMapOnScreen) {
    open_with_media(dir / "media");
    select_grid();
    widget<QPushButton>("Fetch Basemap…")->click();
    ASSERT_EQ(dialogs, 1);
    ASSERT_EQ(node(5).texture_id, 3);

    // Seen from above, the grid shows the map: the server paints tile column x in blue (x mod
    // 256), and this window spans columns 1078 to 1083 at zoom 11.
    Viewport* view = window.viewport();
    view->resize(400, 300);
    view->set_display(DisplayToggle::Axes, false);
    view->focus_on_node(node(5));
    view->set_camera(0.0, 90.0);
    const QImage frame = view->grabFramebuffer();
    // A good part of a block inside the grid is map; the lattice is drawn over the rest, and
    // without the map none would be.
    int map_pixels = 0;
    for (int y = 110; y < 140; ++y)
        for (int x = 160; x < 190; ++x) {
            const QColor c = frame.pixelColor(x, y);
            map_pixels +=
                c.blue() >= 1078 % 256 - 2 && c.blue() <= 1083 % 256 + 2 && c.green() > 100;
        }
    EXPECT_GT(map_pixels, 30 * 30 / 3);
}

TEST_F(BasemapCommandTest, TexturesFromAnotherFolderKeepTheirIds) {
    open_with_media(dir / "media");
    test::write_solid_image(dir / "elsewhere" / "x.png", Qt::gray);
    ASSERT_TRUE(window.units().media->_apply_texture_folder(dir / "elsewhere", true).has_value());
    select_grid();
    window.units().basemap->_on_fetch_basemap();
    EXPECT_EQ(node(7).texture_id, 3);
    EXPECT_EQ(node(5).texture_id, 3);
}

TEST_F(BasemapCommandTest, GlobesAndUnsavedScenesAreTurnedAway) {
    open_with_media(dir / "media");
    select_grid();
    window.document().edit(
        {find_node(*window.document().shared_nodes(), 5)},
        [](Node& grid) { grid.geometry = GEO_SPHERE; }, EditKind::Placement, "Shape");
    window.units().basemap->_on_fetch_basemap();
    EXPECT_EQ(status(),
              "Fetch Basemap needs the flat form — a regional map can't wrap a globe. Switch "
              "Shape to Flat Rectangle first.");

    window.document().replace(clone_nodes(*window.document().shared_nodes()));
    select_grid();
    window.document().edit(
        {find_node(*window.document().shared_nodes(), 5)},
        [](Node& grid) { grid.geometry = GEO_GRID; }, EditKind::Placement, "Shape");
    window.units().basemap->_on_fetch_basemap();
    EXPECT_EQ(status(),
              "Open or save the scene as a CSV first — the basemap image is stored in a media/ "
              "folder beside it.");
    // Nothing selected, or not a grid: nothing happens.
    window.selection().select(std::vector<std::int64_t>{7});
    window.units().basemap->_on_fetch_basemap();
    EXPECT_EQ(dialogs, 0);
}

}  // namespace
}  // namespace solvane
