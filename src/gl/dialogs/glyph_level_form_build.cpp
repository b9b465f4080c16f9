// The Composer's level form: its widgets, filled from the level, and their connections.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <span>

#include "core/spatial/topology.h"
#include "gl/common/bold_label.h"
#include "gl/dialogs/composer_levels.h"
#include "gl/dialogs/glyph_level_form.h"
#include "gl/common/command_context.h"
#include "gl/common/topo_scale_ui.h"

namespace solvane {

namespace {

// The count box stops here, and _build() clamps the stored count to the same limit, so a level
// holding 500 shows 200.
constexpr int MAX_COUNT = 200;
constexpr int TOPO_SCALE_BOX_WIDTH = 110;
constexpr std::array<const char*, 3> AXES = {"x", "y", "z"};

// Makes a box without a parent; the layout it is added to hands it to a widget that then owns it.
// A later setValue() clamps to the range and rounds to the decimals. With two decimals a minimum
// of 0.001 would become 0, so boxes with such small values pass three or more.
QDoubleSpinBox* real_box(const QString& name, double minimum, double maximum, double step,
                         int decimals = 2) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(name);
    box->setDecimals(decimals);  // first: the range is rounded to the decimals
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    return box;
}

QSpinBox* whole_box(const QString& name, int minimum, int maximum) {
    auto* box = new QSpinBox;
    box->setObjectName(name);
    box->setRange(minimum, maximum);
    return box;
}

QPushButton* swatch(const QString& name, const Rgba& colour) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    paint_swatch(button, colour);
    return button;
}

// Selects the entry holding `id`; an id the list lacks (a mesh, an id of a newer version) gets
// an entry of its own, so that writing the form back keeps it.
void select_id(QComboBox* combo, std::int64_t id, const QString& unknown_text) {
    // findData() gives -1 for an id the list lacks. addItem() appends, so the new entry sits at
    // count() - 1 and the earlier indexes stay valid.
    int index = combo->findData(qlonglong{id});
    if (index < 0) {
        combo->addItem(unknown_text, qlonglong{id});
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

}  // namespace

void paint_swatch(QPushButton* swatch, const Rgba& colour) {
    swatch->setStyleSheet(QString("background-color: rgba(%1,%2,%3,%4); border: 1px solid #555; "
                                  "border-radius: 3px; min-width: 60px;")
                              .arg(colour.r)
                              .arg(colour.g)
                              .arg(colour.b)
                              .arg(colour.a));
}

// The colours go into state_ first because the swatches are painted from it. The groups follow,
// and the two refreshes come last because they need the finished controls. This has to run before
// _connect(), which reads the pointers set here.
void GlyphLevelForm::_build() {
    const LevelSpec& level = spec();
    state_.color_start = level.color_start;
    // A level without a gradient puts the standard end colour back, so the previous level's end
    // colour does not carry over. The link colours below do carry over: each is replaced only when
    // this level has one.
    state_.color_end = level.color_end.value_or(Rgba{80, 200, 180, 255});
    if (level.link_color_start) state_.link_start = *level.link_color_start;
    if (level.link_color_end) state_.link_end = *level.link_color_end;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bold_label(
        level_ == 0 ? QString("Root placement")
                    : QString("Level %1 — children of Level %2").arg(level_).arg(level_ - 1)));

    auto* form = new QFormLayout;
    count_ = whole_box("composer_count", 1, MAX_COUNT);
    // The clamp runs on the 64-bit count before the cast to int; casting first could turn a huge
    // count into a small or negative one. A count of 0 shows as 1.
    count_->setValue(static_cast<int>(std::clamp<std::int64_t>(level.count, 1, MAX_COUNT)));
    form->addRow("Count:", count_);

    geometry_ = new QComboBox;
    geometry_->setObjectName("composer_geometry");
    for (std::int64_t geometry = 0; geometry < GEO_COUNT; ++geometry)
        if (geometry != GEO_MESH) geometry_->addItem(geometry_name(geometry), qlonglong{geometry});
    select_id(geometry_, level.geometry, geometry_name(level.geometry));
    form->addRow("Geometry:", geometry_);

    topology_ = new QComboBox;
    topology_->setObjectName("composer_topology");
    for (std::int64_t topo = 0; topo < TOPO_COUNT; ++topo)
        topology_->addItem(topology_name(topo), qlonglong{topo});
    select_id(topology_, level.topo, topology_name(level.topo));
    topology_->setToolTip("Topology of THIS node — determines how its children are placed.");
    form->addRow("Topology\n(child layout):", topology_);

    ratio_ = real_box("composer_ratio", 0.01, 2.0, 0.05, 3);
    ratio_->setValue(level.ratio);
    form->addRow("Ratio:", ratio_);
    _build_topo_scale_rows(form);
    layout->addLayout(form);

    layout->addWidget(_build_placement());
    layout->addWidget(_build_transform());
    layout->addWidget(_build_color());
    // The root has no parent, so it gets no link group: link_ and the other link pointers stay
    // null, and _connect() stops before them.
    if (level_ > 0) layout->addWidget(_build_link());
    layout->addStretch();

    refresh_topo_scale_row();
    _refresh_enabled();
}

