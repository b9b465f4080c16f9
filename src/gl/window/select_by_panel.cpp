/*
 * Builds a group of controls that select nodes by a shared value, by text in their tag, or by
 * comparing a column, and that can hide whatever fails such a comparison. The three searches each
 * collect node ids from the document and pass them to the selection, and one check box decides for
 * all of them whether to add or replace. Hiding goes through the document instead, as an undoable
 * edit. The lists on offer follow the document's signals, while completions are only marked stale
 * by ordinary edits and recomputed when needed. Until build_group has run, the update functions
 * return without doing anything.
 */
#include "gl/window/select_by_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

#include "core/base/error.h"
#include "core/editing/attribute_cycle.h"
#include "core/editing/select_by.h"
#include "core/mapping/node_filter.h"
#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/selection_commands.h"

namespace solvane {

namespace {

// Text for one entry of the value list: a branch level is the bare number, while a geometry or
// topology is the number, a colon and its display name. The number itself travels separately as
// the item's data, so this text is for display only.
QString value_text(SelectCriterion criterion, std::int64_t value) {
    switch (criterion) {
        case SelectCriterion::BranchLevel:
            return QString::number(value);
        case SelectCriterion::Geometry:
            return QString("%1: %2").arg(value).arg(
                QString::fromStdString(geometry_display_name(value)));
        case SelectCriterion::Topology:
            // Topology is handled after the switch, so that the function returns a value on every
            // path.
            break;
    }
    return QString("%1: %2").arg(value).arg(QString::fromStdString(topology_display_name(value)));
}

}  // namespace

SelectByPanel::SelectByPanel(SceneDocument& document, Selection& selection,
                             SelectionCommands& commands, const CommandContext& context,
                             QObject* parent)
    : QObject(parent),
      document_(document),
      selection_(selection),
      commands_(commands),
      context_(context) {
    // A replaced document shares nothing with the old lists, so both are rebuilt at once.
    connect(&document_, &SceneDocument::replaced, this, context_.guard("select by", [this] {
        _update_sel_values();
        _update_columns();
    }));
    // The two tests differ on purpose. A Placement edit rebuilds the value list but only marks the
    // completions stale, and other plain edits do just the latter. That avoids a scan of the
    // column's values after each edit.
    connect(&document_, &SceneDocument::changed, this,
            context_.guard("select by", [this](const DocumentChange& change) {
                // Which values exist changes with the rows and with geometry and topology edits.
                if (change.structure || !change.appended.empty() || !change.kind ||
                    *change.kind == EditKind::Placement)
                    _update_sel_values();
                // Extra columns come and go with the rows; values with any edit.
                if (change.structure || !change.appended.empty() || !change.kind)
                    _update_columns();
                else
                    completions_stale_ = true;
            }));
}

// Creates the widgets, connects them and fills the lists. The selection check box is made by the
// caller; adding it to the layout places it in this group, which becomes its parent.
QGroupBox* SelectByPanel::build_group(QCheckBox* selection_box) {
    auto* group = new QGroupBox("Select By");
    auto* layout = new QVBoxLayout(group);
    // Makes a button whose click runs the command under the guard, with the button's text as the
    // name given to the guard.
    const auto button = [&](const char* text, const QString& tip, auto command) {
        auto* b = new QPushButton(text, group);
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, context_.guard(text, command));
        return b;
    };
    auto* all_row = new QHBoxLayout;
    all_row->addWidget(button("Select All", "Select every node  (Ctrl+A)",
                              [this] { commands_._on_select_all(); }));
    all_row->addWidget(button("Deselect All", "Clear the selection  (Ctrl+A again)",
                              [this] { commands_._on_deselect_all(); }));
    layout->addLayout(all_row);
    layout->addWidget(button("Invert Selection",
                             lines({"Select every node that is not currently selected  (Ctrl+I)",
                                    "Selected spheres → everything except those spheres, etc."}),
                             [this] { commands_._on_invert_selection(); }));

