// The Create and Delete groups of the Properties panel: the creation buttons and the New Object
// Defaults that decide what a new object looks like and where it lands.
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
#include "gl/window/color_swatch.h"
#include "gl/window/main_window.h"
#include "gl/window/text_lines.h"

namespace solvane {

namespace {

// Builds the creation and deletion controls and answers the creation commands' questions about a
// new object's shape, colour and position. Apart from the colour, which lives in _new_obj_color,
// the widgets are the only store here for the defaults, so the getters read them afresh at each
// call. _build_create_group must therefore have run before a getter or form handler is used,
// because they dereference pointers it sets. Edits travel from a widget's signal through _guarded
// to a handler, which updates the sibling boxes, the swatch, the tooltip or the status bar.
QString shortest(double value) {
    // Six significant digits without trailing zeros: 15.0 gives "15" and 0.5 gives "0.5". A longer
    // value is rounded in the text only, so a box holding 1234.567 is described as 1234.57.
    return QString::number(value, 'g', 6);
}

// Range and decimals go in before the value because setValue clamps and rounds to whatever is in
// force. With Qt's own two decimals, 1.234 would be stored as 1.23. Callers connect valueChanged
// after this returns, so the starting value does not trigger their handlers.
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

void MainWindow::_build_create_group(QVBoxLayout* panel) {
    // Created without a parent; adding it to the panel layout at the end hands it over. The
    // controls inside are children of the group and go with it.
    auto* group = new QGroupBox("Create");
    auto* layout = new QVBoxLayout(group);
    auto* new_node =
        make_button(group, "New Node",
                    lines({"Create a new object using the defaults below, at the world origin  [N]",
                           "Each press steps X by the Placement Step below, wrapping to a",
                           "new Y row at 360, at the Placement Z (root) height.  If a",
                           "child-level node is selected, a child is added instead."}));
    // The click goes through _guarded, which is declared noexcept, so no exception can travel out
    // of the slot into Qt's event loop. The other connections in these two groups follow the same
    // pattern.
    connect(new_node, &QPushButton::clicked, this,
            [this] { _guarded("create", [this] { _on_create_node(); }); });
    auto* new_child =
        make_button(group, "New Child",
                    lines({"Create a child object using the defaults below, under the",
                           "selected node  [Shift+N]",
                           "Siblings step along X by the Placement Step below and wrap to a",
                           "new Y row at 360, so a full lap around a Sphere/Torus parent",
                           "starts a new ring instead of overlapping; Placement Z (child)",
                           "sets how far each one stands off its parent.",
                           "Requires exactly one node to be selected."}));
    connect(new_child, &QPushButton::clicked, this,
            [this] { _guarded("create", [this] { _create_child_node(); }); });
    layout->addWidget(new_node);
    layout->addWidget(new_child);
    layout->addWidget(new QLabel("New Object Defaults:", group));

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    // A default-constructed value supplies the starting geometry, topology and scale, so those
    // starting values are changed in NewObjectDefaults and not in this form.
    const NewObjectDefaults defaults;

    _default_geo = new QComboBox(group);
    // Mesh is left out because a mesh object also needs a mesh id, which this form has no control
    // for. Skipping an entry means a row index need not equal the geometry number, so each item
    // carries the number as its data.
    for (int geometry = 0; geometry < GEO_COUNT; ++geometry)
        if (geometry != GEO_MESH)
            _default_geo->addItem(QString::fromUtf8(GEO_LABELS[geometry].data()), geometry);
    // Looked up by data, not by row. If the starting geometry were Mesh, findData would return -1,
    // the combo would show no choice and _new_object_defaults would read 0.
    _default_geo->setCurrentIndex(_default_geo->findData(static_cast<int>(defaults.geometry)));
    form->addRow("Geometry:", _default_geo);

    _default_topo = new QComboBox(group);
    for (int topo = 0; topo < TOPO_COUNT; ++topo)
        _default_topo->addItem(QString::fromUtf8(TOPO_LABELS[topo].data()), topo);
    _default_topo->setCurrentIndex(_default_topo->findData(static_cast<int>(defaults.topo)));
    form->addRow("Topology:", _default_topo);

    auto* scale_row = new QHBoxLayout;
    const std::array<double, 3> scale{defaults.scale_x, defaults.scale_y, defaults.scale_z};
    // The axis order X, Y, Z is shared by this array, the object names (defaultScaleX and so on)
    // and the reads in _new_object_defaults. The minimum of 0.001 keeps a scale from being zero or
    // negative.
    for (std::size_t axis = 0; axis < _default_scale.size(); ++axis) {
        _default_scale[axis] = make_spin(group, 0.001, 10000.0, scale[axis], 0.1);
        _default_scale[axis]->setObjectName(QString("defaultScale") + QChar("XYZ"[axis]));
        // The axis is captured by value because the loop variable is gone by the time the signal
        // arrives. The handler reads _default_scale_lock, which is created only after this loop,
        // so the boxes must not change value before then.
        connect(_default_scale[axis], &QDoubleSpinBox::valueChanged, this,
                [this, axis] { _guarded("scale", [&] { _on_default_scale_changed(axis); }); });
        scale_row->addWidget(_default_scale[axis]);
    }
    form->addRow("Scale (X,Y,Z):", scale_row);
    _default_scale_lock = new QCheckBox("Lock X/Y/Z together", group);
    _default_scale_lock->setObjectName("defaultScaleLock");
    _default_scale_lock->setChecked(true);
    _default_scale_lock->setToolTip(
        "When checked, editing one scale axis sets all three to the same value.");
    form->addRow(_default_scale_lock);

    _new_obj_color_btn = new_color_swatch(group);
    // The swatch is painted from the member, not from the defaults value above, because the member
    // is what new objects receive.
    _set_color_btn(_new_obj_color_btn, _new_obj_color.r, _new_obj_color.g, _new_obj_color.b,
                   _new_obj_color.a);
    connect(_new_obj_color_btn, &QPushButton::clicked, this,
            [this] { _guarded("colour", [this] { _pick_new_obj_color(); }); });
    form->addRow("Color:", _new_obj_color_btn);

    _placement_step_box = make_spin(group, 0.0, 10000.0, DEFAULT_PLACEMENT_STEP);
    _placement_step_box->setObjectName("placementStep");
    connect(_placement_step_box, &QDoubleSpinBox::valueChanged, this,
            [this] { _guarded("placement step", [this] { _on_placement_step_changed(); }); });
    // Called by hand because the starting value was set before the signal was connected. It reads
    // _placement_step_box, so it has to follow that box's creation.
    _update_placement_step_tip();
    form->addRow("Placement Step:", _placement_step_box);

    auto* z_row = new QHBoxLayout;
    _placement_z_root = make_spin(group, -100000.0, 100000.0, 0.0);
    _placement_z_root->setObjectName("placementZRoot");
    _placement_z_root->setToolTip(
        lines({"translate_z given to a new ROOT-level object (N with nothing, or",
               "a root, selected; New Node; paste with no selection; an imported",
               "mesh). Its height above the world plane. 0 sits on the plane."}));
    _placement_z_child = make_spin(group, -100000.0, 100000.0, DEFAULT_CHILD_Z);
    _placement_z_child->setObjectName("placementZChild");
    _placement_z_child->setToolTip(
        lines({"translate_z given to a new CHILD (Shift+N, New Child, paste onto",
               "a selection). What it means is the parent's topology's business:",
               "on Sphere/Torus/Cylinder it lifts the child off the surface",
               "radially, on Cartesian parents it is a plain Z offset. The",
               "default 5 is what keeps the first child from sitting inside a",
               "topology-None parent; 0 places it exactly on the surface."}));
    z_row->addWidget(new QLabel("root", group));
    z_row->addWidget(_placement_z_root);
    z_row->addWidget(new QLabel("child", group));
    z_row->addWidget(_placement_z_child);
    form->addRow("Placement Z:", z_row);

    layout->addLayout(form);
    panel->addWidget(group);
}

void MainWindow::_build_delete_group(QVBoxLayout* panel) {
    auto* group = new QGroupBox("Delete");
    auto* layout = new QVBoxLayout(group);
    auto* button =
        make_button(group, "Delete Selected Objects",
                    lines({"Delete the selected node(s)  [Delete/Backspace]",
                           "Any children of a deleted node are deleted too — children are",
                           "never reparented, since there's no well-defined place to put them."}));
    // Starts disabled, and is then registered in _selection_widgets so that its state can be
    // handled together with the other controls in that list.
    button->setEnabled(false);
    connect(button, &QPushButton::clicked, this,
            [this] { _guarded("delete", [this] { _delete_selected(); }); });
    _selection_widgets.push_back(button);
    layout->addWidget(button);
    panel->addWidget(group);
}

// ---------------------------------------------------------------------------------------------
// The defaults as the creation commands read them
// ---------------------------------------------------------------------------------------------

NewObjectDefaults MainWindow::_new_object_defaults() const {
    // Reads the item data, not the row index, since the geometry list has a gap. The mesh id can
    // stay 0 because Mesh is not offered. Position is not part of this value; it comes from the
    // placement methods below.
    return {.geometry = _default_geo->currentData().toLongLong(),
            .mesh_id = 0,
            .topo = _default_topo->currentData().toLongLong(),
            .scale_x = _default_scale[0]->value(),
            .scale_y = _default_scale[1]->value(),
            .scale_z = _default_scale[2]->value(),
            .color = _new_obj_color};
}

double MainWindow::_placement_step() const {
    return _placement_step_box->value();
}

double MainWindow::_placement_z(bool is_child) const {
    return (is_child ? _placement_z_child : _placement_z_root)->value();
}

// Gives X and Y only; the height comes separately from _placement_z(false). The step is read at
// the moment of the call, so an edit in the form applies from the next placement and moves nothing
// already placed.
PlacementXY MainWindow::_next_root_pos() const {
    return next_root_position(*nodes_, _placement_step());
}

// Siblings are identified through the parent's id. The matching height is _placement_z(true).
PlacementXY MainWindow::_next_child_pos(const Node& parent) const {
    return next_child_position(*nodes_, parent.id, _placement_step());
}

// ---------------------------------------------------------------------------------------------
// Form handlers
// ---------------------------------------------------------------------------------------------

void MainWindow::_on_default_scale_changed(std::size_t axis) {
    // Ticking the lock does not level the axes by itself; the next edit does. With X 2, Y 1 and Z
    // 1, changing Y to 3 sets all three to 3, so earlier proportions are lost.
    if (!_default_scale_lock->isChecked()) return;
    const double value = _default_scale[axis]->value();
    for (std::size_t other = 0; other < _default_scale.size(); ++other) {
        if (other == axis) continue;
        // Without the blocker, each setValue that changes a box would call this handler again for
        // that axis. It is scoped to one pass of the loop, so signals resume at once.
        const QSignalBlocker block(_default_scale[other]);
        _default_scale[other]->setValue(value);
    }
}

void MainWindow::_pick_new_obj_color() {
    const Rgba& held = _new_obj_color;
    const QColor chosen = _pick_color(QColor(held.r, held.g, held.b, held.a), "New Object Color");
    // Returning here leaves both the stored colour and the swatch as they were.
    if (!chosen.isValid()) return;
    // Alpha is kept along with the three colour channels. The member and the swatch must change
    // together, or the button would show a colour that new objects do not get.
    _new_obj_color = {chosen.red(), chosen.green(), chosen.blue(), chosen.alpha()};
    _set_color_btn(_new_obj_color_btn, _new_obj_color.r, _new_obj_color.g, _new_obj_color.b,
                   _new_obj_color.a);
}

void MainWindow::_update_placement_step_tip() {
    const double step = _placement_step();
    // Zero is handled apart because objects that do not advance along X never fill a row, so a
    // count per row would mean nothing. The box's minimum is 0, which makes that the only value to
    // take this branch.
    const QString row = step <= 0.0 ? QString("0 stacks every new object at the same spot.")
                                    : QString("At %1, a row holds %2 object(s) before wrapping.")
                                          .arg(shortest(step))
                                          .arg(columns_per_row(step));
    // Taken from the constant, whereas the New Node and New Child tips spell out 360 as plain
    // text. Changing PLACEMENT_WRAP means editing those two tips as well.
    const QString wrap = shortest(PLACEMENT_WRAP);
    _placement_step_box->setToolTip(
        lines({"How far apart consecutive auto-placed objects sit (N / Shift+N /",
               "New Node / New Child / paste)."}) +
        "\ntranslate_x steps by this much; when it would reach " + wrap + ",\n" +
        lines({"it restarts at 0 and translate_y takes the step instead — so",
               "objects array into a grid on a Cartesian parent, and start a new",
               "ring instead of overlapping on a Sphere/Torus/Cylinder parent."}) +
        "\n" + row);
}

void MainWindow::_on_placement_step_changed() {
    // The tip quotes the step and the row count, so it is rebuilt on every change. Spin boxes
    // report while the user types by default, so entering 12 can pass through here for 1 and then
    // for 12.
    _update_placement_step_tip();
    const double step = _placement_step();
    if (step <= 0.0) {
        // No timeout is given, so the message stays until another replaces it or it is cleared.
        statusBar()->showMessage(
            "Placement Step 0 — new objects will stack at the parent's origin.");
    } else {
        statusBar()->showMessage(
            QString("Placement Step %1 — %2 object(s) per row, then translate_y steps to the "
                    "next row.")
                .arg(shortest(step))
                .arg(columns_per_row(step)));
    }
}

}  // namespace solvane
