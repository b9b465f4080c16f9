/*
 * Runs a recent-files list against an INI settings file in a scratch folder and checks its order,
 * its limit, what it stores and the folder it offers to file dialogs. The fixture creates real
 * files and owns one settings object, which the tests hand to the list. The last test instead lets
 * the list open its own settings, after pointing Qt's user-scope path into the same folder.
 */
#include "gl/window/recent_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace solvane {
namespace {

class RecentFilesTest : public ::testing::Test {
  protected:
    // A file of the scratch folder that exists.
    QString touch(const QString& name) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // folder_ must stay declared before settings_: members are built in this order, so the folder
    // has a path when the INI file is named, and destroyed in reverse, so the settings are written
    // before the folder goes.
    QTemporaryDir folder_;
    QSettings settings_{folder_.filePath("settings.ini"), QSettings::IniFormat};
};

TEST_F(RecentFilesTest, MostRecentFirstOnceEachAtMostTen) {
    RecentFiles recent(&settings_);
    QSignalSpy changed(&recent, &RecentFiles::changed);
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        const QString file = touch(QString("scene_%1_node.csv").arg(i));
        recent.add(file);
        expected.prepend(file);
    }
    // With a limit of ten, scene_11 down to scene_2 stay and the two oldest, scene_1 and scene_0,
    // drop off.
    expected = expected.mid(0, RecentFiles::MAX_FILES);
    EXPECT_EQ(recent.files(), expected);
    EXPECT_EQ(changed.count(), 12);

    // Opened again, the same file reached another way moves to the front instead of repeating.
    const QString again = folder_.filePath("sub/../scene_5_node.csv");
    recent.add(again);
    EXPECT_EQ(recent.files().first(), folder_.filePath("scene_5_node.csv"));
    EXPECT_EQ(recent.files().size(), RecentFiles::MAX_FILES);
    EXPECT_EQ(recent.files().count(folder_.filePath("scene_5_node.csv")), 1);
}

TEST_F(RecentFilesTest, KeptInTheSettingsAcrossInstances) {
    const QString a = touch("a_node.csv");
    const QString b = touch("b_node.csv");
    {
        RecentFiles recent(&settings_);
        recent.add(a);
        recent.add(b);
    }
    // QSettings objects of one process share the values of the same INI file, so this second
    // object sees the list without a sync.
    QSettings reread(folder_.filePath("settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(reread.value(RecentFiles::SETTINGS_KEY).toStringList(), (QStringList{b, a}));
    RecentFiles again(&reread);
    EXPECT_EQ(again.files(), (QStringList{b, a}));
    again.remove(b);
    EXPECT_EQ(again.files(), (QStringList{a}));
    again.clear();
    EXPECT_TRUE(again.files().isEmpty());
}

TEST_F(RecentFilesTest, MissingFilesAreRememberedButNotListed) {
    RecentFiles recent(&settings_);
    const QString kept = touch("kept_node.csv");
    const QString gone = touch("gone_node.csv");
    recent.add(kept);
    recent.add(gone);
    QFile::remove(gone);
    EXPECT_EQ(recent.files(), (QStringList{gone, kept}));
    EXPECT_EQ(recent.existing_files(), (QStringList{kept}));
}

TEST_F(RecentFilesTest, DialogStartsInTheCurrentFilesFolderThenTheLastOnes) {
    RecentFiles recent(&settings_);
    EXPECT_EQ(recent.dialog_folder(), QDir::homePath());
    QDir(folder_.path()).mkpath("older");
    const QString older = touch("older/old_node.csv");
    recent.add(older);
    EXPECT_EQ(recent.dialog_folder(), folder_.filePath("older"));
    // The folder of the given file wins over that of the last opened one, and need not exist:
    // "current" is never created.
    EXPECT_EQ(recent.dialog_folder(folder_.filePath("current/x_node.csv")),
              folder_.filePath("current"));
}

TEST_F(RecentFilesTest, TheUsersOwnSettingsAreSolvanes) {
    // Must come before the list is built, because setPath does not affect QSettings objects that
    // already exist.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.filePath("config"));
    const QString file = touch("mine_node.csv");
    {
        RecentFiles recent;
        recent.add(file);
    }
    QSettings user(folder_.filePath("config/Solvane/Solvane.ini"), QSettings::IniFormat);
    EXPECT_EQ(user.value(RecentFiles::SETTINGS_KEY).toStringList(), (QStringList{file}));
}

}  // namespace
}  // namespace solvane
