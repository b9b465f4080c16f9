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
#include <tuple>

#include "core/records/color_palette.h"
#include "core/spatial/topology.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/color_swatch.h"
#include "gl/common/command_context.h"
#include "gl/window/inspector_fields.h"
#include "gl/window/inspector_panel.h"
#include "gl/common/text_lines.h"
#include "gl/common/topo_scale_ui.h"

namespace solvane {

namespace {

// The rate tips are plain literals because triple_tip either returns one alone or, for the z
// rotation rate, joins two of them into one text.
const char* const TRANSLATE_RATE_TIP =
    "Position delta applied every cycle (Ortavo convention: nominally 60 cycles/second). "
    "Nonzero values keep this node moving continuously in the viewport.";
const char* const ROTATE_RATE_TIP =
    "Degrees added every cycle (nominally 60 cycles/second). Spins this node continuously about "
    "the corresponding axis.";
// Shown on the z box of the rotation rate only; the x and y boxes get ROTATE_RATE_TIP by itself.
const char* const ROTATE_RATE_Z_EXTRA =
    "On a Link set to Prism (Textured) geometry, this field doubles up as texture scroll rate "
    "instead: nonzero values flow the texture along the link (sign sets direction, A-end to "
    "B-end when positive) to indicate directed-graph edge direction.";
const char* const SCALE_RATE_TIP =
    "Scale added every cycle (nominally 60 cycles/second). Rarely useful at nonzero values — the "
    "glyph will continuously grow or shrink without bound.";

// Picks the tooltip of one box by its row and axis. Only the three rate rows have one; position,
// rotation and scale fall to the default and get an empty string, which leaves the box with no tip
// of its own.
QString triple_tip(std::size_t triple, std::size_t axis) {
    switch (triple) {
        case TRIPLE_TRANSLATE_RATE:
            return TRANSLATE_RATE_TIP;
        case TRIPLE_ROTATE_RATE:
            return axis == 2 ? lines({ROTATE_RATE_TIP, ROTATE_RATE_Z_EXTRA}) : ROTATE_RATE_TIP;
        case TRIPLE_SCALE_RATE:
            return SCALE_RATE_TIP;
        default:
            return {};
    }
}

const QString ROTATION_MODE_TIP = lines({
    "Euler XYZ: rotate_x/y/z each rotate about their own named axis (intuitive for hand-posing).",
    "Heading/Tilt/Roll (Ortavo): rotate_y and rotate_z both turn about z, with rotate_x tilting "
    "in between, so rotate_z alone spins a node in place about its aim.",
});

const QString LOCK_SCALE_TIP = lines({
    "Keep the three scale axes tied together.",
    "In these boxes: editing one axis sets all three to the same value.",
    "In Size mode: dragging any handle (or any free-form Size drag)",
    "applies the same factor to all three, so the glyph keeps its",
    "proportions rather than being flattened to a cube.",
});

// Set on the row, its box and its slider alike, so the same help shows wherever the pointer rests;
// the two preset buttons carry tips of their own.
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

const QString ONE_TO_ONE_TIP = lines({
    "Back to 1.0: one translate unit = one world unit.",
    "Every file without a topo_scale column loads as 1.0.",
});

// The arithmetic behind the text: 180 translate units x 1/180 = 1, so the far end of a linear axis
// falls where 180 degrees falls on an angular one.
const QString ORTAVO_TIP = lines({
    "Ortavo convention (0.005556 = 1/180): a linear axis",
    "spans this glyph's own extent, so translate 180 reaches the edge",
    "of a cube facet just as 180 degrees of longitude reaches the far",
    "side of a sphere.",
    "This is the setting at which switching between an angular and a",
    "linear topology leaves the children roughly where they were.",
});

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

// Makes a box without a parent, so the caller must put it in a layout, which hands it to the
// widget that owns the layout. Keyboard tracking stays at Qt's default, so valueChanged fires
// while a number is still being typed; the topo scale box turns that off for itself.
QDoubleSpinBox* real_box(const QString& name, double minimum, double maximum, int decimals,
                         double step) {
    auto* box = new QDoubleSpinBox;
    // More than a label: the edit handlers pass this name as the gesture that joins successive
    // changes of one box, so two boxes must not share a name.
    box->setObjectName(name);
    box->setDecimals(decimals);  // before the range: the range is rounded to the decimals
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    return box;
}

// Makes an empty, unparented combo. Callers give each entry its id as qlonglong item data, the
// type select_data searches for, so the code depends on the data and not on an entry's position.
QComboBox* combo(const QString& name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    return box;
}

}  // namespace

// Keeps references to the document, the selection and the command context without owning them, so
// all three must outlive the panel. Nothing is filled here: the panel stays disabled until the
// selection reports a change.
InspectorPanel::InspectorPanel(SceneDocument& document, Selection& selection, Viewport* viewport,
                               const CommandContext& context, QWidget* parent)
    : QGroupBox("Selected Node", parent),
      document_(document),
      selection_(selection),
      viewport_(viewport),
      context_(context) {
    // Building must come before connecting. The widget pointers are null until _build has run, and
    // filling a combo or setting a range that excludes zero already emits change signals, which
    // would otherwise reach the edit handlers.
    _build();
    _connect_inspector();
    connect(&selection_, &Selection::changed, this,
            context_.guard("inspector", [this] { _refresh_from_selection(); }));
    // The panel's own edits come back through this signal too; _on_document_changed drops them
    // while editing_ is set.
    connect(&document_, &SceneDocument::changed, this,
            context_.guard("inspector",
                           [this](const DocumentChange& change) { _on_document_changed(change); }));
}

void InspectorPanel::_build() {
    setObjectName("insp_group");
    // Nothing is selected yet. Widgets added below inherit the disabled state, and
    // _refresh_inspector or _refresh_inspector_multi enables the whole group at once.
    setEnabled(false);
    // Adding a row makes its widgets descendants of this group. _fill_inspector relies on that: it
    // finds them with findChildren to silence their signals during a fill.
    auto* form = new QFormLayout(this);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);

