#pragma once

// Colour swatch buttons of the Properties panel: a push button filled with the colour it edits.

#include <QString>

class QPushButton;
class QWidget;

namespace solvane {

inline constexpr int COLOR_SWATCH_HEIGHT = 24;

// An unpainted swatch of the panel's fixed height.
[[nodiscard]] QPushButton* new_color_swatch(QWidget* parent = nullptr);

// "#RRGGBB" in upper-case hexadecimal, as swatches and the node table show colours.
[[nodiscard]] QString colour_hex(int r, int g, int b);

// Fills the button with the colour (alpha included) and labels it "#RRGGBB".
void _set_color_btn(QPushButton* button, int r, int g, int b, int a);

}  // namespace solvane
