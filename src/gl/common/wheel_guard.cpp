/*
 * Watches the whole application's events and keeps the wheel from changing unfocused value widgets
 * inside docks. A widget's Polish event takes away its focus by wheel, which the later test for
 * focus relies on; its Wheel events then go to the surrounding scroll area instead.
 */
#include "gl/common/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QScrollBar>

namespace solvane {

namespace {

// Scroll bars are how a scroll area scrolls: the area hands them its wheel events.
bool takes_wheel_for_values(const QWidget* widget) {
    // A scroll bar is a QAbstractSlider as well, so it has to be ruled out before the next test.
    if (qobject_cast<const QScrollBar*>(widget) != nullptr) return false;
    return qobject_cast<const QAbstractSlider*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr;
}

template <class Ancestor>
Ancestor* ancestor_of(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* found = qobject_cast<Ancestor*>(w)) return found;
    return nullptr;
}

}  // namespace

WheelGuard::WheelGuard(QObject* owner) : QObject(owner) {
    qApp->installEventFilter(this);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::Wheel) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !takes_wheel_for_values(widget) ||
        ancestor_of<QDockWidget>(widget) == nullptr)
        return false;
    if (type == QEvent::Polish) {
        // Qt hands wheel-focus widgets the focus before any filter sees the wheel.
        if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    // With focus, the widget handles the wheel itself.
    if (widget->hasFocus()) return false;
    // The event sent on passes this filter again, but a viewport is no value widget, so it goes
    // through.
    if (QAbstractScrollArea* area = ancestor_of<QAbstractScrollArea>(widget))
        QApplication::sendEvent(area->viewport(), event);
    // Swallowed even when no scroll area is found, so the value stays as it is.
    return true;
}

}  // namespace solvane
