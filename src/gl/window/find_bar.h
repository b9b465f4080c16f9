#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/mapping/search_index.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QWidget;

namespace solvane {

class CommandContext;
class SceneDocument;
class Selection;
class Viewport;

// The "Find" bar: a field searched over the labels, tag links and text columns of the nodes,
// with Next and Previous that select each match and frame it the way a double click in the
// table does, and the match count ("3 of 17"). The index is built when a search first needs it
// and dropped whenever the records change, so typing over an unchanged scene scans one buffer.
class FindBar : public QObject {
    Q_OBJECT

  public:
    FindBar(SceneDocument& document, Selection& selection, Viewport* viewport,
            const CommandContext& context, QObject* parent = nullptr);
    ~FindBar() override;

    [[nodiscard]] QToolBar* build_toolbar(QWidget* parent);
    // "Find…" (Ctrl+F), "Find Next" (F3) and "Find Previous" (Shift+F3).
    void build_menu(QMenu* edit);

    void _on_find();  // focuses the field, its text selected
    void _on_next();
    void _on_previous();

    [[nodiscard]] QLineEdit* field() const { return field_; }
    [[nodiscard]] QLabel* count_label() const { return count_; }
    // The matches of the field's text now (builds the index when it is missing).
    [[nodiscard]] const SearchMatches& matches();
    [[nodiscard]] bool index_built() const { return index_ != nullptr; }

  private:
    void _step(bool forward);
    void _on_text_changed();
    void _drop_index();
    void _show_count(std::optional<std::int64_t> current);

    SceneDocument& document_;
    Selection& selection_;
    Viewport* viewport_;
    const CommandContext& context_;
    std::unique_ptr<SearchIndex> index_;
    std::optional<SearchMatches> matches_;  // for the field's text over the index
    QLineEdit* field_ = nullptr;
    QLabel* count_ = nullptr;
};

}  // namespace solvane
