#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "core/editing/gizmo.h"

namespace solvane {

// The on/off choices of what the view shows, switched through one setter of the view.
enum class DisplayToggle {
    Axes,
    Grid,
    Hidden,
    Tags,
    TagsSelectedOnly,
    SelectionBox,
    GizmoHandles,
    Stereo,
    FastInteraction,
    Legend,
};

// What the window chooses for the view: what is shown, what is selected and how drags edit. The
// view's setters are its only writers, so that every change repaints the view once.
struct ViewSettings {
    bool show_axes = true;
    bool show_grid = true;
    bool show_hidden = false;
    std::unordered_set<std::int64_t> selected_node_ids;
    bool show_selection_box = true;
    bool show_tags = false;
    bool show_tags_selected_only = false;
    std::optional<GizmoMode> gizmo_mode;
    std::array<bool, 3> gizmo_axes{true, true, true};
    bool show_gizmo_handles = true;
    bool uniform_scale = false;
    bool follow_selected = false;
    bool stereo_mode = false;
    double stereo_separation_pct = 3.0;
    double draw_stamp_spacing_px = 30.0;
    // The pick pass draws only the nodes that can reach the pixels it reads. Off, it draws the
    // whole scene: tests and benchmarks compare the two.
    bool pick_culling = true;
    // While the view moves, draw a cheaper picture when the full one is slow.
    bool fast_interaction = true;
    // The legends of the scene's mappings, over the view and in its screenshots.
    bool show_legend = true;
    // Frames that change only what is drawn over the scene (outlines, handles, the rubber band,
    // labels) re-use the kept picture of the scene. Off, every frame draws the scene whole:
    // tests and benchmarks compare the two.
    bool keep_settled_frame = true;
    // The glyphs' display scale and whether glyphs keep a minimum size: the view's scene takes
    // them (Global Scale, Enforce Minimum Glyph Size).
    double base_scale = 1.0;
    bool enforce_scale_floor = false;
    // Each frame steps rate animation by this many milliseconds instead of the time since the
    // last one: a video's frames are drawn slower or faster than they play.
    std::optional<double> frame_step_ms;
};

// The field of the settings that a display toggle switches.
[[nodiscard]] constexpr bool ViewSettings::*toggled_field(DisplayToggle toggle) {
    switch (toggle) {
        case DisplayToggle::Axes:
            return &ViewSettings::show_axes;
        case DisplayToggle::Grid:
            return &ViewSettings::show_grid;
        case DisplayToggle::Hidden:
            return &ViewSettings::show_hidden;
        case DisplayToggle::Tags:
            return &ViewSettings::show_tags;
        case DisplayToggle::TagsSelectedOnly:
            return &ViewSettings::show_tags_selected_only;
        case DisplayToggle::SelectionBox:
            return &ViewSettings::show_selection_box;
        case DisplayToggle::GizmoHandles:
            return &ViewSettings::show_gizmo_handles;
        case DisplayToggle::FastInteraction:
            return &ViewSettings::fast_interaction;
        case DisplayToggle::Legend:
            return &ViewSettings::show_legend;
        case DisplayToggle::Stereo:
            break;
    }
    return &ViewSettings::stereo_mode;
}

}  // namespace solvane
