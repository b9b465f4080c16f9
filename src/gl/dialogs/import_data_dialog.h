#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <optional>
#include <string>

#include "data_import/import_data.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace solvane {

// File > Import Data…: the input, its format, the columns that play the id/parent or
// source/target and label parts, a preview of the first rows, the layout and the look of the new
// glyphs. It only gathers the choices; the command that opened it runs the import.
class ImportDataDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr std::size_t PREVIEW_ROWS = 10;
    // The role pickers, in the order the form lists them.
    enum Role { Id, Parent, Source, Target, Label, ROLE_COUNT };

    explicit ImportDataDialog(const QString& start_folder, QWidget* parent = nullptr);

    // Takes this input as if it had been browsed to: finds its format and columns and shows its
    // first rows, or says why it cannot be read.
    void set_input(const QString& path);
    void set_format(ImportFormat format);
    void set_role(Role role, const QString& column);
    void set_layout_choice(ImportLayout layout);

    [[nodiscard]] ImportOptions options() const;
    // Shift was held when Import was pressed: the data joins the open scene.
    [[nodiscard]] bool merge() const { return merge_; }
    // Why the input cannot be imported as chosen; empty when it can.
    [[nodiscard]] QString problem() const;
    [[nodiscard]] const QTableWidget* preview() const { return preview_; }

  protected:
    // Notes the modifiers of the click or key that presses Import.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void _browse(bool folder);
    void _refresh();
    void _show_preview(const ImportPreview& preview);
    void _show_problem(const QString& text);
    [[nodiscard]] std::optional<std::string> _role(Role role) const;
    void _import_pressed();

    QString start_folder_;
    QLineEdit* input_ = nullptr;
    QComboBox* format_ = nullptr;
    std::array<QComboBox*, ROLE_COUNT> roles_{};
    QComboBox* layout_ = nullptr;
    QComboBox* shape_ = nullptr;
    QComboBox* topology_ = nullptr;
    QTableWidget* preview_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* import_ = nullptr;
    bool refreshing_ = false;
    bool merge_ = false;
    Qt::KeyboardModifiers press_modifiers_{};
};

}  // namespace solvane
