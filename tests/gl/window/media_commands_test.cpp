/*
 * Checks how texture folders and audio tracks are handled by the window: loading and clearing a
 * folder, picking one in the dialog, media that comes with a scene or with the application, and
 * which videos are muted. The tests write small images and videos into a temporary tree, act
 * through the menus, widgets or the folder-applying method, and compare the label, the status bar
 * and the viewport's state. Media in a folder is numbered from 1 in name order, and the muting
 * checks and texture ids depend on that numbering.
 */
#include "gl/window/media_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include <GL/gl.h>

#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/messages_dock.h"
#include "support/media_files.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using test::path;

// Shortcuts to the media controls, and to the viewport state they are meant to change.
class MediaCommandsTest : public test::WindowTest {
  protected:
    MediaCommands& media() { return *window.units().media; }
    QString label() { return media().texture_label()->text(); }
    QStringList combo_items() {
        QStringList items;
        for (int i = 0; i < media().audio_combo()->count(); ++i)
            items << media().audio_combo()->itemText(i);
        return items;
    }
    // Asks for ids 1 to the given count, so entry 0 of the result is video 1. It suits folders
    // that hold nothing but videos, where the ids have no gaps.
    std::vector<bool> muted(int videos) {
        std::vector<bool> out;
        for (int id = 1; id <= videos; ++id)
            out.push_back(window.viewport()->media().videos().is_muted(id));
        return out;
    }
    // The scene file with a textured glyph, written into a folder of its own.
    path textured_scene(const std::string& folder) {
        // The texture id refers to the first file of whichever folder is loaded. No media is
        // written here; a test that wants some adds a media folder beside the scene.
        return dir.write(folder + "/scene.csv",
                         test::with_column(test::still_scene(), "texture_id", "1"));
    }
};

