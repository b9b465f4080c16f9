// The "Selected Node" group: its widgets, tooltips and connections.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "core/records/color_palette.h"
#include "core/spatial/topology.h"
#include "gl/view/viewport.h"
#include "gl/window/color_swatch.h"
#include "gl/window/inspector_fields.h"
#include "gl/window/main_window.h"
#include "gl/window/topo_scale_ui.h"

namespace solvane {

namespace {

// Joins the parts with line breaks between them and none at the end. The parts are read as UTF-8
// because some tips contain dashes outside ASCII.
QString lines(std::initializer_list<const char*> parts) {
    QStringList joined;
    for (const char* part : parts) joined << QString::fromUtf8(part);
    return joined.join('\n');
}

// At the nominal 60 cycles a second, a rate of 0.5 moves a node 30 units per second.
const char* const TRANSLATE_RATE_TIP =
    "Position delta applied every cycle (Ortavo convention: nominally 60 cycles/second). "
    "Nonzero values keep this node moving continuously in the viewport.";
// A rate of 1 is 60 degrees per second at the nominal speed, or a full turn in six seconds.
const char* const ROTATE_RATE_TIP =
    "Degrees added every cycle (nominally 60 cycles/second). Spins this node continuously about "
    "the corresponding axis.";
// Kept apart from the general text because triple_tip adds it to the z box only.
const char* const ROTATE_RATE_Z_EXTRA =
    "On a Link set to Prism (Textured) geometry, this field doubles up as texture scroll rate "
    "instead: nonzero values flow the texture along the link (sign sets direction, A-end to "
    "B-end when positive) to indicate directed-graph edge direction.";
// Even 0.01 per cycle adds 0.6 to the scale every second at the nominal speed.
const char* const SCALE_RATE_TIP =
    "Scale added every cycle (nominally 60 cycles/second). Rarely useful at nonzero values — the "
    "glyph will continuously grow or shrink without bound.";

// Gives tips to the three rate triples only. Position, rotation and scale reach the default and
// get an empty string, which means no tooltip.
QString triple_tip(std::size_t triple, std::size_t axis) {
    switch (triple) {
        case TRIPLE_TRANSLATE_RATE:
            return TRANSLATE_RATE_TIP;
        case TRIPLE_ROTATE_RATE:
            // Axis 2 is z, so x and y get the short text and z gets both paragraphs.
            return axis == 2 ? lines({ROTATE_RATE_TIP, ROTATE_RATE_Z_EXTRA}) : ROTATE_RATE_TIP;
        case TRIPLE_SCALE_RATE:
            return SCALE_RATE_TIP;
        default:
            return {};
    }
}

// This and the tips below are built once at program start. QString needs no running QApplication,
// so that is early enough.
const QString ROTATION_MODE_TIP = lines({
    "Euler XYZ: rotate_x/y/z each rotate about their own named axis (intuitive for hand-posing).",
    "Heading/Tilt/Roll (Ortavo): rotate_y and rotate_z both turn about z, with rotate_x tilting "
    "in between, so rotate_z alone spins a node in place about its aim.",
});

// The two halves of this promise are kept in different places: _on_insp_triple_changed copies the
// value between the boxes, and the viewport gets the flag for drags from _on_insp_lock_scale.
const QString LOCK_SCALE_TIP = lines({
    "Keep the three scale axes tied together.",
    "In these boxes: editing one axis sets all three to the same value.",
    "In Size mode: dragging any handle (or any free-form Size drag)",
    "applies the same factor to all three, so the glyph keeps its",
    "proportions rather than being flattened to a cube.",
});

// For example, a child's translate of 90 reaches 90 world units at 1.0 but about 0.5 at 0.005556.
// The row, its box and its slider all share this text.
const QString TOPO_SCALE_TIP = lines({
    "How far one unit of a CHILD's translate reaches, for the axes",
    "this node's topology reads as distances: a Cube facet's two axes,",
    "Pin or Cylinder height, altitude above a Sphere, all three axes of a",
    "Cartesian topology. Never longitude, latitude, orbital or tube angles.",
    "1.0 = one translate unit is one world unit (the default);",
    "0.005556 is the Ortavo setting (360 units across a cube facet).",
    "Set on the PARENT: turn it down when children authored in degrees",
    "fly off under a linear topology.",
});

// The button applies DEFAULT_TOPO_SCALE while this text spells out 1.0, so a change to the
// constant has to be made here too.
const QString ONE_TO_ONE_TIP = lines({
    "Back to 1.0: one translate unit = one world unit.",
    "Every file without a topo_scale column loads as 1.0.",
});

// 180 times 1/180 is 1, and the full span of 360 gives 2. The 0.005556 is rounded for reading; the
// button passes TOPO_SCALE_ORTAVO itself.
const QString ORTAVO_TIP = lines({
    "Ortavo convention (0.005556 = 1/180): a linear axis",
    "spans this glyph's own extent, so translate 180 reaches the edge",
    "of a cube facet just as 180 degrees of longitude reaches the far",
    "side of a sphere.",
    "This is the setting at which switching between an angular and a",
    "linear topology leaves the children roughly where they were.",
});

// The ratio box runs from 0.01 to 10, so by the plot rule here line widths range from 0.2 to 200
// pixels.
const QString RATIO_TIP = lines({
    "Torus minor-radius proportion: the tube radius as a fraction of the",
    "torus's overall radius, also used to place children on a Torus-topology parent.",
    "Point geometry: the sprite size.",
    "Plot parent: the line width (ratio x 20 pixels).",
    "Link: the connector's thickness whatever geometry it carries: line width",
    "in pixels for Line, world-space half-width on both cross-axes for",
    "Prism (Textured) or any stretched glyph (the link's scale fields play no part).",
});

const QString SHOW_TEXT_TIP = lines({
    "Keep this node's tag text on screen no matter how the scene-wide",
    "tag settings are set — neither 'Show Tag Labels' nor 'Show Tag",
    "Labels of Selected' can turn it off, and it is exempt from the",
    "all-tags frame cap. Hiding the node still hides its text.",
    "Applies to every selected node. Saved with the scene (show_text).",
});

const QString LINK_TIP = lines({
    "URL or file path opened when U is pressed with this node selected.",
    "Supports http://, https://, and local file paths.",
});

// The box is created without a parent. It gets its owner when it is put in a layout that belongs
// to a widget, so each caller must place it.
QDoubleSpinBox* real_box(const QString& name, double minimum, double maximum, int decimals,
                         double step) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setDecimals(decimals);  // before the range: the range is rounded to the decimals
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    return box;
}

QComboBox* combo(const QString& name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    return box;
}

}  // namespace