    auto* form = new QFormLayout;
    criterion_ = new QComboBox(group);
    criterion_->addItem("Branch Level", static_cast<int>(SelectCriterion::BranchLevel));
    criterion_->addItem("Geometry", static_cast<int>(SelectCriterion::Geometry));
    criterion_->addItem("Topology", static_cast<int>(SelectCriterion::Topology));
    // Connected after the items are added, because the first addItem moves the index from -1 to 0
    // and would already emit the signal.
    connect(criterion_, &QComboBox::currentIndexChanged, this,
            context_.guard("select by", [this] { _update_sel_values(); }));
    values_ = new QComboBox(group);
    form->addRow("By:", criterion_);
    form->addRow("Value:", values_);
    layout->addLayout(form);
    layout->addWidget(button("Select All Matching", {}, [this] { _on_select_by(); }));
    // Read by _select and the handlers at the moment of each search, so ticking it changes nothing
    // until the next one.
    add_ = new QCheckBox("Add to current selection", group);
    add_->setToolTip(
        lines({"When checked, Select All Matching ADDS to the current selection",
               "instead of replacing it — e.g. select all spheres, then all",
               "cylinders, and keep both sets selected.",
               "(Ctrl+click and Ctrl+Shift+drag in the 3D view are always additive.)"}));
    layout->addWidget(add_);

