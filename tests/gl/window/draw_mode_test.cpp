// Draw Mode through the real window: clicks and strokes stamping onto a World Grid, the brush
// form, recipe brushes, and the grid it draws on.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "core/camera/orbit_camera.h"
#include "core/glyphs/glyph_recipe.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/draw_commands.h"
#include "gl/window/edit_commands.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

// Glyphs, a flat grid 10 moved to x 1000 and turned 90° about Z, and nothing else drawable
// there; row fields as in the fixture's header.
const std::string FLAT_GRID_SCENE =
    SCENE + "10,6,0,0,1000,0,0,1,1,1,50,50,50,255,20,8,0,0,0,0,90,0\n";
// Grid 10 again, but with geometry 3 where the flat one has 20, standing at the origin and not
// turned. Draw Mode turns this shape down.
const std::string GLOBE_SCENE = SCENE + "10,6,0,0,0,0,0,1,1,1,50,50,50,255,3,8,0,0,0,0,0,0\n";

// The camera code hands out its matrices row by row, while Eigen reads column by column unless
// told otherwise. Without RowMajor the result would be the transpose, and pixel_of() would give
// wrong pixels. The map only looks at the array; the return makes the copy.
Mat4 matrix_of(const RowMatrix4& m) {
    return Eigen::Map<const Eigen::Matrix<double, 4, 4, Eigen::RowMajor>>(m.data());
}

