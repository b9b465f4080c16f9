#pragma once
// Modal boxes and file dialogs run their own event loop: a test answers them from inside it.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

namespace solvane::test {

// What the modal widget that came up said.
struct ModalSeen {
    bool seen = false;
    bool was_message_box = false;
    bool was_file_dialog = false;
    QString title;
    QString text;
    QString informative;
};

// Answers the next modal widget: a message box with `button`, a file dialog with `file` (or
// cancels it when `file` is empty). Whatever comes up is recorded in the returned record.
// `then` runs once it is answered, for a modal widget that follows it.
inline std::shared_ptr<ModalSeen> answer_next_modal(
    QMessageBox::StandardButton button = QMessageBox::Ok, const std::filesystem::path& file = {},
    std::function<void()> then = {}) {
    auto seen = std::make_shared<ModalSeen>();
    QTimer::singleShot(0, [seen, button, file, then = std::move(then)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        seen->seen = true;
        seen->title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen->was_message_box = true;
            seen->text = box->text();
            seen->informative = box->informativeText();
            if (QAbstractButton* answer = box->button(button))
                answer->click();
            else
                box->reject();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            seen->was_file_dialog = true;
            if (file.empty()) {
                dialog->reject();
            } else {
                dialog->selectFile(QString::fromStdString(file.string()));
                static_cast<QDialog*>(dialog)->accept();
            }
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            other->reject();
        }
        if (then) then();
    });
    return seen;
}

}  // namespace solvane::test
