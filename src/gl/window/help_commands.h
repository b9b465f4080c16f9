#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "gl/dialogs/about_dialog.h"
#include "gl/dialogs/keyboard_mouse_dialog.h"

class QMenu;

namespace solvane {

class CommandContext;

// The Help menu: the list of every key and mouse binding, read from the tables and actions that
// bind them, and the About box.
class HelpCommands : public QObject {
    Q_OBJECT

  public:
    explicit HelpCommands(const CommandContext& context, QObject* parent = nullptr);

    // "&Keyboard and Mouse…" (F1) and "&About Solvane…".
    void build_menu(QMenu* help);
    // Where the About box reads the Qt and OpenGL versions; without it the box points to
    // `solvane --check`.
    void set_environment(std::function<EnvironmentLines()> environment) {
        environment_ = std::move(environment);
    }

    // The view's keys and gestures, then every menu entry with a shortcut (under its menu's
    // path), then the window's other shortcuts.
    [[nodiscard]] std::vector<BindingRow> bindings() const;
    // The dialogs as the menu opens them, not yet shown.
    [[nodiscard]] std::unique_ptr<KeyboardMouseDialog> make_keyboard_dialog() const;
    [[nodiscard]] std::unique_ptr<AboutDialog> make_about_dialog() const;

  private:
    const CommandContext& context_;
    std::function<EnvironmentLines()> environment_;
};

}  // namespace solvane