    // The dashes last only until the first fill. When the selection becomes empty later, the group
    // is disabled but the labels keep the last node's values.
    id_label_ = new QLabel("—");
    id_label_->setObjectName("insp_id");
    type_label_ = new QLabel("—");
    type_label_->setObjectName("insp_type");
    parent_label_ = new QLabel("—");
    parent_label_->setObjectName("insp_parent");
    form->addRow("ID:", id_label_);
    form->addRow("Type:", type_label_);
    form->addRow("Parent:", parent_label_);

    // This list sets the order on screen, each value followed by its rate. All six rows must be
    // named: filling and connecting go through every entry of triples_, and a row left out would
    // leave null pointers there.
    for (std::size_t triple : {TRIPLE_POS, TRIPLE_TRANSLATE_RATE, TRIPLE_ROTATE, TRIPLE_ROTATE_RATE,
                               TRIPLE_SCALE, TRIPLE_SCALE_RATE}) {
        form->addRow(INSPECTOR_TRIPLES[triple].label, _build_inspector_triple(triple));
        // The mode decides how the three rotation angles are read, so its row follows the rotation
        // rows instead of the scale rows.
        if (triple == TRIPLE_ROTATE_RATE) {
            rotation_mode_ = combo("insp_rotation_mode");
            rotation_mode_->addItem("Euler XYZ", qlonglong{ROTATION_MODE_EULER_XYZ});
            rotation_mode_->addItem("Heading/Tilt/Roll (Ortavo)",
                                    qlonglong{ROTATION_MODE_HEADING_TILT_ROLL});
            rotation_mode_->setToolTip(ROTATION_MODE_TIP);
            form->addRow("Rotation Mode:", rotation_mode_);
        }
    }
    // The lock belongs to the panel and not to a node: no fill sets it, so it keeps its state from
    // one selection to the next. _on_insp_triple_changed reads it when a scale box changes.
    lock_scale_ = new QCheckBox("Lock X/Y/Z together");
    lock_scale_->setObjectName("insp_lock_scale");
    lock_scale_->setToolTip(LOCK_SCALE_TIP);
    form->addRow(lock_scale_);

    // Imported meshes get entries of their own, carrying their mesh ids.
    geometry_ = combo("insp_geometry");
    // Skipping GEO_MESH means an entry's position need not equal its geometry id, so lookups go
    // through _geo_combo_index. These entries carry no mesh id, and choosing one therefore leaves
    // the node's mesh_id as it was.
    for (int geometry = 0; geometry < GEO_COUNT; ++geometry)
        if (geometry != GEO_MESH)
            geometry_->addItem(
                QString::fromUtf8(GEO_LABELS[geometry].data(), GEO_LABELS[geometry].size()),
                qlonglong{geometry});
    form->addRow("Geometry:", geometry_);

