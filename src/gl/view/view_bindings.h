#pragma once

#include <QString>
#include <Qt>

namespace solvane {

class Viewport;

// A single-key command of the view. The key handler runs it and the help lists it, so the two
// cannot disagree.
struct ViewKeyBinding {
    Qt::Key key;
    // Held with the key to choose this command over the key's plain one.
    Qt::KeyboardModifiers modifiers;
    const char* description;
    void (*run)(Viewport& view);
    // How the user presses it, where Qt's name for the key says something else ("Shift+Tab"
    // arrives as Backtab).
    const char* keys = nullptr;
};

// A mouse gesture over the view, as its handlers treat it.
struct ViewMouseBinding {
    const char* gesture;
    const char* description;
};

// The keys as a user presses them: "Shift+N", "Esc", "Shift+Tab".
[[nodiscard]] QString key_text(const ViewKeyBinding& binding);

}  // namespace solvane
