#include "gl/window/node_table.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>

namespace solvane {

namespace {

QSettings user_settings() {
    return {QSettings::IniFormat, QSettings::UserScope, "Solvane", "Solvane"};
}

// `rows` ascending and each once. A selection of most of a large table is sorted by marking
// rows, linear in the row count, instead of comparing.
void sort_unique(std::vector<int>& rows, int row_count) {
    if (rows.size() > 4096 && rows.size() * 16 > static_cast<std::size_t>(row_count)) {
        std::vector<char> marked(static_cast<std::size_t>(row_count), 0);
        for (const int row : rows) marked[static_cast<std::size_t>(row)] = 1;
        rows.clear();
        for (int row = 0; row < row_count; ++row)
            if (marked[static_cast<std::size_t>(row)] != 0) rows.push_back(row);
        return;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

// Past this many ranges, the selection model's work grows with their number for every cell
// painted and with the product of the old and new ones for every change.
constexpr int MANY_RANGES = 256;

// Below this many selected rows, the selection model's own persistent indexes are as quick.
constexpr std::size_t SELECTION_ASIDE_MIN = 4096;

}  // namespace

NodeTableView::NodeTableView(QWidget* parent)
    : QTableView(parent), model_(new NodeTableModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click frames the node in the view; F2 or a click on a selected row edits.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSortingEnabled(true);
    setAlternatingRowColors(true);
    setShowGrid(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    QHeaderView* header = horizontalHeader();
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultSectionSize(56);
    header->setResizeContentsPrecision(200);
    // The header asks at every paint whether each column and its neighbours are wholly
    // selected, each answer a walk of a copy of every range of the selection. Rows, not columns,
    // are selected here: the header is given a selection of its own, always empty.
    header->setSelectionModel(new QItemSelectionModel(model_, header));
    header->setToolTip(
        "Click to sort; right-click to choose the columns shown. F2, or a click on a selected "
        "row, edits a cell.");
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        columns_menu()->exec(horizontalHeader()->mapToGlobal(at));
    });
    // Before anyone else hears of a change, so that what they read is the new selection.
    const auto forget_runs = [this] { runs_.reset(); };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, forget_runs);
    connect(model_, &QAbstractItemModel::modelReset, this, forget_runs);
    connect(model_, &QAbstractItemModel::layoutChanged, this, forget_runs);
    connect(model_, &QAbstractItemModel::rowsInserted, this, forget_runs);
    connect(model_, &NodeTableModel::editRefused, this, &NodeTableView::editRefused);
    connect(model_, &NodeTableModel::sortStarting, this, &NodeTableView::_set_selection_aside);
    connect(model_, &NodeTableModel::sortFinished, this, &NodeTableView::_put_selection_back);
    setMinimumHeight(140);
    hidden_columns_ = user_settings().value(HIDDEN_COLUMNS_KEY).toStringList();
    apply_column_layout();
}

void NodeTableView::set_nodes(const NodeList& nodes) {
    QHeaderView* header = horizontalHeader();
    const QString sorted_by =
        model_->headerData(header->sortIndicatorSection(), Qt::Horizontal, Qt::DisplayRole)
            .toString();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    model_->set_nodes(nodes);
    apply_column_layout();
    // The sort follows its column by name: another scene may have other extra columns.
    const std::optional<int> section = model_->column_named(sorted_by);
    if (isSortingEnabled() && section) {
        header->blockSignals(true);
        header->setSortIndicator(*section, order);
        header->blockSignals(false);
        model_->sort(*section, order);
    }
    resizeColumnsToContents();
}

void NodeTableView::append_nodes(const NodeList& nodes) {
    const int columns = model_->columnCount();
    model_->append_nodes(nodes);
    if (model_->columnCount() != columns) apply_column_layout();
}

// ---------------------------------------------------------------------------------------------
// Columns shown
// ---------------------------------------------------------------------------------------------

bool NodeTableView::column_shown(const QString& header) const {
    const std::optional<int> column = model_->column_named(header);
    return column && !horizontalHeader()->isSectionHidden(*column);
}

void NodeTableView::set_column_shown(const QString& header, bool shown) {
    // The last column shown stays: without one there is no header left to bring the rest back.
    const QHeaderView* sections = horizontalHeader();
    if (!shown && column_shown(header) && sections->count() - sections->hiddenSectionCount() <= 1)
        return;
    hidden_columns_.removeAll(header);
    if (!shown) hidden_columns_.append(header);
    save_hidden_columns();
    if (const std::optional<int> column = model_->column_named(header))
        horizontalHeader()->setSectionHidden(*column, !shown);
}

void NodeTableView::show_all_columns() {
    hidden_columns_.clear();
    save_hidden_columns();
    apply_column_layout();
}

std::unique_ptr<QMenu> NodeTableView::columns_menu() {
    auto menu = std::make_unique<QMenu>("Columns", this);
    QHeaderView* header = horizontalHeader();
    // In the order the header shows them.
    for (int visual = 0; visual < header->count(); ++visual) {
        const QString name =
            model_->headerData(header->logicalIndex(visual), Qt::Horizontal, Qt::DisplayRole)
                .toString();
        QAction* action = menu->addAction(name);
        action->setCheckable(true);
        action->setChecked(column_shown(name));
        connect(action, &QAction::toggled, this,
                [this, name](bool shown) { set_column_shown(name, shown); });
    }
    menu->addSeparator();
    connect(menu->addAction("Show All Columns"), &QAction::triggered, this,
            [this] { show_all_columns(); });
    return menu;
}

void NodeTableView::apply_column_layout() {
    QHeaderView* header = horizontalHeader();
    const int label_at = header->visualIndex(NodeTableModel::LABEL_COLUMN);
    if (label_at > 1) header->moveSection(label_at, 1);
    for (int column = 0; column < model_->columnCount(); ++column)
        header->setSectionHidden(column,
                                 hidden_columns_.contains(model_->column_at(column).header()));
}

void NodeTableView::save_hidden_columns() const {
    user_settings().setValue(HIDDEN_COLUMNS_KEY, hidden_columns_);
}

// ---------------------------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------------------------

// The selection's ranges as ascending runs of rows, read once per change of the selection.
const std::vector<std::pair<int, int>>& NodeTableView::selected_runs() const {
    if (runs_) return *runs_;
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (range.isValid()) ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> runs;
    for (const auto& [top, bottom] : ranges) {  // ranges may overlap or touch
        if (!runs.empty() && top <= runs.back().second + 1)
            runs.back().second = std::max(runs.back().second, bottom);
        else
            runs.emplace_back(top, bottom);
    }
    runs_ = std::move(runs);
    return *runs_;
}

std::vector<int> NodeTableView::selected_rows() const {
    std::vector<int> rows;
    for (const auto& [first, last] : selected_runs())
        for (int row = first; row <= last; ++row) rows.push_back(row);
    return rows;
}

NodePtr NodeTableView::selected_node() const {
    const std::vector<std::pair<int, int>>& runs = selected_runs();
    if (runs.empty()) return nullptr;
    return model_->node_at(runs.front().first);
}

NodeList NodeTableView::selected_nodes() const {
    NodeList nodes;
    const std::vector<int> rows = selected_rows();
    nodes.reserve(rows.size());
    for (const int row : rows) nodes.push_back(model_->node_at(row));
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
                              model_->index(*row, model_->columnCount() - 1));
    selectionModel()->select(rows, how);
    scrollTo(model_->index(*row, 0));
}

