#pragma once

#include <QItemSelectionModel>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/records/node.h"
#include "gl/document/selection.h"
#include "gl/window/node_table_model.h"

class QMenu;

namespace solvane {

class SceneDocument;

// The node table: the single owner of the application's selection, where every selection
// operation is one change of the selection model made of row ranges. Cells are edited through
// the document. The user picks the columns shown from the header's context menu; the choice is
// kept in the user's settings, by column name, across scenes and sessions.
class NodeTableView : public QTableView, public SelectionTable {
    Q_OBJECT

  public:
    // Where the hidden column names are kept.
    static constexpr const char* HIDDEN_COLUMNS_KEY = "NodeTable/hiddenColumns";

    explicit NodeTableView(QWidget* parent = nullptr);

    [[nodiscard]] NodeTableModel* table_model() const { return model_; }
    // Cells become editable, each edit one undo entry of the document.
    void set_document(SceneDocument* document) { model_->set_document(document); }

    // Refills the rows, sorted as the header shows.
    void set_nodes(const NodeList& nodes);
    void append_node(const NodePtr& node) { append_nodes({node}); }
    void append_nodes(const NodeList& nodes);

    [[nodiscard]] NodePtr selected_node() const;
    [[nodiscard]] QItemSelectionModel* selection_model() const override { return selectionModel(); }
    [[nodiscard]] NodeList selected_nodes() const override;

    void select_by_id(std::int64_t id) override;
    void select_toggle_id(std::int64_t id) override;
    void select_by_ids(const QSet<qint64>& ids) override;
    void select_add_ids(const QSet<qint64>& ids) override;
    void select_toggle_ids(const QSet<qint64>& ids) override;
    void select_where(const std::function<bool(const Node&)>& wanted) override;

    template <typename Ids>
    void refresh_nodes(const Ids& ids) {
        model_->refresh_ids(ids);
    }

    // Columns by header text ("X", "Label", an extra column's name).
    [[nodiscard]] bool column_shown(const QString& header) const;
    void set_column_shown(const QString& header, bool shown);
    void show_all_columns();
    // The header's context menu: one checkable entry per column, then "Show All Columns".
    [[nodiscard]] std::unique_ptr<QMenu> columns_menu();

  signals:
    // A typed value was refused; the cell keeps its value.
    void editRefused(const QString& message);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void _paint_cells(const QRect& area);
    [[nodiscard]] const std::vector<std::pair<int, int>>& selected_runs() const;
    template <typename Ids>
    [[nodiscard]] std::vector<int> rows_of(const Ids& ids) const {
        std::vector<int> rows;
        rows.reserve(static_cast<std::size_t>(ids.size()));
        for (const auto& id : ids)
            if (const auto row = model_->row_of_id(id)) rows.push_back(*row);
        return rows;
    }
    [[nodiscard]] std::vector<int> selected_rows() const;
    void select_row_of(std::int64_t id, QItemSelectionModel::SelectionFlags how);
    void apply_rows(std::vector<int> rows, QItemSelectionModel::SelectionFlags how);
    void apply_runs(const std::vector<std::pair<int, int>>& runs,
                    QItemSelectionModel::SelectionFlags how, bool scroll = true);
    // A large selection is taken aside over a sort and put back as ranges of the new rows:
    // the selection model would keep one persistent index per selected row meanwhile.
    void _set_selection_aside();
    void _put_selection_back();
    // Hidden columns and the label beside the id, again after the model was reset.
    void apply_column_layout();
    void save_hidden_columns() const;

    NodeTableModel* model_;
    QStringList hidden_columns_;
    std::optional<std::vector<std::uint32_t>> selection_aside_;  // records, during a sort
    // The selected rows as ascending runs, until the selection or the rows change.
    mutable std::optional<std::vector<std::pair<int, int>>> runs_;
};

}  // namespace solvane
