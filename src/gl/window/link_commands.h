#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace solvane {

class CommandContext;
class NewObjectChoices;
class SceneDocument;
class Selection;
class Viewport;

// Link mode, where two clicks on nodes connect them with a new Link, and opening the document a
// node links to (U, Alt+click). Links come from files, so opening one never runs a program.
class LinkCommands : public QObject {
    Q_OBJECT

  public:
    LinkCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                 const NewObjectChoices& new_objects, const CommandContext& context,
                 QWidget* shortcut_parent);

    [[nodiscard]] bool active() const { return active_; }
    [[nodiscard]] std::optional<std::int64_t> pending_a_end() const { return pending_a_; }

    void _on_link_mode_button_clicked();
    void _set_link_mode(bool on);
    // A click on a node while Link mode is armed.
    void _handle_link_pick(std::int64_t id);
    // A click on empty space while Link mode is armed.
    void _on_empty_pick();
    void _create_link(std::int64_t a_end, std::int64_t b_end);

    void _on_open_link();
    void _on_node_link_activated(std::int64_t id);
    void _open_link(const std::string& link);

    // Asks before a local file opens, showing its absolute path; replaceable by tests.
    std::function<bool(const QString& path)> _confirm_open_file;

  signals:
    // Link mode was armed or ended; the Manipulate toolbar shows it, and arming disarms Move,
    // Rotate and Size.
    void linkModeChanged(bool on);

  private:
    // Drops a pending A-end; true when there was one.
    bool _drop_pending();

    SceneDocument& document_;
    Selection& selection_;
    Viewport* viewport_;
    const NewObjectChoices& new_objects_;
    const CommandContext& context_;
    bool active_ = false;
    std::optional<std::int64_t> pending_a_;
};

}  // namespace solvane
