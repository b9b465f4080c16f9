#pragma once

class QPushButton;

namespace solvane {

// Paints a colour swatch button: its background shows the colour (alpha included) and its text
// the colour as "#RRGGBB".
void set_color_button(QPushButton* button, int r, int g, int b, int a);

}  // namespace solvane
