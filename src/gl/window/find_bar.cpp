/*
 * Finds nodes by text and steps through the hits, using two cached layers: an index over the
 * document's nodes and the matches of the current query over that index. Typing discards only the
 * matches, while an edit that may alter text or membership discards both. Either layer is rebuilt
 * in matches(), which counting and stepping both go through. A step starts from the selected node
 * rather than a stored cursor, so a selection made elsewhere moves the starting point too.
 */
#include "gl/window/find_bar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

#include "gl/common/command_context.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"

namespace solvane {

FindBar::FindBar(SceneDocument& document, Selection& selection, Viewport* viewport,
                 const CommandContext& context, QObject* parent)
    : QObject(parent),
      document_(document),
      selection_(selection),
      viewport_(viewport),
      context_(context) {
    connect(&document_, &SceneDocument::replaced, this,
            context_.guard("find", [this] { _drop_index(); }));
    connect(&document_, &SceneDocument::changed, this,
            context_.guard("find", [this](const DocumentChange& change) {
                // Moving nodes leaves every text as it was: a drag keeps the index.
                const bool moves_only =
                    !change.structure && change.appended.empty() && change.kind &&
                    (*change.kind == EditKind::Pose || *change.kind == EditKind::Placement ||
                     *change.kind == EditKind::Rates);
                if (!moves_only) _drop_index();
            }));
}

FindBar::~FindBar() = default;

QToolBar* FindBar::build_toolbar(QWidget* parent) {
    auto* bar = new QToolBar("Find", parent);
    bar->setObjectName("FindBar");
    field_ = new QLineEdit(bar);
    field_->setPlaceholderText("Find…");
    field_->setClearButtonEnabled(true);
    field_->setMaximumWidth(240);
    field_->setToolTip(
        "Find nodes by label, tag link or any text column, ignoring case  (Ctrl+F).\n"
        "Return or F3: next match; Shift+F3: previous.");
    connect(field_, &QLineEdit::textChanged, this,
            context_.guard("find", [this] { _on_text_changed(); }));
    connect(field_, &QLineEdit::returnPressed, this,
            context_.guard("find next", [this] { _on_next(); }));
    bar->addWidget(field_);
    bar->addAction("Previous", this, context_.guard("find previous", [this] { _on_previous(); }))
        ->setToolTip("Select and frame the previous match  (Shift+F3)");
    bar->addAction("Next", this, context_.guard("find next", [this] { _on_next(); }))
        ->setToolTip("Select and frame the next match  (F3)");
    count_ = new QLabel(bar);
    count_->setMinimumWidth(80);
    bar->addWidget(count_);
    return bar;
}

void FindBar::build_menu(QMenu* edit) {
    edit->addSeparator();
    context_.add_action(
        edit, "&Find…", [this] { _on_find(); }, "Ctrl+F",
        "Find nodes by label, tag link or text column.");
    context_.add_action(
        edit, "Find &Next", [this] { _on_next(); }, "F3", "Select and frame the next match.");
    context_.add_action(
        edit, "Find &Previous", [this] { _on_previous(); }, "Shift+F3",
        "Select and frame the previous match.");
}

void FindBar::_on_find() {
    if (field_ == nullptr) return;
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

// Both layers go together, because matches left behind would describe the old records. The count
// is blanked, not recomputed, so a run of edits costs no searches; the next step or keystroke
// fills it again.
void FindBar::_drop_index() {
    index_.reset();
    matches_.reset();
    if (count_ != nullptr && field_ != nullptr && !field_->text().isEmpty()) count_->clear();
}

// The returned reference points into matches_, so it holds only until the next text change or
// index drop. Before the toolbar exists the query is empty.
const SearchMatches& FindBar::matches() {
    if (!matches_) {
        if (!index_) index_ = std::make_unique<SearchIndex>(document_.nodes());
        const QString query = field_ != nullptr ? field_->text() : QString{};
        matches_ = index_->find(query.toStdString());
    }
    return *matches_;
}

// The index survives here, as only the query changed. An empty field blanks the label without
// running a search.
void FindBar::_on_text_changed() {
    matches_.reset();
    if (field_->text().isEmpty()) {
        count_->clear();
        return;
    }
    _show_count(std::nullopt);
}

void FindBar::_show_count(std::optional<std::int64_t> current) {
    const SearchMatches& found = matches();
    if (found.empty()) {
        count_->setText("No matches");
        return;
    }
    // The place is shown as position_of() gives it, with nothing added. Without a current node, or
    // with one that is not a match, the label falls back to the total, such as "17 matches".
    const std::optional<std::size_t> place = current ? found.position_of(*current) : std::nullopt;
    count_->setText(place ? QString("%1 of %2").arg(*place).arg(found.count())
                          : QString("%1 matches").arg(found.count()));
}

void FindBar::_on_next() {
    _step(true);
}

void FindBar::_on_previous() {
    _step(false);
}

// Does nothing until build_toolbar() has made the field, since the menu can be built without it.
// With an empty field, F3 acts like Ctrl+F.
void FindBar::_step(bool forward) {
    if (field_ == nullptr) return;
    const QString query = field_->text();
    if (query.isEmpty()) {
        _on_find();
        return;
    }
    const SearchMatches& found = matches();
    if (found.empty()) {
        count_->setText("No matches");
        context_.show(QString("No node matches \"%1\".").arg(query));
        return;
    }
    // Stays empty when single() yields no node, leaving the search to choose where to start.
    std::optional<std::int64_t> current;
    if (const NodePtr single = selection_.single()) current = single->id;
    const std::optional<std::int64_t> target =
        forward ? found.next(current) : found.previous(current);
    if (!target) return;
    // A match inside a collapsed subtree comes out, so that what is framed is drawn.
    const std::int64_t found_id[] = {*target};
    (void)document_.expand(found_id);
    selection_.select_one(*target);
    // Without a viewport only the framing is skipped; the selection and the count still update.
    if (const NodePtr node = selection_.single(); node && viewport_ != nullptr)
        viewport_->focus_on_node(*node);
    _show_count(*target);
}

}  // namespace solvane
