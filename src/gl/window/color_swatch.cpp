/*
 * Creates colour swatch buttons, paints them through a style sheet and labels them with the
 * colour's hexadecimal code.
 */
#include "gl/window/color_swatch.h"

#include <QPushButton>
#include <QString>

namespace solvane {

QPushButton* new_color_swatch(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFixedHeight(COLOR_SWATCH_HEIGHT);
    return button;
}

void _set_color_btn(QPushButton* button, int r, int g, int b, int a) {
    button->setStyleSheet(QString("background-color: rgba(%1,%2,%3,%4); border: 1px solid #666;")
                              .arg(r)
                              .arg(g)
                              .arg(b)
                              .arg(a));
    button->setText(colour_hex(r, g, b));
}

QString colour_hex(int r, int g, int b) {
    // Pads to two digits, so 10 gives "0a" rather than "a"; (255, 10, 0) then becomes "#FF0A00"
    // once upper-cased.
    const auto hex = [](int channel) { return QString("%1").arg(channel, 2, 16, QChar('0')); };
    return ("#" + hex(r) + hex(g) + hex(b)).toUpper();
}

}  // namespace solvane
