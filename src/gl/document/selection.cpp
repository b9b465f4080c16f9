/*
 * Passes selection requests on to the table and keeps a copy of the records the table reports as
 * selected. No request touches that copy directly: reload() refills it when the table's selection
 * model signals a change, then emits changed(). ids(), id_set() and single() read the copy, so
 * they reflect a request only once that signal has arrived.
 */
#include "gl/document/selection.h"

#include <QItemSelectionModel>

namespace solvane {

Selection::Selection(SelectionTable* table, QObject* parent) : QObject(parent), table_(table) {
    connect(table_->selection_model(), &QItemSelectionModel::selectionChanged, this,
            &Selection::reload);
}

std::vector<std::int64_t> Selection::ids() const {
    std::vector<std::int64_t> ids;
    ids.reserve(nodes_.size());
    for (const NodePtr& node : nodes_) ids.push_back(node->id);
    return ids;
}

QSet<qint64> Selection::id_set() const {
    QSet<qint64> ids;
    ids.reserve(static_cast<qsizetype>(nodes_.size()));
    for (const NodePtr& node : nodes_) ids.insert(node->id);
    return ids;
}

NodePtr Selection::single() const {
    return nodes_.size() == 1 ? nodes_.front() : nullptr;
}

void Selection::select(const QSet<qint64>& ids, SelectMode mode) {
    switch (mode) {
        case SelectMode::Replace:
            table_->select_by_ids(ids);
            break;
        case SelectMode::Add:
            table_->select_add_ids(ids);
            break;
        case SelectMode::Toggle:
            table_->select_toggle_ids(ids);
            break;
    }
}

void Selection::select(const std::vector<std::int64_t>& ids, SelectMode mode) {
    // The set drops duplicates, so under Toggle an id listed twice is flipped once, not back
    // again.
    select(QSet<qint64>(ids.begin(), ids.end()), mode);
}

void Selection::select_one(std::int64_t id, SelectMode mode) {
    switch (mode) {
        case SelectMode::Replace:
            table_->select_by_id(id);
            break;
        case SelectMode::Add:
            table_->select_add_ids({id});
            break;
        case SelectMode::Toggle:
            table_->select_toggle_id(id);
            break;
    }
}

void Selection::select_where(const std::function<bool(const Node&)>& wanted) {
    table_->select_where(wanted);
}

void Selection::clear() {
    table_->select_by_ids({});
}

void Selection::reload() {
    // The copy is refilled before the signal, so a slot that reads nodes() already sees the new
    // selection.
    nodes_ = table_->selected_nodes();
    emit changed();
}

}  // namespace solvane
