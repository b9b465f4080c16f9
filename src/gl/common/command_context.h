#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <type_traits>

#include "gl/common/command_guard.h"

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QObject;
class QStatusBar;
class QWidget;

namespace solvane {

// What a window unit needs of the window: the status bar for feedback, the menu bar, a parent for
// dialogs, the colour dialog, and the guard that keeps a failing command from reaching the event
// loop.
class CommandContext {
  public:
    using ColorPicker =
        std::function<QColor(const QColor& initial, const QString& title, bool with_alpha)>;

    CommandContext(QMainWindow* window, ColorPicker pick_color);

    [[nodiscard]] QWidget* dialog_parent() const;
    [[nodiscard]] QStatusBar* status_bar() const;
    [[nodiscard]] QMenuBar* menu_bar() const;
    void show(const QString& message, int timeout_ms = 0) const;
    // The colour the user chose, or an invalid colour when the dialog was cancelled.
    [[nodiscard]] QColor pick_color(const QColor& initial, const QString& title,
                                    bool with_alpha = true) const {
        return pick_color_(initial, title, with_alpha);
    }

    // Runs a command from a Qt entry point: a failure is logged with a bracketed prefix and
    // shown in the status bar, never rethrown.
    void guarded(const char* what, const std::function<void()>& command) const noexcept {
        (void)guard_.run(what, command);
    }
    // A guard of another unit's own (the view's) that reports where this context does.
    [[nodiscard]] CommandGuard make_guard(const QString& prefix) const;
    // A slot that runs `handler` through guarded(), with the signal's arguments when it takes
    // them (a handler may ignore them all, as Qt's own connections allow).
    template <typename Handler>
    [[nodiscard]] auto guard(const char* what, Handler handler) const {
        return [this, what, handler](auto&&... args) {
            guarded(what, [&] {
                if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
                    handler(args...);
                else
                    handler();
            });
        };
    }

    // Menu entries whose commands run guarded; the action's text names the command in reports.
    QAction* add_action(QMenu* menu, const QString& text, std::function<void()> command,
                        const QString& shortcut = {}, const QString& tip = {}) const;
    QAction* add_toggle(QMenu* menu, const QString& text, bool on, std::function<void(bool)> setter,
                        const QString& shortcut = {}, const QString& tip = {}) const;

  private:
    QMainWindow* window_;
    ColorPicker pick_color_;
    CommandGuard guard_;
};

}  // namespace solvane