// Creates every widget first and connects the signals last. Each widget has to end up inside
// _insp_group, because _fill_inspector finds the ones to silence by searching that group's
// children.
void MainWindow::_build_inspector_group(QVBoxLayout* panel) {
    _insp_group = new QGroupBox("Selected Node");
    _insp_group->setObjectName("insp_group");
    // Stays disabled until _refresh_inspector or its multi-node form is given a node.
    _insp_group->setEnabled(false);
    // The layout belongs to the group, so widgets added as rows become its children and are
    // deleted with it.
    auto* form = new QFormLayout(_insp_group);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);

    // The dash stands until the first node is shown; these three labels are never edited by the
    // user.
    _insp_id = new QLabel("—");
    _insp_id->setObjectName("insp_id");
    _insp_type = new QLabel("—");
    _insp_type->setObjectName("insp_type");
    _insp_parent = new QLabel("—");
    _insp_parent->setObjectName("insp_parent");
    form->addRow("ID:", _insp_id);
    form->addRow("Type:", _insp_type);
    form->addRow("Parent:", _insp_parent);

    // This list sets the order on screen, which need not be the table's. It must still name every
    // triple, since _fill_inspector and _connect_inspector go through all of them and need their
    // boxes to exist.
    for (std::size_t triple : {TRIPLE_POS, TRIPLE_TRANSLATE_RATE, TRIPLE_ROTATE, TRIPLE_ROTATE_RATE,
                               TRIPLE_SCALE, TRIPLE_SCALE_RATE}) {
        form->addRow(INSPECTOR_TRIPLES[triple].label, _build_inspector_triple(triple));
        // Puts the mode directly below the rotation rows, whose angles it interprets.
        if (triple == TRIPLE_ROTATE_RATE) {
            _insp_rotation_mode = combo("insp_rotation_mode");
            // The data is stored as qlonglong, the type select_data searches with and the handlers
            // read back. The entry's position carries no meaning.
            _insp_rotation_mode->addItem("Euler XYZ", qlonglong{ROTATION_MODE_EULER_XYZ});
            _insp_rotation_mode->addItem("Heading/Tilt/Roll (Ortavo)",
                                         qlonglong{ROTATION_MODE_HEADING_TILT_ROLL});
            _insp_rotation_mode->setToolTip(ROTATION_MODE_TIP);
            form->addRow("Rotation Mode:", _insp_rotation_mode);
        }
    }
    _insp_lock_scale = new QCheckBox("Lock X/Y/Z together");
    _insp_lock_scale->setObjectName("insp_lock_scale");
    _insp_lock_scale->setToolTip(LOCK_SCALE_TIP);
    form->addRow(_insp_lock_scale);

    // Imported meshes get entries of their own, carrying their mesh ids.
    _insp_geometry = combo("insp_geometry");
    // Leaving out GEO_MESH shifts any later entries up by one, so a position in this list is not a
    // geometry number. Lookups have to use the item data.
    for (int geometry = 0; geometry < GEO_COUNT; ++geometry)
        if (geometry != GEO_MESH)
            _insp_geometry->addItem(
                QString::fromUtf8(GEO_LABELS[geometry].data(), GEO_LABELS[geometry].size()),
                qlonglong{geometry});
    form->addRow("Geometry:", _insp_geometry);

    _insp_topology = combo("insp_topology");
    // The label is passed with its length, so it need not end in a null character.
    for (int topo = 0; topo < TOPO_COUNT; ++topo)
        _insp_topology->addItem(
            QString::fromUtf8(TOPO_LABELS[topo].data(), TOPO_LABELS[topo].size()), qlonglong{topo});
    form->addRow("Topology:", _insp_topology);
    form->addRow("Topo Scale:", _build_topo_scale_row());

    _insp_facet = combo("insp_facet");
    // The face number is part of the label, as in "0: " followed by the name, and is also stored
    // as the data that goes into subspace.
    for (int face = 0; face < CUBE_FACE_COUNT; ++face)
        _insp_facet->addItem(QString("%1: %2").arg(face).arg(QString::fromUtf8(
                                 CUBE_FACE_NAMES[face].data(), CUBE_FACE_NAMES[face].size())),
                             qlonglong{face});
    _insp_facet->setToolTip(
        "Which cube face this node sits on, when its PARENT uses the Cube or Zcube topology "
        "(ignored otherwise).");
    form->addRow("Facet:", _insp_facet);

    // The lower limit keeps an edited ratio above zero. A node outside the range is shown at the
    // nearest limit and keeps its own value until the box is edited.
    _insp_ratio = real_box("insp_ratio", 0.01, 10.0, 3, 0.01);
    _insp_ratio->setToolTip(RATIO_TIP);
    form->addRow("Ratio:", _insp_ratio);
    // Zero decimals turn this into a whole-number box. A larger stored id is shown as 9999.
    _insp_texture = real_box("insp_texture", 0.0, 9999.0, 0, 1.0);
    _insp_texture->setToolTip(
        "Ortavo texture_id: 0 = none, 1 = first image in texture folder (sorted alphanumerically), "
        "2 = second, etc.");
    form->addRow("Texture ID:", _insp_texture);

    _insp_palette = combo("insp_palette");
    // The palette number is stored as data, since select_data and the palette handler both go by
    // it.
    for (int palette = 0; palette < PALETTE_COUNT; ++palette)
        _insp_palette->addItem(
            QString::fromUtf8(PALETTE_LABELS[palette].data(), PALETTE_LABELS[palette].size()),
            qlonglong{palette});
    _insp_palette->setToolTip(
        "Color palette used by the =/- and Alt+=/Alt+- cycle keys. Changing this re-resolves the "
        "node's color from the new palette at the current Color Index.");
    form->addRow("Palette:", _insp_palette);
    _insp_color_index = new QSpinBox;
    _insp_color_index->setObjectName("insp_color_index");
    // Only a starting range: _fill_palette_row sets the maximum to the palette's count minus one
    // for each node shown.
    _insp_color_index->setRange(0, 127);
    _insp_color_index->setToolTip(
        "Index within the active palette (=/- keys step this). Immediately resolves to a literal "
        "color_r/g/b — opening the Color picker below then overrides that until you cycle again.");
    form->addRow("Color Index:", _insp_color_index);
    _insp_color = new_color_swatch();
    _insp_color->setObjectName("insp_color");
    form->addRow("Color:", _insp_color);

    _insp_text = new QLineEdit;
    _insp_text->setObjectName("insp_text");
    _insp_text->setPlaceholderText("Tag label text…");
    _insp_text->setToolTip("Text label shown near node in 3D view  [T toggles display]");
    form->addRow("Tag Text:", _insp_text);
    // Starts with two states. _fill_show_text adds the third when the selected nodes differ.
    _insp_show_text = new QCheckBox("Always Show Text");
    _insp_show_text->setObjectName("insp_show_text");
    _insp_show_text->setToolTip(SHOW_TEXT_TIP);
    form->addRow(_insp_show_text);
    _insp_link = new QLineEdit;
    _insp_link->setObjectName("insp_link");
    _insp_link->setPlaceholderText("URL or file path  (U key opens)");
    _insp_link->setToolTip(LINK_TIP);
    form->addRow("Link:", _insp_link);

    panel->addWidget(_insp_group);
    // Must come last. Adding the first item to an empty combo box already emits
    // currentIndexChanged, which would run the edit handlers while the group is half built.
    _connect_inspector();
}