    topology_ = combo("insp_topology");
    // The loop counter is both the index into the labels and the stored id, so the label table
    // must stay in id order. The length is passed along with the data, so a label needs no
    // terminating zero.
    for (int topo = 0; topo < TOPO_COUNT; ++topo)
        topology_->addItem(QString::fromUtf8(TOPO_LABELS[topo].data(), TOPO_LABELS[topo].size()),
                           qlonglong{topo});
    form->addRow("Topology:", topology_);
    form->addRow("Topo Scale:", _build_topo_scale_row());

    facet_ = combo("insp_facet");
    // Faces are numbered from zero in the text, the same number that is stored in the node's
    // subspace. A node whose subspace has no entry shows the first face, but is not changed by
    // that.
    for (int face = 0; face < CUBE_FACE_COUNT; ++face)
        facet_->addItem(QString("%1: %2").arg(face).arg(QString::fromUtf8(
                            CUBE_FACE_NAMES[face].data(), CUBE_FACE_NAMES[face].size())),
                        qlonglong{face});
    facet_->setToolTip(
        "Which cube face this node sits on, when its PARENT uses the Cube or Zcube topology "
        "(ignored otherwise).");
    form->addRow("Facet:", facet_);

    // The range limits what can be entered, not what a node may hold. A node with ratio 0 shows
    // 0.010 here and keeps its 0 until the box is edited, because filling is done with signals
    // blocked.
    ratio_ = real_box("insp_ratio", 0.01, 10.0, 3, 0.01);
    ratio_->setToolTip(RATIO_TIP);
    form->addRow("Ratio:", ratio_);
    // Zero decimals make this a whole-number box, which is why its handler can cast the value to
    // an integer without losing anything.
    texture_ = real_box("insp_texture", 0.0, 9999.0, 0, 1.0);
    texture_->setToolTip(
        "Ortavo texture_id: 0 = none, 1 = first image in texture folder (sorted alphanumerically), "
        "2 = second, etc.");
    form->addRow("Texture ID:", texture_);

    palette_ = combo("insp_palette");
    for (int palette = 0; palette < PALETTE_COUNT; ++palette)
        palette_->addItem(
            QString::fromUtf8(PALETTE_LABELS[palette].data(), PALETTE_LABELS[palette].size()),
            qlonglong{palette});
    palette_->setToolTip(
        "Color palette used by the =/- and Alt+=/Alt+- cycle keys. Changing this re-resolves the "
        "node's color from the new palette at the current Color Index.");
    form->addRow("Palette:", palette_);
    color_index_ = new QSpinBox;
    color_index_->setObjectName("insp_color_index");
    // Only a starting range: _fill_palette_row sets the maximum to the palette's index count less
    // one on each fill and after a palette change.
    color_index_->setRange(0, 127);
    color_index_->setToolTip(
        "Index within the active palette (=/- keys step this). Immediately resolves to a literal "
        "color_r/g/b — opening the Color picker below then overrides that until you cycle again.");
    form->addRow("Color Index:", color_index_);
    color_ = new_color_swatch();
    color_->setObjectName("insp_color");
    form->addRow("Color:", color_);

    text_ = new QLineEdit;
    text_->setObjectName("insp_text");
    text_->setPlaceholderText("Tag label text…");
    text_->setToolTip("Text label shown near node in 3D view  [T toggles display]");
    form->addRow("Tag Text:", text_);
    // Starts as a two-state box. _fill_show_text adds the third state while the selected nodes
    // disagree, and a click removes it again.
    show_text_ = new QCheckBox("Always Show Text");
    show_text_->setObjectName("insp_show_text");
    show_text_->setToolTip(SHOW_TEXT_TIP);
    form->addRow(show_text_);
    link_ = new QLineEdit;
    link_->setObjectName("insp_link");
    link_->setPlaceholderText("URL or file path  (U key opens)");
    link_->setToolTip(LINK_TIP);
    form->addRow("Link:", link_);
}

// Builds the x, y and z boxes of one row from its INSPECTOR_TRIPLES entry and stores them in
// triples_ under the same index. The returned row has no parent; the form takes it over in addRow.
QWidget* InspectorPanel::_build_inspector_triple(std::size_t triple) {
    // The header writes the number of rows as a literal 6. This stops the build if the table grows
    // or shrinks without it, since both are indexed by the same number.
    static_assert(std::tuple_size_v<decltype(triples_)> == INSPECTOR_TRIPLES.size());
    const InspectorTriple& spec = INSPECTOR_TRIPLES[triple];
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    std::array<QDoubleSpinBox*, 3> boxes{};
    for (std::size_t axis = 0; axis < boxes.size(); ++axis) {
        // The axis number picks a letter from the literal, so axis 1 gives the suffix "_y". Each
        // axis thus has its own gesture name, and edits of x and y do not merge into one undo
        // entry.
        const QString name = QString(spec.name) + "_" + QChar("xyz"[axis]);
        boxes[axis] = real_box(name, spec.minimum, spec.maximum, spec.decimals, spec.step);
        // With wrapping on, a step past one end of the range continues from the other end.
        boxes[axis]->setWrapping(spec.wrapping);
        boxes[axis]->setToolTip(triple_tip(triple, axis));
        layout->addWidget(boxes[axis]);
    }
    triples_[triple] = boxes;
    return row;
}

