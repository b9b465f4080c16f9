#pragma once

#include <QComboBox>
#include <functional>

namespace solvane {

// A combo box whose items are brought up to date just before its list opens, for lists that
// are costly to make and rarely looked at (every column of a large scene).
class LazyComboBox : public QComboBox {
  public:
    explicit LazyComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

    // Called before the list opens; it may replace the items.
    void set_before_popup(std::function<void()> refresh) { before_popup_ = std::move(refresh); }

    void showPopup() override;

  private:
    std::function<void()> before_popup_;
};

}  // namespace solvane