    auto* tag_form = new QFormLayout;
    tag_ = new QLineEdit(group);
    tag_->setPlaceholderText("keyword…");
    tag_->setToolTip("Case-insensitive substring match against each node's tag text.");
    // Enter in the field does the same as the Select Matching Tags button.
    connect(tag_, &QLineEdit::returnPressed, this,
            context_.guard("select by tag", [this] { _on_select_by_tag(); }));
    tag_form->addRow("Tag contains:", tag_);
    layout->addLayout(tag_form);
    layout->addWidget(
        button("Select Matching Tags",
               lines({"Select every node whose tag text contains the keyword above.",
                      "Uses the same 'Add to current selection' checkbox as Select All Matching."}),
               [this] { _on_select_by_tag(); }));
    auto* column_form = new QFormLayout;
    column_ = new QComboBox(group);
    column_->setToolTip(
        "Any field of the nodes, an extra column of the file, or a measure of "
        "the hierarchy (depth, child count, subtree size).");
    // Runs when the user picks a column. _update_columns blocks this signal while it refills the
    // list and then updates the completions itself.
    connect(column_, &QComboBox::currentIndexChanged, this,
            context_.guard("select by column", [this] { _update_completions(); }));
    // The item index is cast to FilterOp in _filter and below, so the labels must stand in the
    // same order as the enum's values.
    operator_ = new QComboBox(group);
    for (const std::string_view label : FILTER_OP_LABELS)
        operator_->addItem(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    filter_value_ = new QLineEdit(group);
    filter_value_->setPlaceholderText("value…");
    filter_value_->setToolTip(
        lines({"Numbers compare as numbers; text compares as text.",
               "\"contains\" ignores case; \"matches\" takes a regular expression."}));
    // One model serves for the panel's whole life; _update_completions only swaps the strings in
    // it.
    completion_model_ = new QStringListModel(this);
    auto* completer = new QCompleter(completion_model_, filter_value_);
    // Suggestions appear for text found anywhere in a value and in either case, so typing "on" can
    // offer "Cone".
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    filter_value_->setCompleter(completer);
    // Lets eventFilter see the field gain focus, which is when stale completions are brought up to
    // date.
    filter_value_->installEventFilter(this);
    filter_second_ = new QLineEdit(group);
    filter_second_->setPlaceholderText("other end…");
    filter_second_->setEnabled(false);
    // The second value takes part only in the Between comparison. comparison_text also goes by
    // this enabled state when it words the result.
    connect(operator_, &QComboBox::currentIndexChanged, this, [this](int index) {
        filter_second_->setEnabled(static_cast<FilterOp>(index) == FilterOp::Between);
    });
    connect(filter_value_, &QLineEdit::returnPressed, this,
            context_.guard("select by column", [this] { _on_select_by_column(); }));
    column_form->addRow("Column:", column_);
    column_form->addRow("Operator:", operator_);
    column_form->addRow("Value:", filter_value_);
    column_form->addRow("and:", filter_second_);
    layout->addLayout(column_form);
    auto* column_row = new QHBoxLayout;
    column_row->addWidget(
        button("Select Matching",
               lines({"Select every node whose value in the column passes the comparison.",
                      "Uses the same 'Add to current selection' checkbox as Select All Matching."}),
               [this] { _on_select_by_column(); }));
    column_row->addWidget(
        button("Show Only Matching",
               lines({"Hide every node that does not pass the comparison and show those that do.",
                      "One undoable edit; nodes it leaves alone keep their own hide flag."}),
               [this] { _on_show_only_matching(); }));
    layout->addLayout(column_row);

    QCheckBox* box = selection_box;
    box->setToolTip(lines({"Draw the yellow bounding box around selected nodes.",
                           "Uncheck for a clean screengrab of a chosen state without having",
                           "to deselect — the selection stays live, so Move/Rotate/Size and",
                           "the selection keys keep working.  [Ctrl+B]"}));
    layout->addWidget(box);
    // Filled here because the document may already hold nodes, and signals sent before the combo
    // boxes existed had no effect.
    _update_sel_values();
    _update_columns();
    return group;
}

void SelectByPanel::_update_sel_values() {
    if (values_ == nullptr) return;
    // The choice is remembered by value and not by position. If 4 was chosen at index 2 and a new
    // value now comes before it, findData returns index 3 and 4 stays chosen. The number also
    // survives a change of criterion when the new list contains it.
    const QVariant remembered = values_->currentData();
    const QSignalBlocker block(values_);
    values_->clear();
    const auto criterion = static_cast<SelectCriterion>(criterion_->currentData().toInt());
    for (const std::int64_t value : distinct_values(document_.nodes(), criterion))
        values_->addItem(value_text(criterion, value), QVariant::fromValue<qint64>(value));
    const int again = remembered.isValid() ? values_->findData(remembered) : -1;
    // If the old value is gone the first entry is chosen, and an empty list gets -1, which
    // _on_select_by checks for.
    values_->setCurrentIndex(again >= 0 ? again : (values_->count() > 0 ? 0 : -1));
}

// The one place where the check box turns into a selection mode, shared by all the searches.
void SelectByPanel::_select(const std::vector<std::int64_t>& ids) {
    selection_.select(ids, add_->isChecked() ? SelectMode::Add : SelectMode::Replace);
}

void SelectByPanel::_on_select_by() {
    // There is no value to match when the list is empty.
    if (values_->currentIndex() < 0) return;
    const auto criterion = static_cast<SelectCriterion>(criterion_->currentData().toInt());
    const std::vector<std::int64_t> ids =
        ids_matching(document_.nodes(), criterion, values_->currentData().toLongLong());
    // Adding nothing would change nothing, so it stops here. In replace mode an empty result is
    // still passed on and replaces the old selection.
    if (ids.empty() && add_->isChecked()) return;
    _select(ids);
}

void SelectByPanel::_on_select_by_tag() {
    // Spaces around the keyword are dropped, and a keyword of spaces alone does nothing.
    const QString keyword = tag_->text().trimmed();
    if (keyword.isEmpty()) return;
    // Both sides are lowered for the comparison, so " Left " finds a tag reading "upper left 2".
    // The message below still shows the keyword as typed, without the outer spaces.
    const QString wanted = keyword.toLower();
    std::vector<std::int64_t> ids;
    // Types that is_bulk_selectable rejects are passed over even if their text matches, and so are
    // nodes without text.
    for (const NodePtr& node : document_.nodes())
        if (is_bulk_selectable(node->type) && !node->text.empty() &&
            QString::fromStdString(node->text).toLower().contains(wanted))
            ids.push_back(node->id);
    // With no match, the selection is kept in add mode and replaced by an empty one otherwise. The
    // message is shown in either case.
    if (!ids.empty() || !add_->isChecked()) _select(ids);
    context_.show(ids.empty()
                      ? QString("No nodes tagged with \"%1\".").arg(keyword)
                      : QString("%1 node(s) tagged with \"%2\".").arg(ids.size()).arg(keyword));
}

// Refills the column list and keeps the chosen column by its label. If that column has gone, the
// first one takes its place, or -1 when there are none.
void SelectByPanel::_update_columns() {
    if (column_ == nullptr) return;
    const QString remembered = column_->currentText();
    // columns_ and the combo box are filled in the same order, so an index in one is valid in the
    // other. Change them together.
    columns_ = list_columns(document_.nodes());
    {
        // Without the blocker, clearing and refilling would run _update_completions at each change
        // of index. It is called once instead, after the list is complete.
        const QSignalBlocker block(column_);
        column_->clear();
        for (const ColumnInfo& info : columns_)
            column_->addItem(QString::fromStdString(column_label(info.column)));
        const int again = column_->findText(remembered);
        column_->setCurrentIndex(again >= 0 ? again : (column_->count() > 0 ? 0 : -1));
    }
    _update_completions();
}

void SelectByPanel::_update_completions() {
    if (completion_model_ == nullptr) return;
    // The flag is cleared here, so every route to a rebuild, by column change, focus or request,
    // also marks the completions as current.
    completions_stale_ = false;
    const int index = column_->currentIndex();
    QStringList values;
    // An index of -1 or one past the columns leaves the list empty, which clears the old
    // suggestions.
    if (index >= 0 && static_cast<std::size_t>(index) < columns_.size())
        for (const ValueCount& value : distinct_values(document_.nodes(), columns_[index].column))
            values << QString::fromStdString(value.value);
    completion_model_->setStringList(values);
}

// Brings stale completions up to date before returning them, so a caller need not give the field
// focus first. Before build_group the list is empty.
QStringList SelectByPanel::completions() {
    if (completions_stale_) _update_completions();
    return completion_model_ != nullptr ? completion_model_->stringList() : QStringList{};
}

bool SelectByPanel::eventFilter(QObject* watched, QEvent* event) {
    // The rebuild waits for the field to gain focus: ten edits in a row cost one scan and not ten.
    if (watched == filter_value_ && event->type() == QEvent::FocusIn && completions_stale_)
        context_.guarded("select by column", [this] { _update_completions(); });
    // The event is only observed; passing it to the base class lets the field handle its focus as
    // usual.
    return QObject::eventFilter(watched, event);
}

// Builds the comparison from the controls and runs it for both column buttons. An empty result
// object means that no comparison took place, which differs from a result with no ids. Any error
// text has been shown by then, so callers simply return.
std::optional<FilterResult> SelectByPanel::_filter() {
    const int index = column_->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= columns_.size()) return std::nullopt;
    NodeFilter filter;
    filter.column = columns_[index].column;
    filter.op = static_cast<FilterOp>(operator_->currentIndex());
    filter.value = filter_value_->text().trimmed().toStdString();
    // Filled in whatever the operator, even while the field is disabled and holds text from an
    // earlier Between.
    filter.second_value = filter_second_->text().trimmed().toStdString();
    try {
        return filter_nodes(document_.nodes(), filter);
    } catch (const Error& error) {
        // A comparison that filter_nodes rejects with an Error ends as a message to the user, and
        // the selection and the nodes stay as they were.
        context_.show(QString::fromStdString(error.what()));
        return std::nullopt;
    }
}

