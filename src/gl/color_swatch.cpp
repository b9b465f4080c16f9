/*
 * Formats one colour twice, as a style sheet background and as hexadecimal text.
 */
#include "gl/color_swatch.h"

#include <QPushButton>
#include <QString>

namespace solvane {

void set_color_button(QPushButton* button, int r, int g, int b, int a) {
    button->setStyleSheet(QString("background-color: rgba(%1,%2,%3,%4); border: 1px solid #666;")
                              .arg(r)
                              .arg(g)
                              .arg(b)
                              .arg(a));
    // Pads to two digits, so 10 becomes "0A" and the colour (255, 128, 10) reads "#FF800A".
    auto hex = [](int value) { return QString("%1").arg(value, 2, 16, QChar('0')).toUpper(); };
    button->setText("#" + hex(r) + hex(g) + hex(b));
    button->setFixedHeight(24);
}

}  // namespace solvane