// Builds one row of x, y and z boxes from its table entry and records them in _insp_triples under
// the same index, where filling and editing look them up.
QWidget* MainWindow::_build_inspector_triple(std::size_t triple) {
    // Stops the build if a table entry is added without room for its boxes.
    static_assert(std::tuple_size_v<decltype(_insp_triples)> == INSPECTOR_TRIPLES.size());
    const InspectorTriple& spec = INSPECTOR_TRIPLES[triple];
    // The row has no parent yet; the form adopts it when the caller adds it.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    std::array<QDoubleSpinBox*, 3> boxes{};
    for (std::size_t axis = 0; axis < boxes.size(); ++axis) {
        // Indexing the literal picks the axis letter, so axis 1 gives a name ending in "_y".
        const QString name = QString(spec.name) + "_" + QChar("xyz"[axis]);
        boxes[axis] = real_box(name, spec.minimum, spec.maximum, spec.decimals, spec.step);
        // Where the table asks for it, stepping past the maximum continues at the minimum and the
        // reverse.
        boxes[axis]->setWrapping(spec.wrapping);
        boxes[axis]->setToolTip(triple_tip(triple, axis));
        layout->addWidget(boxes[axis]);
    }
    // The boxes are stored in x, y, z order, which the handlers rely on when they use an axis as
    // an index.
    _insp_triples[triple] = boxes;
    return row;
}

