#pragma once

#include <QObject>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;

namespace solvane {

class CommandContext;
class DisplayPanel;
class SceneDocument;
class Selection;
class SelectionCommands;

// The "Select By" group: select all, none or the inverse, every node with a branch level,
// geometry or topology, every node whose tag text holds a keyword, and the selection box switch.
class SelectByPanel : public QObject {
    Q_OBJECT

  public:
    SelectByPanel(SceneDocument& document, Selection& selection, SelectionCommands& commands,
                  DisplayPanel& display, const CommandContext& context, QObject* parent = nullptr);

    [[nodiscard]] QGroupBox* build_group();

    void _update_sel_values();
    void _on_select_by();
    void _on_select_by_tag();

    // The controls, for the commands' callers and tests.
    [[nodiscard]] QComboBox* criterion_combo() const { return criterion_; }
    [[nodiscard]] QComboBox* value_combo() const { return values_; }
    [[nodiscard]] QCheckBox* add_box() const { return add_; }
    [[nodiscard]] QLineEdit* tag_field() const { return tag_; }

  private:
    void _select(const std::vector<std::int64_t>& ids);

    SceneDocument& document_;
    Selection& selection_;
    SelectionCommands& commands_;
    DisplayPanel& display_;
    const CommandContext& context_;
    QComboBox* criterion_ = nullptr;
    QComboBox* values_ = nullptr;
    QCheckBox* add_ = nullptr;
    QLineEdit* tag_ = nullptr;
};

}  // namespace solvane
