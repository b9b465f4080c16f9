/*
 * Checks toggled_field, which maps a DisplayToggle to the ViewSettings field it switches, against
 * a table of expected pairs, one per toggle listed.
 */
#include "gl/view/view_settings.h"

#include <gtest/gtest.h>

namespace solvane {
namespace {

TEST(ViewSettingsTest, EachDisplayToggleSwitchesItsOwnField) {
    struct Case {
        const char* name;
        DisplayToggle toggle;
        // Pointers to members of one type compare equal only for the same member, so a toggle
        // mapped to a neighbouring bool fails under its case name.
        bool ViewSettings::*field;
    };
    const Case cases[] = {
        {"axes", DisplayToggle::Axes, &ViewSettings::show_axes},
        {"grid", DisplayToggle::Grid, &ViewSettings::show_grid},
        {"hidden", DisplayToggle::Hidden, &ViewSettings::show_hidden},
        {"tags", DisplayToggle::Tags, &ViewSettings::show_tags},
        {"tags of the selection", DisplayToggle::TagsSelectedOnly,
         &ViewSettings::show_tags_selected_only},
        {"selection box", DisplayToggle::SelectionBox, &ViewSettings::show_selection_box},
        {"gizmo handles", DisplayToggle::GizmoHandles, &ViewSettings::show_gizmo_handles},
        {"stereo", DisplayToggle::Stereo, &ViewSettings::stereo_mode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toggled_field(c.toggle), c.field);
    }
}

}  // namespace
}  // namespace solvane
