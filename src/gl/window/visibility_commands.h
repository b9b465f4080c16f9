#pragma once

#include <QObject>
#include <array>

class QGroupBox;
class QPushButton;

namespace solvane {

class CommandContext;
class SceneDocument;
class Selection;

// Hiding and showing nodes: the Visibility group's buttons and the view's H, Shift+H and I.
// Each is one undoable edit of hide flags and leaves the selection as it was.
class VisibilityCommands : public QObject {
    Q_OBJECT

  public:
    VisibilityCommands(SceneDocument& document, Selection& selection, const CommandContext& context,
                       QObject* parent = nullptr);

    [[nodiscard]] QGroupBox* build_group();

    void _hide_selected();
    void _show_selected();
    void _isolate_selected();
    void _show_all();

  private:
    void _set_selected_hidden(bool hidden);
    void _on_selection_changed();

    SceneDocument& document_;
    Selection& selection_;
    const CommandContext& context_;
    // Hide Selected, Show Selected, Show Only Selected: usable only with a selection.
    std::array<QPushButton*, 3> selection_buttons_{};
};

}  // namespace solvane
