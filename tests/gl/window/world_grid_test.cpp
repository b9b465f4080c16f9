// World Grids through the real window: "Add World Grid", the G key and the World Grid group.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "core/editing/node_editing.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/edit_commands.h"
#include "gl/window/file_commands.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

// Three grids, A (flat wire), B (flat solid) and C (globe), among the glyphs.
const std::string GRID_SCENE = SCENE +
                               "10,6,0,0,0,0,0,1,1,1,50,50,50,255,20,8,0,0,0,0,0,0\n"
                               "11,6,0,0,0,0,0,1,1,1,50,50,50,255,21,8,0,0,0,0,0,0\n"
                               "12,6,0,0,0,0,0,1,1,1,50,50,50,255,3,8,0,0,0,0,0,0\n";

// Shows the window but opens no scene, since each test chooses one with or without grids. Widgets
// are found by object name or title and nodes by id.
class WorldGridTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window.show();  // the status bar elides to its laid-out width
    }
    template <class Widget>
    Widget* named(const char* name) const {
        auto* found = window.findChild<Widget*>(name);
        // A non-fatal check, because the fatal kind cannot be used in a function that returns a
        // value. After a failure the caller still receives null.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QGroupBox* group() const {
        for (QGroupBox* box : window.findChildren<QGroupBox*>())
            if (box->title() == "World Grid") return box;
        ADD_FAILURE() << "no World Grid group";
        return nullptr;
    }
    QDoubleSpinBox* extent(const char* name) const { return named<QDoubleSpinBox>(name); }
    // Looks the node up in the document on each call, so the answer reflects the nodes it holds
    // now. An unknown id is for the caller to check, as the two-grid test does.
    NodePtr node(std::int64_t id) const { return find_node(window.document().nodes(), id); }
    void press_g() { QTest::keyClick(window.viewport(), Qt::Key_G); }
};

TEST_F(WorldGridTest, GCyclesThroughTheGridsAndSelectsThroughTheTable) {
    ASSERT_TRUE(open(write_scene("grids.csv", GRID_SCENE)));
    struct Step {
        std::vector<std::int64_t> before;
        std::int64_t selected;
        const char* position;
    };
    // The grids are 10, 11 and 12. With no grid selected G takes the first, from 10 it goes to 11,
    // and from 12 it wraps round to 10. With 11 and 12 both selected it goes on from 11 and so
    // reaches 12, not 10.
    const Step steps[] = {{{}, 10, "1 of 3"},
                          {{2}, 10, "1 of 3"},
                          {{10}, 11, "2 of 3"},
                          {{12}, 10, "1 of 3"},
                          {{11, 12}, 12, "3 of 3"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.selected);
        // Each step sets its own starting selection, so the steps do not depend on one another.
        window.selection().select(step.before);
        press_g();
        EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{step.selected}));
        // The view's settings carry the selection too and must follow it.
        EXPECT_TRUE(window.viewport()->settings().selected_node_ids.contains(step.selected));
        EXPECT_EQ(status(), "World Grid " + std::to_string(step.selected) + " selected (" +
                                step.position + ") — Move/Rotate/Scale now apply to it; G cycles.");
    }

    // A scene without grids: G gives only its message and must leave the selected glyph alone.
    ASSERT_TRUE(open(write_scene()));
    window.selection().select_one(2);
    press_g();
    EXPECT_EQ(status(), "No World Grid in this scene — use the Add World Grid button.");
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{2}));
}

