#pragma once

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/mapping/node_filter.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QStringListModel;

namespace solvane {

class CommandContext;
class SceneDocument;
class Selection;
class SelectionCommands;

// The "Select By" group: select all, none or the inverse, every node with a branch level,
// geometry or topology, every node whose tag text holds a keyword, every node whose value in any
// column passes a comparison (which can also hide the rest), and the selection box switch.
class SelectByPanel : public QObject {
    Q_OBJECT

  public:
    SelectByPanel(SceneDocument& document, Selection& selection, SelectionCommands& commands,
                  const CommandContext& context, QObject* parent = nullptr);

    // `selection_box`, the display's own "Show selection box" switch, ends the group.
    [[nodiscard]] QGroupBox* build_group(QCheckBox* selection_box);

    void _update_sel_values();
    void _on_select_by();
    void _on_select_by_tag();
    // The column comparison: select the matching nodes, or hide every other one (one undoable
    // edit that leaves the hide flag of the nodes it does not touch as stored).
    void _update_columns();
    void _update_completions();
    void _on_select_by_column();
    void _on_show_only_matching();

    // The controls, for the commands' callers and tests.
    [[nodiscard]] QComboBox* criterion_combo() const { return criterion_; }
    [[nodiscard]] QComboBox* value_combo() const { return values_; }
    [[nodiscard]] QCheckBox* add_box() const { return add_; }
    [[nodiscard]] QLineEdit* tag_field() const { return tag_; }
    [[nodiscard]] QComboBox* column_combo() const { return column_; }
    [[nodiscard]] QComboBox* operator_combo() const { return operator_; }
    [[nodiscard]] QLineEdit* filter_value_field() const { return filter_value_; }
    [[nodiscard]] QLineEdit* filter_second_field() const { return filter_second_; }
    [[nodiscard]] QStringList completions();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _select(const std::vector<std::int64_t>& ids);
    // The matching ids, or nothing after reporting why the comparison cannot be made.
    [[nodiscard]] std::optional<FilterResult> _filter();

    SceneDocument& document_;
    Selection& selection_;
    SelectionCommands& commands_;
    const CommandContext& context_;
    QComboBox* criterion_ = nullptr;
    QComboBox* values_ = nullptr;
    QCheckBox* add_ = nullptr;
    QLineEdit* tag_ = nullptr;
    std::vector<ColumnInfo> columns_{};
    QComboBox* column_ = nullptr;
    QComboBox* operator_ = nullptr;
    QLineEdit* filter_value_ = nullptr;
    QLineEdit* filter_second_ = nullptr;
    QStringListModel* completion_model_ = nullptr;
    // The values are read again when the field is next used, not on every edit of the scene.
    bool completions_stale_ = true;
};

}  // namespace solvane
