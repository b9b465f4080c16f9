#pragma once

#include <QFont>
#include <QLabel>

namespace solvane {

// A section heading inside a dialog.
[[nodiscard]] inline QLabel* bold_label(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace solvane
