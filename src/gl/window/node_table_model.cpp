/*
 * Presents a list of nodes as an editable Qt table that can be sorted without moving the nodes
 * themselves. order_ maps a view row to a place in nodes_ and row_of_ is its inverse, so a change
 * to one must be matched in the other. A sort gets one key per node through _keys_for, permutes
 * order_ and carries persistent indexes along. Edits go out through the document, while
 * refresh_rows and refresh_all announce changed rows to the views and mark cached keys stale, so
 * that the next sort reads them again.
 */
#include "gl/window/node_table_model.h"

#include <QColor>
#include <algorithm>
#include <numeric>
#include <utility>

#include "gl/document/scene_document.h"

namespace solvane {

namespace {

// Past this many runs, one covering range is cheaper than the signals.
constexpr std::size_t MAX_REFRESH_RUNS = 64;

}  // namespace

std::vector<std::pair<int, int>> _merge_runs(const std::vector<int>& rows) {
    std::vector<std::pair<int, int>> runs;
    for (const int row : rows) {
        // A repeated row would start a run of its own, so rows must be unique as well as
        // ascending: {2, 3, 4, 7} gives (2, 4) and (7, 7).
        if (!runs.empty() && row == runs.back().second + 1)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    return runs;
}

void NodeTableModel::set_nodes(const NodeList& nodes) {
    beginResetModel();
    nodes_ = nodes;
    columns_ = table_columns(nodes_);
    order_.resize(nodes_.size());
    std::iota(order_.begin(), order_.end(), 0u);
    // Before any sort a node's row equals its index, and the identity map is its own inverse.
    row_of_ = order_;
    index_by_id_.clear();
    index_by_id_.reserve(nodes_.size());
    for (const NodePtr& node : nodes_) index_by_id_.push_row_replacing(node->id);
    // The cached keys belong to the old nodes; a new list of the same size would otherwise pass
    // the reuse test in _keys_for.
    keys_column_.reset();
    dirty_keys_.clear();
    endResetModel();
}

void NodeTableModel::append_node(const NodePtr& node) {
    append_nodes({node});
}

void NodeTableModel::append_nodes(const NodeList& nodes) {
    if (nodes.empty()) return;
    const std::vector<TableColumn> added = new_extra_columns(columns_, nodes);
    // Columns are inserted before the rows, so the new nodes' extra values have their columns once
    // the rows are announced. They go at the end, which leaves existing column numbers unchanged.
    if (!added.empty()) {
        const int first = static_cast<int>(columns_.size());
        beginInsertColumns({}, first, first + static_cast<int>(added.size()) - 1);
        columns_.insert(columns_.end(), added.begin(), added.end());
        endInsertColumns();
    }
    const int first = static_cast<int>(nodes_.size());
    // Qt wants an inclusive last row: 3 nodes added to 10 become rows 10 to 12.
    beginInsertRows({}, first, first + static_cast<int>(nodes.size()) - 1);
    for (const NodePtr& node : nodes) {
        const auto index = static_cast<std::uint32_t>(nodes_.size());
        index_by_id_.push_row_replacing(node->id);
        nodes_.push_back(node);
        // The node goes last both in nodes_ and in the view, so the same number is right for both
        // maps.
        order_.push_back(index);
        row_of_.push_back(index);
        // Growing keys_ along with nodes_ keeps the size test in _keys_for true, so a few new rows
        // don't force a full read. The test is repeated for each node because marking can drop the
        // cache partway through.
        if (keys_column_) {
            keys_.resize(nodes_.size());
            _mark_keys_dirty(index);
        }
    }
    endInsertRows();
}

std::optional<int> NodeTableModel::row_of_id(std::int64_t id) const {
    const std::optional<std::size_t> index = index_by_id_.find(id);
    if (!index) return std::nullopt;
    return static_cast<int>(row_of_[*index]);
}

std::optional<int> NodeTableModel::column_named(const QString& header) const {
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].header() == header) return static_cast<int>(c);
    return std::nullopt;
}

int NodeTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no child rows.
    return parent.isValid() ? 0 : static_cast<int>(nodes_.size());
}

int NodeTableModel::columnCount(const QModelIndex& /*parent*/) const {
    return static_cast<int>(columns_.size());
}

QVariant NodeTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || index.column() < 0 ||
        index.column() >= columnCount())
        return {};
    const Node& n = *node_at(index.row());
    const TableColumn& column = column_at(index.column());
    switch (role) {
        case Qt::DisplayRole:
            return cell_text(column, n);
        case Qt::EditRole:
            return cell_edit_text(column, n);
        case Qt::UserRole:
            return cell_value(column, n);
        case Qt::DecorationRole:
            if (column.fixed != COLOR_COLUMN) return {};
            return QColor(colour_byte(n.color_r), colour_byte(n.color_g), colour_byte(n.color_b),
                          colour_byte(n.color_a));
        default:
            return {};
    }
}

