// The scene document seen through the real window: what a change asks of the view (the rate
// animation), the ids it hands out, and the order of the panel it feeds.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QScrollArea>

#include "core/editing/node_editing.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/edit_commands.h"
#include "gl/window/file_commands.h"
#include "gl/window/main_window.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

class SceneDocumentTest : public WindowTest {
  protected:
    QDoubleSpinBox* spin(const char* name) const { return window.findChild<QDoubleSpinBox*>(name); }
    bool animating() const { return window.viewport()->is_animating(); }
};

TEST_F(SceneDocumentTest, TypingARateStartsTheAnimation) {
    ASSERT_TRUE(open(write_scene("still.csv", still_scene())));
    ASSERT_FALSE(animating());
    window.selection().select_one(2);
    spin("insp_rotate_rate_z")->setValue(3.0);
    EXPECT_TRUE(animating());
    spin("insp_rotate_rate_z")->setValue(0.0);
    EXPECT_FALSE(animating());
}

// Paused, nothing moves and the repaint timer rests; created nodes do not stop the resume.
TEST_F(SceneDocumentTest, PauseStopsTheTimerAndResumeRestartsAfterEdits) {
    ASSERT_TRUE(open(write_scene()));
    ASSERT_TRUE(animating());
    window.units().files->_toggle_rates_paused(true);
    window.units().files->_toggle_rates_paused(
        true);  // a second pause keeps the rates of the first
    EXPECT_FALSE(animating());
    emit window.viewport()->createNode();
    window.selection().select_one(2);
    spin("insp_pos_x")->setValue(4.0);
    EXPECT_FALSE(animating());
    window.units().files->_toggle_rates_paused(false);
    EXPECT_TRUE(animating());
    EXPECT_EQ(find_node(window.document().nodes(), 3)->rotate_rate_z, 12.5);
}

TEST_F(SceneDocumentTest, AMergeThatAddsNothingTakesNoIds) {
    ASSERT_TRUE(open(write_scene()));
    const path world_only = dir.write(
        "world.csv", std::string(HEADER) + "1,0,0,0,0,0,0,1,1,1,9,9,9,255,3,0,0,0,0,0,0,0\n");
    EXPECT_FALSE(merge(world_only));
    emit window.viewport()->createNode();
    EXPECT_EQ(window.document().shared_nodes()->back()->id, 5);
}

TEST_F(SceneDocumentTest, IdsOfUndoneCreationsAreNotHandedOutAgain) {
    ASSERT_TRUE(open(write_scene()));
    emit window.viewport()->createNode();
    window.units().edits->_undo();
    emit window.viewport()->createNode();
    EXPECT_EQ(window.document().shared_nodes()->back()->id, 6);
}

TEST_F(SceneDocumentTest, PropertiesGroupsComeInTheirOrder) {
    auto* scroll = window.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QStringList titles;
    for (QGroupBox* group : scroll->widget()->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        titles << group->title();
    EXPECT_EQ(titles,
              QStringList({"Display", "Global Scale", "Stereo 3D (Cross-Eye)", "Camera",
                           "Scene Settings", "Scene Info", "Create", "Delete", "Select By", "Map",
                           "Visibility", "Selected Node", "World Grid", "Channels"}));
}

}  // namespace
}  // namespace solvane
