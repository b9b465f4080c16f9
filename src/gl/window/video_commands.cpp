/*
 * Puts video recording behind a menu action. The action checks for ffmpeg, collects the options
 * and a file name, and hands them to _record_to, which can also be called directly without those
 * dialogs. That method runs the recorder to its end and talks to it through one callback: frame
 * counts come in and move the progress bar, and the return value says whether to go on.
 */
#include "gl/window/video_commands.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <stdexcept>

#include "core/export/video_encoder.h"
#include "gl/common/command_context.h"
#include "gl/common/qt_paths.h"
#include "gl/dialogs/record_video_dialog.h"
#include "gl/playback/channel_playback.h"

namespace solvane {

namespace {

constexpr const char* FFMPEG_MISSING =
    "ffmpeg was not found on PATH: install ffmpeg to record video";

}  // namespace

VideoCommands::VideoCommands(SceneDocument& document, Viewport* viewport, ChannelPlayback& playback,
                             const CommandContext& context, QObject* parent)
    : QObject(parent),
      document_(document),
      viewport_(viewport),
      playback_(playback),
      context_(context) {}

void VideoCommands::build_menu(QMenu* tools) {
    QAction* action = tools->addAction("Record Video…");
    action->setToolTip(
        "Record the channel animation or an orbit of the camera into an MP4 or "
        "WebM video (needs ffmpeg)");
    connect(action, &QAction::triggered, this,
            context_.guard("Record Video", [this] { _record_video(); }));
}

void VideoCommands::_record_video() {
    // Tested first, so nobody fills in two dialogs for a recording that cannot start. _record_to
    // does not repeat the test.
    if (!find_on_path("ffmpeg")) {
        context_.show(FFMPEG_MISSING);
        QMessageBox::warning(context_.dialog_parent(), "Record Video", FFMPEG_MISSING);
        return;
    }
    RecordVideoDialog dialog(playback_.frame_count(), playback_.synced_to_audio(), playback_.fps(),
                             context_.dialog_parent());
    if (dialog.exec() != QDialog::Accepted) return;
    const RecordChoice choice = dialog.choice();
    const QString path = QFileDialog::getSaveFileName(context_.dialog_parent(), "Record Video",
                                                      "video.mp4", "Video (*.mp4 *.webm)");
    if (path.isEmpty()) return;
    (void)_record_to(path, RecordOptions{.target = to_path(path),
                                         .width = choice.width,
                                         .height = choice.height,
                                         .fps = choice.fps,
                                         .channels = choice.channels,
                                         .orbit = choice.orbit});
}

bool VideoCommands::_record_to(const QString& path, const RecordOptions& given) {
    RecordOptions options = given;
    // The path argument overrides any target in the options given, so the file written and the
    // name shown always agree.
    options.target = to_path(path);
    const QString name = to_qstring(options.target.filename());
    // The range of 0 to 1 is a placeholder: the number of frames is known only once the recorder
    // makes its first callback.
    QProgressDialog progress(QString("Recording %1…").arg(name), "Cancel", 0, 1,
                             context_.dialog_parent());
    progress.setWindowTitle("Record Video");
    // For a modal progress dialog, setValue() also processes events, which is how a press on
    // Cancel is noticed during the loop.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Stays false if the recorder throws, since the assignment is then never reached.
    bool recorded = false;
    context_.guarded("Record Video", [&] {
        recorded =
            record_video(document_, *viewport_, playback_, options, [&](int done, int total) {
                progress.setMaximum(total);
                progress.setValue(done);
                // A negative limit turns this off. With a limit of 3 the calls for 0, 1 and 2 pass
                // and the call for 3 cancels, after three frames have been written.
                if (cancel_after_ >= 0 && done >= cancel_after_) progress.cancel();
                return !progress.wasCanceled();
            });
        context_.show(recorded ? QString("Recorded %1").arg(name)
                               : QString("Recording %1 cancelled").arg(name));
    });
    return recorded;
}

}  // namespace solvane
