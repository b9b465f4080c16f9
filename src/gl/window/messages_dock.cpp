#include "gl/window/messages_dock.h"

#include <QDateTime>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QStatusBar>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace solvane {

namespace {

// Failures reach the status bar as "Error: …" (a guarded command) or "… failed…" (a load or a
// save that could not be done).
bool reads_as_error(const QString& text) {
    return text.startsWith("Error") || text.contains("failed", Qt::CaseInsensitive);
}

}  // namespace

// Passes everything written to std::cerr on unchanged and hands each finished line to the docks
// that listen. Installed once for the process and never taken out, so that windows may come and
// go in any order. Lines may come from worker threads: they travel to each dock through its event
// queue.
class MessagesDock::ConsoleLines : public std::streambuf {
  public:
    static ConsoleLines& instance() {
        static auto* lines = new ConsoleLines;  // lives as long as std::cerr may be written
        return *lines;
    }
    void listen(MessagesDock* dock) {
        const std::lock_guard lock(mutex_);
        docks_.push_back(dock);
    }
    void forget(MessagesDock* dock) {
        const std::lock_guard lock(mutex_);
        std::erase_if(docks_, [dock](const QPointer<MessagesDock>& d) { return d == dock; });
    }

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        const std::streamsize written = original_->sputn(text, count);
        const std::lock_guard lock(mutex_);
        for (std::streamsize i = 0; i < count; ++i) {
            if (text[i] != '\n') {
                line_ += text[i];
                continue;
            }
            const QString line = QString::fromUtf8(line_);
            line_.clear();
            for (const QPointer<MessagesDock>& dock : docks_)
                QMetaObject::invokeMethod(
                    dock,
                    [dock, line] {
                        if (dock) dock->add(line, reads_as_error(line));
                    },
                    Qt::QueuedConnection);
        }
        return written;
    }
    int sync() override { return original_->pubsync(); }

  private:
    ConsoleLines() : original_(std::cerr.rdbuf(this)) {}

    std::streambuf* original_;
    std::mutex mutex_;
    std::string line_;
    std::vector<QPointer<MessagesDock>> docks_;
};

MessagesDock::MessagesDock(QStatusBar* status_bar, QWidget* parent)
    : QDockWidget("Messages", parent) {
    setObjectName("messagesDock");
    list_ = new QListWidget(this);
    list_->setObjectName("messagesList");
    list_->setWordWrap(true);
    list_->setUniformItemSizes(false);
    setWidget(list_);
    connect(status_bar, &QStatusBar::messageChanged, this, [this, status_bar](const QString& text) {
        status_bar->setToolTip(text);
        if (!text.isEmpty()) add(text, reads_as_error(text));
    });
    ConsoleLines::instance().listen(this);
}

MessagesDock::~MessagesDock() {
    ConsoleLines::instance().forget(this);
}

void MessagesDock::add(const QString& text, bool error) {
    const QString time = QDateTime::currentDateTime().toString("HH:mm:ss");
    auto* item = new QListWidgetItem(time + "  " + (error ? "[error] " : "") + text);
    item->setData(Qt::UserRole, text);
    item->setToolTip(text);
    if (error) item->setForeground(Qt::red);
    list_->addItem(item);
    list_->scrollToBottom();
}

QStringList MessagesDock::texts() const {
    QStringList texts;
    for (int row = 0; row < list_->count(); ++row)
        texts << list_->item(row)->data(Qt::UserRole).toString();
    return texts;
}

}  // namespace solvane