// Joins a box, a slider and two presets over one value. The slider only sets the box, and the
// box's signal edits the nodes; the box then moves the slider with its signals blocked, so the two
// cannot call each other in a loop.
QWidget* InspectorPanel::_build_topo_scale_row() {
    auto* row = new QWidget;
    row->setToolTip(TOPO_SCALE_TIP);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    topo_scale_ = real_box("insp_topo_scale", TOPO_SCALE_MIN, TOPO_SCALE_MAX, 6, 0.1);
    // The step follows the size of the value, which matters for small scales. From 0.005556 a
    // fixed step of 0.1 would jump to 0.105556, nineteen times as much; the adaptive step there is
    // 0.0001.
    topo_scale_->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    // A half-typed value must not scatter the children: apply on Enter, focus loss or a step.
    topo_scale_->setKeyboardTracking(false);
    topo_scale_->setMaximumWidth(90);
    topo_scale_->setToolTip(TOPO_SCALE_TIP);
    topo_slider_ = new QSlider(Qt::Horizontal);
    topo_slider_->setObjectName("insp_topo_slider");
    // Slider positions are whole numbers, not scales; topo_scale_to_slider and
    // slider_to_topo_scale convert between the two.
    topo_slider_->setRange(0, TOPO_SCALE_SLIDER_MAX);
    topo_slider_->setTickInterval(TOPO_SCALE_STEPS_PER_DECADE);
    topo_slider_->setTickPosition(QSlider::TicksBelow);
    topo_slider_->setToolTip(TOPO_SCALE_TIP);
    auto* one_to_one = new QPushButton("1:1");
    one_to_one->setObjectName("insp_topo_one");
    one_to_one->setMaximumWidth(34);
    one_to_one->setToolTip(ONE_TO_ONE_TIP);
    auto* ortavo = new QPushButton("Ortavo");
    ortavo->setObjectName("insp_topo_ortavo");
    ortavo->setMaximumWidth(44);
    ortavo->setToolTip(ORTAVO_TIP);
    layout->addWidget(topo_scale_);
    // The only stretch in the row: the slider takes up the spare width while the box and the
    // buttons are capped.
    layout->addWidget(topo_slider_, 1);
    layout->addWidget(one_to_one);
    layout->addWidget(ortavo);
    // The preset buttons are connected here because they are locals, with no member through which
    // _connect_inspector could reach them. Their handler writes the nodes directly and refills the
    // box afterwards, so the box's rounding never touches the stored value.
    connect(one_to_one, &QPushButton::clicked, this, context_.guard("topo scale", [this] {
        _on_insp_topo_scale_preset(DEFAULT_TOPO_SCALE);
    }));
    connect(ortavo, &QPushButton::clicked, this, context_.guard("topo scale", [this] {
        _on_insp_topo_scale_preset(TOPO_SCALE_ORTAVO);
    }));
    return row;
}

