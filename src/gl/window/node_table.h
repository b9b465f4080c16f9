#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QSet>
#include <QTableView>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/records/id_row_map.h"
#include "core/records/node.h"
#include "gl/document/selection.h"

namespace solvane {

// Inclusive (first, last) pairs of the maximal runs of consecutive rows in ascending `rows`.
[[nodiscard]] std::vector<std::pair<int, int>> _merge_runs(const std::vector<int>& rows);

// The scene's nodes, one row each, in a display order of its own. There is no sorting proxy in
// front of it, so view rows are model rows and selections and refreshes never translate rows.
class NodeTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int COLUMN_COUNT = 21;
    static constexpr int COLOR_COLUMN = 20;

    using QAbstractTableModel::QAbstractTableModel;

    void set_nodes(const NodeList& nodes);
    // Shown as the last rows whatever the sort, until the next set_nodes.
    void append_node(const NodePtr& node);
    void append_nodes(const NodeList& nodes);
    [[nodiscard]] const NodePtr& node_at(int row) const { return nodes_[row]; }
    [[nodiscard]] std::optional<int> row_of_id(std::int64_t id) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    // A stable sort by one key per row; the selection stays on the same nodes.
    void sort(int column, Qt::SortOrder order) override;

  private:
    void _rebuild_id_map();

    NodeList nodes_;
    IdRowMap row_by_id_;  // when two rows share an id, the later one
};

// The node table: read-only, and the single owner of the application's selection. Every
// selection operation here is one change of the selection model.
class NodeTableView : public QTableView, public SelectionTable {
    Q_OBJECT

  public:
    explicit NodeTableView(QWidget* parent = nullptr);

    [[nodiscard]] NodeTableModel* table_model() const { return model_; }

    // Refills the rows, sorted as the header shows.
    void set_nodes(const NodeList& nodes);
    void append_node(const NodePtr& node) { model_->append_node(node); }
    void append_nodes(const NodeList& nodes) { model_->append_nodes(nodes); }

    [[nodiscard]] NodePtr selected_node() const;
    [[nodiscard]] QItemSelectionModel* selection_model() const override { return selectionModel(); }
    [[nodiscard]] NodeList selected_nodes() const override;

    void select_by_id(std::int64_t id) override;
    void select_toggle_id(std::int64_t id) override;
    void select_by_ids(const QSet<qint64>& ids) override;
    void select_add_ids(const QSet<qint64>& ids) override;

    template <typename Ids>
    void refresh_nodes(const Ids& ids) {
        refresh_rows(rows_of(ids));
    }

  private:
    template <typename Ids>
    [[nodiscard]] std::vector<int> rows_of(const Ids& ids) const {
        std::vector<int> rows;
        rows.reserve(ids.size());
        for (const auto& id : ids)
            if (const auto row = model_->row_of_id(id)) rows.push_back(*row);
        return rows;
    }
    [[nodiscard]] std::vector<int> selected_rows() const;
    void select_row_of(std::int64_t id, QItemSelectionModel::SelectionFlags how);
    void refresh_rows(std::vector<int> rows);
    void apply_rows(std::vector<int> rows, bool replace);

    NodeTableModel* model_;
};

}  // namespace solvane