// Box, slider and two preset buttons all edit the same field. The box is the one that writes for
// itself and the slider; the presets write to the nodes directly.
QWidget* MainWindow::_build_topo_scale_row() {
    auto* row = new QWidget;
    row->setToolTip(TOPO_SCALE_TIP);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Six decimals are needed for small scales: 1/180 shows as 0.005556, where two decimals would
    // show 0.01.
    _insp_topo_scale = real_box("insp_topo_scale", TOPO_SCALE_MIN, TOPO_SCALE_MAX, 6, 0.1);
    // The arrows step one power of ten below the value: 0.1 at 5, but 0.0001 at 0.005556. A fixed
    // step of 0.1 would jump far past such small scales.
    _insp_topo_scale->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    // A half-typed value must not scatter the children: apply on Enter, focus loss or a step.
    _insp_topo_scale->setKeyboardTracking(false);
    _insp_topo_scale->setMaximumWidth(90);
    _insp_topo_scale->setToolTip(TOPO_SCALE_TIP);
    _insp_topo_slider = new QSlider(Qt::Horizontal);
    _insp_topo_slider->setObjectName("insp_topo_slider");
    _insp_topo_slider->setRange(0, TOPO_SCALE_SLIDER_MAX);
    _insp_topo_slider->setTickInterval(TOPO_SCALE_STEPS_PER_DECADE);
    _insp_topo_slider->setTickPosition(QSlider::TicksBelow);
    _insp_topo_slider->setToolTip(TOPO_SCALE_TIP);
    auto* one_to_one = new QPushButton("1:1");
    one_to_one->setObjectName("insp_topo_one");
    one_to_one->setMaximumWidth(34);
    one_to_one->setToolTip(ONE_TO_ONE_TIP);
    auto* ortavo = new QPushButton("Ortavo");
    ortavo->setObjectName("insp_topo_ortavo");
    ortavo->setMaximumWidth(44);
    ortavo->setToolTip(ORTAVO_TIP);
    layout->addWidget(_insp_topo_scale);
    // The stretch factor gives spare width to the slider; the box and both buttons have a maximum
    // width.
    layout->addWidget(_insp_topo_slider, 1);
    layout->addWidget(one_to_one);
    layout->addWidget(ortavo);
    // The preset goes to the handler and not through setValue on the box, which would round it to
    // six decimals.
    connect(one_to_one, &QPushButton::clicked, this, [this] {
        _guarded("topo scale", [this] { _on_insp_topo_scale_preset(DEFAULT_TOPO_SCALE); });
    });
    connect(ortavo, &QPushButton::clicked, this, [this] {
        _guarded("topo scale", [this] { _on_insp_topo_scale_preset(TOPO_SCALE_ORTAVO); });
    });
    return row;
}

