#pragma once

#include <QWidget>
#include <vector>

#include "core/glyphs/glyph_recipe.h"

class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace solvane {

// The Draw Mode part of the Create group: the "Draw Mode" button and the brush form (what a
// stamp is, how high it stands, how far apart a stroke's stamps fall and how they vary).
class DrawModeControls : public QWidget {
    Q_OBJECT

  public:
    explicit DrawModeControls(QWidget* parent = nullptr);

    [[nodiscard]] QPushButton* draw_button() const { return draw_button_; }
    [[nodiscard]] QComboBox* stamp_combo() const { return stamp_combo_; }
    // The recipe of the chosen "Stamp:" entry; null for the single object of the defaults.
    [[nodiscard]] const GlyphRecipe* stamp_recipe() const;
    // Appends a brush entry (earlier ones stay available) and chooses it.
    void add_brush(GlyphRecipe recipe);
    [[nodiscard]] double draw_z() const;
    [[nodiscard]] double heading_jitter() const;
    [[nodiscard]] double scale_jitter() const;

  signals:
    void drawModeToggled(bool on);
    void stampSpacingChanged(double pixels);
    void loadBrushRequested();

  private:
    QPushButton* draw_button_ = nullptr;
    QComboBox* stamp_combo_ = nullptr;
    QDoubleSpinBox* draw_z_ = nullptr;
    QDoubleSpinBox* spacing_ = nullptr;
    QDoubleSpinBox* heading_jitter_ = nullptr;
    QDoubleSpinBox* scale_jitter_ = nullptr;
    std::vector<GlyphRecipe> brushes_;  // entry i + 1 of the combo
};

}  // namespace solvane
