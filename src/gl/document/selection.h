#pragma once

#include <QObject>
#include <QSet>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/records/node.h"

class QItemSelectionModel;

namespace solvane {

enum class SelectMode {
    Replace,  // exactly these
    Add,      // these as well
    Toggle,   // flip each
};

// The widget users select in (the node table), as the selection drives it. It lives in the
// window layer; the selection knows it only through this interface, so that nothing here depends
// on the window.
class SelectionTable {
  public:
    virtual ~SelectionTable() = default;

    // The model whose every change is one change of the selection.
    [[nodiscard]] virtual QItemSelectionModel* selection_model() const = 0;
    // The selected records in table order.
    [[nodiscard]] virtual NodeList selected_nodes() const = 0;
    virtual void select_by_id(std::int64_t id) = 0;
    virtual void select_toggle_id(std::int64_t id) = 0;
    virtual void select_by_ids(const QSet<qint64>& ids) = 0;
    virtual void select_add_ids(const QSet<qint64>& ids) = 0;
    virtual void select_toggle_ids(const QSet<qint64>& ids) = 0;
    // Exactly the records `wanted` accepts, found by one walk of the rows: no id set to build
    // and no id to look up for a selection of most of a large scene.
    virtual void select_where(const std::function<bool(const Node&)>& wanted) = 0;
};

// The application's selection, read and changed in one place. The table's selection model
// stays its single owner; this unit is the interface the window's units use, and announces
// every change once, whoever made it (a click in the view, the table, a command, undo).
class Selection : public QObject {
    Q_OBJECT

  public:
    explicit Selection(SelectionTable* table, QObject* parent = nullptr);

    // The selected records in table order, refreshed on every change.
    [[nodiscard]] const NodeList& nodes() const { return nodes_; }
    [[nodiscard]] std::vector<std::int64_t> ids() const;
    [[nodiscard]] QSet<qint64> id_set() const;
    [[nodiscard]] bool empty() const { return nodes_.empty(); }
    [[nodiscard]] std::size_t size() const { return nodes_.size(); }
    // The one node, when exactly one is selected; else null.
    [[nodiscard]] NodePtr single() const;

    void select(const QSet<qint64>& ids, SelectMode mode = SelectMode::Replace);
    void select(const std::vector<std::int64_t>& ids, SelectMode mode = SelectMode::Replace);
    void select_one(std::int64_t id, SelectMode mode = SelectMode::Replace);
    // Replaces the selection by the records `wanted` accepts (Select All).
    void select_where(const std::function<bool(const Node&)>& wanted);
    void clear();

    // Re-reads the table after its rows were reloaded, which drops the selection silently.
    void reload();

  signals:
    void changed();

  private:
    SelectionTable* table_;
    NodeList nodes_;
};

}  // namespace solvane