// Every box is one undo entry from its first change until it is committed (Enter, focus
// leaving it); every combo, button and check box change is one entry of its own.
void InspectorPanel::_connect_inspector() {
    // One handler serves every box that edits under a gesture name. Without it, a second visit to
    // the same box could still join the undo entry of the first.
    const auto commit = context_.guard("inspector", [this] { document_.end_gesture(); });
    for (std::size_t triple = 0; triple < triples_.size(); ++triple)
        for (std::size_t axis = 0; axis < 3; ++axis) {
            QDoubleSpinBox* box = triples_[triple][axis];
            // The new value is not passed on, because the handler needs all three boxes: a single
            // node stores the whole triple, and a locked scale copies the edited box to the other
            // two.
            connect(box, &QDoubleSpinBox::valueChanged, this,
                    context_.guard("inspector", [this, triple, axis] {
                        _on_insp_triple_changed(triple, axis);
                    }));
            connect(box, &QDoubleSpinBox::editingFinished, this, commit);
        }
    // Changes no node. It tells the viewport whether size drags scale uniformly, and the scale
    // boxes read the check box for themselves.
    connect(lock_scale_, &QCheckBox::toggled, this,
            context_.guard("scale lock", [this](bool on) { _on_insp_lock_scale(on); }));

    // These two combos do nothing but write one integer field, so they share a handler. Geometry,
    // topology and palette have handlers of their own because a choice there does more than that.
    const std::array<std::tuple<QComboBox*, std::int64_t Node::*, const char*>, 2> field_combos{{
        {rotation_mode_, &Node::rotation_mode, "Change Rotation Mode"},
        {facet_, &Node::subspace, "Change Facet"},
    }};
    // The captures are copies because the handlers outlive both the loop and the local table; the
    // copied label pointer stays valid since it points to a string literal.
    for (const auto& [box, field, label] : field_combos)
        connect(box, &QComboBox::currentIndexChanged, this,
                context_.guard("inspector", [this, box, field, label](int index) {
                    _on_insp_field_combo(box, index, field, label);
                }));
    connect(geometry_, &QComboBox::currentIndexChanged, this,
            context_.guard("geometry", [this](int index) { _on_insp_geometry_changed(index); }));
    // Has its own handler because, after the edit, the selected nodes are also passed to
    // hint_scattered_children.
    connect(topology_, &QComboBox::currentIndexChanged, this,
            context_.guard("topology", [this](int index) { _on_insp_topology_changed(index); }));
    // No editingFinished connection is needed here: these edits carry no gesture name, and with
    // keyboard tracking off a typed number arrives once, complete.
    connect(
        topo_scale_, &QDoubleSpinBox::valueChanged, this,
        context_.guard("topo scale", [this](double value) { _on_insp_topo_scale_changed(value); }));
    // A move that leaves the box at the same rounded value emits nothing from the box, and so
    // edits nothing.
    connect(topo_slider_, &QSlider::valueChanged, this,
            context_.guard("topo scale",
                           [this](int position) { _on_insp_topo_slider_moved(position); }));

    connect(ratio_, &QDoubleSpinBox::valueChanged, this,
            context_.guard("ratio", [this](double value) {
                // Every selected node takes the same ratio. The object name as gesture joins the
                // changes made while typing, until commit ends them.
                _edit_selection([value](Node& node) { node.ratio = value; }, EditKind::Placement,
                                "Change Ratio", ratio_->objectName());
            }));
    connect(ratio_, &QDoubleSpinBox::editingFinished, this, commit);
    connect(texture_, &QDoubleSpinBox::valueChanged, this,
            context_.guard("texture", [this](double value) {
                // The box holds whole numbers from 0 to 9999 only.
                const auto id = static_cast<std::int64_t>(value);
                _edit_selection([id](Node& node) { node.texture_id = id; }, EditKind::Look,
                                "Change Texture", texture_->objectName());
            }));
    connect(texture_, &QDoubleSpinBox::editingFinished, this, commit);

    connect(palette_, &QComboBox::currentIndexChanged, this,
            context_.guard("palette", [this](int index) { _on_insp_palette_changed(index); }));
    // Lowering the box's maximum can change its value and so emit this signal. _fill_palette_row
    // blocks it, otherwise showing another node or palette would be written back as an edit of the
    // color index.
    connect(
        color_index_, &QSpinBox::valueChanged, this,
        context_.guard("color index", [this](int value) { _on_insp_color_index_changed(value); }));
    connect(color_index_, &QSpinBox::editingFinished, this, commit);
    connect(color_, &QPushButton::clicked, this,
            context_.guard("color", [this] { _on_insp_color_clicked(); }));
    // textChanged also fires when the program sets the text, so a fill has to block it. Each
    // keystroke writes to the nodes at once, joined under the box's name until commit.
    connect(
        text_, &QLineEdit::textChanged, this,
        context_.guard("tag text", [this](const QString& text) { _on_insp_text_changed(text); }));
    connect(text_, &QLineEdit::editingFinished, this, commit);
    // clicked and not toggled: it fires for the user's click but not for setCheckState, and the
    // handler then reads the state the click has led to.
    connect(show_text_, &QCheckBox::clicked, this,
            context_.guard("show text", [this] { _on_insp_show_text_clicked(); }));
    connect(link_, &QLineEdit::textChanged, this,
            context_.guard("link", [this](const QString& link) { _on_insp_link_changed(link); }));
    connect(link_, &QLineEdit::editingFinished, this, commit);
}

}  // namespace solvane
