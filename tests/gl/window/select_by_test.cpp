// The Select By group: bulk selection over glyphs only, matching by attribute and by tag, and
// the selection box switch with its View-menu twin.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/editing/node_editing.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/select_by_panel.h"
#include "gl/window/selection_commands.h"
#include "support/bulk_scene.h"

namespace solvane {
namespace {

using namespace test;

class SelectByTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window.show();
        ASSERT_TRUE(open(write_scene("bulk.csv", bulk_scene())));
        // Node 5 is the grid. Its tag contains "alpha" on purpose, to show that the tag search
        // passes over nodes that are not glyphs.
        const std::map<std::int64_t, std::string> tags = {
            {2, "Alpha Centauri"}, {3, "the ALPHAbet"}, {4, "beta"}, {5, "alpha grid"}};
        for (const auto& [id, text] : tags)
            window.document().edit(
                {find_node(window.document().nodes(), id)}, [&](Node& n) { n.text = text; },
                EditKind::Text, "Tag");
    }
    SelectByPanel& panel() const { return *window.units().select_by; }
    QStringList values() const {
        QStringList texts;
        for (int i = 0; i < panel().value_combo()->count(); ++i)
            texts << panel().value_combo()->itemText(i);
        return texts;
    }
    // The criterion has to be set first, since choosing it refills the value list. The value must
    // be the full entry, such as "3: Sphere", for the combo box to find it.
    void match(const QString& criterion, const QString& value) {
        panel().criterion_combo()->setCurrentText(criterion);
        panel().value_combo()->setCurrentText(value);
        widget<QPushButton>("Select All Matching")->click();
    }
};

TEST_F(SelectByTest, BulkCommandsReachGlyphsOnly) {
    widget<QPushButton>("Select All")->click();
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{2, 3, 4, 7, 8}));
    window.units().selecting->_on_select_all_toggle();  // Ctrl+A with all five selected
    EXPECT_TRUE(selected_ids().empty());
    // Four of the five glyphs are selected, so the toggle completes the selection; it clears only
    // when all five are in it.
    window.selection().select(std::vector<std::int64_t>{2, 3, 4, 7});
    window.units().selecting->_on_select_all_toggle();
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{2, 3, 4, 7, 8}));
    widget<QPushButton>("Deselect All")->click();
    EXPECT_TRUE(selected_ids().empty());

    // The grid, 5, is selected along with two glyphs. Inverting leaves the other three glyphs, and
    // the grid drops out instead of being kept.
    window.selection().select(std::vector<std::int64_t>{5, 2, 3});
    widget<QPushButton>("Invert Selection")->click();
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{4, 7, 8}));
}

TEST_F(SelectByTest, ValuesListWhatGlyphsHoldAndFollowEdits) {
    EXPECT_EQ(values(), (QStringList{"0", "1"}));
    panel().criterion_combo()->setCurrentText("Geometry");
    // Each value is listed once, although nodes 2 and 4 are both spheres, and the order is
    // numeric: as text, 26 would come before 3.
    EXPECT_EQ(values(), (QStringList{"0: Cube Wire", "3: Sphere", "7: Torus", "26: Star"}));
    panel().criterion_combo()->setCurrentText("Topology");
    EXPECT_EQ(values(), (QStringList{"0: None", "1: Cube"}));
    EXPECT_EQ(panel().value_combo()->currentText(), "0: None");

    // Choosing the second entry makes the last check meaningful, as a refill that fell back to the
    // first entry would show "0: None".
    panel().value_combo()->setCurrentText("1: Cube");
    window.selection().select_one(2);
    window.viewport()->setFocus();
    QTest::keyClick(window.viewport(), Qt::Key_J, Qt::ShiftModifier);  // 0 → 17 on node 2
    // "0: None" remains after node 2 leaves it, because nodes 3, 7 and 8 still have that topology.
    EXPECT_EQ(values(), (QStringList{"0: None", "1: Cube", "17: Surface"}));
    EXPECT_EQ(panel().value_combo()->currentText(), "1: Cube");  // the chosen value stays
}

TEST_F(SelectByTest, MatchingReplacesOrAdds) {
    // The nodes selected beforehand mostly do not match, so they show the difference: with node 7
    // selected, choosing spheres gives 2 and 4 when replacing, but 2, 4 and 7 when adding.
    const struct {
        const char* name;
        std::vector<std::int64_t> before;
        bool add;
        const char* criterion;
        const char* value;
        std::vector<std::int64_t> after;
    } cases[] = {
        {"level replaces", {4}, false, "Branch Level", "1", {3, 7, 8}},
        {"geometry replaces", {7}, false, "Geometry", "3: Sphere", {2, 4}},
        {"geometry adds", {7}, true, "Geometry", "3: Sphere", {2, 4, 7}},
        {"topology adds", {3}, true, "Topology", "1: Cube", {3, 4}},
        {"topology replaces", {3}, false, "Topology", "0: None", {2, 3, 7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.selection().select(c.before);
        // Set for each case, as the box keeps its state from the case before.
        panel().add_box()->setChecked(c.add);
        match(c.criterion, c.value);
        EXPECT_EQ(selected_ids(), c.after);
    }
}

TEST_F(SelectByTest, TagSearchIgnoresCaseAndSurroundingSpaces) {
    window.selection().select(std::vector<std::int64_t>{7});
    // The trimmed text may occur anywhere in a tag: it finds "Alpha Centauri" and also the middle
    // of "the ALPHAbet". Node 7 has no such tag and is dropped, as adding is off.
    panel().tag_field()->setText("  Alpha ");
    panel().tag_field()->setFocus();
    QTest::keyClick(panel().tag_field(), Qt::Key_Return);
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{2, 3}));  // not the grid
    // The message quotes the search without its spaces but in the case it was typed.
    EXPECT_EQ(status(), "2 node(s) tagged with \"Alpha\".");

    panel().add_box()->setChecked(true);
    panel().tag_field()->setText("BETA");
    widget<QPushButton>("Select Matching Tags")->click();
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{2, 3, 4}));

    // A search without a match follows the add box too: with it on, the selection stays as it was;
    // with it off, the empty result replaces it.
    panel().tag_field()->setText("gamma");
    widget<QPushButton>("Select Matching Tags")->click();
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{2, 3, 4}));
    EXPECT_EQ(status(), "No nodes tagged with \"gamma\".");
    panel().add_box()->setChecked(false);
    widget<QPushButton>("Select Matching Tags")->click();
    EXPECT_TRUE(selected_ids().empty());
}

TEST_F(SelectByTest, SelectionBoxSwitchKeepsItsMenuTwin) {
    QCheckBox* box = widget<QCheckBox>("Show selection box");
    QAction* entry = action("Show Selection &Box");
    ASSERT_TRUE(box && entry);
    // The display's switch, shown at the end of the Select By group.
    auto* group = qobject_cast<QGroupBox*>(box->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Select By");
    // The box starts checked, so this click hides. The steps below go in both directions, box to
    // menu entry and entry to box, and each must reach the viewport setting, the other switch and
    // the status text.
    box->click();
    EXPECT_FALSE(window.viewport()->settings().show_selection_box);
    EXPECT_FALSE(entry->isChecked());
    EXPECT_EQ(status(), "Selection box hidden (selection still active).");
    entry->trigger();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(window.viewport()->settings().show_selection_box);
    EXPECT_EQ(status(), "Selection box shown.");
}

}  // namespace
}  // namespace solvane
