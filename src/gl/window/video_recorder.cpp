/*
 * Draws a planned list of frames in a hidden second view and feeds their pixels to the video
 * encoder. record_video settles size, rate and sound, plans the frames and pauses playback; then,
 * for each frame, it asks the progress callback, moves the channels and has FrameRecorder draw and
 * write. The hidden view shows the same document as the window, so channel playback moves both,
 * and the window's frame is put back at the end. A recording ends in finish() or, when the
 * callback says stop, in cancel().
 */
#include "gl/window/video_recorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <cmath>
#include <span>

#include "core/base/error.h"
#include "core/export/video_encoder.h"
#include "gl/document/scene_document.h"
#include "gl/playback/channel_playback.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

// The longest wait for the sound's length, after which the recording goes on without sound.
constexpr int AUDIO_LENGTH_WAIT_MS = 3000;

// The sound's length once the player has read it; it reads the file in the background.
std::optional<double> audio_seconds(const ChannelPlayback& playback) {
    if (!playback.synced_to_audio()) return std::nullopt;
    QElapsedTimer waited;
    waited.start();
    // Events are processed in slices of up to 20 ms, because the player cannot deliver the length
    // while this thread blocks.
    while (playback.audio().duration_ms() <= 0 && waited.elapsed() < AUDIO_LENGTH_WAIT_MS)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (playback.audio().duration_ms() <= 0) return std::nullopt;
    return static_cast<double>(playback.audio().duration_ms()) / 1000.0;
}

// The hidden view: the window view's display choices, scale, assets and camera, at the
// video's size in device pixels.
void copy_view(Viewport& from, Viewport& to, SceneDocument& document, int width, int height) {
    for (DisplayToggle toggle : {DisplayToggle::Axes, DisplayToggle::Grid, DisplayToggle::Hidden,
                                 DisplayToggle::Tags, DisplayToggle::TagsSelectedOnly,
                                 DisplayToggle::SelectionBox, DisplayToggle::GizmoHandles})
        to.set_display(toggle, from.settings().*toggled_field(toggle));
    // Set apart from the copied switches: it is off for a recording whatever the window uses.
    to.set_display(DisplayToggle::FastInteraction, false);
    to.set_setting(&ViewSettings::selected_node_ids, from.settings().selected_node_ids);
    to.set_setting(&ViewSettings::gizmo_mode, from.settings().gizmo_mode);
    // Before the document: a view puts its own scale on the scene it shows.
    to.set_setting(&ViewSettings::base_scale, from.settings().base_scale);
    to.set_setting(&ViewSettings::enforce_scale_floor, from.settings().enforce_scale_floor);
    to.set_document(&document);
    // Smoothing goes off before the camera is restored, so the hidden view need not ease towards
    // the position and each orbit step can take effect at once.
    to.view_camera().set_smoothing(0.0);
    to.view_camera().restore(from.view_camera().state());
    // The view's own minimum suits a window, not a small video.
    to.setMinimumSize(1, 1);
    // Widgets are sized in logical pixels: a 1920-pixel video at a ratio of 1.5 needs a width of
    // 1280. The negated test also catches a ratio that is not a number. Rounding can miss the
    // exact size, which draw() makes up for by scaling.
    double dpr = to.devicePixelRatioF();
    if (!(dpr > 0.0)) dpr = 1.0;
    to.resize(std::max(1, static_cast<int>(std::lround(width / dpr))),
              std::max(1, static_cast<int>(std::lround(height / dpr))));
}

}  // namespace

FrameRecorder::FrameRecorder(SceneDocument& document, Viewport& view,
                             const std::filesystem::path& target, const VideoSettings& settings)
    : encoder_(target, settings),
      hidden_(std::make_unique<Viewport>()),
      width_(settings.width),
      height_(settings.height),
      frame_ms_(1000.0 / settings.fps) {
    copy_view(view, *hidden_, document, width_, height_);
    // The orbit's fixed origin. Offsets are added to this azimuth and not to the previous frame's,
    // so rounding errors do not build up.
    start_ = hidden_->view_camera().live();
    // The first frame shows the rates where they are; each later one a frame's time on.
    hidden_->set_setting(&ViewSettings::frame_step_ms, 0.0);
}