void NodeTableView::select_by_ids(const QSet<qint64>& ids) {
    apply_rows(rows_of(ids), QItemSelectionModel::ClearAndSelect);
}

void NodeTableView::select_add_ids(const QSet<qint64>& ids) {
    std::vector<int> rows = rows_of(ids);
    if (rows.empty()) return;
    apply_rows(std::move(rows), QItemSelectionModel::Select);
}

void NodeTableView::select_toggle_ids(const QSet<qint64>& ids) {
    std::vector<int> rows = rows_of(ids);
    if (rows.empty()) return;
    apply_rows(std::move(rows), QItemSelectionModel::Toggle);
}

void NodeTableView::select_where(const std::function<bool(const Node&)>& wanted) {
    std::vector<std::pair<int, int>> runs;
    const int rows = model_->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (!wanted(*model_->node_at(row))) continue;
        if (!runs.empty() && runs.back().second == row - 1)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    apply_runs(runs, QItemSelectionModel::ClearAndSelect);
}

void NodeTableView::apply_rows(std::vector<int> rows, QItemSelectionModel::SelectionFlags how) {
    sort_unique(rows, model_->rowCount());
    const std::vector<std::pair<int, int>>& current = selected_runs();
    if ((how & QItemSelectionModel::Clear) || current.size() <= MANY_RANGES || rows.empty()) {
        apply_runs(_merge_runs(rows), how);
        return;
    }
    // Qt merges added or toggled ranges into many others range by range: the outcome is worked
    // out here on marked rows and replaces the selection.
    std::vector<char> marked(static_cast<std::size_t>(model_->rowCount()), 0);
    for (const auto& [first, last] : current)
        std::fill(marked.begin() + first, marked.begin() + last + 1, char{1});
    const bool toggle = (how & QItemSelectionModel::Toggle) != 0;
    for (const int row : rows) {
        char& mark = marked[static_cast<std::size_t>(row)];
        mark = toggle ? char(mark ^ 1) : char{1};
    }
    std::vector<std::pair<int, int>> runs;
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (marked[static_cast<std::size_t>(row)] == 0) continue;
        if (!runs.empty() && runs.back().second == row - 1)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    apply_runs(runs, QItemSelectionModel::ClearAndSelect, false);
    scrollTo(model_->index(rows.front(), 0));
}

