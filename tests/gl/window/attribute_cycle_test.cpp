// The O, J, = and - keys (with Shift or Alt) on the selected nodes, through the view's real key
// events: the stepping rules, the messages, the inspector and one undo step per press.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include "core/editing/node_editing.h"
#include "core/records/color_palette.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/edit_commands.h"
#include "support/bulk_scene.h"

namespace solvane {
namespace {

using namespace test;

// Each test starts with the bulk scene open in a shown window. It selects nodes, presses keys on
// the view, and compares the records and the status message with what the step should give.
class AttributeCycleTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window.show();
        ASSERT_TRUE(open(write_scene("bulk.csv", bulk_scene())));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        window.viewport()->setFocus();
        QTest::keyClick(window.viewport(), k, modifiers);
    }
    // Dereferences the search result at once, so the id must be in the document. It looks the node
    // up anew on each call and so reads the present values.
    const Node& node(std::int64_t id) const { return *find_node(window.document().nodes(), id); }
    // Sets the palette and index but leaves the RGB fields alone, so matching colours after a key
    // press show that the press resolved them.
    void set_palette(std::int64_t id, std::int64_t palette, std::int64_t index) {
        window.document().edit(
            {find_node(window.document().nodes(), id)},
            [&](Node& n) {
                n.palette_id = palette;
                n.color_index = index;
            },
            EditKind::Look, "Set Palette");
    }
};

TEST_F(AttributeCycleTest, GeometryKeysFollowTheSkipRules) {
    // Steps wrap round. Shift+O from 0 goes back past 28 and 27, which this node skips, and lands
    // on 26; a link going forward takes 27 and 28 before it returns to 0.
    const struct {
        const char* name;
        std::int64_t id;
        std::int64_t start;
        Qt::KeyboardModifiers modifiers;
        // One entry per press, in order. Each press starts from the geometry the one before it
        // left.
        std::vector<std::pair<std::int64_t, const char*>> presses;
    } cases[] = {
        {"Shift+O on Cube Wire skips prism and line",
         7,
         GEO_CUBE_WIRE,
         Qt::ShiftModifier,
         {{GEO_STAR, "Geometry → 26: Star"}}},
        {"O on a Link runs through line and prism",
         8,
         GEO_STAR,
         Qt::NoModifier,
         {{GEO_LINE, "Geometry → 27: Line"},
          {GEO_LINE_PRISM, "Geometry → 28: Prism (Textured)"},
          {GEO_CUBE_WIRE, "Geometry → 0: Cube Wire"}}},
        {"Shift+O on a Link at Circle skips mesh and point",
         8,
         GEO_CIRCLE,
         Qt::ShiftModifier,
         {{GEO_GRID, "Geometry → 21: Grid"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.document().edit(
            {find_node(window.document().nodes(), c.id)}, [&](Node& n) { n.geometry = c.start; },
            EditKind::Placement, "Set Geometry");
        window.selection().select_one(c.id);
        for (const auto& [geometry, message] : c.presses) {
            key(Qt::Key_O, c.modifiers);
            EXPECT_EQ(node(c.id).geometry, geometry);
            EXPECT_EQ(status(), message);
        }
    }
}

TEST_F(AttributeCycleTest, SeveralTargetsLeaveOutGridsAndUndoInOneStep) {
    window.selection().select(std::vector<std::int64_t>{2, 4, 5});
    key(Qt::Key_J);
    EXPECT_EQ(node(2).topo, 1);
    EXPECT_EQ(node(4).topo, 2);
    EXPECT_EQ(node(5).topo, 8);  // the grid keeps its topology
    EXPECT_EQ(status(), "Cycled topology +1 on 2 node(s).");
    EXPECT_EQ(window.document().undo_text(), "Undo Cycle Topology");
    // A single undo takes both nodes back, from 1 to 0 and from 2 to 1, because the press was one
    // edit.
    window.units().edits->_undo();
    EXPECT_EQ(node(2).topo, 0);
    EXPECT_EQ(node(4).topo, 1);

    key(Qt::Key_O, Qt::ShiftModifier);
    EXPECT_EQ(status(), "Cycled geometry -1 on 2 node(s).");

    // With the grid left out no target remains, so the message is the one for an empty selection.
    window.selection().select_one(5);
    key(Qt::Key_J);
    EXPECT_EQ(status(), "No selection to cycle.");
    EXPECT_EQ(node(5).topo, 8);
}

TEST_F(AttributeCycleTest, ColourKeysResolveThePaletteAndRefillTheInspector) {
    // Index 19 is the last of the 20 colours, so the next step wraps to 0.
    set_palette(2, PALETTE_20, 19);
    window.selection().select_one(2);
    key(Qt::Key_Equal);
    EXPECT_EQ(node(2).color_index, 0);
    EXPECT_EQ(status(), "Color index → 0");
    const Rgb first = resolve_palette_color(PALETTE_20, 0);
    EXPECT_EQ(node(2).color_r, first.r);
    EXPECT_EQ(node(2).color_g, first.g);
    EXPECT_EQ(node(2).color_b, first.b);
    EXPECT_EQ(node(2).color_a, 255);

    set_palette(2, PALETTE_GREYSCALE_INV, 100);
    key(Qt::Key_Equal, Qt::AltModifier);
    // The inverted greyscale is the last palette, so stepping on wraps to palette 0. The index
    // restarts at 0, as the old 100 would lie outside a palette of 20 colours.
    EXPECT_EQ(node(2).palette_id, 0);
    EXPECT_EQ(node(2).color_index, 0);
    EXPECT_EQ(status(), "Palette → 20 Distinct Colors");

    key(Qt::Key_Minus, Qt::AltModifier);
    EXPECT_EQ(node(2).palette_id, PALETTE_GREYSCALE_INV);
    EXPECT_EQ(status(), "Palette → Greyscale (Inverted)");
    // From index 0 a step back wraps to the palette's last entry, 127.
    key(Qt::Key_Minus);
    EXPECT_EQ(node(2).color_index, 127);

    // The inspector shows the stepped values.
    bool shown = false;
    // Searches all combo boxes of the window by the text they show, so the test does not depend on
    // where the inspector keeps its palette box.
    for (QComboBox* combo : window.findChildren<QComboBox*>())
        if (combo->currentText() == "Greyscale (Inverted)") shown = true;
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace solvane
