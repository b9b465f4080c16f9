#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QLineEdit;
class QTableWidget;

namespace solvane {

// One line of the bindings list: where it applies ("View", "View (mouse)", a menu's path),
// the keys or gesture, and what it does.
struct BindingRow {
    QString where;
    QString keys;
    QString description;

    friend bool operator==(const BindingRow&, const BindingRow&) = default;
};

// Help > Keyboard and Mouse: every binding, narrowed to the rows whose text contains what is
// typed in the filter line (case ignored).
class KeyboardMouseDialog : public QDialog {
    Q_OBJECT

  public:
    KeyboardMouseDialog(std::vector<BindingRow> rows, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* filter() const { return filter_; }
    // The rows the filter lets through, in the listed order.
    [[nodiscard]] std::vector<BindingRow> shown_rows() const;

  private:
    void _apply_filter(const QString& text);

    std::vector<BindingRow> rows_;
    QLineEdit* filter_ = nullptr;
    QTableWidget* table_ = nullptr;
};

}  // namespace solvane
