/*
 * Runs the refresh callback, if one is set, before Qt's popup.
 */
#include "gl/window/lazy_combo_box.h"

namespace solvane {

void LazyComboBox::showPopup() {
    if (before_popup_) before_popup_();
    QComboBox::showPopup();
}

}  // namespace solvane