// Defined here because destroying the hidden view through its unique_ptr needs the complete
// Viewport type.
FrameRecorder::~FrameRecorder() = default;

QImage FrameRecorder::draw(double azimuth_offset) {
    hidden_->view_camera().set(start_.azimuth + azimuth_offset);
    QImage image = hidden_->grabFramebuffer();
    // Set after the grab, so the first frame is drawn with a step of zero and later ones with a
    // full frame's time, about 33.3 ms at 30 frames a second.
    hidden_->set_setting(&ViewSettings::frame_step_ms, frame_ms_);
    if (image.isNull()) throw Error("The view could not draw a frame of the video");
    if (image.size() != QSize(width_, height_))
        image = image.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Four bytes per pixel in red, green, blue, alpha order, matching the Rgba setting given to
    // the encoder and the row length in write().
    return image.convertToFormat(QImage::Format_RGBA8888);
}

void FrameRecorder::write(double azimuth_offset) {
    const QImage image = draw(azimuth_offset);
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    // The encoder takes rows without gaps. An image already laid out so is passed directly, and
    // must outlive the call; one with padded rows is packed first, with row y starting at byte y
    // times the row length.
    if (static_cast<std::size_t>(image.bytesPerLine()) == row) {
        encoder_.write_frame({image.constBits(), encoder_.frame_bytes()});
        return;
    }
    std::vector<std::uint8_t> packed(encoder_.frame_bytes());
    for (int y = 0; y < height_; ++y)
        std::copy_n(image.constScanLine(y), row, packed.begin() + y * row);
    encoder_.write_frame(packed);
}

bool record_video(SceneDocument& document, Viewport& view, ChannelPlayback& playback,
                  const RecordOptions& options, const RecordProgress& progress) {
    if (options.width < 2 || options.height < 2 || options.width > 8192 || options.height > 8192)
        throw Error("A video must be from 2x2 to 8192x8192 pixels");
    // Asking for channels when playback has no frames counts as not asking, so the rate falls back
    // to 30 and no sound is added.
    const bool channels = options.channels && playback.frame_count() > 0;
    RecordRequest request{.fps = options.fps.value_or(channels ? playback.fps() : 30.0),
                          .channel_frames = channels ? playback.frame_count() : 0,
                          .orbit = options.orbit};
    std::optional<std::filesystem::path> audio;
    if (channels && playback.audio_file()) {
        request.audio_seconds = audio_seconds(playback);
        // Sound goes in only when its length is known, since the plan is made from that length.
        if (request.audio_seconds) audio = playback.audio_file();
    }
    const std::vector<RecordFrame> frames = plan_recording(request);

    // The call is a toggle, so it must be made only while playing or it would start playback.
    // Playback stays paused afterwards.
    if (playback.playing()) playback._ch_toggle_play();
    // The window's frame comes back however the recording ends.
    struct FrameBack {
        // Declared before the recorder and therefore destroyed after it, so the hidden view is
        // gone when the window's frame is applied again. This holds for a normal end, a cancel and
        // an exception alike.
        ChannelPlayback& playback;
        std::int64_t frame;
        bool channels;
        ~FrameBack() {
            if (channels) playback._ch_apply_and_show_frame(frame);
        }
    } frame_back{playback, playback.frame(), channels};

    FrameRecorder recorder(document, view, options.target,
                           VideoSettings{.width = options.width,
                                         .height = options.height,
                                         .fps = request.fps,
                                         .pixels = FramePixels::Rgba,
                                         .audio = audio});
    const auto total = static_cast<int>(frames.size());
    for (int i = 0; i < total; ++i) {
        // Asked before drawing, so i is the number of frames already written. Without a callback
        // the recording cannot be cancelled.
        if (progress && !progress(i, total)) {
            recorder.cancel();
            return false;
        }
        const RecordFrame& frame = frames[static_cast<std::size_t>(i)];
        // A frame that carries no channel frame leaves the scene as it is and moves only the
        // camera.
        if (frame.channel_frame) playback._ch_apply_and_show_frame(*frame.channel_frame);
        recorder.write(frame.azimuth_offset);
    }
    // Reports completion; the answer is ignored because every frame has been written by then.
    if (progress) (void)progress(total, total);
    recorder.finish();
    return true;
}

}  // namespace solvane
