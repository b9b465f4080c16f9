/*
 * Gives the window's units menu entries whose commands cannot throw into the event loop. An
 * entry's triggered signal calls a lambda, which passes the command to guarded(); a failure then
 * comes back through the guard's report to show() and so to the status bar. The lambdas and the
 * guards made here hold this context's address, so the context must stay where it is and outlive
 * them.
 */
#include "gl/common/command_context.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <utility>

namespace solvane {

CommandContext::CommandContext(QMainWindow* window, ColorPicker pick_color)
    : window_(window), pick_color_(std::move(pick_color)), guard_(make_guard("[MainWindow]")) {}

QWidget* CommandContext::dialog_parent() const {
    return window_;
}

QStatusBar* CommandContext::status_bar() const {
    return window_->statusBar();
}

QMenuBar* CommandContext::menu_bar() const {
    return window_->menuBar();
}

void CommandContext::show(const QString& message, int timeout_ms) const {
    window_->statusBar()->showMessage(message, timeout_ms);
}

CommandGuard CommandContext::make_guard(const QString& prefix) const {
    return CommandGuard(prefix, [this](const QString& message) { show(message); });
}

QAction* CommandContext::add_action(QMenu* menu, const QString& text, std::function<void()> command,
                                    const QString& shortcut, const QString& tip) const {
    QAction* action = menu->addAction(text);
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    if (!tip.isEmpty()) action->setToolTip(tip);
    // The window is the receiver, so the connection ends with the window and not with this
    // context.
    QObject::connect(action, &QAction::triggered, window_,
                     [this, text, command = std::move(command)] {
                         // The temporary UTF-8 bytes live until the whole call has returned, so
                         // the pointer stays valid while the command runs and its failure is
                         // logged.
                         guarded(text.toUtf8().constData(), command);
                     });
    return action;
}

QAction* CommandContext::add_toggle(QMenu* menu, const QString& text, bool on,
                                    std::function<void(bool)> setter, const QString& shortcut,
                                    const QString& tip) const {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    action->setChecked(on);
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    if (!tip.isEmpty()) action->setToolTip(tip);
    // triggered comes from the user's action and not from setChecked(), so setting the mark from
    // code does not run the setter.
    QObject::connect(action, &QAction::triggered, window_,
                     [this, text, setter = std::move(setter)](bool checked) {
                         guarded(text.toUtf8().constData(), [&] { setter(checked); });
                     });
    return action;
}

}  // namespace solvane