TEST_F(MediaCommandsTest, TheTexturesMenuAndTheDisplayControlsStartEmpty) {
    QStringList entries;
    for (QAction* menu : window.menuBar()->actions())
        if (menu->text() == "&Textures")
            for (QAction* entry : menu->menu()->actions()) entries << entry->text();
    // Comparing the whole list also fails on an additional or reordered entry.
    EXPECT_EQ(entries, QStringList({"Set Texture &Folder…", "&Clear Textures"}));
    EXPECT_EQ(label(), "No textures loaded");
    // It will name folders, which may hold markup.
    EXPECT_EQ(media().texture_label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(widget<QPushButton>("…")->toolTip(), "Set texture folder (Textures menu)");
    EXPECT_FALSE(media().audio_combo()->isEnabled());
    EXPECT_FALSE(media().solo_box()->isEnabled());
    EXPECT_FALSE(media().solo_box()->isChecked());
}

TEST_F(MediaCommandsTest, ApplyingAndClearingAFolderUpdateTheLabelAndTheStatus) {
    test::write_solid_image(dir / "tex/a.png", Qt::red);
    test::write_solid_image(dir / "tex/b.png", Qt::green);
    EXPECT_EQ(media()._apply_texture_folder(dir / "tex"), 2);
    EXPECT_EQ(label(), "2 texture(s) from tex/");
    EXPECT_EQ(status(), "Loaded 2 texture(s) from " + (dir / "tex").string());

    std::filesystem::create_directories(dir / "empty");
    // The second argument keeps the load quiet: the label changes to the empty folder, but the
    // status bar still shows the previous message.
    EXPECT_EQ(media()._apply_texture_folder(dir / "empty", true), 0);
    EXPECT_EQ(label(), "0 textures found in empty/");
    EXPECT_EQ(status(), "Loaded 2 texture(s) from " + (dir / "tex").string());  // silent

    action("&Clear Textures")->trigger();
    EXPECT_EQ(label(), "No textures loaded");
    EXPECT_EQ(status(), "Textures cleared.");
    // The viewport's folder is optional and must hold no value after clearing, rather than keep
    // the last path.
    EXPECT_FALSE(window.viewport()->texture_folder());
}

TEST_F(MediaCommandsTest, SetTextureFolderAsksForAFolderStartingAtTheLoadedOne) {
    test::write_solid_image(dir / "tex/a.png", Qt::red);
    // Two images here against one in the loaded folder, so the count in the label tells which
    // folder was taken.
    test::write_solid_image(dir / "other/a.png", Qt::red);
    test::write_solid_image(dir / "other/b.png", Qt::red);
    media()._apply_texture_folder(dir / "tex");
    QString title, start;
    // The dialog is modal: answer it from the event loop it runs.
    QTimer::singleShot(200, [&] {
        // The assertion returns from this callback alone. Title and start folder are copied out
        // here because the dialog is gone by the time they are compared.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        start = dialog->directory().absolutePath();
        // With nothing selected, a folder dialog answers with the folder it shows; selecting
        // the folder by name as well raced with the dialog's listing of its parent under load.
        dialog->setDirectory(QString::fromStdString((dir / "other").string()));
        // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // The click does not return until the dialog closes, which is why the timer had to be started
    // before it.
    widget<QPushButton>("…")->click();
    EXPECT_EQ(title, "Select Texture Folder");
    EXPECT_EQ(start.toStdString(), (dir / "tex").string());
    EXPECT_EQ(window.viewport()->texture_folder(), dir / "other");
    EXPECT_EQ(label(), "2 texture(s) from other/");
}

TEST_F(MediaCommandsTest, OpeningASceneLoadsItsMediaFolderAndAFolderWithoutOneKeepsThem) {
    test::write_solid_image(dir / "first/media/a.png", Qt::red);
    test::write_video(dir / "first/media/b.avi", Qt::blue);
    ASSERT_TRUE(open(textured_scene("first")));
    // Both files count as textures, the video included, but just the video appears in the audio
    // list below.
    EXPECT_EQ(status(), "Loaded 4 nodes from scene.csv | textures: 2 from …/media/");
    EXPECT_EQ(label(), "2 texture(s) from media/");
    EXPECT_EQ(window.viewport()->texture_folder(), dir / "first/media");
    EXPECT_EQ(combo_items(), QStringList({"All Audio Tracks", "Only: b.avi"}));

    // This scene has no media folder beside it, so the textures of the first scene stay loaded.
    ASSERT_TRUE(open(textured_scene("second")));
    EXPECT_EQ(status(), "Loaded 4 nodes from scene.csv");
    EXPECT_EQ(window.viewport()->texture_folder(), dir / "first/media");

    // A merge never loads the incoming media, and says so when it would have needed them.
    test::write_solid_image(dir / "third/media/a.png", Qt::green);
    ASSERT_TRUE(merge(textured_scene("third")));
    EXPECT_NE(status().find("textures not loaded from third/media/"), std::string::npos);
    // The merged scene's media folder is the one already loaded, so nothing is lacking and no
    // notice is due.
    ASSERT_TRUE(merge(textured_scene("first")));
    EXPECT_EQ(status().find("textures not loaded"), std::string::npos);
    EXPECT_EQ(window.viewport()->texture_folder(), dir / "first/media");
}

TEST_F(MediaCommandsTest, TheApplicationMediaLoadsWithTheViewButNeverReplacesAScenesMedia) {
    // The folder has to exist before the first frame, since the application's media is loaded when
    // GL starts.
    test::write_solid_image(dir / "app/media/a.png", Qt::red);
    (void)window.viewport()->grabFramebuffer();  // the view's GL starts
    EXPECT_EQ(status(), "Loaded 1 texture(s) from app media/ folder");
    EXPECT_EQ(window.viewport()->texture_folder(), dir / "app/media");

    test::write_solid_image(dir / "scene/media/a.png", Qt::green);
    ASSERT_TRUE(open(textured_scene("scene")));
    // Emitted by hand to repeat the moment that loaded the application's media above; this time a
    // scene's folder is loaded and must stay.
    emit window.viewport()->glInitialized();  // a new context
    EXPECT_EQ(window.viewport()->texture_folder(), dir / "scene/media");
}

TEST_F(MediaCommandsTest, AudioTracksFollowTheComboOrTheSelection) {
    test::write_video(dir / "one/a.mp4", Qt::red);
    media()._apply_texture_folder(dir / "one");
    EXPECT_FALSE(media().audio_combo()->isEnabled());  // one track: nothing to choose
    EXPECT_TRUE(media().solo_box()->isEnabled());

    test::write_video(dir / "two/a.mp4", Qt::red);
    test::write_video(dir / "two/b.webm", Qt::green);
    media()._apply_texture_folder(dir / "two");
    EXPECT_EQ(combo_items(), QStringList({"All Audio Tracks", "Only: a.mp4", "Only: b.webm"}));
    EXPECT_TRUE(media().audio_combo()->isEnabled());
    // Index 2 is "Only: b.webm", the second video, so video 1 is muted; index 0 lets both be
    // heard.
    media().audio_combo()->setCurrentIndex(2);
    EXPECT_EQ(muted(2), (std::vector<bool>{true, false}));
    media().audio_combo()->setCurrentIndex(0);
    EXPECT_EQ(muted(2), (std::vector<bool>{false, false}));

    // Glyph 2 shows video 1; with nothing selected every track is muted.
    ASSERT_TRUE(open(textured_scene("scene")));
    // A choice other than the first entry, made before solo is switched on, so that its return at
    // the end can be recognised.
    media().audio_combo()->setCurrentIndex(2);
    window.selection().clear();
    // Solo hands the muting to the selection and disables the combo, which keeps its choice
    // meanwhile.
    media().solo_box()->setChecked(true);
    EXPECT_FALSE(media().audio_combo()->isEnabled());
    EXPECT_EQ(muted(2), (std::vector<bool>{true, true}));
    window.selection().select_one(2);
    EXPECT_EQ(muted(2), (std::vector<bool>{false, true}));
    // Selecting a glyph that shows no video mutes everything, just as an empty selection does.
    window.selection().select_one(3);
    EXPECT_EQ(muted(2), (std::vector<bool>{true, true}));
    media().solo_box()->setChecked(false);  // back to the combo's choice
    EXPECT_EQ(muted(2), (std::vector<bool>{true, false}));
    EXPECT_TRUE(media().audio_combo()->isEnabled());
}

// An image wider than GL takes and a video that does not decode are each reported in the
// Messages dock and counted nowhere: not in the texture row, not among the audio tracks.
TEST_F(MediaCommandsTest, TexturesThatCannotBeUsedAreReportedAndLeftOutOfTheCounts) {
    window.viewport()->resize(200, 150);
    (void)window.viewport()->grabFramebuffer();  // a context, whose limits are not known yet
    GLint largest = 0;
    // The limit can be queried only while the context is current. It starts at 0, so the assertion
    // below stops the test if the query yields nothing.
    window.viewport()->makeCurrent();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    window.viewport()->doneCurrent();
    ASSERT_GT(largest, 0);
    test::write_solid_image(dir / "media/a.png", Qt::red);
    // One pixel over the limit in width, and just two rows high so that the image stays small.
    QImage wide(largest + 1, 2, QImage::Format_RGB32);
    wide.fill(Qt::green);
    ASSERT_TRUE(wide.save(QString::fromStdString((dir / "media/b_wide.png").string())));
    test::write_video(dir / "media/c.webm", Qt::blue);
    // In name order the four files get ids 1 to 4: a.png, b_wide.png, c.webm, d_broken.mp4.
    dir.write("media/d_broken.mp4", "this is no video at all");

    // The returned count is not checked, because the unusable files drop out later, while frames
    // are drawn.
    media()._apply_texture_folder(dir / "media");
    const auto usable = [&] { return window.viewport()->texture_count() == 2; };
    // Drawing frames and running the event loop lets the uploads and the decoding proceed. The
    // loop ends once two of the four files remain, or after 200 rounds of 50 ms, about ten
    // seconds.
    for (int i = 0; i < 200 && !usable(); ++i) {
        (void)window.viewport()->grabFramebuffer();
        QTest::qWait(50);
    }
    QTest::qWait(50);  // the queued notice
    EXPECT_EQ(window.viewport()->texture_count(), 2);
    EXPECT_EQ(label(), "2 texture(s) from media/");
    const std::vector<AudioTrack> tracks = window.viewport()->list_audio_tracks();
    ASSERT_EQ(tracks.size(), 1u);
    // The video keeps id 3 although the image before it was rejected; ids are not closed up, so
    // the scene's references stay right.
    EXPECT_EQ(tracks[0].texture_id, 3);
    EXPECT_EQ(tracks[0].name, "c.webm");
    EXPECT_FALSE(window.viewport()->is_video_texture(4));

    const QStringList messages = window.units().messages->texts();
    // Matches the beginning of a message, since the reason after the broken video's prefix is left
    // open.
    const auto any = [&](const QString& start) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const QString& text) { return text.startsWith(start); });
    };
    EXPECT_TRUE(any(QString("[TextureManager] Could not upload 'b_wide.png': %1x2 px is larger "
                            "than the %2 px the GPU allows")
                        .arg(largest + 1)
                        .arg(largest)))
        << messages.join("\n").toStdString();
    EXPECT_TRUE(any("[VideoManager] Failed to load 'd_broken.mp4' (texture_id 4): "))
        << messages.join("\n").toStdString();
    EXPECT_FALSE(any("[VideoManager] Loaded 'd_broken.mp4'"));

    // Now that the limit is known, loading the folder again leaves the image out at once.
    EXPECT_EQ(media()._apply_texture_folder(dir / "media", true), 3);
}

}  // namespace
}  // namespace solvane
