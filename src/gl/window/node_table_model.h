#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/records/id_row_map.h"
#include "core/records/node.h"
#include "gl/window/node_table_columns.h"

namespace solvane {

class SceneDocument;

// Inclusive (first, last) pairs of the maximal runs of consecutive rows in ascending `rows`.
[[nodiscard]] std::vector<std::pair<int, int>> _merge_runs(const std::vector<int>& rows);

// The scene's nodes, one row each, in a display order of its own: the fields, the label and the
// scene's extra columns. There is no sorting proxy in front of it, so view rows are model rows
// and selections and refreshes never translate rows. Cells are read when the view paints them;
// nothing walks every row on an edit or a selection change, only on a new list or a sort.
class NodeTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // The columns every scene has; its extra columns follow them.
    static constexpr int COLUMN_COUNT = FIXED_COLUMN_COUNT;
    static constexpr int COLOR_COLUMN = COLOR_COLUMN_INDEX;
    static constexpr int LABEL_COLUMN = LABEL_COLUMN_INDEX;

    // Past this many edited records, and half of the rows, mapping them to rows costs more than
    // showing every row again.
    static constexpr std::size_t FULL_REFRESH_MIN = 4096;

    using QAbstractTableModel::QAbstractTableModel;

    // Cells typed into are edited through this document, one undo entry each; without one the
    // table is read-only.
    void set_document(SceneDocument* document) { document_ = document; }

    void set_nodes(const NodeList& nodes);
    // Shown as the last rows whatever the sort, until the next set_nodes.
    void append_node(const NodePtr& node);
    void append_nodes(const NodeList& nodes);
    [[nodiscard]] const NodePtr& node_at(int row) const {
        return nodes_[order_[static_cast<std::size_t>(row)]];
    }
    [[nodiscard]] std::optional<int> row_of_id(std::int64_t id) const;
    // A record's place in the list as given, which no sort changes, and back.
    [[nodiscard]] std::uint32_t record_at(int row) const {
        return order_[static_cast<std::size_t>(row)];
    }
    [[nodiscard]] int row_of_record(std::uint32_t record) const {
        return static_cast<int>(row_of_[record]);
    }
    [[nodiscard]] const TableColumn& column_at(int column) const {
        return columns_[static_cast<std::size_t>(column)];
    }
    [[nodiscard]] std::optional<int> column_named(const QString& header) const;

    // These records changed in place: their rows are shown again (one dataChanged per run of
    // rows, at most 64) and their sort keys read again at the next sort.
    template <typename Ids>
    void refresh_ids(const Ids& ids) {
        const auto count = static_cast<std::size_t>(ids.size());
        if (count > FULL_REFRESH_MIN && count * 2 > nodes_.size()) {
            refresh_all();
            return;
        }
        std::vector<int> rows;
        rows.reserve(static_cast<std::size_t>(ids.size()));
        for (const auto& id : ids)
            if (const auto row = row_of_id(id)) rows.push_back(*row);
        refresh_rows(std::move(rows));
    }
    void refresh_all();

    // How many times a whole column of sort keys was read: a sort by the same column reads
    // only the rows edited since.
    [[nodiscard]] std::size_t key_column_reads() const { return key_column_reads_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // A stable sort by one key per row; the selection stays on the same nodes.
    void sort(int column, Qt::SortOrder order) override;

  signals:
    // A typed value was refused; the cell keeps its value.
    void editRefused(const QString& message);
    // Around a sort's layout change, for whoever keeps rows faster than persistent indexes do.
    void sortStarting();
    void sortFinished();

  private:
    void refresh_rows(std::vector<int> rows);
    void _keys_for(int column);
    void _mark_keys_dirty(std::size_t base);

    SceneDocument* document_ = nullptr;
    NodeList nodes_;                     // in the order given; rows index it through order_
    std::vector<std::uint32_t> order_;   // view row -> index into nodes_
    std::vector<std::uint32_t> row_of_;  // index into nodes_ -> view row
    IdRowMap index_by_id_;               // id -> index into nodes_; the later one of a shared id
    std::vector<TableColumn> columns_ = table_columns({});

    // The keys of the column last sorted by, by index into nodes_, with the entries edited
    // since; read again only when the column or the rows change.
    SortKeys keys_;
    std::optional<TableColumn> keys_column_;
    std::vector<std::uint32_t> dirty_keys_;
    std::size_t key_column_reads_ = 0;
};

}  // namespace solvane
