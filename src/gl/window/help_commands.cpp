/*
 * Fills the Help menu and collects the rows of its keyboard and mouse dialog. The rows are
 * gathered from the live command table, mouse bindings, menus and window shortcuts when the dialog
 * is made, so there is no second list to keep in step. Menus are walked before the window's own
 * actions, because the walk records which actions already have a row.
 */
#include "gl/window/help_commands.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QShortcut>
#include <QStringList>

#include "core/base/version.h"
#include "gl/common/command_context.h"
#include "gl/view/view_bindings.h"

namespace solvane {

namespace {

QString keys_of(const QList<QKeySequence>& shortcuts) {
    QStringList keys;
    for (const QKeySequence& shortcut : shortcuts)
        keys << shortcut.toString(QKeySequence::NativeText);
    return keys.join(", ");
}

QString plain(QString text) {
    // Drops the mnemonic marks, so "&Keyboard and Mouse…" is listed as "Keyboard and Mouse…".
    return text.remove('&');
}

// Menu entries with a shortcut, depth first, each under its menu's path ("View > Camera").
void add_menu_rows(const QMenu& menu, const QString& path, std::vector<BindingRow>& rows,
                   QSet<const QAction*>& listed) {
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        // An action that opens a submenu gets no row itself; its title only lengthens the path of
        // the entries below it.
        if (const QMenu* sub = action->menu()) {
            add_menu_rows(*sub, path + " > " + plain(sub->title()), rows, listed);
        } else if (!action->shortcuts().isEmpty()) {
            rows.push_back({path, keys_of(action->shortcuts()), plain(action->text())});
            listed.insert(action);
        }
    }
}

}  // namespace

HelpCommands::HelpCommands(const CommandContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

void HelpCommands::build_menu(QMenu* help) {
    // The temporary pointer lives until exec() returns, so each opening builds a new dialog and
    // destroys it on closing.
    context_.add_action(
        help, "&Keyboard and Mouse…", [this] { make_keyboard_dialog()->exec(); }, "F1",
        "Every key and mouse binding of the view and the window, filterable by typing.");
    context_.add_action(help, QString("&About %1…").arg(PRODUCT_NAME),
                        [this] { make_about_dialog()->exec(); });
}

std::vector<BindingRow> HelpCommands::bindings() const {
    std::vector<BindingRow> rows;
    for (const Command& command : context_.commands().commands())
        for (const ViewKey& key : command.keys)
            rows.push_back({"3D view", key_text(key), command.help});
    for (const ViewMouseBinding& binding : view_mouse_bindings())
        rows.push_back({"3D view (mouse)", binding.gesture, binding.description});

    QSet<const QAction*> listed;
    for (QAction* top : context_.menu_bar()->actions())
        if (const QMenu* menu = top->menu())
            add_menu_rows(*menu, plain(menu->title()), rows, listed);
    QWidget* window = context_.dialog_parent();
    // findChildren searches the whole object tree and can meet menu actions again; the listed set
    // keeps those from appearing twice.
    for (const QAction* action : window->findChildren<QAction*>())
        if (!action->shortcuts().isEmpty() && !listed.contains(action))
            rows.push_back({"Window", keys_of(action->shortcuts()), plain(action->text())});
    for (const QShortcut* shortcut : window->findChildren<QShortcut*>())
        rows.push_back({"Window", keys_of({shortcut->key()}), shortcut->whatsThis()});
    return rows;
}

std::unique_ptr<KeyboardMouseDialog> HelpCommands::make_keyboard_dialog() const {
    return std::make_unique<KeyboardMouseDialog>(bindings(), context_.dialog_parent());
}

std::unique_ptr<AboutDialog> HelpCommands::make_about_dialog() const {
    // Calling an empty std::function would throw, so without a source the box gets default lines.
    return std::make_unique<AboutDialog>(environment_ ? environment_() : EnvironmentLines{},
                                         context_.dialog_parent());
}

}  // namespace solvane
