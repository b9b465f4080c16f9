#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class QMenu;

namespace solvane {

class CommandContext;
class SceneDocument;
class Selection;

// Collapsing and expanding subtrees from the View menu: the selection's, all of them, or every
// subtree below a depth. What is collapsed is the document's view state: nothing is recorded
// for undo or saved (unless turned into hide flags), and the selection stays as it was.
class CollapseCommands : public QObject {
    Q_OBJECT

  public:
    CollapseCommands(SceneDocument& document, Selection& selection, const CommandContext& context,
                     QObject* parent = nullptr);

    void build_menu(QMenu* view);

    void _collapse_selected();
    void _expand_selected();
    void _expand_all();
    void _collapse_to_depth(std::int64_t depth);
    // What the collapsed subtrees hide becomes hidden by the nodes' own flags, one undoable
    // edit that saving keeps, and everything is expanded.
    void _hide_collapsed();

    // What an open adds to its message when the scene came in collapsed (see
    // SceneDocument::collapse_if_large); empty otherwise.
    [[nodiscard]] static QString opened_collapsed_note(const SceneDocument& document);

  private:
    SceneDocument& document_;
    Selection& selection_;
    const CommandContext& context_;
};

}  // namespace solvane
