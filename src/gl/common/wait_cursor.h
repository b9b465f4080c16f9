#pragma once

#include <QApplication>
#include <cstdint>

namespace solvane {

// From this many nodes a glyph takes a noticeable moment to generate and draw on the GUI thread.
inline constexpr std::int64_t WAIT_CURSOR_NODES = 100'000;

// The wait cursor while a large glyph is generated, previewed or inserted; restored however the
// work ends.
class WaitCursor {
  public:
    explicit WaitCursor(std::int64_t nodes) : on_(nodes >= WAIT_CURSOR_NODES) {
        if (on_) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (on_) QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    bool on_;
};

}  // namespace solvane
