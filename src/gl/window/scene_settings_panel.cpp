// The World row's settings: the Scene Settings group, the colour and tag rows of the Display group,
// and the B and 8 keys.
#include "gl/window/scene_settings_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "core/spatial/tag_labels.h"
#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "gl/window/color_swatch.h"

namespace solvane {

namespace {

// Fixed width of the B/W button, so that the swatch beside it takes the rest of the row.
constexpr int BW_BUTTON_WIDTH = 36;
constexpr int TAG_SIZE_TICK_INTERVAL = 6;
// Upper limit of both fog boxes. A larger stored distance shows as this value, and the World row
// keeps its own until one of the boxes is edited.
constexpr double FOG_DISTANCE_MAX = 1000000.0;
constexpr double FOG_DISTANCE_STEP = 10.0;
// Red at or above this counts as a white background, which B turns black.
constexpr int BACKGROUND_WHITE_FROM = 128;

// The World row's three colours.
constexpr ColourFields BACKGROUND_FIELDS{&Node::color_r, &Node::color_g, &Node::color_b};
constexpr ColourFields TAG_TEXT_FIELDS{&Node::tag_color_r, &Node::tag_color_g, &Node::tag_color_b};
constexpr ColourFields REF_GRID_FIELDS{&Node::ref_grid_color_r, &Node::ref_grid_color_g,
                                       &Node::ref_grid_color_b};

// Controls on one line, as every row of the panel is laid out; each takes its stretch (swatches
// take the room a label leaves).
QWidget* row_of(std::initializer_list<std::pair<QWidget*, int>> widgets) {
    // Made without a parent; whichever layout the row is added to hands it to that layout's
    // widget, which then owns it and the controls inside.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (const auto& [widget, stretch] : widgets) layout->addWidget(widget, stretch);
    return row;
}

// Range and decimals are set before the value, because a spin box clamps and rounds what it is
// given: with Qt's default maximum of 99.99, a distance of 500 would be cut. The box starts
// disabled to match the unchecked fog check box, and nothing is connected to it yet.
QDoubleSpinBox* fog_box(double value, const QString& tip) {
    auto* box = new QDoubleSpinBox;
    box->setRange(0.0, FOG_DISTANCE_MAX);
    box->setDecimals(1);
    box->setSingleStep(FOG_DISTANCE_STEP);
    box->setValue(value);
    box->setEnabled(false);
    box->setToolTip(tip);
    return box;
}

// The field as the panel shows it: an unset (zero) distance is the renderer's default.
double shown_fog_distance(double stored, double fallback) {
    return stored == 0.0 ? fallback : stored;
}

// Turns one of the field triples into a displayable colour. The triple's order is the contract:
// index 0 is read as red, 1 as green, 2 as blue, and _pick_world_colour writes back in the same
// order.
Rgb read_colour(const Node& node, const ColourFields& fields) {
    return {colour_byte(node.*fields[0]), colour_byte(node.*fields[1]),
            colour_byte(node.*fields[2])};
}

// Alpha is fixed at 255, as the World row's colours have only three parts.
void paint_swatch(QPushButton* swatch, const Rgb& rgb) {
    _set_color_btn(swatch, rgb.r, rgb.g, rgb.b, 255);
}

}  // namespace

// Registers the two keys and starts listening to the document, but makes no widgets: the control
// pointers stay null until the build functions run. _refresh_scene_settings therefore tests them
// and may be called at any stage.
SceneSettingsPanel::SceneSettingsPanel(SceneDocument& document, Viewport* viewport,
                                       const CommandContext& context, QObject* parent)
    : QObject(parent), document_(document), viewport_(viewport), context_(context) {
    context_.commands().add({CommandId::ToggleBackground,
                             [this] { _on_scene_bg_toggle_bw(); },
                             {{Qt::Key_B}},
                             "Switch the background between black and white"});
    // build_group must have run before this command fires, since its handler steps the render mode
    // combo box.
    context_.commands().add({CommandId::CycleRenderMode,
                             [this] { _on_scene_render_mode_cycle(); },
                             {{Qt::Key_8}},
                             "Cycle the scene's render mode"});
    // A replaced document may have another World row or none, so everything shown is read again.
    connect(&document_, &SceneDocument::replaced, this,
            context_.guard("scene settings", [this] { _refresh_scene_settings(); }));
    // Undo and redo may give the World row back its earlier settings, or take it away; a merge
    // may bring one.
    connect(&document_, &SceneDocument::changed, this,
            context_.guard("scene settings", [this](const DocumentChange& change) {
                // The panel's own edits are of kind Settings, so with a World row already present
                // they do not cause a refresh here. That is why the edit handlers repaint swatches
                // and enable controls themselves.
                if (change.structure || !change.appended.empty() || !change.kind)
                    _refresh_scene_settings();
            }));
}

// ---------------------------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------------------------

QWidget* SceneSettingsPanel::build_grid_color_row() {
    const QString tip = lines({"Color of the reference grid drawn under the scene.",
                               "A World Grid node (type 6) paints its own lattice from its own",
                               "node color instead — this is the backdrop grid only."});
    grid_swatch_ = new_color_swatch();
    grid_swatch_->setObjectName("ref_grid_color");
    grid_swatch_->setToolTip(tip);
    // The build functions do not read the document. This default stands until the next
    // _refresh_scene_settings.
    paint_swatch(grid_swatch_, REF_GRID_DEFAULT_RGB);
    connect(grid_swatch_, &QPushButton::clicked, this,
            context_.guard("grid color", [this] { _on_ref_grid_color(); }));
    auto* label = new QLabel("Grid Color:");
    label->setToolTip(tip);
    return row_of({{label, 0}, {grid_swatch_, 1}});
}

// Builds all the tag controls together. _refresh_scene_settings relies on this: it tests only the
// swatch pointer before it uses the check box, the slider and the size label.
QWidget* SceneSettingsPanel::build_tag_rows() {
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);