QVariant NodeTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return {};
    return column_at(section).header();
}

Qt::ItemFlags NodeTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Ids tie parents, links and grids together: they are never typed over.
    if (document_ != nullptr && index.isValid() && index.column() != 0) flags |= Qt::ItemIsEditable;
    return flags;
}

bool NodeTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const NodePtr& node = node_at(index.row());
    const TableColumn& column = column_at(index.column());
    const QString text = value.toString();
    // Unchanged text stops here, so opening a cell editor and leaving it sends no edit to the
    // document.
    if (text == cell_edit_text(column, *node)) return false;
    const bool numeric_extra =
        column.is_extra() && sort_form(column, nodes_) != SortKeys::Form::Text;
    const std::variant<CellEdit, RefusedEdit> edit = parse_cell_edit(column, text, numeric_extra);
    if (const auto* refused = std::get_if<RefusedEdit>(&edit)) {
        emit editRefused(refused->message);
        return false;
    }
    const CellEdit& cell = std::get<CellEdit>(edit);
    // The document announces the change, which refreshes the row.
    return document_->edit({node}, cell.change, cell.kind, cell.label);
}

void NodeTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount() || nodes_.empty()) return;
    _keys_for(column);
    emit sortStarting();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    // Sorting starts from the current order, not from nodes_, so rows with equal keys keep the
    // order of the previous sort.
    std::vector<std::uint32_t> sorted = keys_.sorted(order_, order == Qt::AscendingOrder);
    // Taken after layoutAboutToBeChanged, because a view may create persistent indexes in response
    // to that signal.
    const QModelIndexList from = persistentIndexList();
    const std::vector<std::uint32_t> previous = std::exchange(order_, std::move(sorted));
    for (std::size_t row = 0; row < order_.size(); ++row)
        row_of_[order_[row]] = static_cast<std::uint32_t>(row);

    // Each persistent index (the selection and the current index among them) moves with its
    // node, same column.
    QModelIndexList to;
    // previous turns an old row into a node index and row_of_ turns that into the new row. If
    // previous is {0, 1, 2} and order_ is now {2, 0, 1}, row_of_ is {1, 2, 0} and an index on row
    // 0 moves to row 1. The two lists are matched by position, so an invalid index still needs an
    // entry.
    to.reserve(from.size());
    for (const QModelIndex& old : from)
        to.push_back(
            old.isValid()
                ? index(static_cast<int>(row_of_[previous[static_cast<std::size_t>(old.row())]]),
                        old.column())
                : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit sortFinished();
}

void NodeTableModel::_keys_for(int column) {
    const TableColumn& wanted = column_at(column);
    // With the same column and row count, only the marked entries are read again; an index marked
    // twice is just read twice.
    if (keys_column_ && *keys_column_ == wanted && keys_.size() == nodes_.size()) {
        for (const std::uint32_t index : dirty_keys_) keys_.read(wanted, index, *nodes_[index]);
        dirty_keys_.clear();
        return;
    }
    keys_.form = sort_form(wanted, nodes_);
    keys_.read_all(wanted, nodes_);
    keys_column_ = wanted;
    dirty_keys_.clear();
    ++key_column_reads_;
}

void NodeTableModel::_mark_keys_dirty(std::size_t index) {
    // Past a tenth of the rows, reading the whole column again is as cheap.
    if (dirty_keys_.size() * 10 > nodes_.size()) {
        // With 1000 rows, 101 indexes can be listed; the next mark drops the cache instead, and
        // the next sort reads the whole column.
        keys_column_.reset();
        dirty_keys_.clear();
        return;
    }
    dirty_keys_.push_back(static_cast<std::uint32_t>(index));
}

void NodeTableModel::refresh_all() {
    keys_column_.reset();
    dirty_keys_.clear();
    // Without rows the bottom right index would be invalid.
    if (nodes_.empty()) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void NodeTableModel::refresh_rows(std::vector<int> rows) {
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (keys_column_)
        for (const int row : rows) {
            // Keys are stored by index into nodes_, so the view row is translated first. Once the
            // cache is dropped there is nothing left to mark.
            _mark_keys_dirty(order_[static_cast<std::size_t>(row)]);
            if (!keys_column_) break;
        }
    std::vector<std::pair<int, int>> runs = _merge_runs(rows);
    // Rows 0, 2, 4 and so on up to 128 make 65 runs, which become the single range (0, 128);
    // untouched rows in between are announced too.
    if (runs.size() > MAX_REFRESH_RUNS) runs = {{rows.front(), rows.back()}};
    const int last_column = columnCount() - 1;
    for (const auto& [first, last] : runs)
        emit dataChanged(index(first, 0), index(last, last_column));
}

}  // namespace solvane
