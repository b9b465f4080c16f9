#pragma once

#include <QDockWidget>
#include <QString>
#include <QStringList>

class QListWidget;
class QStatusBar;

namespace solvane {

// The "Messages" dock: every status-bar message and console notice of the run, in full, with
// its time, errors in red. The status bar cuts long messages off and forgets them at the next
// one; this keeps them. The status bar's tooltip also holds its whole current message.
class MessagesDock : public QDockWidget {
    Q_OBJECT

  public:
    explicit MessagesDock(QStatusBar* status_bar, QWidget* parent = nullptr);
    ~MessagesDock() override;

    void add(const QString& text, bool error);
    // The texts kept so far, oldest first, without their times.
    [[nodiscard]] QStringList texts() const;

  private:
    class ConsoleLines;

    QListWidget* list_ = nullptr;
};

}  // namespace solvane
