/*
 * Fills a read-only, three-column table with one row per entry of rows_ and narrows it as the user
 * types. The filter line's textChanged signal runs _apply_filter, which hides the rows that don't
 * match, and shown_rows reads the result back from those hidden flags. The row number is the one
 * link between table and rows_, so rows are hidden and not removed or reordered.
 */
#include "gl/dialogs/keyboard_mouse_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace solvane {

namespace {

constexpr int DIALOG_WIDTH = 760;
constexpr int DIALOG_HEIGHT = 620;

}  // namespace

KeyboardMouseDialog::KeyboardMouseDialog(std::vector<BindingRow> rows, QWidget* parent)
    : QDialog(parent), rows_(std::move(rows)) {
    setWindowTitle("Keyboard and Mouse");
    resize(DIALOG_WIDTH, DIALOG_HEIGHT);
    auto* layout = new QVBoxLayout(this);

    filter_ = new QLineEdit(this);
    filter_->setPlaceholderText("Type to filter: a key, a command, a menu…");
    filter_->setClearButtonEnabled(true);
    layout->addWidget(filter_);

    table_ = new QTableWidget(static_cast<int>(rows_.size()), 3, this);
    table_->setHorizontalHeaderLabels({"Where", "Keys or mouse", "What it does"});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(true);
    // Table row i has to show rows_[i]: _apply_filter and shown_rows use one index for both, so
    // turning on sorting in the table would mix them up.
    for (int row = 0; row < table_->rowCount(); ++row) {
        const BindingRow& binding = rows_[static_cast<std::size_t>(row)];
        table_->setItem(row, 0, new QTableWidgetItem(binding.where));
        table_->setItem(row, 1, new QTableWidgetItem(binding.keys));
        table_->setItem(row, 2, new QTableWidgetItem(binding.description));
    }
    table_->resizeColumnToContents(0);
    table_->resizeColumnToContents(1);
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so the box reports it through rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(filter_, &QLineEdit::textChanged, this, &KeyboardMouseDialog::_apply_filter);
    filter_->setFocus();
}

void KeyboardMouseDialog::_apply_filter(const QString& text) {
    // Blanks around the text don't count: " ctrl " finds a row whose keys are "Ctrl+Z", and a
    // filter of spaces alone shows every row.
    const QString wanted = text.trimmed();
    for (int row = 0; row < table_->rowCount(); ++row) {
        const BindingRow& binding = rows_[static_cast<std::size_t>(row)];
        const bool match = wanted.isEmpty() ||
                           binding.where.contains(wanted, Qt::CaseInsensitive) ||
                           binding.keys.contains(wanted, Qt::CaseInsensitive) ||
                           binding.description.contains(wanted, Qt::CaseInsensitive);
        table_->setRowHidden(row, !match);
    }
}

std::vector<BindingRow> KeyboardMouseDialog::shown_rows() const {
    std::vector<BindingRow> shown;
    for (int row = 0; row < table_->rowCount(); ++row)
        if (!table_->isRowHidden(row)) shown.push_back(rows_[static_cast<std::size_t>(row)]);
    return shown;
}

}  // namespace solvane