// Only the Auto box is filled here. The scale box, the slider and the note get their content from
// refresh_topo_scale_row() at the end of _build(), so the first display and later ones come from
// one place.
void GlyphLevelForm::_build_topo_scale_rows(QFormLayout* form) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    topo_scale_ = real_box("composer_topo_scale", TOPO_SCALE_MIN, TOPO_SCALE_MAX, 0.1, 6);
    // The step follows the value instead of staying at 0.1: it is one power of ten below it, so an
    // arrow adds 0.001 at 0.05 and 0.1 at 5.
    topo_scale_->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    // A value counts once typing is done, not at every keystroke.
    topo_scale_->setKeyboardTracking(false);
    topo_scale_->setFixedWidth(TOPO_SCALE_BOX_WIDTH);
    topo_slider_ = new QSlider(Qt::Horizontal);
    topo_slider_->setObjectName("composer_topo_slider");
    topo_slider_->setRange(0, TOPO_SCALE_SLIDER_MAX);
    topo_slider_->setTickInterval(TOPO_SCALE_STEPS_PER_DECADE);
    topo_slider_->setTickPosition(QSlider::TicksBelow);
    auto* one_to_one = new QPushButton("1:1");
    auto* ortavo = new QPushButton("Ortavo");
    line->addWidget(topo_scale_);
    line->addWidget(topo_slider_, 1);
    line->addWidget(one_to_one);
    line->addWidget(ortavo);
    form->addRow("Topo Scale:", row);
    // These two buttons are local and have no member pointer, so _connect() cannot reach them and
    // they are connected on the spot.
    connect(one_to_one, &QPushButton::clicked, this,
            [this] { _on_topo_scale_preset(DEFAULT_TOPO_SCALE); });
    connect(ortavo, &QPushButton::clicked, this,
            [this] { _on_topo_scale_preset(TOPO_SCALE_ORTAVO); });

    auto* under = new QWidget;
    auto* under_line = new QHBoxLayout(under);
    under_line->setContentsMargins(0, 0, 0, 0);
    topo_auto_ = new QCheckBox("Auto");
    topo_auto_->setObjectName("composer_topo_auto");
    topo_auto_->setChecked(spec().topo_scale_auto);
    topo_note_ = new QLabel;
    topo_note_->setObjectName("composer_topo_note");
    topo_note_->setStyleSheet("color: gray;");
    topo_note_->setWordWrap(true);
    under_line->addWidget(topo_auto_);
    under_line->addWidget(topo_note_, 1);
    form->addRow("", under);
}

