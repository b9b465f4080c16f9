#pragma once

#include <QObject>

namespace solvane {

// Scrolling over a dock scrolls the dock: a slider, spin box or combo box inside one takes the
// mouse wheel only while it has keyboard focus (a click or Tab gives it), so that a scroll past
// it never changes a value behind the user's back. Installed on the application; acts on the
// docks of the window that owns it.
class WheelGuard : public QObject {
    Q_OBJECT

  public:
    explicit WheelGuard(QObject* owner);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace solvane
