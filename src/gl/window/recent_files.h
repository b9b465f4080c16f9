#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

namespace solvane {

// The files the user opened last, most recent first, kept in the user's settings (organisation
// "Solvane", application "Solvane") so that File > Open Recent survives a restart. Paths are
// stored absolute and clean, so that one file reached two ways is listed once.
class RecentFiles : public QObject {
    Q_OBJECT

  public:
    static constexpr int MAX_FILES = 10;
    static constexpr char SETTINGS_KEY[] = "recent_files";

    // The user's own settings.
    explicit RecentFiles(QObject* parent = nullptr);
    // Settings of the caller's choosing (a test's scratch file); the list does not own them.
    explicit RecentFiles(QSettings* settings, QObject* parent = nullptr);
    ~RecentFiles() override;

    // Every remembered file, most recent first.
    [[nodiscard]] QStringList files() const;
    // The remembered files that still exist, as the menu lists them.
    [[nodiscard]] QStringList existing_files() const;

    // Puts the file first, dropping an older entry for it and the entries beyond MAX_FILES.
    void add(const QString& path);
    void remove(const QString& path);
    void clear();

    // Where an open dialog starts: the folder of `current_file` when there is one, else of the
    // most recent file that still exists, else the user's home folder.
    [[nodiscard]] QString dialog_folder(const QString& current_file = {}) const;

  signals:
    // The list changed: menus built from it are rebuilt.
    void changed();

  private:
    void store(const QStringList& files);

    std::unique_ptr<QSettings> owned_settings_;
    QSettings* settings_;
};

}  // namespace solvane