// Builds one panel for each mode the level offers and fills all of them, not just the chosen
// mode's, so a switch of mode shows the level's stored values. Controls of modes not offered stay
// null, and code that uses them must test for that, as _connect() does.
QGroupBox* GlyphLevelForm::_build_placement() {
    const LevelSpec& level = spec();
    auto* group = new QGroupBox("Placement");
    auto* layout = new QVBoxLayout(group);
    mode_ = new QComboBox;
    mode_->setObjectName("composer_mode");
    layout->addWidget(mode_);

    // The two mode lists can differ in length and so in type; converting both to a span gives the
    // conditional one type and the loop one form.
    const std::span<const DistModeChoice> allowed =
        level_ == 0 ? std::span<const DistModeChoice>(ROOT_DIST_MODES)
                    : std::span<const DistModeChoice>(NONROOT_DIST_MODES);
    for (const DistModeChoice& choice : allowed) {
        // The mode's text serves three times: as the entry's data, which findData() compares
        // below, in the panel's object name, and as the key in mode_panels_. All three have to
        // stay the same text.
        const QString mode = QString::fromUtf8(choice.mode.data(), choice.mode.size());
        mode_->addItem(QString::fromUtf8(choice.label.data(), choice.label.size()), mode);
        auto* panel = new QWidget;
        panel->setObjectName("composer_panel_" + mode);
        auto* form = new QFormLayout(panel);
        form->setContentsMargins(0, 0, 0, 0);
        if (choice.mode == DIST_MODE_ANGULAR) {
            tilt_ = real_box("composer_tilt", -360.0, 360.0, 5.0);
            tilt_->setValue(level.dist_tilt);
            altitude_ = real_box("composer_altitude", -100.0, 100.0, 0.1);
            altitude_->setValue(level.dist_tz);
            form->addRow("Tilt / Latitude Y:", tilt_);
            form->addRow("Altitude Offset Z:", altitude_);
        } else if (choice.mode == DIST_MODE_LINEAR) {
            step_ = real_box("composer_step", 0.01, 500.0, 0.5);
            step_->setValue(level.dist_step);
            axis_ = new QComboBox;
            axis_->setObjectName("composer_axis");
            axis_->addItems({"X", "Y", "Z"});
            // Any axis other than X and Y is Z.
            axis_->setCurrentIndex(level.dist_axis == 0 ? 0 : level.dist_axis == 1 ? 1 : 2);
            form->addRow("Step:", step_);
            form->addRow("Axis:", axis_);
        } else if (choice.mode == DIST_MODE_CIRCULAR) {
            radius_ = real_box("composer_radius", 0.01, 500.0, 0.5);
            radius_->setValue(level.dist_radius);
            form->addRow("Radius:", radius_);
        } else if (choice.mode == DIST_MODE_GRID) {
            columns_ = whole_box("composer_columns", 1, 50);
            columns_->setValue(
                static_cast<int>(std::clamp<std::int64_t>(level.dist_grid_cols, 1, 50)));
            spacing_x_ = real_box("composer_spacing_x", 0.01, 500.0, 0.5);
            spacing_x_->setValue(level.dist_grid_sx);
            spacing_y_ = real_box("composer_spacing_y", 0.01, 500.0, 0.5);
            spacing_y_->setValue(level.dist_grid_sy);
            form->addRow("Columns:", columns_);
            form->addRow("Spacing X:", spacing_x_);
            form->addRow("Spacing Y:", spacing_y_);
        } else if (choice.mode == DIST_MODE_RANDOM) {
            bounds_ = real_box("composer_bounds", 0.1, 1000.0, 1.0);
            bounds_->setValue(level.dist_bounds);
            form->addRow("Bounds (±):", bounds_);
        }
        mode_panels_.emplace(mode.toStdString(), panel);
        layout->addWidget(panel);
    }
    // A mode this level does not offer shows (and is written back as) the first it does.
    const int stored = mode_->findData(QString::fromStdString(level.dist_mode));
    mode_->setCurrentIndex(std::max(stored, 0));
    // Called directly because the mode box is not connected yet, and its handler would return
    // while loading_ is set. Without the call the panels would not be matched to the selected
    // mode.
    _on_mode_changed();
    return group;
}