void NodeTableView::_set_selection_aside() {
    selection_aside_.reset();
    const std::vector<int> rows = selected_rows();
    if (rows.size() < SELECTION_ASIDE_MIN) return;
    std::vector<std::uint32_t> records;
    records.reserve(rows.size());
    for (const int row : rows) records.push_back(model_->record_at(row));
    selection_aside_ = std::move(records);
    // The same nodes stay selected: nobody is told of a change.
    const QSignalBlocker quiet(selectionModel());
    selectionModel()->clearSelection();
    runs_.reset();
}

void NodeTableView::_put_selection_back() {
    if (!selection_aside_) return;
    std::vector<int> rows;
    rows.reserve(selection_aside_->size());
    for (const std::uint32_t record : *selection_aside_)
        rows.push_back(model_->row_of_record(record));
    selection_aside_.reset();
    sort_unique(rows, model_->rowCount());
    {
        const QSignalBlocker quiet(selectionModel());
        apply_runs(_merge_runs(rows), QItemSelectionModel::ClearAndSelect, false);
    }
    runs_.reset();
    viewport()->update();
}

void NodeTableView::apply_runs(const std::vector<std::pair<int, int>>& runs,
                               QItemSelectionModel::SelectionFlags how, bool scroll) {
    const int last_column = model_->columnCount() - 1;
    QItemSelection selection;
    selection.reserve(static_cast<qsizetype>(runs.size()));
    for (const auto& [first, last] : runs)
        selection.append(
            QItemSelectionRange(model_->index(first, 0), model_->index(last, last_column)));
    // The selection model compares the old and the new selection range by range: replacing many
    // ranges by others costs their product. Emptied quietly first, it compares nothing and still
    // announces one change; the rows it dropped are repainted here.
    const bool replace_many =
        (how & QItemSelectionModel::Clear) && !runs.empty() && selected_runs().size() > MANY_RANGES;
    if (replace_many) {
        const QSignalBlocker quiet(selectionModel());
        selectionModel()->clearSelection();
        runs_.reset();
    }
    selectionModel()->select(selection, how);
    if (replace_many) viewport()->update();
    if (scroll && !runs.empty()) scrollTo(model_->index(runs.front().first, 0));
}

// ---------------------------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------------------------

void NodeTableView::paintEvent(QPaintEvent* event) {
    if (selected_runs().size() <= MANY_RANGES) {
        QTableView::paintEvent(event);
        return;
    }
    _paint_cells(event->rect());
}

// What QTableView paints without grid or spans, but with each row's selection looked up once
// from the ranges instead of each cell asking the selection model, which walks every range.
void NodeTableView::_paint_cells(const QRect& area) {
    const int rows = model_->rowCount();
    if (rows == 0) return;
    int first = rowAt(area.top());
    if (first < 0) return;
    int last = rowAt(area.bottom());
    if (last < 0) last = rows - 1;
    std::vector<char> selected(static_cast<std::size_t>(last - first + 1), 0);
    const std::vector<std::pair<int, int>>& runs = selected_runs();
    // The first run that ends at or below the first row painted.
    auto run =
        std::lower_bound(runs.begin(), runs.end(), first,
                         [](const std::pair<int, int>& r, int row) { return r.second < row; });
    for (; run != runs.end() && run->first <= last; ++run)
        for (int row = std::max(first, run->first); row <= std::min(last, run->second); ++row)
            selected[static_cast<std::size_t>(row - first)] = 1;
    const QHeaderView* header = horizontalHeader();
    int first_visual = header->visualIndexAt(area.left());
    int last_visual = header->visualIndexAt(area.right());
    if (first_visual < 0) first_visual = 0;
    if (last_visual < 0) last_visual = header->count() - 1;

    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    for (int row = first; row <= last; ++row) {
        const int y = rowViewportPosition(row);
        const int height = rowHeight(row);
        for (int visual = first_visual; visual <= last_visual; ++visual) {
            const int column = header->logicalIndex(visual);
            if (header->isSectionHidden(column)) continue;
            const QModelIndex index = model_->index(row, column);
            QStyleOptionViewItem cell = option;
            cell.rect = QRect(columnViewportPosition(column), y, columnWidth(column), height);
            if (alternatingRowColors() && (row & 1) != 0)
                cell.features |= QStyleOptionViewItem::Alternate;
            else
                cell.features &= ~QStyleOptionViewItem::Alternate;
            if (selected[static_cast<std::size_t>(row - first)] != 0)
                cell.state |= QStyle::State_Selected;
            if (cell.state & QStyle::State_Enabled)
                cell.palette.setCurrentColorGroup(QPalette::Normal);
            if (focus && index == current) cell.state |= QStyle::State_HasFocus;
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, &painter, this);
            itemDelegateForIndex(index)->paint(&painter, cell, index);
        }
    }
}

}  // namespace solvane