    const QString colour_tip = lines({"Color of tag label text, for every tag in the scene.",
                                      "Ignored while 'Tag Text Matches Node Color' is checked."});
    tag_swatch_ = new_color_swatch();
    tag_swatch_->setObjectName("tag_text_color");
    tag_swatch_->setToolTip(colour_tip);
    paint_swatch(tag_swatch_, TAG_DEFAULT_TEXT_RGB);
    auto* colour_label = new QLabel("Tag Color:");
    colour_label->setToolTip(colour_tip);
    layout->addWidget(row_of({{colour_label, 0}, {tag_swatch_, 1}}));

    tag_mode_ = new QCheckBox("Tag Text Matches Node Color");
    tag_mode_->setObjectName("tag_color_mode");
    tag_mode_->setToolTip(lines({"When checked, each tag label is drawn in its own node's color",
                                 "instead of the single Tag Color above, so a label reads as",
                                 "belonging to the glyph it names."}));
    layout->addWidget(tag_mode_);

    tag_size_label_ = new QLabel(QString("Tag Text Size: %1 pt").arg(TAG_DEFAULT_FONT_SIZE));
    tag_size_label_->setObjectName("tag_font_size_label");
    tag_size_ = new QSlider(Qt::Horizontal);
    tag_size_->setObjectName("tag_font_size");
    // The range goes in before the value, since a slider clamps its value to the range it has at
    // the time.
    tag_size_->setRange(TAG_FONT_SIZE_MIN, TAG_FONT_SIZE_MAX);
    tag_size_->setValue(TAG_DEFAULT_FONT_SIZE);
    tag_size_->setTickInterval(TAG_SIZE_TICK_INTERVAL);
    tag_size_->setTickPosition(QSlider::TicksBelow);
    tag_size_->setToolTip(lines({"Point size of every tag label in the scene.",
                                 "Default 11 pt; saved with the file, like Tag Color."}));
    layout->addWidget(tag_size_label_);
    layout->addWidget(tag_size_);