QGroupBox* GlyphLevelForm::_build_transform() {
    const LevelSpec& level = spec();
    auto* group = new QGroupBox("Transform");
    auto* form = new QFormLayout(group);
    const std::array<double, 3> scales{level.scale_x, level.scale_y, level.scale_z};
    const std::array<double, 3> rotations{level.rotate_x, level.rotate_y, level.rotate_z};
    for (std::size_t a = 0; a < 3; ++a) {
        // Three decimals: a template may scale a level down to 0.001.
        scales_[a] = real_box(QString("composer_scale_%1").arg(AXES[a]), 0.001, 100.0, 0.1, 3);
        scales_[a]->setValue(scales[a]);
        form->addRow(QString("Scale %1:").arg(QChar(AXES[a][0]).toUpper()), scales_[a]);
    }
    lock_ = new QCheckBox("Lock X/Y/Z");
    lock_->setObjectName("composer_lock");
    // The lock comes from state_, not from the level, so it stays as the user left it when a form
    // for another level is built on the same state.
    lock_->setChecked(state_.scale_lock);
    form->addRow(lock_);
    for (std::size_t a = 0; a < 3; ++a) {
        rotates_[a] = real_box(QString("composer_rotate_%1").arg(AXES[a]), -360.0, 360.0, 5.0, 1);
        rotates_[a]->setValue(rotations[a]);
        form->addRow(QString("Rotate %1:").arg(QChar(AXES[a][0]).toUpper()), rotates_[a]);
    }
    return group;
}

// The swatches show the colours _build() put into state_, while the check box asks the level
// itself: it has a gradient exactly when color_end holds a value. The end swatch shows a colour
// even when the gradient is off.
QGroupBox* GlyphLevelForm::_build_color() {
    auto* group = new QGroupBox("Color");
    auto* form = new QFormLayout(group);
    color_ = swatch("composer_color", state_.color_start);
    gradient_ = new QCheckBox("Enable gradient");
    gradient_->setObjectName("composer_gradient");
    gradient_->setChecked(spec().color_end.has_value());
    gradient_to_ = swatch("composer_gradient_to", state_.color_end);
    form->addRow("Color:", color_);
    form->addRow(gradient_);
    form->addRow("Gradient to:", gradient_to_);
    return group;
}

// The group's own check box says whether the level has a link: it starts checked only when
// link_geo holds a value. Qt disables a checkable group's contents while it is unchecked.
QGroupBox* GlyphLevelForm::_build_link() {
    const LevelSpec& level = spec();
    link_ = new QGroupBox("Link to Parent");
    link_->setObjectName("composer_link");
    link_->setCheckable(true);
    link_->setChecked(level.link_geo.has_value());
    auto* form = new QFormLayout(link_);

    link_geometry_ = new QComboBox;
    link_geometry_->setObjectName("composer_link_geometry");
    for (std::int64_t geometry = 0; geometry < GEO_COUNT; ++geometry)
        if (geometry != GEO_MESH && geometry != GEO_POINT)
            link_geometry_->addItem(geometry_name(geometry), qlonglong{geometry});
    // Without a link the cylinder is preselected. select_id() is not used here: a stored geometry
    // the list lacks adds no entry, and the first one is shown.
    const int preset = link_geometry_->findData(qlonglong{level.link_geo.value_or(GEO_CYLINDER)});
    link_geometry_->setCurrentIndex(std::max(preset, 0));
    link_thickness_ = real_box("composer_link_thickness", 0.01, 10.0, 0.05, 3);
    link_thickness_->setValue(level.link_ratio);
    link_node_color_ = new QCheckBox("Use node color");
    link_node_color_->setObjectName("composer_link_node_color");
    link_node_color_->setChecked(!level.link_color_start.has_value());
    link_color_ = swatch("composer_link_color", state_.link_start);
    link_gradient_ = new QCheckBox("Enable gradient");
    link_gradient_->setObjectName("composer_link_gradient");
    // The end colour counts only when the link has a start colour. With an end but no start, the
    // node colour box is checked and the gradient stays off, so link_node_color_ must be set
    // before this line.
    link_gradient_->setChecked(level.link_color_end.has_value() && !link_node_color_->isChecked());
    link_gradient_to_ = swatch("composer_link_gradient_to", state_.link_end);

    form->addRow("Geometry:", link_geometry_);
    form->addRow("Thickness:", link_thickness_);
    form->addRow(link_node_color_);
    form->addRow("Link color:", link_color_);
    form->addRow(link_gradient_);
    form->addRow("Gradient to:", link_gradient_to_);
    return link_;
}

