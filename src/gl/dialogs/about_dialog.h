#pragma once

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QTextBrowser;

namespace solvane {

// (label, value) lines of the environment, as "Qt" and "GL version" in the environment report.
using EnvironmentLines = std::vector<std::pair<QString, QString>>;

// Help > About Solvane: the release, the Qt and OpenGL it runs on, and the licences of the
// libraries it is built with.
class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    AboutDialog(const EnvironmentLines& environment, QWidget* parent = nullptr);

    // Everything the dialog shows, as plain text.
    [[nodiscard]] QString text() const;

  private:
    QTextBrowser* body_ = nullptr;
};

}  // namespace solvane
