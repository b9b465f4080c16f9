#include "gl/window/node_table.h"

#include "gl/window/color_swatch.h"

#include <QColor>
#include <QHeaderView>
#include <QItemSelection>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace solvane {

namespace {

// How a column shows its field. Integer fields sort by their exact 64-bit value, reals by
// theirs; the Color column by the packed RGB value.
enum class Form { Integer, Fixed3, General6, Color };

struct Column {
    const char* header;
    Form form;
    std::int64_t Node::*integer = nullptr;
    double Node::*real = nullptr;
};

constexpr std::array<Column, NodeTableModel::COLUMN_COUNT> COLUMNS{{
    {"ID", Form::Integer, &Node::id},
    {"Type", Form::Integer, &Node::type},
    {"Parent", Form::Integer, &Node::parent_id},
    {"Level", Form::Integer, &Node::branch_level},
    {"Geo", Form::Integer, &Node::geometry},
    {"Topo", Form::Integer, &Node::topo},
    {"Hide", Form::Integer, &Node::hide},
    {"Texture", Form::Integer, &Node::texture_id},
    {"X", Form::Fixed3, nullptr, &Node::translate_x},
    {"Y", Form::Fixed3, nullptr, &Node::translate_y},
    {"Z", Form::Fixed3, nullptr, &Node::translate_z},
    {"Rx", Form::Fixed3, nullptr, &Node::rotate_x},
    {"Ry", Form::Fixed3, nullptr, &Node::rotate_y},
    {"Rz", Form::Fixed3, nullptr, &Node::rotate_z},
    {"RotMode", Form::Integer, &Node::rotation_mode},
    {"Sx", Form::Fixed3, nullptr, &Node::scale_x},
    {"Sy", Form::Fixed3, nullptr, &Node::scale_y},
    {"Sz", Form::Fixed3, nullptr, &Node::scale_z},
    {"Ratio", Form::Fixed3, nullptr, &Node::ratio},
    {"TopoScl", Form::General6, nullptr, &Node::topo_scale},
    {"Color", Form::Color},
}};

std::int64_t packed_rgb(const Node& n) {
    return n.color_r * 65536 + n.color_g * 256 + n.color_b;
}

QString display_text(const Column& column, const Node& n) {
    switch (column.form) {
        case Form::Integer:
            return QString::number(n.*column.integer);
        case Form::Fixed3:
            return QString::number(n.*column.real, 'f', 3);
        case Form::General6:
            return QString::number(n.*column.real, 'g', 6);
        case Form::Color:
            break;
    }
    return colour_hex(colour_byte(n.color_r), colour_byte(n.color_g), colour_byte(n.color_b));
}

// The permutation that orders `keys`, stable in both directions. Not-a-number keys go last
// whatever the direction, so the comparison stays a strict weak order.
template <typename Key>
std::vector<int> sorted_order(const std::vector<Key>& keys, Qt::SortOrder order) {
    std::vector<int> perm(keys.size());
    std::iota(perm.begin(), perm.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) {
        const Key& ka = keys[a];
        const Key& kb = keys[b];
        if constexpr (std::is_floating_point_v<Key>) {
            if (std::isnan(ka)) return false;
            if (std::isnan(kb)) return true;
        }
        return ascending ? ka < kb : kb < ka;
    });
    return perm;
}

template <typename Key, typename Extract>
std::vector<int> order_by(const NodeList& nodes, Qt::SortOrder order, Extract extract) {
    std::vector<Key> keys;
    keys.reserve(nodes.size());
    for (const NodePtr& n : nodes) keys.push_back(extract(*n));
    return sorted_order(keys, order);
}

}  // namespace

std::vector<std::pair<int, int>> _merge_runs(const std::vector<int>& rows) {
    std::vector<std::pair<int, int>> runs;
    for (const int row : rows) {
        if (!runs.empty() && row == runs.back().second + 1)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    return runs;
}

// ---------------------------------------------------------------------------------------------
// NodeTableModel
// ---------------------------------------------------------------------------------------------

void NodeTableModel::set_nodes(const NodeList& nodes) {
    beginResetModel();
    nodes_ = nodes;
    _rebuild_id_map();
    endResetModel();
}

void NodeTableModel::append_node(const NodePtr& node) {
    append_nodes({node});
}

void NodeTableModel::append_nodes(const NodeList& nodes) {
    if (nodes.empty()) return;
    const int first = static_cast<int>(nodes_.size());
    beginInsertRows({}, first, first + static_cast<int>(nodes.size()) - 1);
    for (const NodePtr& node : nodes) {
        row_by_id_.push_row_replacing(node->id);
        nodes_.push_back(node);
    }
    endInsertRows();
}

std::optional<int> NodeTableModel::row_of_id(std::int64_t id) const {
    const std::optional<std::size_t> row = row_by_id_.find(id);
    if (!row) return std::nullopt;
    return static_cast<int>(*row);
}

int NodeTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(nodes_.size());
}

int NodeTableModel::columnCount(const QModelIndex& /*parent*/) const {
    return COLUMN_COUNT;
}

