// View > "Declutter Labels": on in a new window, and the view follows the switch.
#include <gtest/gtest.h>

#include "gl/view/viewport.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

class DeclutterLabelsTest : public WindowTest {};

TEST_F(DeclutterLabelsTest, OnByDefaultAndSwitchedFromTheViewMenu) {
    QAction* toggle = action("Declutter Labels");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(window.viewport()->tag_pass().declutter());
    toggle->trigger();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(window.viewport()->tag_pass().declutter());
    toggle->trigger();
    EXPECT_TRUE(window.viewport()->tag_pass().declutter());
}

}  // namespace
}  // namespace solvane