// The tests work backwards from a place on the grid: on_grid() gives its world point, pixel_of()
// the pixel where that point is drawn, and mouse() sends an event there. What was stamped is then
// read with added_since() and compared with the place the test began with.
class DrawModeTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window.show();
    }
    Viewport& view() const { return *window.viewport(); }
    // Looks at the grid from above at an angle, and draws a frame for the rays to come from.
    void look_at_grid() {
        // The target is where grid 10 stands, and the distance of 300 is the one pixel_size()
        // calculates with, so the two have to change together.
        view().set_camera(20.0, 60.0, 300.0, Point3{1000, 0, 0});
        (void)view().grabFramebuffer();
    }
    // The pixel where a world point is drawn.
    QPoint pixel_of(const Vec3& p) const {
        const CameraRig& rig = view().camera();
        // One side is cast to double because width and height are integers: without it a view of
        // 400 by 300 would get an aspect of 1 and not 1.33.
        const Mat4 mvp = matrix_of(projection_matrix(double(view().width()) / view().height())) *
                         matrix_of(view_matrix(rig));
        const Eigen::Vector4d clip = mvp * Eigen::Vector4d(p.x(), p.y(), p.z(), 1);
        // Dividing by w gives -1 to 1 across the view, which is scaled to pixels; y is turned over
        // because pixel rows count downwards. In a view of 400 by 300, x 0 and y 0.5 come out as
        // pixel (200, 75).
        return {int(std::lround((clip.x() / clip.w() + 1) / 2 * view().width())),
                int(std::lround((1 - (clip.y() / clip.w() + 1) / 2) * view().height()))};
    }
    // World units a pixel spans at the grid's distance: how close a click can land.
    double pixel_size() const { return 2 * 300 * std::tan(M_PI / 8) / view().height(); }
    // Where the turned grid 10 places a child at (lon, lat, z): under the default rotation mode
    // rotate_z 90 takes the grid's +X to world -Y.
    static Vec3 on_grid(double lon, double lat, double z = 0) { return {1000 + lat, -lon, z}; }

    // The held buttons are those down after the event, as Qt reports them: the left one for a
    // press or a move while dragging, none for a release.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // No button causes a move, so Qt expects NoButton here; the button being dragged with is
        // given in held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), view().mapToGlobal(QPointF(at)), button, held, mods);
        // Sent and not posted: the view has handled the event when this returns, so a test can
        // look at the document right away.
        QApplication::sendEvent(&view(), &event);
    }
    void click(QPoint at) {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // Relies on new nodes being appended to the end of the list, and needs a count no larger than
    // the present size. The result is a list of its own, so later edits do not change its length.
    NodeList added_since(std::size_t count) const {
        const NodeList& nodes = window.document().nodes();
        return {nodes.begin() + static_cast<std::ptrdiff_t>(count), nodes.end()};
    }
    template <class Widget>
    Widget* named(const char* name) const {
        auto* found = window.findChild<Widget*>(name);
        // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
        // function that returns a pointer.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(DrawModeTest, AClickStampsOneObjectUnderTheCursor) {
    ASSERT_TRUE(open(write_scene("grid.csv", FLAT_GRID_SCENE)));
    // Selected so that the end of the test can show that stamping leaves the selection alone.
    window.selection().select_one(2);
    QTest::keyClick(&view(), Qt::Key_D);
    ASSERT_TRUE(view().draw_mode());
    EXPECT_TRUE(named<QPushButton>("drawModeButton")->isChecked());
    EXPECT_EQ(status(),
              "Draw Mode ON — click / drag stamps New Object Defaults onto the grid at Draw Z; "
              "right-drag orbits  [D or Esc exits]");
    look_at_grid();

    // The second case lifts the drawing plane to 5. The camera looks down at an angle, so a point
    // at that height is drawn at another pixel than the one below it, and a click resolved on the
    // plane at 0 would miss.
    const struct { double lon, lat, draw_z; } cases[] = {{40, -20, 0}, {-75, 33, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draw_z);
        named<QDoubleSpinBox>("drawZ")->setValue(c.draw_z);
        const std::size_t before = window.document().nodes().size();
        click(pixel_of(on_grid(c.lon, c.lat, c.draw_z)));
        const NodeList added = added_since(before);
        ASSERT_EQ(added.size(), 1u);
        const Node& stamp = *added.front();
        EXPECT_EQ(stamp.parent_id, 10);
        EXPECT_EQ(stamp.branch_level, 1);
        EXPECT_EQ(stamp.type, NODE_TYPE_GLYPH);
        EXPECT_EQ(stamp.geometry, GEO_OCTA);  // the New Object Defaults
        // Translates are in the grid's own axes, so they are compared with lon and lat directly.
        // The cursor sits on whole pixels, which is why a pixel's width is allowed; the height is
        // taken from Draw Z and has to be exact.
        EXPECT_NEAR(stamp.translate_x, c.lon, pixel_size());
        EXPECT_NEAR(stamp.translate_y, c.lat, pixel_size());
        EXPECT_EQ(stamp.translate_z, c.draw_z);
        // Under the cursor in the world, whatever the grid's translate and turn.
        const Point3 world = *view().world_position(stamp.id);
        // Traced for the first case: lon 40 and lat -20 on the turned grid lie at world x 1000 -
        // 20 = 980 and y -40.
        EXPECT_NEAR(world[0], on_grid(c.lon, c.lat)[0], pixel_size());
        EXPECT_NEAR(world[1], on_grid(c.lon, c.lat)[1], pixel_size());
        EXPECT_EQ(status(), "Drew 1 object(s) — Shift+drag selects a region, Delete removes it.");
    }
    EXPECT_EQ(selected_ids(), std::vector<std::int64_t>{2});  // stamps are not selected

    QTest::keyClick(&view(), Qt::Key_Escape);
    EXPECT_FALSE(named<QPushButton>("drawModeButton")->isChecked());
    EXPECT_EQ(status(), "Draw Mode off");
}

TEST_F(DrawModeTest, AStrokeStampsAlongItsSpacingAndUndoesInOneStep) {
    ASSERT_TRUE(open(write_scene("grid.csv", FLAT_GRID_SCENE)));
    named<QPushButton>("drawModeButton")->click();
    ASSERT_TRUE(view().draw_mode());
    look_at_grid();
    const std::size_t before = window.document().nodes().size();
    const std::size_t entries = window.document().history().size();
    // Starts 150 pixels left of the grid's centre, so that the stroke of 300 pixels runs evenly to
    // both sides of it.
    const QPoint start = pixel_of(on_grid(0, 0)) - QPoint(150, 0);
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Moves one pixel at a time, so the stamps must come from the distance covered and not from
    // the number of events: 300 moves give ten stamps after the press.
    for (int x = 1; x <= 300; ++x) mouse(QEvent::MouseMove, start + QPoint(x, 0), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, start + QPoint(300, 0), Qt::NoButton);
    // The press and every 30 pixels after it.
    ASSERT_EQ(added_since(before).size(), 11u);
    EXPECT_EQ(status(), "Drew 11 object(s) — Shift+drag selects a region, Delete removes it.");
    // Eleven objects but one more history entry, so a single undo takes back the stroke and a
    // single redo returns all of it.
    EXPECT_EQ(window.document().history().size(), entries + 1);
    EXPECT_EQ(window.document().undo_text(), "Undo Draw");
    window.units().edits->_undo();
    EXPECT_EQ(window.document().nodes().size(), before);
    window.units().edits->_redo();
    EXPECT_EQ(window.document().nodes().size(), before + 11);
}

// Leaving Draw Mode with the button still held ends that stroke: one undo step, its count
// reported, the release no click, and the next stroke counts from nothing.
TEST_F(DrawModeTest, LeavingMidStrokeEndsTheStrokeCleanly) {
    ASSERT_TRUE(open(write_scene("grid.csv", FLAT_GRID_SCENE)));
    window.selection().select_one(2);
    QTest::keyClick(&view(), Qt::Key_D);
    look_at_grid();
    const std::size_t before = window.document().nodes().size();
    const std::size_t entries = window.document().history().size();
    const QPoint start = pixel_of(on_grid(0, 0)) - QPoint(150, 0);
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Stamps at 0, 30 and 60 pixels make three.
    for (int x = 1; x <= 60; ++x) mouse(QEvent::MouseMove, start + QPoint(x, 0), Qt::LeftButton);
    ASSERT_EQ(added_since(before).size(), 3u);
    QTest::keyClick(&view(), Qt::Key_D);  // the button is still down
    EXPECT_FALSE(view().draw_mode());
    // Checked before the release: leaving the mode is what closes the undo step, not the button
    // coming up.
    EXPECT_EQ(window.document().history().size(), entries + 1);
    // Arrives with Draw Mode already off, where it could pass for an ordinary click. Node 2 must
    // stay selected.
    mouse(QEvent::MouseButtonRelease, start + QPoint(60, 0), Qt::NoButton);
    EXPECT_EQ(selected_ids(), std::vector<std::int64_t>{2});  // the release selected nothing

    QTest::keyClick(&view(), Qt::Key_D);
    const std::size_t second = window.document().nodes().size();
    click(pixel_of(on_grid(40, -20)));
    EXPECT_EQ(added_since(second).size(), 1u);
    // One and not four: the three stamps of the stroke that was cut short are not carried over.
    EXPECT_EQ(status(), "Drew 1 object(s) — Shift+drag selects a region, Delete removes it.");
}

TEST_F(DrawModeTest, RecipeBrushesStampWholeGlyphsWithFreshIds) {
    ASSERT_TRUE(open(write_scene("grid.csv", FLAT_GRID_SCENE)));
    DrawCommands& draw = *window.units().draw;
    auto* combo = named<QComboBox>("drawStampCombo");
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), "Single Object (defaults above)");

    // The JSON breaks off in the middle of a value. A failed load returns false, says so in the
    // status and leaves the list of brushes as it was.
    EXPECT_FALSE(draw._load_draw_brush_path(
        QString::fromStdString(dir.write("broken.json", "{\"levels\": [{\"count\": ").string())));
    // Tests only how the message begins, so the parser's own wording can vary.
    EXPECT_EQ(status().rfind("Template load failed: ", 0), 0u) << status();
    EXPECT_EQ(combo->count(), 1);

    GlyphRecipe recipe = default_recipe();
    recipe.name = "Fern";
    recipe.levels[0].count = 3;  // three roots a stamp
    save_recipe(recipe, dir / "fern.json");
    ASSERT_TRUE(draw._load_draw_brush_path(QString::fromStdString((dir / "fern.json").string())));
    EXPECT_EQ(status(), "Draw brush: \"Fern\" — Draw Mode stamps this hyperglyph.");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "Fern");

    view().set_draw_mode(true);
    look_at_grid();
    const std::size_t before = window.document().nodes().size();
    const std::int64_t per_stamp = recipe_node_count(recipe);
    // Three presses with a single release at the very end, so the message covers all of them as
    // one count. Each press stamps once; the move of one pixel after it must add nothing.
    for (double lon : {-60.0, 0.0, 60.0}) {
        const QPoint at = pixel_of(on_grid(lon, 10));
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseMove, at + QPoint(0, 1), Qt::LeftButton);  // within the spacing
    }
    mouse(QEvent::MouseButtonRelease, pixel_of(on_grid(60, 10)), Qt::NoButton);
    const NodeList added = added_since(before);
    ASSERT_EQ(static_cast<std::int64_t>(added.size()), 3 * per_stamp);
    EXPECT_EQ(status(), QString("Drew 3 stamp(s), %1 node(s) — Shift+drag selects a region, "
                                "Delete removes it.")
                            .arg(3 * per_stamp)
                            .toStdString());
    // A set drops duplicates, so its size equals the number of added nodes only if no id is used
    // twice, within a stamp or between stamps.
    std::set<std::int64_t> ids;
    int roots = 0;
    for (const NodePtr& node : added) {
        EXPECT_GT(node->id, 10);
        ids.insert(node->id);
        if (node->branch_level == 1) {
            ++roots;
            EXPECT_EQ(node->parent_id, 10);
        }
    }
    EXPECT_EQ(ids.size(), added.size());
    // Three stamps with three roots each, all of them hung directly on the grid.
    EXPECT_EQ(roots, 9);
}