QVariant NodeTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || index.column() < 0 ||
        index.column() >= COLUMN_COUNT)
        return {};
    const Node& n = *nodes_[index.row()];
    const Column& column = COLUMNS[index.column()];
    switch (role) {
        case Qt::DisplayRole:
            return display_text(column, n);
        case Qt::UserRole:
            if (column.form == Form::Color) return QVariant::fromValue<qint64>(packed_rgb(n));
            if (column.integer != nullptr) return QVariant::fromValue<qint64>(n.*column.integer);
            return n.*column.real;
        case Qt::DecorationRole:
            if (column.form != Form::Color) return {};
            return QColor(colour_byte(n.color_r), colour_byte(n.color_g), colour_byte(n.color_b),
                          colour_byte(n.color_a));
        default:
            return {};
    }
}

QVariant NodeTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= COLUMN_COUNT)
        return {};
    return QString(COLUMNS[section].header);
}

void NodeTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= COLUMN_COUNT || nodes_.empty()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    const Column& c = COLUMNS[column];
    std::vector<int> perm;
    if (c.form == Form::Color)
        perm = order_by<std::int64_t>(nodes_, order, packed_rgb);
    else if (c.integer != nullptr)
        perm = order_by<std::int64_t>(nodes_, order, [&](const Node& n) { return n.*c.integer; });
    else
        perm = order_by<double>(nodes_, order, [&](const Node& n) { return n.*c.real; });

    NodeList reordered;
    reordered.reserve(nodes_.size());
    std::vector<int> new_row_of(perm.size());
    for (std::size_t new_row = 0; new_row < perm.size(); ++new_row) {
        reordered.push_back(std::move(nodes_[perm[new_row]]));
        new_row_of[perm[new_row]] = static_cast<int>(new_row);
    }
    nodes_ = std::move(reordered);
    _rebuild_id_map();

    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.push_back(index.isValid() ? this->index(new_row_of[index.row()], index.column())
                                     : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void NodeTableModel::_rebuild_id_map() {
    row_by_id_.clear();
    row_by_id_.reserve(nodes_.size());
    for (const NodePtr& node : nodes_) row_by_id_.push_row_replacing(node->id);
}

// ---------------------------------------------------------------------------------------------
// NodeTableView
// ---------------------------------------------------------------------------------------------

NodeTableView::NodeTableView(QWidget* parent)
    : QTableView(parent), model_(new NodeTableModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(true);
    setAlternatingRowColors(true);
    setShowGrid(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultSectionSize(56);
    horizontalHeader()->setResizeContentsPrecision(200);
    setMinimumHeight(140);
}

void NodeTableView::set_nodes(const NodeList& nodes) {
    model_->set_nodes(nodes);
    const int section = horizontalHeader()->sortIndicatorSection();
    if (isSortingEnabled() && section >= 0)
        model_->sort(section, horizontalHeader()->sortIndicatorOrder());
    resizeColumnsToContents();
}

std::vector<int> NodeTableView::selected_rows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

NodePtr NodeTableView::selected_node() const {
    std::optional<int> top;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (range.isValid() && (!top || range.top() < *top)) top = range.top();
    if (!top) return nullptr;
    return model_->node_at(*top);
}

NodeList NodeTableView::selected_nodes() const {
    NodeList nodes;
    for (const int row : selected_rows()) nodes.push_back(model_->node_at(row));
    return nodes;
}

void NodeTableView::select_by_id(std::int64_t id) {
    select_row_of(id, QItemSelectionModel::ClearAndSelect);
}

void NodeTableView::select_toggle_id(std::int64_t id) {
    select_row_of(id, QItemSelectionModel::Toggle);
}

void NodeTableView::select_row_of(std::int64_t id, QItemSelectionModel::SelectionFlags how) {
    const auto row = model_->row_of_id(id);
    if (!row) return;
    const QItemSelection rows(model_->index(*row, 0),
                              model_->index(*row, NodeTableModel::COLUMN_COUNT - 1));
    selectionModel()->select(rows, how);
    scrollTo(model_->index(*row, 0));
}

void NodeTableView::select_by_ids(const QSet<qint64>& ids) {
    apply_rows(rows_of(ids), true);
}

void NodeTableView::select_add_ids(const QSet<qint64>& ids) {
    std::vector<int> rows = rows_of(ids);
    if (rows.empty()) return;
    apply_rows(std::move(rows), false);
}

void NodeTableView::apply_rows(std::vector<int> rows, bool replace) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QItemSelection selection;
    for (const auto& [first, last] : _merge_runs(rows))
        selection.append(QItemSelectionRange(
            model_->index(first, 0), model_->index(last, NodeTableModel::COLUMN_COUNT - 1)));
    selectionModel()->select(
        selection, replace ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
    if (!rows.empty()) scrollTo(model_->index(rows.front(), 0));
}

void NodeTableView::refresh_rows(std::vector<int> rows) {
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::pair<int, int>> runs = _merge_runs(rows);
    // Past this many runs, one covering range is cheaper than the signals.
    constexpr std::size_t MAX_REFRESH_RUNS = 64;
    if (runs.size() > MAX_REFRESH_RUNS) runs = {{rows.front(), rows.back()}};
    for (const auto& [first, last] : runs)
        emit model_->dataChanged(model_->index(first, 0),
                                 model_->index(last, NodeTableModel::COLUMN_COUNT - 1));
}

}  // namespace solvane
