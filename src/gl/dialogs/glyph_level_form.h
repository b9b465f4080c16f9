#pragma once

#include <QWidget>
#include <array>
#include <cstddef>
#include <map>
#include <string>

#include "core/glyphs/glyph_recipe.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace solvane {

class CommandContext;

// What the Composer's form keeps from one level to the next: the scale lock and the colours its
// swatches show. A level without link colours of its own offers the last ones shown.
struct ComposerFormState {
    bool scale_lock = false;
    Rgba color_start{180, 100, 200, 255};
    Rgba color_end{80, 200, 180, 255};
    Rgba link_start{150, 110, 70, 255};
    Rgba link_end{110, 150, 90, 255};
};

// The Composer's parameter form of one level: count, shape and topology, the topology scale,
// placement, transform, colour and the link to the parent. Edits stay in the controls until
// write_back(), except the topology scale, which its controls store in the level at once: the
// box shows only six decimals, and reading it back would turn 1/180 into 0.005556.
class GlyphLevelForm : public QWidget {
    Q_OBJECT

  public:
    GlyphLevelForm(GlyphRecipe& recipe, std::size_t level, ComposerFormState& state,
                   const CommandContext& context, QWidget* parent = nullptr);

    [[nodiscard]] std::size_t level() const { return level_; }
    // Writes the controls into the level (nothing when the recipe no longer has it).
    void write_back();
    // Shows the level's effective topology scale in the box and on the slider, and the note.
    void refresh_topo_scale_row();
    [[nodiscard]] bool topo_scale_auto() const;

  signals:
    // A control changed what the level generates: time for a preview.
    void edited();
    // The topology changed: the suggested topology scale depends on it.
    void topologyChanged();

  private:
    // Building (glyph_level_form_build.cpp).
    void _build();
    void _build_topo_scale_rows(QFormLayout* form);
    QGroupBox* _build_placement();
    QGroupBox* _build_transform();
    QGroupBox* _build_color();
    QGroupBox* _build_link();
    // Connects a control's signal to a handler that runs guarded.
    template <class Sender, class Signal, class Handler>
    void _on(Sender* sender, Signal signal, Handler handler);
    void _connect();

    // Handlers (glyph_level_form.cpp).
    void _on_mode_changed();
    void _on_scale_changed(std::size_t axis, double value);
    void _on_topo_scale_entered(double value);
    void _on_topo_slider_moved(int position);
    void _on_topo_scale_preset(double value);
    void _on_topo_auto_toggled(bool on);
    void _take_off_auto();
    void _pick(Rgba& colour, QPushButton* swatch, const QString& title);
    void _refresh_enabled();
    void _edited();

    [[nodiscard]] LevelSpec& spec() { return recipe_.levels[level_]; }

    GlyphRecipe& recipe_;
    std::size_t level_;
    ComposerFormState& state_;
    const CommandContext& context_;
    bool loading_ = true;  // while the form is built, no handler acts

    QSpinBox* count_ = nullptr;
    QComboBox* geometry_ = nullptr;
    QComboBox* topology_ = nullptr;
    QDoubleSpinBox* ratio_ = nullptr;
    QDoubleSpinBox* topo_scale_ = nullptr;
    QSlider* topo_slider_ = nullptr;
    QCheckBox* topo_auto_ = nullptr;
    QLabel* topo_note_ = nullptr;

    QComboBox* mode_ = nullptr;
    std::map<std::string, QWidget*, std::less<>> mode_panels_;
    // Only the controls of the modes this level offers exist.
    QDoubleSpinBox* tilt_ = nullptr;
    QDoubleSpinBox* altitude_ = nullptr;
    QDoubleSpinBox* step_ = nullptr;
    QComboBox* axis_ = nullptr;
    QDoubleSpinBox* radius_ = nullptr;
    QSpinBox* columns_ = nullptr;
    QDoubleSpinBox* spacing_x_ = nullptr;
    QDoubleSpinBox* spacing_y_ = nullptr;
    QDoubleSpinBox* bounds_ = nullptr;

    std::array<QDoubleSpinBox*, 3> scales_{};
    QCheckBox* lock_ = nullptr;
    std::array<QDoubleSpinBox*, 3> rotates_{};

    QPushButton* color_ = nullptr;
    QCheckBox* gradient_ = nullptr;
    QPushButton* gradient_to_ = nullptr;

    // Levels below the root only.
    QGroupBox* link_ = nullptr;
    QComboBox* link_geometry_ = nullptr;
    QDoubleSpinBox* link_thickness_ = nullptr;
    QCheckBox* link_node_color_ = nullptr;
    QPushButton* link_color_ = nullptr;
    QCheckBox* link_gradient_ = nullptr;
    QPushButton* link_gradient_to_ = nullptr;
};

// A swatch button filled with the colour it edits.
void paint_swatch(QPushButton* swatch, const Rgba& colour);

}  // namespace solvane