TEST_F(DrawModeTest, DrawsOnFlatGridsAndMakesOneWhenThereIsNone) {
    ASSERT_TRUE(open(write_scene()));
    const auto grids = [&] {
        // Counts afresh at each call, so the same lambda serves before and after the mode is
        // switched.
        return std::count_if(window.document().nodes().begin(), window.document().nodes().end(),
                             [](const NodePtr& n) { return n->type == NODE_TYPE_GRID; });
    };
    ASSERT_EQ(grids(), 0);
    view().set_draw_mode(true);
    EXPECT_EQ(grids(), 1);
    view().set_draw_mode(false);
    view().set_draw_mode(true);
    // Entering again finds the grid made the first time and adds no second one.
    EXPECT_EQ(grids(), 1);

    ASSERT_TRUE(open(write_scene("globe.csv", GLOBE_SCENE)));
    view().set_draw_mode(true);
    (void)view().grabFramebuffer();
    // Counted once the mode is on, so that only what the click does is measured. On a globe it
    // adds nothing and explains why in the status.
    const std::size_t before = window.document().nodes().size();
    click({view().width() / 2, view().height() / 2});
    EXPECT_EQ(window.document().nodes().size(), before);
    EXPECT_EQ(status(),
              "Draw Mode draws on flat grids only for now — switch the grid's Shape to Flat in the "
              "World Grid panel.");
}

}  // namespace
}  // namespace solvane