// Ties each widget to its handler. Most of these signals also fire when code sets a value, not
// just the user, so code that fills the widgets must block them.
void MainWindow::_connect_inspector() {
    for (std::size_t triple = 0; triple < _insp_triples.size(); ++triple)
        for (std::size_t axis = 0; axis < 3; ++axis)
            connect(_insp_triples[triple][axis], &QDoubleSpinBox::valueChanged, this,
                    [this, triple, axis] {
                        // The outer lambda copies triple and axis because the loop variables are
                        // gone when the signal arrives. The inner one only borrows them, so
                        // _guarded has to run it before returning.
                        _guarded("inspector", [&] { _on_insp_triple_changed(triple, axis); });
                    });
    connect(_insp_lock_scale, &QCheckBox::toggled, this,
            _guard("scale lock", &MainWindow::_on_insp_lock_scale));

    // These two boxes need nothing beyond storing the value. Geometry and topology have handlers
    // of their own, for the mesh id and the hint about distant children.
    const std::array<std::pair<QComboBox*, std::int64_t Node::*>, 2> field_combos{{
        {_insp_rotation_mode, &Node::rotation_mode},
        {_insp_facet, &Node::subspace},
    }};
    for (const auto& [box, field] : field_combos)
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, field](int index) {
            _guarded("inspector", [&] { _on_insp_field_combo(box, index, field); });
        });
    connect(_insp_geometry, &QComboBox::currentIndexChanged, this,
            _guard("geometry", &MainWindow::_on_insp_geometry_changed));
    connect(_insp_topology, &QComboBox::currentIndexChanged, this,
            _guard("topology", &MainWindow::_on_insp_topology_changed));
    // With keyboard tracking off, this fires once an entry is finished and not for every digit.
    connect(_insp_topo_scale, &QDoubleSpinBox::valueChanged, this,
            _guard("topo scale", &MainWindow::_on_insp_topo_scale_changed));
    // A slider move sets the box, the box's signal writes the nodes, and that handler moves the
    // slider with its signals blocked, which ends the loop.
    connect(_insp_topo_slider, &QSlider::valueChanged, this,
            _guard("topo scale", &MainWindow::_on_insp_topo_slider_moved));

    connect(_insp_ratio, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        _guarded("ratio", [&] {
            // The redraw depends on the result, so an edit with nothing selected costs nothing
            // more.
            if (_edit_selection([value](Node& node) { node.ratio = value; }))
                viewport_->scene_invalidate();
        });
    });
    connect(_insp_texture, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        _guarded("texture", [&] {
            // The box holds whole numbers from 0 to 9999 only.
            const auto id = static_cast<std::int64_t>(value);
            // One id goes to every selected node, replacing whatever different textures they had.
            if (_edit_selection([id](Node& node) { node.texture_id = id; }))
                viewport_->scene_invalidate();
        });
    });

    connect(_insp_palette, &QComboBox::currentIndexChanged, this,
            _guard("palette", &MainWindow::_on_insp_palette_changed));
    connect(_insp_color_index, &QSpinBox::valueChanged, this,
            _guard("color index", &MainWindow::_on_insp_color_index_changed));
    // The lambda drops the checked flag that clicked carries, since the handler takes no argument.
    connect(_insp_color, &QPushButton::clicked, this,
            [this] { _guarded("color", [this] { _on_insp_color_clicked(); }); });
    // textChanged also reports setText, unlike textEdited, so showing another node's text needs
    // the blockers in _fill_inspector.
    connect(_insp_text, &QLineEdit::textChanged, this,
            _guard("tag text", &MainWindow::_on_insp_text_changed));
    // clicked comes from user action and not from setCheckState or setTristate, so the handler can
    // adjust the box without calling itself again.
    connect(_insp_show_text, &QCheckBox::clicked, this,
            [this] { _guarded("show text", [this] { _on_insp_show_text_clicked(); }); });
    // Each keystroke stores the link as it stands, so a half-typed address is already in the nodes
    // before editing ends.
    connect(_insp_link, &QLineEdit::textChanged, this,
            _guard("link", &MainWindow::_on_insp_link_changed));
}

}  // namespace solvane
