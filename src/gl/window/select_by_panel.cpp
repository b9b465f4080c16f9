#include "gl/window/select_by_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/editing/attribute_cycle.h"
#include "core/editing/select_by.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/common/command_context.h"
#include "gl/window/display_panel.h"
#include "gl/window/selection_commands.h"
#include "gl/common/text_lines.h"

namespace solvane {

namespace {

QString value_text(SelectCriterion criterion, std::int64_t value) {
    switch (criterion) {
        case SelectCriterion::BranchLevel:
            return QString::number(value);
        case SelectCriterion::Geometry:
            return QString("%1: %2").arg(value).arg(
                QString::fromStdString(geometry_display_name(value)));
        case SelectCriterion::Topology:
            break;
    }
    return QString("%1: %2").arg(value).arg(QString::fromStdString(topology_display_name(value)));
}

}  // namespace

SelectByPanel::SelectByPanel(SceneDocument& document, Selection& selection,
                             SelectionCommands& commands, DisplayPanel& display,
                             const CommandContext& context, QObject* parent)
    : QObject(parent),
      document_(document),
      selection_(selection),
      commands_(commands),
      display_(display),
      context_(context) {
    connect(&document_, &SceneDocument::replaced, this,
            context_.guard("select by", [this] { _update_sel_values(); }));
    connect(&document_, &SceneDocument::changed, this,
            context_.guard("select by", [this](const DocumentChange& change) {
                // Which values exist changes with the rows and with geometry and topology edits.
                if (change.structure || !change.appended.empty() || !change.kind ||
                    *change.kind == EditKind::Placement)
                    _update_sel_values();
            }));
}

QGroupBox* SelectByPanel::build_group() {
    auto* group = new QGroupBox("Select By");
    auto* layout = new QVBoxLayout(group);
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
    connect(criterion_, &QComboBox::currentIndexChanged, this,
            context_.guard("select by", [this] { _update_sel_values(); }));
    values_ = new QComboBox(group);
    form->addRow("By:", criterion_);
    form->addRow("Value:", values_);
    layout->addLayout(form);
    layout->addWidget(button("Select All Matching", {}, [this] { _on_select_by(); }));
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
    connect(tag_, &QLineEdit::returnPressed, this,
            context_.guard("select by tag", [this] { _on_select_by_tag(); }));
    tag_form->addRow("Tag contains:", tag_);
    layout->addLayout(tag_form);
    layout->addWidget(
        button("Select Matching Tags",
               lines({"Select every node whose tag text contains the keyword above.",
                      "Uses the same 'Add to current selection' checkbox as Select All Matching."}),
               [this] { _on_select_by_tag(); }));
    QCheckBox* box =
        display_._twin_box(DisplayToggle::SelectionBox, "Show selection box", true, group);
    box->setToolTip(lines({"Draw the yellow bounding box around selected nodes.",
                           "Uncheck for a clean screengrab of a chosen state without having",
                           "to deselect — the selection stays live, so Move/Rotate/Size and",
                           "the selection keys keep working.  [Ctrl+B]"}));
    layout->addWidget(box);
    _update_sel_values();
    return group;
}

void SelectByPanel::_update_sel_values() {
    if (values_ == nullptr) return;
    const QVariant remembered = values_->currentData();
    const QSignalBlocker block(values_);
    values_->clear();
    const auto criterion = static_cast<SelectCriterion>(criterion_->currentData().toInt());
    for (const std::int64_t value : distinct_values(document_.nodes(), criterion))
        values_->addItem(value_text(criterion, value), QVariant::fromValue<qint64>(value));
    const int again = remembered.isValid() ? values_->findData(remembered) : -1;
    values_->setCurrentIndex(again >= 0 ? again : (values_->count() > 0 ? 0 : -1));
}

void SelectByPanel::_select(const std::vector<std::int64_t>& ids) {
    selection_.select(ids, add_->isChecked() ? SelectMode::Add : SelectMode::Replace);
}

void SelectByPanel::_on_select_by() {
    if (values_->currentIndex() < 0) return;
    const auto criterion = static_cast<SelectCriterion>(criterion_->currentData().toInt());
    const std::vector<std::int64_t> ids =
        ids_matching(document_.nodes(), criterion, values_->currentData().toLongLong());
    if (ids.empty() && add_->isChecked()) return;
    _select(ids);
}

void SelectByPanel::_on_select_by_tag() {
    const QString keyword = tag_->text().trimmed();
    if (keyword.isEmpty()) return;
    const QString wanted = keyword.toLower();
    std::vector<std::int64_t> ids;
    for (const NodePtr& node : document_.nodes())
        if (is_bulk_selectable(node->type) && !node->text.empty() &&
            QString::fromStdString(node->text).toLower().contains(wanted))
            ids.push_back(node->id);
    if (!ids.empty() || !add_->isChecked()) _select(ids);
    context_.show(ids.empty()
                      ? QString("No nodes tagged with \"%1\".").arg(keyword)
                      : QString("%1 node(s) tagged with \"%2\".").arg(ids.size()).arg(keyword));
}

}  // namespace solvane
