#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace solvane::test {

// Stands in for the desktop's URL handlers while it lives, so that a test sees what the
// application asked to open and nothing is opened.
class UrlRecorder : public QObject {
    Q_OBJECT

  public:
    explicit UrlRecorder(const QStringList& schemes = {"http", "https", "ftp", "file"});
    ~UrlRecorder() override;

    [[nodiscard]] const QList<QUrl>& opened() const { return opened_; }

  public slots:
    void open(const QUrl& url);

  private:
    QStringList schemes_;
    QList<QUrl> opened_;
};

}  // namespace solvane::test