    // Connected after the initial values are set, so that setting them edits nothing and creates
    // no World row.
    connect(tag_swatch_, &QPushButton::clicked, this,
            context_.guard("tag color", [this] { _on_tag_text_color(); }));
    connect(tag_mode_, &QCheckBox::toggled, this,
            context_.guard("tag color", [this](bool on) { _on_tag_color_mode_toggled(on); }));
    // Fires for each step of a drag as well as for keys and clicks, so the handler decides when
    // the edit is complete.
    connect(tag_size_, &QSlider::valueChanged, this,
            context_.guard("tag size", [this](int size) { _on_tag_font_size_changed(size); }));
    // A drag of the slider is one edit.
    connect(tag_size_, &QSlider::sliderReleased, this,
            context_.guard("tag size", [this] { document_.end_gesture(); }));
    return rows;
}

// Builds the group with default values only and then connects the controls. The caller has to
// place the returned group, which has no parent yet.
QGroupBox* SceneSettingsPanel::build_group() {
    auto* group = new QGroupBox("Scene Settings");
    auto* form = new QFormLayout(group);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);

    background_swatch_ = new_color_swatch(group);
    background_swatch_->setObjectName("scene_bg_color");
    paint_swatch(background_swatch_, WORLD_DEFAULT_BG_RGB);
    auto* bw = new QPushButton("B/W", group);
    bw->setObjectName("scene_bg_bw");
    bw->setFixedWidth(BW_BUTTON_WIDTH);
    bw->setToolTip("Toggle background between black and white  [B]");
    form->addRow("Background:", row_of({{background_swatch_, 1}, {bw, 0}}));

    render_mode_ = new QComboBox(group);
    render_mode_->setObjectName("scene_render_mode");
    // Each item carries its mode number as data. The row stores that number, and a refresh looks
    // the item up by it and not by its position.
    for (int mode = 0; mode < RENDER_MODE_COUNT; ++mode)
        render_mode_->addItem(
            QString::fromUtf8(RENDER_MODE_LABELS[mode].data(), RENDER_MODE_LABELS[mode].size()),
            mode);
    render_mode_->setToolTip("Scene-wide blend mode for transparent glyphs  [8 cycles modes]");
    form->addRow("Render Mode:", render_mode_);

    fog_ = new QCheckBox("Enable Fog", group);
    fog_->setObjectName("scene_fog");
    form->addRow(fog_);
    fog_start_ = fog_box(FOG_DEFAULT_START, "Distance where fog begins");
    fog_end_ = fog_box(FOG_DEFAULT_END, "Distance where fog is fully opaque");
    fog_start_->setObjectName("scene_fog_start");
    fog_end_->setObjectName("scene_fog_end");
    form->addRow("Fog Start/End:", row_of({{fog_start_, 1}, {fog_end_, 1}}));

    // Connected only now, so that building the panel creates no World row.
    connect(background_swatch_, &QPushButton::clicked, this,
            context_.guard("background", [this] { _on_scene_bg_color(); }));
    connect(bw, &QPushButton::clicked, this,
            context_.guard("background", [this] { _on_scene_bg_toggle_bw(); }));
    connect(render_mode_, &QComboBox::currentIndexChanged, this,
            context_.guard("render mode", [this] { _on_scene_render_mode_changed(); }));
    connect(fog_, &QCheckBox::toggled, this,
            context_.guard("fog", [this](bool on) { _on_scene_fog_toggled(on); }));
    // The two boxes share their handlers. Typing or stepping makes a run of merged edits, and
    // pressing Enter or leaving the box closes the run, so the next change starts a new undo step.
    for (QDoubleSpinBox* box : {fog_start_, fog_end_}) {
        connect(box, &QDoubleSpinBox::valueChanged, this,
                context_.guard("fog", [this] { _on_scene_fog_changed(); }));
        connect(box, &QDoubleSpinBox::editingFinished, this,
                context_.guard("fog", [this] { document_.end_gesture(); }));
    }
    return group;
}

// ---------------------------------------------------------------------------------------------
// The World row
// ---------------------------------------------------------------------------------------------

