/*
 * Shows the creation buttons and a form of defaults for new objects. The buttons only emit
 * signals; the panel makes no objects itself. Each change in the form ends in `_write_choices`,
 * which copies the whole form into the shared `NewObjectChoices`, and the panel's own getters read
 * from there rather than from the widgets. The placement step also feeds a tooltip and a status
 * message, and mesh entries can be added to the geometry list after construction.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/spatial/topology.h"
#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/window/color_swatch.h"
#include "gl/window/create_panel.h"
#include "gl/window/inspector_fields.h"
#include "gl/window/mesh_combo_entry.h"
#include "gl/window/new_object_choices.h"

namespace solvane {

namespace {

QString shortest(double value) {
    return QString::number(value, 'g', 6);
}

// Range and decimals are set before the value, because the box clamps and rounds a value to the
// limits in force at that moment. With Qt's default maximum of 99.99, a value of 100 set first
// would be cut down.
QDoubleSpinBox* make_spin(QWidget* parent, double low, double high, double value,
                          double step = 1.0) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(low, high);
    box->setDecimals(3);
    box->setSingleStep(step);
    box->setValue(value);
    return box;
}

QPushButton* make_button(QWidget* parent, const QString& text, const QString& tip) {
    auto* button = new QPushButton(text, parent);
    button->setToolTip(tip);
    return button;
}

}  // namespace

CreatePanel::CreatePanel(NewObjectChoices& choices, const CommandContext& context, QWidget* parent)
    : QGroupBox("Create", parent), choices_(choices), context_(context) {
    QGroupBox* group = this;
    auto* layout = new QVBoxLayout(this);
    auto* new_node =
        make_button(group, "New Node",
                    lines({"Create a new object using the defaults below, at the world origin  [N]",
                           "Each press steps X by the Placement Step below, wrapping to a",
                           "new Y row at 360, at the Placement Z (root) height.  If a",
                           "child-level node is selected, a child is added instead."}));
    // Passed on as a signal, like the other two buttons, so whoever connects to the panel does the
    // creating.
    connect(new_node, &QPushButton::clicked, this, &CreatePanel::createRequested);
    auto* new_child =
        make_button(group, "New Child",
                    lines({"Create a child object using the defaults below, under the",
                           "selected node  [Shift+N]",
                           "Siblings step along X by the Placement Step below and wrap to a",
                           "new Y row at 360, so a full lap around a Sphere/Torus parent",
                           "starts a new ring instead of overlapping; Placement Z (child)",
                           "sets how far each one stands off its parent.",
                           "Requires exactly one node to be selected."}));
    connect(new_child, &QPushButton::clicked, this, &CreatePanel::createChildRequested);
    auto* new_grid =
        make_button(group, "Add World Grid",
                    lines({"Create a World Grid (type 6): a geospatial reference plane whose",
                           "children place by longitude (X) / latitude (Y) / elevation (Z).",
                           "Default window is the whole earth (-180..180, -90..90) at 1:1",
                           "world units; edit the window and grid lines in the World Grid",
                           "panel below. Scaling a grid re-spaces its children without",
                           "resizing them. Multiple grids per scene are allowed.",
                           "[G] selects / cycles through grids (grids aren't click-pickable",
                           "so they never swallow clicks meant for glyphs on them)."}));
    connect(new_grid, &QPushButton::clicked, this, &CreatePanel::createGridRequested);
    layout->addWidget(new_node);
    layout->addWidget(new_child);
    layout->addWidget(new_grid);
    layout->addWidget(new QLabel("New Object Defaults:", group));
    // Added last, which puts the form under its heading label.
    _build_defaults_form(layout);
}

// Each control gets its initial value before its change signal is connected. That order matters:
// the handlers lead to `_write_choices`, which reads every control of the form, and the later ones
// do not exist yet while the earlier ones are being set up.
void CreatePanel::_build_defaults_form(QVBoxLayout* layout) {
    QGroupBox* group = this;

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    const NewObjectDefaults defaults;

    default_geometry_ = new QComboBox(group);
    // `GEO_MESH` is left out because it needs a mesh id as well, which a plain entry does not
    // carry; meshes come in through `add_mesh_entry`. Each entry stores its geometry number as
    // data, since the skip makes row and number differ: the geometry right after `GEO_MESH` sits
    // one row before its number.
    for (int geometry = 0; geometry < GEO_COUNT; ++geometry)
        if (geometry != GEO_MESH)
            default_geometry_->addItem(QString::fromUtf8(GEO_LABELS[geometry].data()), geometry);
    // Found by the stored number, not used as a row, for the reason above.
    default_geometry_->setCurrentIndex(
        default_geometry_->findData(static_cast<int>(defaults.geometry)));
    form->addRow("Geometry:", default_geometry_);
    connect(default_geometry_, &QComboBox::currentIndexChanged, this,
            context_.guard("geometry", [this] { _write_choices(); }));

    default_topology_ = new QComboBox(group);
    for (int topo = 0; topo < TOPO_COUNT; ++topo)
        default_topology_->addItem(QString::fromUtf8(TOPO_LABELS[topo].data()), topo);
    default_topology_->setCurrentIndex(
        default_topology_->findData(static_cast<int>(defaults.topo)));
    form->addRow("Topology:", default_topology_);
    connect(default_topology_, &QComboBox::currentIndexChanged, this,
            context_.guard("topology", [this] { _write_choices(); }));

    auto* scale_row = new QHBoxLayout;
    const std::array<double, 3> scale{defaults.scale_x, defaults.scale_y, defaults.scale_z};
    for (std::size_t axis = 0; axis < default_scale_.size(); ++axis) {
        // The lower limit is the smallest step that three decimals can show, so a scale can be
        // neither zero nor negative.
        default_scale_[axis] = make_spin(group, 0.001, 10000.0, scale[axis], 0.1);
        // Indexing the literal picks the axis letter, giving defaultScaleX, defaultScaleY and
        // defaultScaleZ.
        default_scale_[axis]->setObjectName(QString("defaultScale") + QChar("XYZ"[axis]));
        connect(default_scale_[axis], &QDoubleSpinBox::valueChanged, this,
                context_.guard("scale", [this, axis] { _on_default_scale_changed(axis); }));
        scale_row->addWidget(default_scale_[axis]);
    }
    form->addRow("Scale (X,Y,Z):", scale_row);
    default_scale_lock_ = new QCheckBox("Lock X/Y/Z together", group);
    default_scale_lock_->setObjectName("defaultScaleLock");
    default_scale_lock_->setChecked(true);
    default_scale_lock_->setToolTip(
        "When checked, editing one scale axis sets all three to the same value.");
    form->addRow(default_scale_lock_);

    new_obj_color_button_ = new_color_swatch(group);
    _set_color_btn(new_obj_color_button_, new_obj_color_.r, new_obj_color_.g, new_obj_color_.b,
                   new_obj_color_.a);
    connect(new_obj_color_button_, &QPushButton::clicked, this,
            context_.guard("colour", [this] { _pick_new_obj_color(); }));
    form->addRow("Color:", new_obj_color_button_);

    // Zero is allowed and means stacking; the tooltip and the status message treat it as a case of
    // its own.
    placement_step_ = make_spin(group, 0.0, 10000.0, DEFAULT_PLACEMENT_STEP);
    placement_step_->setObjectName("placementStep");
    connect(placement_step_, &QDoubleSpinBox::valueChanged, this,
            context_.guard("placement step", [this] { _on_placement_step_changed(); }));
    // Needs `placement_step_` to exist, as the text is worked out from its current value.
    _update_placement_step_tip();
    form->addRow("Placement Step:", placement_step_);

    auto* z_row = new QHBoxLayout;
    placement_z_root_ = make_spin(group, -100000.0, 100000.0, 0.0);
    placement_z_root_->setObjectName("placementZRoot");
    placement_z_root_->setToolTip(
        lines({"translate_z given to a new ROOT-level object (N with nothing, or",
               "a root, selected; New Node; paste with no selection; an imported",
               "mesh). Its height above the world plane. 0 sits on the plane."}));
    placement_z_child_ = make_spin(group, -100000.0, 100000.0, DEFAULT_CHILD_Z);
    placement_z_child_->setObjectName("placementZChild");
    placement_z_child_->setToolTip(
        lines({"translate_z given to a new CHILD (Shift+N, New Child, paste onto",
               "a selection). What it means is the parent's topology's business:",
               "on Sphere/Torus/Cylinder it lifts the child off the surface",
               "radially, on Cartesian parents it is a plain Z offset. The",
               "default 5 is what keeps the first child from sitting inside a",
               "topology-None parent; 0 places it exactly on the surface."}));
    // Both heights share one handler, which can ignore the sender because the whole form is copied
    // each time.
    for (QDoubleSpinBox* z : {placement_z_root_, placement_z_child_})
        connect(z, &QDoubleSpinBox::valueChanged, this,
                context_.guard("placement z", [this] { _write_choices(); }));
    z_row->addWidget(new QLabel("root", group));
    z_row->addWidget(placement_z_root_);
    z_row->addWidget(new QLabel("child", group));
    z_row->addWidget(placement_z_child_);
    form->addRow("Placement Z:", z_row);

    layout->addLayout(form);
    // Publishes the initial values once all controls exist, so the choices match the form before
    // the user has touched anything.
    _write_choices();
}

// ---------------------------------------------------------------------------------------------
// The defaults as the creation commands read them
// ---------------------------------------------------------------------------------------------

void CreatePanel::_write_choices() {
    // The set is replaced as a whole, so a new default needs a control and a line here. An entry
    // without data under `MESH_ID_ROLE`, like the built-in geometries, yields an invalid variant,
    // which `toLongLong` turns into mesh id 0.
    choices_.set_values(
        {.look = {.geometry = default_geometry_->currentData().toLongLong(),
                  .mesh_id = default_geometry_->currentData(MESH_ID_ROLE).toLongLong(),
                  .topo = default_topology_->currentData().toLongLong(),
                  .scale_x = default_scale_[0]->value(),
                  .scale_y = default_scale_[1]->value(),
                  .scale_z = default_scale_[2]->value(),
                  .color = new_obj_color_},
         .placement_step = placement_step_->value(),
         .z_root = placement_z_root_->value(),
         .z_child = placement_z_child_->value()});
}

// This and the two getters below return what was last written to `choices_`, so a handler must
// call `_write_choices` before it uses them.
NewObjectDefaults CreatePanel::_new_object_defaults() const {
    return choices_.defaults();
}

double CreatePanel::_placement_step() const {
    return choices_.placement_step();
}

double CreatePanel::_placement_z(bool is_child) const {
    return choices_.placement_z(is_child);
}

// ---------------------------------------------------------------------------------------------
// Form handlers
// ---------------------------------------------------------------------------------------------

void CreatePanel::_on_default_scale_changed(std::size_t axis) {
    // With the lock on, typing 2.5 for Y sets X and Z to 2.5 too. The edited axis is skipped, and
    // the blockers keep the other boxes from calling this handler again for each copy, so the
    // choices are written once, with all three values in place.
    if (default_scale_lock_->isChecked()) {
        const double value = default_scale_[axis]->value();
        for (std::size_t other = 0; other < default_scale_.size(); ++other) {
            if (other == axis) continue;
            const QSignalBlocker block(default_scale_[other]);
            default_scale_[other]->setValue(value);
        }
    }
    _write_choices();
}

void CreatePanel::_pick_new_obj_color() {
    const Rgba& held = new_obj_color_;
    const QColor chosen =
        context_.pick_color(QColor(held.r, held.g, held.b, held.a), "New Object Color");
    // A cancelled picker gives an invalid colour; the held one, the swatch and the choices then
    // stay as they were.
    if (!chosen.isValid()) return;
    // Stored first, because both the swatch and `_write_choices` take the colour from this member.
    new_obj_color_ = {chosen.red(), chosen.green(), chosen.blue(), chosen.alpha()};
    _set_color_btn(new_obj_color_button_, new_obj_color_.r, new_obj_color_.g, new_obj_color_.b,
                   new_obj_color_.a);
    _write_choices();
}

void CreatePanel::_update_placement_step_tip() {
    const double step = placement_step_->value();
    // A step of 0 gets its own sentence and never reaches `columns_per_row`, as no number of
    // columns would fill a row.
    const QString row = step <= 0.0 ? QString("0 stacks every new object at the same spot.")
                                    : QString("At %1, a row holds %2 object(s) before wrapping.")
                                          .arg(shortest(step))
                                          .arg(columns_per_row(step));
    // The wrap length comes from the constant, so this tip follows a change to it, whereas the New
    // Node and New Child tips spell out 360 and need editing by hand.
    const QString wrap = shortest(PLACEMENT_WRAP);
    placement_step_->setToolTip(
        lines({"How far apart consecutive auto-placed objects sit (N / Shift+N /",
               "New Node / New Child / paste)."}) +
        "\ntranslate_x steps by this much; when it would reach " + wrap + ",\n" +
        lines({"it restarts at 0 and translate_y takes the step instead — so",
               "objects array into a grid on a Cartesian parent, and start a new",
               "ring instead of overlapping on a Sphere/Torus/Cylinder parent."}) +
        "\n" + row);
}

void CreatePanel::_on_placement_step_changed() {
    // Must come first: `_placement_step` below reads the choices, not the box, and would otherwise
    // report the previous step. The tip reads the box directly.
    _write_choices();
    _update_placement_step_tip();
    const double step = _placement_step();
    if (step <= 0.0) {
        context_.show("Placement Step 0 — new objects will stack at the parent's origin.");
    } else {
        context_.show(
            QString("Placement Step %1 — %2 object(s) per row, then translate_y steps to the "
                    "next row.")
                .arg(shortest(step))
                .arg(columns_per_row(step)));
    }
}

// Appends to the layout made in the constructor, so the controls land below the form in the order
// of the calls. The layout makes the panel their parent, which then owns them.
void CreatePanel::add_below(QWidget* controls) {
    layout()->addWidget(controls);
}

// Extends the same list the form filled, so a mesh can be chosen as the default geometry and
// `_write_choices` reads its data like that of any other entry.
void CreatePanel::add_mesh_entry(std::int64_t mesh_id, const QString& label) {
    (void)add_mesh_combo_entry(default_geometry_, mesh_id, label);
}

}  // namespace solvane
