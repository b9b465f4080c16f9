#pragma once

#include <QObject>
#include <QString>

#include "gl/window/video_recorder.h"

class QMenu;

namespace solvane {

class ChannelPlayback;
class CommandContext;
class SceneDocument;
class Viewport;

// Tools > "Record Video…": the channel animation, an orbit or both, recorded off screen into an
// MP4 or WebM file with progress and Cancel; the window's view is as it was afterwards.
class VideoCommands : public QObject {
    Q_OBJECT

  public:
    VideoCommands(SceneDocument& document, Viewport* viewport, ChannelPlayback& playback,
                  const CommandContext& context, QObject* parent = nullptr);

    void build_menu(QMenu* tools);

    // Records into `path` with a progress dialog whose Cancel stops it; the status bar says how
    // it ended. True when the file was written.
    bool _record_to(const QString& path, const RecordOptions& options);
    // Cancel once this many frames are done, as if pressed: for tests of the cancel path.
    void _cancel_after_frames(int frames) { cancel_after_ = frames; }

  private:
    void _record_video();

    SceneDocument& document_;
    Viewport* viewport_;
    ChannelPlayback& playback_;
    const CommandContext& context_;
    int cancel_after_ = -1;
};

}  // namespace solvane
