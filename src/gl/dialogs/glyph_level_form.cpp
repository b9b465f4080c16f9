/*
 * Edits one level of a recipe that its owner holds. Plain widget values reach the level when
 * write_back is called, while the topology scale and its Auto flag are written as soon as they
 * change, because the scale row is computed from the recipe. Colours come from a state object the
 * owner supplies, and write_back copies them into the level. Changes end in edited(), which lets
 * the owner collect the values, and loading_ silences that signal while the form is built.
 */
#include "gl/dialogs/glyph_level_form.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "gl/common/command_context.h"
#include "gl/common/topo_scale_ui.h"

namespace solvane {

GlyphLevelForm::GlyphLevelForm(GlyphRecipe& recipe, std::size_t level, ComposerFormState& state,
                               const CommandContext& context, QWidget* parent)
    : QWidget(parent), recipe_(recipe), level_(level), state_(state), context_(context) {
    _build();
    _connect();
    loading_ = false;
}

bool GlyphLevelForm::topo_scale_auto() const {
    return topo_auto_->isChecked();
}

void GlyphLevelForm::write_back() {
    if (level_ >= recipe_.levels.size()) return;
    LevelSpec& level = spec();
    level.count = count_->value();
    level.geometry = geometry_->currentData().toLongLong();
    level.topo = topology_->currentData().toLongLong();
    level.ratio = ratio_->value();
    level.dist_mode = mode_->currentData().toString().toStdString();

    // Widgets that this form does not have are null, and their fields keep the values the level
    // already holds.
    if (tilt_ != nullptr) level.dist_tilt = tilt_->value();
    if (altitude_ != nullptr) level.dist_tz = altitude_->value();
    if (step_ != nullptr) level.dist_step = step_->value();
    if (axis_ != nullptr) level.dist_axis = axis_->currentIndex();
    if (radius_ != nullptr) level.dist_radius = radius_->value();
    if (columns_ != nullptr) level.dist_grid_cols = columns_->value();
    if (spacing_x_ != nullptr) level.dist_grid_sx = spacing_x_->value();
    if (spacing_y_ != nullptr) level.dist_grid_sy = spacing_y_->value();
    if (bounds_ != nullptr) level.dist_bounds = bounds_->value();

    level.scale_x = scales_[0]->value();
    level.scale_y = scales_[1]->value();
    level.scale_z = scales_[2]->value();
    level.rotate_x = rotates_[0]->value();
    level.rotate_y = rotates_[1]->value();
    level.rotate_z = rotates_[2]->value();

    level.color_start = state_.color_start;
    // An unticked gradient removes the level's end colour, while state_ keeps the picked one for a
    // later tick.
    level.color_end = gradient_->isChecked() ? std::optional(state_.color_end) : std::nullopt;

    // Without a link box, the level's link fields stay as they are.
    if (link_ == nullptr) return;
    if (!link_->isChecked()) {
        // Unlinking keeps the link's look, for when the box is ticked again.
        level.link_geo.reset();
        return;
    }
    level.link_geo = link_geometry_->currentData().toLongLong();
    level.link_ratio = link_thickness_->value();
    // Using the node colour means storing no link colour at all; the picks stay in state_.
    if (link_node_color_->isChecked()) {
        level.link_color_start.reset();
        level.link_color_end.reset();
    } else {
        level.link_color_start = state_.link_start;
        level.link_color_end =
            link_gradient_->isChecked() ? std::optional(state_.link_end) : std::nullopt;
    }
}

void GlyphLevelForm::refresh_topo_scale_row() {
    const double value = effective_topo_scale(recipe_, level_);
    {
        // Unblocked, setting the box would count as typing and take Auto off, and the slider would
        // write its own value back into the box.
        const QSignalBlocker block_box(topo_scale_);
        const QSignalBlocker block_slider(topo_slider_);
        topo_scale_->setValue(value);
        topo_slider_->setValue(topo_scale_to_slider(value));
    }
    // Manual is tested first, so a typed value equal to the default still reads as manual.
    if (!topo_auto_->isChecked())
        topo_note_->setText("Manual — re-check Auto to re-fit it.");
    else if (value == DEFAULT_TOPO_SCALE)
        topo_note_->setText("1:1 — this topology reads the child sweep as angles.");
    else
        topo_note_->setText("Fitted to Ortavo — child sweep would read as a distance.");
}

void GlyphLevelForm::_edited() {
    if (!loading_) emit edited();
}

void GlyphLevelForm::_on_mode_changed() {
    const std::string mode = mode_->currentData().toString().toStdString();
    for (const auto& [panel_mode, panel] : mode_panels_) panel->setVisible(panel_mode == mode);
}

void GlyphLevelForm::_on_scale_changed(std::size_t axis, double value) {
    if (loading_) return;
    if (state_.scale_lock) {
        for (std::size_t a = 0; a < 3; ++a) {
            if (a == axis) continue;
            // The other two boxes follow silently: with the lock on, entering 2.5 for x sets y and
            // z to 2.5, and edited() goes out once.
            const QSignalBlocker block(scales_[a]);
            scales_[a]->setValue(value);
        }
    }
    _edited();
}

void GlyphLevelForm::_take_off_auto() {
    {
        // Blocked so that _on_topo_auto_toggled does not run and send an edited() of its own.
        const QSignalBlocker block(topo_auto_);
        topo_auto_->setChecked(false);
    }
    spec().topo_scale_auto = false;
}

void GlyphLevelForm::_on_topo_scale_entered(double value) {
    if (loading_) return;
    {
        const QSignalBlocker block(topo_slider_);
        topo_slider_->setValue(topo_scale_to_slider(value));
    }
    // Both the flag and the value go into the level before the refresh, which reads them back
    // through effective_topo_scale.
    _take_off_auto();
    spec().topo_scale = value;
    refresh_topo_scale_row();
    _edited();
}

// The box takes the slider's value and then acts as if it had been typed.
void GlyphLevelForm::_on_topo_slider_moved(int position) {
    if (loading_) return;
    // If the box already holds this value it stays silent, and the level is unchanged.
    topo_scale_->setValue(slider_to_topo_scale(position));
}

// The exact constant goes into the level: the box could only give back its six decimals.
void GlyphLevelForm::_on_topo_scale_preset(double value) {
    if (loading_) return;
    _take_off_auto();
    spec().topo_scale = value;
    refresh_topo_scale_row();
    _edited();
}

void GlyphLevelForm::_on_topo_auto_toggled(bool on) {
    if (loading_) return;
    // Turning Auto off starts the manual scale from the value on show, in place of an older one
    // stored in the level.
    if (!on) spec().topo_scale = topo_scale_->value();
    spec().topo_scale_auto = on;
    refresh_topo_scale_row();
    _edited();
}

void GlyphLevelForm::_pick(Rgba& colour, QPushButton* swatch, const QString& title) {
    if (loading_) return;
    const QColor chosen =
        context_.pick_color(QColor(colour.r, colour.g, colour.b, colour.a), title, true);
    // An invalid colour means the choice was cancelled, so the old one stays.
    if (!chosen.isValid()) return;
    colour = {chosen.red(), chosen.green(), chosen.blue(), chosen.alpha()};
    paint_swatch(swatch, colour);
    _edited();
}

void GlyphLevelForm::_refresh_enabled() {
    gradient_to_->setEnabled(gradient_->isChecked());
    if (link_ == nullptr) return;
    // An unticked group disables its children itself, and enables them all when ticked again.
    const bool own_colour = link_->isChecked() && !link_node_color_->isChecked();
    // With the link ticked, node colour unticked and no gradient, the start colour and the
    // gradient box are usable and the end colour is not.
    link_color_->setEnabled(own_colour);
    link_gradient_->setEnabled(own_colour);
    link_gradient_to_->setEnabled(own_colour && link_gradient_->isChecked());
}

}  // namespace solvane
