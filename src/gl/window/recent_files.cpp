/*
 * Keeps a short list of file paths in QSettings, with no copy in memory: each query reads the
 * settings and each change goes through store, which writes them and then signals. Paths are
 * normalised on the way in, so plain string comparison finds duplicates.
 */
#include "gl/window/recent_files.h"

#include <QDir>
#include <QFileInfo>

namespace solvane {

namespace {

QString clean_absolute(const QString& path) {
    // From /home/u, "a/../b.csv" becomes "/home/u/b.csv". Symlinks are not resolved, so a link and
    // its target remain two entries.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

RecentFiles::RecentFiles(QObject* parent)
    : QObject(parent),
      owned_settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                  "Solvane", "Solvane")),
      settings_(owned_settings_.get()) {}

RecentFiles::RecentFiles(QSettings* settings, QObject* parent)
    : QObject(parent), settings_(settings) {}

RecentFiles::~RecentFiles() = default;

QStringList RecentFiles::files() const {
    QStringList files = settings_->value(SETTINGS_KEY).toStringList();
    // A missing key reads as an empty list; blank entries are dropped.
    files.removeAll(QString());
    while (files.size() > MAX_FILES) files.removeLast();
    return files;
}

QStringList RecentFiles::existing_files() const {
    QStringList existing;
    for (const QString& file : files())
        if (QFileInfo(file).isFile()) existing.append(file);
    return existing;
}

void RecentFiles::add(const QString& path) {
    if (path.isEmpty()) return;
    const QString file = clean_absolute(path);
    QStringList list = files();
    list.removeAll(file);
    list.prepend(file);
    while (list.size() > MAX_FILES) list.removeLast();
    store(list);
}

void RecentFiles::remove(const QString& path) {
    QStringList list = files();
    // Nothing is written or signalled unless an entry was really removed.
    if (list.removeAll(clean_absolute(path)) > 0) store(list);
}

void RecentFiles::clear() {
    if (!files().isEmpty()) store({});
}

QString RecentFiles::dialog_folder(const QString& current_file) const {
    if (!current_file.isEmpty()) return QFileInfo(clean_absolute(current_file)).absolutePath();
    const QStringList existing = existing_files();
    if (!existing.isEmpty()) return QFileInfo(existing.first()).absolutePath();
    return QDir::homePath();
}

void RecentFiles::store(const QStringList& files) {
    settings_->setValue(SETTINGS_KEY, files);
    // Written out before the signal.
    settings_->sync();
    emit changed();
}

}  // namespace solvane
