#pragma once

#include <QString>
#include <Qt>
#include <functional>
#include <vector>

namespace solvane {

// The commands the 3D view's keys, the menus and Help > Keyboard and Mouse share. Whoever does
// the work registers it: the view its camera, fly and draw-limit commands, the window's units the
// rest. The order here is the order Help lists them in.
enum class CommandId {
    SelectParent,
    SelectFirstChild,
    SelectNextSibling,
    SelectPreviousSibling,
    CreateNode,
    CreateChildNode,
    HalveDrawLimit,
    DoubleDrawLimit,
    ToggleTags,
    ToggleBackground,
    CycleRenderMode,
    QuickSave,
    SelectNextGrid,
    NextGeometry,
    PreviousGeometry,
    NextTopology,
    PreviousTopology,
    NextColor,
    PreviousColor,
    NextPalette,
    PreviousPalette,
    HideSelected,
    ShowAll,
    IsolateSelected,
    PlayPauseChannels,
    StopChannels,
    ToggleDrawMode,
    Escape,
    ToggleFlyMode,
    NextCamera,
    ResetCamera,
    // What Esc drops besides Draw Mode (a half-made link); no key of its own.
    DropPendingLink,
};

// A key of the 3D view: the key, the modifiers held with it, and how the user presses it where
// Qt's name for the key says something else ("Shift+Tab" arrives as Backtab).
struct ViewKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* text = nullptr;
};

// The keys as a user presses them: "Shift+N", "Esc", "Shift+Tab".
[[nodiscard]] QString key_text(const ViewKey& key);

struct Command {
    CommandId id;
    std::function<void()> run;
    // The keys that run it while the 3D view has the focus; none for a menu-only command.
    std::vector<ViewKey> keys;
    // What Help says it does, and the tool tip of its menu entry.
    QString help;
    // The text of its menu entry ("Reset &Camera"); empty when no menu lists it.
    QString menu_text = {};
};

// One command per id; a later registration of an id replaces the earlier one.
class CommandRegistry {
  public:
    void add(Command command);
    [[nodiscard]] const Command* find(CommandId id) const;
    // What a key press runs: of the key's bindings whose modifiers are all held, the one that
    // asks for the most; null when no command has the key.
    [[nodiscard]] const Command* for_key(int key, Qt::KeyboardModifiers modifiers) const;
    // Runs the command's handler; false when nothing is registered under the id. Failures
    // propagate: the caller's guard reports them.
    bool run(CommandId id) const;
    // In CommandId order.
    [[nodiscard]] const std::vector<Command>& commands() const { return commands_; }

  private:
    std::vector<Command> commands_;
};

}  // namespace solvane