TEST_F(WorldGridTest, AddedGridsAreEditedFromTheGroupAndSaved) {
    ASSERT_TRUE(open(write_scene()));
    EXPECT_FALSE(group()->isEnabled());
    QPushButton* add = widget<QPushButton>("Add World Grid");
    // Two clicks create nodes 5 and 6, and the selection moves to the newer one. The group
    // therefore edits 6 from here on.
    add->click();
    add->click();
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{6}));
    EXPECT_EQ(status(),
              "World Grid created (node 6): lon -180..180, lat -90..90, 1:1 world units. G "
              "selects/cycles grids; New Child adds glyphs onto it.");
    // Held across the edits below, which change this node in place, so the checks through this
    // pointer see the new values.
    const NodePtr grid = node(6);
    ASSERT_TRUE(node(5) && grid);
    EXPECT_EQ(node(5)->type, NODE_TYPE_GRID);
    EXPECT_TRUE(group()->isEnabled());
    EXPECT_EQ(extent("gridLonMin")->value(), -180.0);
    // 36 cells over 360 degrees of longitude make each cell 10 degrees wide.
    EXPECT_EQ(named<QSpinBox>("gridCellsX")->value(), 36);

    // Every keystroke applies; a window with max not above min is refused and left showing.
    QDoubleSpinBox* lon_min = extent("gridLonMin");
    // The maximum is still 180, so 2 and 20 are applied in turn and 200 is refused. The node keeps
    // 20 while the box goes on showing 200.
    for (const double typed : {2.0, 20.0, 200.0}) lon_min->setValue(typed);
    EXPECT_EQ(status(), "Grid extents: max must exceed min on each axis.");
    EXPECT_EQ(grid_extents(*grid), (GridExtents{20.0, 180.0, -90.0, 90.0}));
    EXPECT_EQ(lon_min->value(), 200.0);
    // With the maximum at 250 the boxes hold a valid window, 200 to 250. The refused minimum left
    // in its box is applied along with the new maximum.
    extent("gridLonMax")->setValue(250.0);
    extent("gridLatMin")->setValue(-10.0);
    EXPECT_EQ(grid_extents(*grid), (GridExtents{200.0, 250.0, -10.0, 90.0}));

    named<QSpinBox>("gridCellsX")->setValue(4);
    named<QSpinBox>("gridCellsY")->setValue(1);
    EXPECT_EQ(grid_segments(*grid), (GridSegments{4, 1}));

    auto* shape = named<QComboBox>("gridShape");
    shape->setCurrentIndex(shape->findText("Globe (Sphere)"));
    // An added grid is a wire one and stays wire when its shape changes, hence the wire sphere and
    // not the solid one.
    EXPECT_EQ(grid->geometry, GEO_SPHERE_WIRE);
    // A globe has no use for the extent boxes or the basemap button, so they go off, while the
    // cell counts stay editable.
    EXPECT_FALSE(extent("gridLonMin")->isEnabled());
    EXPECT_FALSE(widget<QPushButton>("Fetch Basemap…")->isEnabled());
    EXPECT_TRUE(named<QSpinBox>("gridCellsX")->isEnabled());

    // A grid and a glyph together: the group is off.
    window.selection().select(std::vector<std::int64_t>{2, 6});
    EXPECT_FALSE(group()->isEnabled());
    window.selection().select_one(6);
    EXPECT_TRUE(group()->isEnabled());
    // Selecting the grid alone again must fill the group from the node, with the shape it had
    // before.
    EXPECT_EQ(shape->currentText(), "Globe (Sphere)");

    const path saved = dir / "saved_node.csv";
    ASSERT_TRUE(window.units().files->_save_csv_as_path(QString::fromStdString(saved.string())));
    ASSERT_TRUE(window.document().file().path);
    // Reads the path the document reports after saving, not the one asked for, so the test follows
    // the file that was actually written.
    const NodeList read = load_node_csv(*window.document().file().path);
    const auto found =
        std::find_if(read.begin(), read.end(), [](const NodePtr& n) { return n->id == 6; });
    ASSERT_NE(found, read.end());
    const Node& back = **found;
    EXPECT_EQ(back.type, NODE_TYPE_GRID);
    EXPECT_EQ(back.geometry, GEO_SPHERE_WIRE);
    // The extents survive the save although the globe shape has their boxes switched off.
    EXPECT_EQ(grid_extents(back), (GridExtents{200.0, 250.0, -10.0, 90.0}));
    EXPECT_EQ(grid_segments(back), (GridSegments{4, 1}));
    EXPECT_EQ(std::count_if(read.begin(), read.end(),
                            [](const NodePtr& n) { return n->type == NODE_TYPE_GRID; }),
              2);
}

// The group follows the grid wherever it changes: the inspector's geometry, undo.
TEST_F(WorldGridTest, TheCellBoxesSayWhatTheyCount) {
    for (const char* name : {"gridCellsX", "gridCellsY"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(named<QSpinBox>(name)->toolTip(),
                  "Grid cell counts (Ortavo segments_x/y). 1 = plain rectangle outline.");
    }
}

TEST_F(WorldGridTest, GroupFollowsShapeChangesMadeElsewhere) {
    ASSERT_TRUE(open(write_scene("grids.csv", GRID_SCENE)));
    // Grid 11 is flat and solid, so its shape changes go between the solid sphere and the solid
    // grid.
    window.selection().select_one(11);
    auto* shape = named<QComboBox>("gridShape");
    EXPECT_EQ(shape->currentText(), "Flat Rectangle");
    EXPECT_TRUE(extent("gridLonMin")->isEnabled());

    shape->setCurrentIndex(shape->findText("Globe (Sphere)"));
    EXPECT_EQ(node(11)->geometry, GEO_SPHERE);
    EXPECT_FALSE(extent("gridLonMin")->isEnabled());
    shape->setCurrentIndex(shape->findText("Flat Rectangle"));
    EXPECT_EQ(node(11)->geometry, GEO_GRID);

    // Undoes only the latest shape change, back to the globe. The box must follow although nobody
    // touched it.
    window.units().edits->_undo();
    EXPECT_EQ(node(11)->geometry, GEO_SPHERE);
    EXPECT_EQ(shape->currentText(), "Globe (Sphere)");
    // An edit made on the document itself, past the group's widgets. The box names the shape
    // alone, so a flat wire grid reads "Flat Rectangle" just as a flat solid one does.
    window.document().edit(
        {node(11)}, [](Node& n) { n.geometry = GEO_GRID_WIRE; }, EditKind::Placement, "Geometry");
    EXPECT_EQ(shape->currentText(), "Flat Rectangle");
    EXPECT_TRUE(extent("gridLonMin")->isEnabled());
}

}  // namespace
}  // namespace solvane
