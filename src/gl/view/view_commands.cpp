// The view's own commands (draw limit, Draw Mode, fly mode, cameras) in the registry the key
// handler reads, and its mouse gestures for the help.

#include <algorithm>
#include <array>
#include <climits>

#include "core/editing/manipulation.h"
#include "core/spatial/scene.h"
#include "core/spatial/visibility.h"
#include "gl/common/command_registry.h"
#include "gl/view/view_bindings.h"
#include "gl/view/view_input.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

// The count is kept in 64 bits, but drawLimitChanged carries int. A count above INT_MAX is
// reported as INT_MAX instead of wrapping to a negative number.
int as_signal_count(std::int64_t n) {
    return static_cast<int>(std::min<std::int64_t>(n, INT_MAX));
}

}  // namespace

// Called from the constructor for the view's own registry and again from set_commands for a shared
// one. The actions capture this, so they must not be run once the view is gone. Escape looks up
// commands_ when it runs, so it reaches the link tool's command in whichever registry is current
// by then.
void Viewport::_register_commands(CommandRegistry& registry) {
    using enum Qt::Key;
    constexpr Qt::KeyboardModifiers SHIFT = Qt::ShiftModifier;
    registry.add({CommandId::HalveDrawLimit,
                  [this] { _step_draw_limit(0.5); },
                  {{Key_Backslash}},
                  "Draw only half as many nodes (the first in scene order)"});
    // Shift with the backslash key can arrive as Key_Backslash or, on layouts that print a bar
    // there, as Key_Bar, so both are bound.
    registry.add({CommandId::DoubleDrawLimit,
                  [this] { _step_draw_limit(2.0); },
                  {{Key_Backslash, SHIFT}, {Key_Bar}},
                  "Draw twice as many nodes, up to all of them"});
    registry.add({CommandId::ToggleDrawMode,
                  [this] { input_.set_draw_mode(!input_.draw_mode()); },
                  {{Key_D}},
                  "Draw Mode on or off"});
    // Draw Mode first, so that the link tool sees a view that is no longer drawing.
    registry.add({CommandId::Escape,
                  [this] {
                      input_.set_draw_mode(false);
                      (void)commands_->run(CommandId::DropPendingLink);
                  },
                  {{Key_Escape}},
                  "Leave Draw Mode; drop a half-made link"});
    registry.add({CommandId::ToggleFlyMode,
                  [this] { camera_.set_fly(!camera_.fly()); },
                  {{Key_C}},
                  "Fly mode on or off"});
    registry.add({CommandId::NextCamera,
                  [this] { camera_.cycle(1); },
                  {{Key_C, SHIFT}},
                  "Switch to the next camera"});
    // No key is bound to this one. It works by showing the current scene again through reset_view,
    // which also clears the draw limit.
    registry.add({CommandId::ResetCamera,
                  [this] { reset_view(); },
                  {},
                  "Start the view over: framing, default cameras with Main active, no draw limit",
                  "Reset &Camera"});
}

// The total counts only the nodes that the limit applies to under the current show_hidden setting,
// so the same limit can be reported against a different total once that setting changes. When the
// step leaves no limit, the signal carries the total twice, such as 800 of 800.
void Viewport::_step_draw_limit(double factor) {
    std::int64_t total = 0;
    for (const NodePtr& n : scene_->nodes())
        if (counts_toward_draw_limit(*n, settings_.show_hidden)) ++total;
    // With nothing to count there is nothing to scale, so the old limit stays and no signal goes
    // out.
    if (total == 0) return;
    draw_limit_ = next_draw_limit(draw_limit_, total, factor);
    emit drawLimitChanged(as_signal_count(draw_limit_.value_or(total)), as_signal_count(total));
    update();
}

// The pointer moves to the new registry before the view's own one is freed, so commands_ does not
// dangle in between. The registry is held by plain pointer and must outlive its use here.
void Viewport::set_commands(CommandRegistry& registry) {
    _register_commands(registry);
    commands_ = &registry;
    own_commands_.reset();
}

// Text for the help only: the rules themselves live in ViewInput, so a change to press, move or
// release needs a matching change here. The table is static, which keeps the returned span valid
// after the call.
std::span<const ViewMouseBinding> view_mouse_bindings() {
    static constexpr std::array<ViewMouseBinding, 16> BINDINGS{{
        {"Left click", "Select the node under the cursor; on empty space, select nothing"},
        {"Ctrl+Left click", "Add the node to the selection, or take it out"},
        {"Alt+Left click", "Select the node and open its link"},
        {"Double click", "Select the node and bring the camera to it"},
        {"Left drag", "Orbit the camera about its target"},
        {"Right drag", "Orbit the camera about its target"},
        {"Left+Right drag", "Orbit sideways and zoom, about the selected node when there is one"},
        {"Middle drag", "Pan the camera (not on a locked camera)"},
        {"Wheel", "Zoom in and out; in fly mode, fly forward and back"},
        {"Shift+Left drag",
         "Rubber band: select the nodes inside (Ctrl held at release adds them)"},
        {"Left drag on a handle", "Move, rotate or size the selection along the handle's axis"},
        {"Left drag with Move/Rotate/Size",
         "Change the selection along the first one or two enabled axes"},
        {"Right drag with Move/Rotate/Size",
         "Change the selection along the third axis, when all three are enabled"},
        {"Left click or drag in Draw Mode",
         "Stamp nodes on the World Grid (Ctrl+Left click still selects)"},
        {"Left hold in fly mode", "Fly towards the cursor"},
        {"Right drag in fly mode", "Look around; both buttons: slide sideways and up"},
    }};
    return BINDINGS;
}

}  // namespace solvane
