// The mouse wheel over the Properties dock: values change only in the control that has focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include "gl/view/viewport.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

class WheelGuardTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window.show();
        window.activateWindow();
        // Focus, which the guard asks about, needs the window to be the active one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Sends the event straight to the widget, whatever lies under the real pointer. Qt counts a
    // wheel notch as 120, so a delta of 240 is two notches upwards.
    static void scroll(QWidget* widget, int delta) {
        const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent event(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
    }
    // Disabled and hidden controls are passed over, since an unchanged value there would say
    // nothing about the guard. When none is left the failure is recorded and null returned, so the
    // caller must check.
    template <class Control>
    Control* in_dock() const {
        for (QDockWidget* dock : window.findChildren<QDockWidget*>())
            for (Control* control : dock->findChildren<Control*>())
                if (control->isEnabled() && control->isVisible()) return control;
        ADD_FAILURE() << "no enabled control of that kind in a dock";
        return nullptr;
    }
};

TEST_F(WheelGuardTest, OnlyTheFocusedControlTakesTheWheel) {
    QSlider* slider = in_dock<QSlider>();
    QDoubleSpinBox* spin = in_dock<QDoubleSpinBox>();
    QComboBox* combo = in_dock<QComboBox>();
    ASSERT_TRUE(slider && spin && combo);
    const int slider_value = slider->value();
    const double spin_value = spin->value();
    const int combo_index = combo->currentIndex();
    // Puts the focus on a widget outside the three controls.
    window.viewport()->setFocus();
    // The deltas add up to 240, not zero, so steps that did get through could not simply cancel
    // out.
    for (int delta : {120, -120, 240}) {
        scroll(slider, delta);
        scroll(spin, delta);
        scroll(combo, delta);
    }
    EXPECT_EQ(slider->value(), slider_value);
    EXPECT_EQ(spin->value(), spin_value);
    EXPECT_EQ(combo->currentIndex(), combo_index);
    EXPECT_FALSE(slider->hasFocus());  // the wheel did not hand it the focus either

    spin->setFocus();
    ASSERT_TRUE(spin->hasFocus());
    // The counterpart to the checks above: the same kind of event does change the value once the
    // box has focus, so the earlier silence came from the guard and not from an event that never
    // worked.
    scroll(spin, 120);
    EXPECT_NE(spin->value(), spin_value);
}

}  // namespace
}  // namespace solvane