// Passing the form as context object ends the connection when the form goes. The template is
// defined in this source file, so only code in this file can use it.
template <class Sender, class Signal, class Handler>
void GlyphLevelForm::_on(Sender* sender, Signal signal, Handler handler) {
    connect(sender, signal, this, context_.guard("Glyph Composer", std::move(handler)));
}

// Runs after _build(), since the senders must exist. Most plain value changes share one handler;
// controls that do more than report an edit get their own.
void GlyphLevelForm::_connect() {
    const auto edited = [this] { _edited(); };
    const auto enabled_and_edited = [this] {
        _refresh_enabled();
        _edited();
    };
    _on(count_, &QSpinBox::valueChanged, edited);
    _on(geometry_, &QComboBox::currentIndexChanged, edited);
    // A new topology is announced through its own signal, not through _edited(), and with no
    // method in between, so the loading_ test stands here.
    _on(topology_, &QComboBox::currentIndexChanged, [this] {
        if (!loading_) emit topologyChanged();
    });
    _on(ratio_, &QDoubleSpinBox::valueChanged, edited);
    _on(topo_scale_, &QDoubleSpinBox::valueChanged,
        [this](double value) { _on_topo_scale_entered(value); });
    _on(topo_slider_, &QSlider::valueChanged,
        [this](int position) { _on_topo_slider_moved(position); });
    _on(topo_auto_, &QCheckBox::toggled, [this](bool on) { _on_topo_auto_toggled(on); });
    _on(mode_, &QComboBox::currentIndexChanged, [this] {
        if (loading_) return;
        _on_mode_changed();
        _edited();
    });
    for (QDoubleSpinBox* box : {tilt_, altitude_, step_, radius_, spacing_x_, spacing_y_, bounds_})
        if (box != nullptr) _on(box, &QDoubleSpinBox::valueChanged, edited);
    if (axis_ != nullptr) _on(axis_, &QComboBox::currentIndexChanged, edited);
    if (columns_ != nullptr) _on(columns_, &QSpinBox::valueChanged, edited);
    for (std::size_t a = 0; a < 3; ++a) {
        // The axis index is captured by value, since the loop variable is gone by the time the box
        // changes.
        _on(scales_[a], &QDoubleSpinBox::valueChanged,
            [this, a](double value) { _on_scale_changed(a, value); });
        _on(rotates_[a], &QDoubleSpinBox::valueChanged, edited);
    }
    _on(lock_, &QCheckBox::toggled, [this](bool on) {
        if (loading_) return;
        state_.scale_lock = on;
        _edited();
    });
    // _pick() gets a reference to the colour in state_ along with the swatch that shows it, so
    // each button must name a matching pair. The reference is formed at the click, not now.
    _on(color_, &QPushButton::clicked,
        [this] { _pick(state_.color_start, color_, "Start Color"); });
    _on(gradient_to_, &QPushButton::clicked,
        [this] { _pick(state_.color_end, gradient_to_, "Gradient End Color"); });
    _on(gradient_, &QCheckBox::toggled, enabled_and_edited);
    // Everything below belongs to the link group, which the root lacks. A connection that the root
    // needs too has to go above this line.
    if (link_ == nullptr) return;
    _on(link_, &QGroupBox::toggled, enabled_and_edited);
    _on(link_geometry_, &QComboBox::currentIndexChanged, edited);
    _on(link_thickness_, &QDoubleSpinBox::valueChanged, edited);
    _on(link_node_color_, &QCheckBox::toggled, enabled_and_edited);
    _on(link_gradient_, &QCheckBox::toggled, enabled_and_edited);
    _on(link_color_, &QPushButton::clicked,
        [this] { _pick(state_.link_start, link_color_, "Link Color"); });
    _on(link_gradient_to_, &QPushButton::clicked,
        [this] { _pick(state_.link_end, link_gradient_to_, "Link Gradient End Color"); });
}

}  // namespace solvane
