// The view's keys and mouse gestures, in one place for the handlers and the help.

#include <QKeySequence>
#include <array>
#include <bit>

#include "gl/view/viewport.h"

namespace solvane {

// Holds the view's key commands and mouse gestures as static tables, so that what runs and what is
// described come from one list. A key press is looked up by key and modifiers, and the entry found
// carries both its description and a function that acts on the viewport it is given. Those
// functions either emit a signal, leaving the work to whoever is connected, or call the view
// directly, as the draw limit, Draw Mode and camera entries do. The mouse table holds text alone.
// Both tables are handed out as spans over static storage, so callers may keep them.
QString key_text(const ViewKeyBinding& binding) {
    // An entry's own text wins over the generated one: Key_Backtab with Shift reads "Shift+Tab",
    // the keys a user really presses.
    if (binding.keys != nullptr) return QString::fromUtf8(binding.keys);
    return QKeySequence(QKeyCombination(binding.modifiers, binding.key))
        .toString(QKeySequence::NativeText);
}

// The entries' functions capture nothing and take the viewport as an argument, so one table serves
// every view. Being written inside a member function, they may also reach private members such as
// _step_draw_limit and settings_.
std::span<const ViewKeyBinding> Viewport::key_bindings() {
    using enum Qt::Key;
    constexpr Qt::KeyboardModifiers NONE = Qt::NoModifier;
    constexpr Qt::KeyboardModifiers SHIFT = Qt::ShiftModifier;
    constexpr Qt::KeyboardModifiers ALT = Qt::AltModifier;
    // Built on the first call and kept for the life of the program, which keeps the returned span
    // valid. The size is spelled out: adding an entry means raising 31, and a number too high
    // would leave blank entries at the end for the lookup and the help to walk over.
    static const std::array<ViewKeyBinding, 31> BINDINGS{{
        {Key_Up, NONE, "Select the parent of the selected node",
         [](Viewport& v) { emit v.navParent(); }},
        {Key_Down, NONE, "Select the first child of the selected node",
         [](Viewport& v) { emit v.navChild(); }},
        {Key_Tab, NONE, "Select the next sibling (the first node when nothing is selected)",
         [](Viewport& v) { emit v.navNextSibling(); }},
        {Key_Backtab, SHIFT, "Select the previous sibling",
         [](Viewport& v) { emit v.navPrevSibling(); }, "Shift+Tab"},
        {Key_N, NONE, "Create a node", [](Viewport& v) { emit v.createNode(); }},
        {Key_N, SHIFT, "Create a child of the selected node",
         [](Viewport& v) { emit v.createChildNode(); }},
        {Key_Backslash, NONE, "Draw only half as many nodes (the first in scene order)",
         [](Viewport& v) { v._step_draw_limit(0.5); }},
        {Key_Backslash, SHIFT, "Draw twice as many nodes, up to all of them",
         [](Viewport& v) { v._step_draw_limit(2.0); }},
        {Key_Bar, NONE, "Draw twice as many nodes, up to all of them",
         [](Viewport& v) { v._step_draw_limit(2.0); }},
        {Key_T, NONE, "Show or hide the tag labels",
         [](Viewport& v) {
             v.set_display(DisplayToggle::Tags, !v.settings_.show_tags);
             // The setting is read again after the change, so listeners get the state now in
             // force: with tags off before the key, they are told true.
             emit v.tagToggled(v.settings_.show_tags);
         }},
        {Key_B, NONE, "Switch the background between black and white",
         [](Viewport& v) { emit v.bgToggleRequested(); }},
        {Key_8, NONE, "Cycle the scene's render mode",
         [](Viewport& v) { emit v.renderModeCycleRequested(); }},
        {Key_K, NONE, "Quick save: a time-stamped copy of the scene next to the program",
         [](Viewport& v) { emit v.quickSaveRequested(); }},
        {Key_G, NONE, "Select the next World Grid",
         [](Viewport& v) { emit v.gridSelectRequested(); }},
        {Key_O, NONE, "Next geometry for the selected nodes",
         [](Viewport& v) { emit v.geoCycleRequested(1); }},
        {Key_O, SHIFT, "Previous geometry for the selected nodes",
         [](Viewport& v) { emit v.geoCycleRequested(-1); }},
        {Key_J, NONE, "Next topology for the selected nodes",
         [](Viewport& v) { emit v.topoCycleRequested(1); }},
        {Key_J, SHIFT, "Previous topology for the selected nodes",
         [](Viewport& v) { emit v.topoCycleRequested(-1); }},
        {Key_Equal, NONE, "Next colour of the palette for the selected nodes",
         [](Viewport& v) { emit v.colorIndexCycleRequested(1); }},
        {Key_Minus, NONE, "Previous colour of the palette for the selected nodes",
         [](Viewport& v) { emit v.colorIndexCycleRequested(-1); }},
        {Key_Equal, ALT, "Next palette for the selected nodes",
         [](Viewport& v) { emit v.paletteCycleRequested(1); }},
        {Key_Minus, ALT, "Previous palette for the selected nodes",
         [](Viewport& v) { emit v.paletteCycleRequested(-1); }},
        {Key_H, NONE, "Hide the selected nodes",
         [](Viewport& v) { emit v.hideSelectedRequested(); }},
        {Key_H, SHIFT, "Show every hidden node", [](Viewport& v) { emit v.showAllRequested(); }},
        {Key_I, NONE, "Isolate: hide everything but the selection",
         [](Viewport& v) { emit v.isolateSelectedRequested(); }},
        {Key_Space, NONE, "Play or pause the channel animation",
         [](Viewport& v) { emit v.channelPlayToggleRequested(); }},
        {Key_Space, SHIFT, "Stop the channel animation",
         [](Viewport& v) { emit v.channelStopRequested(); }},
        {Key_D, NONE, "Draw Mode on or off", [](Viewport& v) { v.toggle_draw_mode(); }},
        {Key_Escape, NONE, "Leave Draw Mode; drop a half-made link",
         [](Viewport& v) {
             v.set_draw_mode(false);
             // Sent on every Escape, whether or not Draw Mode was on, so a listener can drop its
             // half-made link in either case.
             emit v.escapePressed();
         }},
        {Key_C, NONE, "Fly mode on or off", [](Viewport& v) { v.toggle_fly_mode(); }},
        {Key_C, SHIFT, "Switch to the next camera", [](Viewport& v) { v.cycle_camera(1); }},
    }};
    return BINDINGS;
}

// Finds the entry for a key press, or null when the view binds nothing to it. Several entries may
// fit one press, and the one naming the most modifiers wins: Shift+N fits both N entries, with 0
// and 1 modifiers, and creates a child rather than a plain node.
const ViewKeyBinding* Viewport::key_binding_for(int key, Qt::KeyboardModifiers modifiers) {
    // Ctrl, Alt and Meta must be held exactly as a binding names them, so that a chord the view
    // does not bind (Ctrl+J, Ctrl+O) goes on to the window's shortcuts instead of running the
    // bare key's command. Shift may come along with a key that needs it to be typed ('|').
    constexpr Qt::KeyboardModifiers CHORD = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const ViewKeyBinding* best = nullptr;
    for (const ViewKeyBinding& binding : key_bindings()) {
        // Each modifier the entry names must be held; extra ones pass this test. N alone therefore
        // never reaches the Shift+N entry, while Shift+T still finds T.
        if (binding.key != key || (binding.modifiers & ~modifiers) != Qt::NoModifier) continue;
        // Alt+= fails here for the bare = entry, since Alt is held but not named, and passes for
        // the palette entry. Shift and the keypad flag lie outside the mask, so they never rule an
        // entry out here.
        if ((binding.modifiers & CHORD) != (modifiers & CHORD)) continue;
        // The strict comparison keeps the earlier entry on a tie, so the table's order matters
        // only between entries with equally many modifiers.
        if (best == nullptr ||
            std::popcount(binding.modifiers.toInt()) > std::popcount(best->modifiers.toInt()))
            best = &binding;
    }
    return best;
}

// These entries pair a gesture with its description and have no function to run, unlike the key
// entries. Editing one changes only what is said about the gesture, so its wording has to be kept
// in step with the input handling by hand.
std::span<const ViewMouseBinding> Viewport::mouse_bindings() {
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
