#pragma once

#include <QGroupBox>
#include <array>

#include "core/editing/node_editing.h"
#include "core/records/node.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QVBoxLayout;

namespace solvane {

class CommandContext;
class NewObjectChoices;

// The "Create" group: the New Node and New Child buttons, the New Object Defaults form that
// writes what a new object looks like and where it lands into the NewObjectChoices the commands
// read, and the Draw Mode controls.
class CreatePanel : public QGroupBox {
    Q_OBJECT

  public:
    CreatePanel(NewObjectChoices& choices, const CommandContext& context,
                QWidget* parent = nullptr);

    [[nodiscard]] NewObjectDefaults _new_object_defaults() const;
    [[nodiscard]] double _placement_step() const;
    [[nodiscard]] double _placement_z(bool is_child) const;
    [[nodiscard]] const Rgba& new_obj_color() const { return new_obj_color_; }
    // New Object Defaults' "Geometry:" combo.
    [[nodiscard]] QComboBox* geometry_combo() const { return default_geometry_; }
    // An imported mesh joins the "Geometry:" choices (or relabels its entry).
    void add_mesh_entry(std::int64_t mesh_id, const QString& label);
    // Another unit's controls below the defaults (Draw Mode's button and brush form); the
    // group takes them as its own widget.
    void add_below(QWidget* controls);

  signals:
    void createRequested();
    void createChildRequested();
    void createGridRequested();

  private:
    void _build_defaults_form(QVBoxLayout* layout);
    void _write_choices();
    void _on_default_scale_changed(std::size_t axis);
    void _pick_new_obj_color();
    void _on_placement_step_changed();
    void _update_placement_step_tip();

    NewObjectChoices& choices_;
    const CommandContext& context_;
    Rgba new_obj_color_{NewObjectDefaults{}.color};
    QComboBox* default_geometry_ = nullptr;
    QComboBox* default_topology_ = nullptr;
    std::array<QDoubleSpinBox*, 3> default_scale_{};
    QCheckBox* default_scale_lock_ = nullptr;
    QPushButton* new_obj_color_button_ = nullptr;
    QDoubleSpinBox* placement_step_ = nullptr;
    QDoubleSpinBox* placement_z_root_ = nullptr;
    QDoubleSpinBox* placement_z_child_ = nullptr;
};

}  // namespace solvane