namespace {

// Words the comparison for the messages, for example a column's label followed by "contains ab".
// The second value is added only while its field is enabled, so text left in a disabled field does
// not appear.
QString comparison_text(const QComboBox& column, const QComboBox& op, const QLineEdit& value,
                        const QLineEdit& second) {
    QString text =
        QString("%1 %2 %3").arg(column.currentText(), op.currentText(), value.text().trimmed());
    if (second.isEnabled()) text += QString(" and %1").arg(second.text().trimmed());
    return text;
}

}  // namespace

void SelectByPanel::_on_select_by_column() {
    const std::optional<FilterResult> result = _filter();
    if (!result) return;
    // The same rule as for tags: an empty result leaves the selection alone in add mode and
    // replaces it otherwise.
    if (!result->ids.empty() || !add_->isChecked()) _select(result->ids);
    context_.show(QString("%1 node(s) where %2.")
                      .arg(result->ids.size())
                      .arg(comparison_text(*column_, *operator_, *filter_value_, *filter_second_)));
}

// Changes visibility and not the selection, so the add check box plays no part here.
void SelectByPanel::_on_show_only_matching() {
    const std::optional<FilterResult> result = _filter();
    if (!result) return;
    VisibilityEdit edit = show_only_matching(document_.nodes(), *result);
    const std::size_t hidden = edit.hidden.size();
    const std::size_t shown = edit.shown.size();
    // When every node already has the right visibility there is nothing to apply, and no empty
    // step enters the undo history. The message then reports 0 hidden and 0 shown.
    if (!edit.edits.empty()) {
        SceneChange change;
        change.label = "Show Only Matching";
        change.steps.emplace_back(std::move(edit.edits));
        // The current ids are recorded as the selection after the change, so hiding nodes does not
        // alter what is selected.
        change.selection_after = selection_.ids();
        // As a Look edit this leaves the value and column lists standing and only marks the
        // completions stale.
        document_.apply(std::move(change), EditKind::Look);
    }
    context_.show(QString("%1 node(s) where %2: %3 hidden, %4 shown.")
                      .arg(result->ids.size())
                      .arg(comparison_text(*column_, *operator_, *filter_value_, *filter_second_))
                      .arg(hidden)
                      .arg(shown));
}

}  // namespace solvane