NodePtr SceneSettingsPanel::_ensure_world_node() {
    // Reuses an existing World row, so repeated calls do not add more.
    if (NodePtr world = find_world_node(document_.nodes())) return world;
    NodePtr world = std::make_shared<Node>(default_world_node(document_.issue_ids()));
    // The new row is an edit of its own with its own label, separate from the setting change that
    // usually follows it. The append also reaches the changed handler, which refreshes the
    // controls.
    document_.append({world}, "Add World Row");
    return world;
}

// The common path for every setting this panel writes. It finds or creates the row first, so
// callers need not check for one. With an empty gesture the edit stands alone; with a key,
// successive edits merge until end_gesture is called.
void SceneSettingsPanel::_edit_world(const QString& label, const std::function<void(Node&)>& change,
                                     const QString& gesture) {
    const NodePtr world = _ensure_world_node();
    document_.edit({world}, change, EditKind::Settings, label, gesture);
}

// Copies settings from the document to the controls, never the other way. The signal blockers keep
// that direction: without them, each setChecked, setValue or setCurrentIndex that changes
// something would run an edit handler and write to the World row.
void SceneSettingsPanel::_refresh_scene_settings() {
    const NodePtr found = find_world_node(document_.nodes());
    // Works on a copy. Without a World row the defaults fill in, and the id 1 is only a filler, as
    // this node is never appended to the document.
    const Node world = found ? *found : default_world_node(1);

    // The swatch and the rows are built by separate functions, so each part is tested on its own
    // and skipped while it does not exist.
    if (background_swatch_ != nullptr)
        paint_swatch(background_swatch_, read_colour(world, BACKGROUND_FIELDS));
    if (grid_swatch_ != nullptr) paint_swatch(grid_swatch_, read_colour(world, REF_GRID_FIELDS));
    if (tag_swatch_ != nullptr) {
        paint_swatch(tag_swatch_, read_colour(world, TAG_TEXT_FIELDS));
        const bool node_colours = world.tag_color_mode == TAG_COLOR_MODE_NODE;
        // With the blocker in place the toggled handler does not run, so the swatch's enabled
        // state has to be set here as well.
        const QSignalBlocker block(tag_mode_);
        tag_mode_->setChecked(node_colours);
        tag_swatch_->setEnabled(!node_colours);

        // A size out of range shows clamped; the row keeps it until the slider moves.
        const int size = tag_font_size(&world);
        // The blocker also silences the handler that writes the label, hence the setText below.
        const QSignalBlocker block_size(tag_size_);
        tag_size_->setValue(size);
        tag_size_label_->setText(QString("Tag Text Size: %1 pt").arg(size));
    }
    if (render_mode_ != nullptr) {
        // The mode is looked up by its number. For a number with no item, findData gives -1 and
        // max(0, -1) picks item 0; the row itself keeps its number, because the signal is blocked.
        const QSignalBlocker block(render_mode_);
        render_mode_->setCurrentIndex(
            std::max(0, render_mode_->findData(static_cast<qlonglong>(world.render_mode))));

        // Any nonzero value counts as on, although this panel itself writes only 0 or 1.
        const bool fog_on = world.fog_enabled != 0;
        const QSignalBlocker block_fog(fog_);
        fog_->setChecked(fog_on);
        for (auto [box, stored, fallback] :
             {std::tuple{fog_start_, world.fog_start, FOG_DEFAULT_START},
              std::tuple{fog_end_, world.fog_end, FOG_DEFAULT_END}}) {
            // Blocked so that showing the default for an unset distance does not store it: a
            // stored 0 stays 0 in the row while the box shows the fallback.
            const QSignalBlocker block_box(box);
            box->setValue(shown_fog_distance(stored, fallback));
            box->setEnabled(fog_on);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------------------------

void SceneSettingsPanel::_pick_world_colour(const QString& title, const ColourFields& fields) {
    // The row exists before the dialog opens: cancelling still leaves a World row behind.
    const NodePtr world = _ensure_world_node();
    // The dialog opens on the colour currently stored.
    const Rgb now = read_colour(*world, fields);
    const QColor chosen = context_.pick_color(QColor(now.r, now.g, now.b), title, false);
    // An invalid colour means the dialog was cancelled, and no colour is written.
    if (!chosen.isValid()) return;
    // The dialog title doubles as the edit's label. The row is looked up again inside _edit_world
    // and not carried over from before the dialog.
    _edit_world(title, [&](Node& node) {
        node.*fields[0] = chosen.red();
        node.*fields[1] = chosen.green();
        node.*fields[2] = chosen.blue();
    });
    // A Settings edit does not trigger a refresh by itself, so the swatch is repainted here.
    _refresh_scene_settings();
}

void SceneSettingsPanel::_on_scene_bg_color() {
    _pick_world_colour("Background Color", BACKGROUND_FIELDS);
}

void SceneSettingsPanel::_on_tag_text_color() {
    _pick_world_colour("Tag Text Color", TAG_TEXT_FIELDS);
}

void SceneSettingsPanel::_on_ref_grid_color() {
    _pick_world_colour("Grid Color", REF_GRID_FIELDS);
}

// Switches on the red part alone and then makes all three parts equal. A background of (200, 0, 0)
// turns black, since 200 is at least 128, while (0, 255, 255) turns white, since its red is 0.
// Pressing again gives the other of the two.
void SceneSettingsPanel::_on_scene_bg_toggle_bw() {
    _edit_world("Background Black/White", [](Node& node) {
        const std::int64_t v = node.color_r >= BACKGROUND_WHITE_FROM ? 0 : 255;
        node.color_r = node.color_g = node.color_b = v;
    });
    _refresh_scene_settings();
}

void SceneSettingsPanel::_on_scene_render_mode_changed() {
    const QVariant mode = render_mode_->currentData();
    // With no current item there is no mode number to store.
    if (!mode.isValid()) return;
    _edit_world("Render Mode", [&](Node& node) { node.render_mode = mode.toLongLong(); });
}

// Goes to the next item and wraps round: with n items, index n - 1 gives n % n = 0. The list must
// not be empty.
void SceneSettingsPanel::_on_scene_render_mode_cycle() {
    // The combo's own change applies the mode.
    render_mode_->setCurrentIndex((render_mode_->currentIndex() + 1) % render_mode_->count());
}

void SceneSettingsPanel::_on_scene_fog_toggled(bool on) {
    _edit_world(on ? "Enable Fog" : "Disable Fog",
                [on](Node& node) { node.fog_enabled = on ? 1 : 0; });
    // The distance boxes can be edited only while fog is on. Their values stay in the row when it
    // is switched off.
    fog_start_->setEnabled(on);
    fog_end_->setEnabled(on);
}

void SceneSettingsPanel::_on_scene_fog_changed() {
    // Both distances are stored whichever box changed. If one was unset and showed its default,
    // editing the other writes that default into the row too.
    const double start = fog_start_->value(), end = fog_end_->value();
    _edit_world(
        "Fog Distance",
        [&](Node& node) {
            node.fog_start = start;
            node.fog_end = end;
        },
        "fog distance");
}

void SceneSettingsPanel::_on_tag_color_mode_toggled(bool on) {
    _edit_world("Tag Color Mode", [on](Node& node) {
        node.tag_color_mode = on ? TAG_COLOR_MODE_NODE : TAG_COLOR_MODE_UNIFORM;
    });
    // The single tag colour has no effect while labels take their node's colour, so its swatch is
    // disabled then.
    tag_swatch_->setEnabled(!on);
}

void SceneSettingsPanel::_on_tag_font_size_changed(int size) {
    // The label follows the slider at once, even in the middle of a drag.
    tag_size_label_->setText(QString("Tag Text Size: %1 pt").arg(size));
    // All steps of a drag carry the same gesture key and merge. Dragging from 11 to 14 may pass
    // through 12 and 13, yet it is undone in one step once sliderReleased closes the gesture.
    _edit_world(
        "Tag Text Size", [size](Node& node) { node.tag_font_size = size; }, "tag text size");
    // Keys and clicks on the slider are whole edits; only a drag goes on.
    if (!tag_size_->isSliderDown()) document_.end_gesture();
}

}  // namespace solvane
