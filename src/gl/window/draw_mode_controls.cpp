/*
 * Builds the Draw Mode form: the mode button, the list of brushes to stamp and the number fields
 * that shape the stamps. The button, the load request and the stamp spacing are announced through
 * signals, while the height, the jitters and the chosen brush are read through getters when
 * needed. The list and the stored brushes run in parallel, with the single object as entry 0 and
 * no stored brush behind it, so the two must grow together and keep the same order.
 */
#include "gl/window/draw_mode_controls.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "gl/common/text_lines.h"

namespace solvane {

namespace {

const char* const SINGLE_OBJECT = "Single Object (defaults above)";

QDoubleSpinBox* make_spin(QWidget* parent, const char* name, double low, double high, int decimals,
                          double value, const QString& suffix, const QString& tip) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    // Range and decimals come before the value, because setValue clamps to the one and rounds to
    // the other; under Qt's default range a start above 99.99 would be cut.
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setValue(value);
    box->setSuffix(suffix);
    box->setToolTip(tip);
    return box;
}

}  // namespace

DrawModeControls::DrawModeControls(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    draw_button_ = new QPushButton("Draw Mode", this);
    draw_button_->setObjectName("drawModeButton");
    draw_button_->setCheckable(true);
    draw_button_->setToolTip(
        lines({"Draw Mode: paint objects onto a World Grid with the mouse.  [D]", "",
               "Left click stamps one new object (built from the New Object Defaults",
               "above) where the cursor meets the grid's plane; click-drag stamps a",
               "trail of them, one per Stamp Spacing pixels of cursor travel. Draw Z",
               "sets each object's elevation above the plane.", "",
               "Draws onto the selected grid, else the scene's first grid; entering",
               "Draw Mode creates a grid if the scene has none. Right-drag still",
               "orbits, the wheel still zooms, Shift+drag still rubber-band selects,",
               "and Ctrl+click still adds to the selection — but plain click-select",
               "is suspended until Draw Mode is off. Esc or D exits."}));
    // clicked carries the new checked state and is not emitted by setChecked. toggled would be,
    // and would send the mode back to the view whenever the button is set to follow it.
    connect(draw_button_, &QPushButton::clicked, this, &DrawModeControls::drawModeToggled);
    layout->addWidget(draw_button_);

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    auto* stamp_row = new QHBoxLayout;
    stamp_combo_ = new QComboBox(this);
    stamp_combo_->setObjectName("drawStampCombo");
    stamp_combo_->addItem(SINGLE_OBJECT);
    stamp_combo_->setToolTip(lines({"What Draw Mode stamps: one object built from the New Object",
                                    "Defaults, or a whole Glyph Composer hyperglyph. Load a saved",
                                    "template with Load…, or send one straight from Tools > Glyph",
                                    "Composer with its Use as Draw Brush button."}));
    auto* load = new QPushButton("Load…", this);
    load->setObjectName("drawBrushLoad");
    load->setToolTip("Load a Glyph Composer template (.json) as the Draw Mode brush.");
    connect(load, &QPushButton::clicked, this, &DrawModeControls::loadBrushRequested);
    stamp_row->addWidget(stamp_combo_, 1);
    stamp_row->addWidget(load);
    form->addRow("Stamp:", stamp_row);

    draw_z_ = make_spin(this, "drawZ", -100000.0, 100000.0, 3, 0.0, {},
                        lines({"translate_z given to every drawn object — its elevation above",
                               "the grid's drawing plane. 0 draws directly on the plane."}));
    form->addRow("Draw Z:", draw_z_);
    spacing_ = make_spin(this, "drawStampSpacing", 0.0, 500.0, 0, 30.0, " px",
                         lines({"While dragging, stamp a new object every this many pixels of",
                                "cursor travel. 0 stamps on every mouse move (maximum density)."}));
    // Connected after the field got its 30, so the starting spacing is not announced; the view has
    // to begin with a matching value of its own.
    connect(spacing_, &QDoubleSpinBox::valueChanged, this, &DrawModeControls::stampSpacingChanged);
    form->addRow("Stamp Spacing:", spacing_);
    heading_jitter_ = make_spin(this, "drawHeadingJitter", 0.0, 180.0, 0, 0.0, "°",
                                lines({"Spin each stamp by a random heading in ±this many degrees",
                                       "(added to rotate_z, so a hyperglyph turns as a whole).",
                                       "0 = every stamp faces the same way."}));
    form->addRow("Heading Jitter:", heading_jitter_);
    // With the limit at 90, a factor within ±90 percent stays between 0.1 and 1.9, so it cannot
    // reach zero or turn negative.
    scale_jitter_ =
        make_spin(this, "drawScaleJitter", 0.0, 90.0, 0, 0.0, " %",
                  lines({"Grow or shrink each stamp by a random factor in ±this percent",
                         "(one factor for all three axes, so proportions are preserved).",
                         "0 = every stamp the same size."}));
    form->addRow("Scale Jitter:", scale_jitter_);
    layout->addLayout(form);
}

const GlyphRecipe* DrawModeControls::stamp_recipe() const {
    const int index = stamp_combo_->currentIndex();
    // Index 0 is the single object and -1 an empty selection; both give null. Testing below 1
    // first keeps a negative index out of the unsigned cast. With two brushes, entry 2 returns
    // brushes_[1].
    if (index < 1 || static_cast<std::size_t>(index) > brushes_.size()) return nullptr;
    // Use the pointer before the next add_brush, which changes the list it points into.
    return &brushes_[static_cast<std::size_t>(index - 1)];
}

void DrawModeControls::add_brush(GlyphRecipe recipe) {
    const QString name =
        recipe.name.empty() ? QString("Template") : QString::fromStdString(recipe.name);
    // The name was read above because the move empties the recipe. The brush is stored before the
    // list shows it, so stamp_recipe finds it as soon as its entry becomes current. The first
    // brush makes two entries, and index 1 leads to brushes_[0].
    brushes_.push_back(std::move(recipe));
    stamp_combo_->addItem(name);
    stamp_combo_->setCurrentIndex(stamp_combo_->count() - 1);
}

double DrawModeControls::draw_z() const {
    return draw_z_->value();
}

double DrawModeControls::heading_jitter() const {
    return heading_jitter_->value();
}

// The value is in percent, not a fraction: 25 means up to a quarter larger or smaller.
double DrawModeControls::scale_jitter() const {
    return scale_jitter_->value();
}

}  // namespace solvane
