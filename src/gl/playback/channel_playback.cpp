/*
 * Plays a loaded channel animation from a timer. Each tick picks a frame, either the next one or,
 * with audio loaded, the one that matches the sound's position, and passes it to the engine, the
 * slider, the label and the document. Code that moves the slider blocks its signals, so
 * _on_ch_slider answers the user's moves and a tick never seeks the sound it follows. build_group
 * has to run before a scene loads, because loading and playing use its widgets unchecked.
 */
#include "gl/playback/channel_playback.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/channels/channel_loader.h"
#include "gl/common/command_context.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

constexpr const char* FPS_TIP = "Desired playback speed in frames per second";
// The load message's pointer to a channel warning, which the load message would otherwise hide.
constexpr const char* CHANNEL_WARNING_NOTE = "channels: warning, see Messages";
constexpr const char* FPS_AUDIO_TIP =
    "Disabled: this Channels animation is synced to its audio file's real playback position "
    "instead of a fixed rate.";

// Whole milliseconds, rounded down: 30 fps gives 33 ms. A rate below 1 counts as 1 and gives 1000
// ms; a rate above 1000 would divide to 0, which the outer max raises to 1 ms.
int fixed_interval_ms(int fps) {
    return std::max(1, 1000 / std::max(fps, 1));
}

}  // namespace

ChannelPlayback::ChannelPlayback(SceneDocument& document, Viewport* viewport,
                                 const CommandContext& context, QObject* parent)
    : QObject(parent), document_(document), viewport_(viewport), context_(context) {
    connect(&timer_, &QTimer::timeout, this, context_.guard("channels", [this] { _ch_tick(); }));
    context_.commands().add({CommandId::PlayPauseChannels,
                             [this] { _ch_toggle_play(); },
                             {{Qt::Key_Space}},
                             "Play or pause the channel animation"});
    context_.commands().add({CommandId::StopChannels,
                             [this] { _ch_stop(); },
                             {{Qt::Key_Space, Qt::ShiftModifier}},
                             "Stop the channel animation"});
    // A new scene ends the old one's animation; opening a file loads the new one's afterwards.
    connect(&document_, &SceneDocument::replaced, this, context_.guard("channels", [this] {
        // Without an engine there is nothing to end, and the widgets that the next calls touch may
        // not be built yet.
        if (!engine_) return;
        _set_playing(false);
        _drop_channels();
    }));
}

QGroupBox* ChannelPlayback::build_group() {
    group_ = new QGroupBox("Channels");
    auto* layout = new QVBoxLayout(group_);
    label_ = new QLabel("Frame: 0 / 0", group_);
    layout->addWidget(label_);
    slider_ = new QSlider(Qt::Horizontal, group_);
    slider_->setRange(0, 0);
    connect(slider_, &QSlider::valueChanged, this,
            context_.guard("channels", [this](int v) { _on_ch_slider(v); }));
    layout->addWidget(slider_);

    auto* buttons = new QHBoxLayout;
    play_ = new QPushButton("▶", group_);
    play_->setToolTip("Play / Pause channel animation");
    play_->setFixedWidth(36);
    connect(play_, &QPushButton::clicked, this,
            context_.guard("channels", [this] { _ch_toggle_play(); }));
    auto* stop = new QPushButton("■", group_);
    stop->setToolTip("Stop and reset to frame 0");
    stop->setFixedWidth(36);
    connect(stop, &QPushButton::clicked, this, context_.guard("channels", [this] { _ch_stop(); }));
    buttons->addWidget(play_);
    buttons->addWidget(stop);
    buttons->addStretch();
    layout->addLayout(buttons);

    auto* rate = new QHBoxLayout;
    rate->addWidget(new QLabel("FPS:", group_));
    fps_ = new QSlider(Qt::Horizontal, group_);
    fps_->setRange(1, 30);
    fps_->setValue(30);
    fps_->setTickInterval(5);
    fps_->setTickPosition(QSlider::TicksBelow);
    fps_->setToolTip(FPS_TIP);
    // Connected after the starting value is set: the handler writes to fps_field_, which is made
    // just below.
    connect(fps_, &QSlider::valueChanged, this,
            context_.guard("channels", [this](int v) { _ch_update_fps(v); }));
    fps_field_ = new QLineEdit("30 fps", group_);
    fps_field_->setReadOnly(true);
    fps_field_->setAlignment(Qt::AlignCenter);
    fps_field_->setFocusPolicy(Qt::NoFocus);
    fps_field_->setFixedWidth(52);
    fps_field_->setToolTip(
        "The desired FPS setting (actual playback may be slower on heavy scenes)");
    rate->addWidget(fps_, 1);
    rate->addWidget(fps_field_);
    layout->addLayout(rate);

    loop_ = new QCheckBox("Loop", group_);
    loop_->setChecked(true);
    layout->addWidget(loop_);
    group_->setVisible(false);
    return group_;
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------

void ChannelPlayback::_drop_channels() {
    // The common way out when a scene has no usable channels: the group hides, the document is
    // told that no node is animated, and the rate controls come back with the audio gone.
    group_->setVisible(false);
    engine_.reset();
    document_.set_animated(std::nullopt, std::nullopt);
    _ch_unload_audio();
}

std::optional<QString> ChannelPlayback::_ch_load_from_csv(const std::filesystem::path& node_csv) {
    const ChannelFiles files = find_channel_files(node_csv);
    if (!files.map || !files.tracks) {
        _drop_channels();
        return std::nullopt;
    }
    try {
        // Filled as a local and moved into engine_ only once it has loaded and passed the checks,
        // so a throw on the way cannot leave a half-loaded engine behind.
        ChannelEngine engine;
        engine.load(load_ch_map(*files.map), load_ch_tracks(*files.tracks), document_.nodes());
        // An engine that is kept therefore has at least one frame, which lets the code below and
        // the ticks use frame_count() - 1 without wrapping below zero.
        if (engine.frame_count() == 0 || !engine.has_bindings()) {
            _drop_channels();
            return std::nullopt;
        }
        engine_ = std::move(engine);
        document_.set_animated(engine_->bound_node_ids(), engine_->transform_bound_node_ids());
        frame_ = 0;
        {
            // Unblocked, a slider left at a later frame by the last scene would run _on_ch_slider
            // here and apply a frame during the load.
            const QSignalBlocker blocked(slider_);
            slider_->setRange(0, static_cast<int>(engine_->frame_count()) - 1);
            slider_->setValue(0);
        }
        label_->setText(QString("Frame: 0 / %1").arg(engine_->frame_count() - 1));
        group_->setVisible(true);
        const QString frames = QString("channels: %1 frames").arg(engine_->frame_count());
        // A bad manifest costs the sound, not the animation: the channels play at the fixed rate.
        std::optional<std::filesystem::path> audio;
        try {
            audio = find_audio_file(node_csv);
        } catch (const std::exception& e) {
            // The sound of an earlier scene must not stay loaded, or the ticks would follow it.
            _ch_unload_audio();
            context_.show(QString("Channel load warning: %1; playing at the fixed rate instead")
                              .arg(QString::fromUtf8(e.what())));
            return frames + " | " + CHANNEL_WARNING_NOTE;
        }
        // A file the player refuses is treated like no file at all: it falls through to the fixed
        // rate.
        if (audio && audio_.load(*audio)) {
            audio_loaded_ = true;
            audio_file_ = *audio;
            // The slider is disabled but keeps its value, from which _ch_unload_audio later
            // restores the text.
            fps_->setEnabled(false);
            fps_->setToolTip(FPS_AUDIO_TIP);
            fps_field_->setEnabled(false);
            fps_field_->setText("audio");
            return frames + QString(", synced to %1")
                                .arg(QString::fromStdString(audio->filename().string()));
        }
        _ch_unload_audio();
        return frames;
    } catch (const std::exception& e) {
        _drop_channels();
        // Shown now, so that Messages keeps it; the load message that follows points to it.
        context_.show(QString("Channel load warning: %1").arg(QString::fromUtf8(e.what())));
        return CHANNEL_WARNING_NOTE;
    }
}

void ChannelPlayback::_ch_unload_audio() {
    audio_.unload();
    audio_loaded_ = false;
    audio_file_.reset();
    fps_->setEnabled(true);
    fps_->setToolTip(FPS_TIP);
    fps_field_->setEnabled(true);
    fps_field_->setText(QString("%1 fps").arg(fps_->value()));
}

// ---------------------------------------------------------------------------------------------
// Playing
// ---------------------------------------------------------------------------------------------

void ChannelPlayback::_set_playing(bool on) {
    // Stops the timer but never starts it, since the interval depends on the mode, and leaves the
    // sound to the caller, which may want it paused or stopped.
    playing_ = on;
    play_->setText(on ? "⏸" : "▶");
    if (!on) timer_.stop();
}

void ChannelPlayback::_ch_toggle_play() {
    if (playing_) {
        _set_playing(false);
        if (audio_loaded_) audio_.pause();
        return;
    }
    if (!engine_) return;
    if (audio_loaded_) {
        // Here the timer only sets how often the sound's position is read, not the speed of the
        // animation: after a late tick, frames are skipped and the two stay together.
        timer_.start(AUDIO_TICK_MS);
        audio_.play(loop_->isChecked());
    } else {
        timer_.start(fixed_interval_ms(fps_->value()));
    }
    _set_playing(true);
}

void ChannelPlayback::_ch_stop() {
    _set_playing(false);
    frame_ = 0;
    if (audio_loaded_) audio_.stop();
    if (!engine_) return;
    // Puts back the values from the files instead of applying frame 0, whose channel values may
    // differ from them.
    engine_->reset();
    {
        // Without the blocker, moving the slider to 0 would run _on_ch_slider, which would apply
        // frame 0 over the values just restored.
        const QSignalBlocker blocked(slider_);
        slider_->setValue(0);
    }
    label_->setText(QString("Frame: 0 / %1").arg(engine_->frame_count() - 1));
    document_.notify_frame();
}

void ChannelPlayback::_ch_tick() {
    if (!engine_) return;
    if (audio_loaded_)
        _synced_tick();
    else
        _fixed_rate_tick();
}

// Steps one frame per tick whatever time has passed, so a slow scene plays slower and skips
// nothing. With 120 frames, the step from 119 gives 120, which is past the end: it becomes 0 when
// looping, otherwise it stays at 119 and playback stops. The caller has checked engine_.
void ChannelPlayback::_fixed_rate_tick() {
    const auto last = static_cast<std::int64_t>(engine_->frame_count()) - 1;
    std::int64_t next = frame_ + 1;
    if (next > last) {
        if (loop_->isChecked()) {
            next = 0;
        } else {
            next = last;
            _set_playing(false);
        }
    }
    _ch_apply_and_show_frame(next);
}

void ChannelPlayback::_synced_tick() {
    const std::int64_t duration = audio_.duration_ms();
    // The duration is 0 until the player has read the file; waiting also avoids dividing by zero.
    if (duration <= 0) return;
    const auto count = static_cast<std::int64_t>(engine_->frame_count());
    // For example, 2500 ms of 10000 is a share of 0.25, and of 120 frames that shows frame 30. At
    // the very end the share is 1 and gives 120, which the inner min lowers to the last frame,
    // 119.
    const double share = std::min(1.0, static_cast<double>(audio_.position_ms()) / duration);
    _ch_apply_and_show_frame(
        std::min(count - 1, static_cast<std::int64_t>(std::floor(share * count))));
    // Checked after the frame is shown, so the closing one is still drawn.
    if (audio_.has_ended() && !loop_->isChecked()) _set_playing(false);
}

// Needs engine_ to be set. The fields are written before the document is notified, so that whoever
// redraws finds the new values.
void ChannelPlayback::_show_frame(std::int64_t frame) {
    frame_ = frame;
    engine_->apply_frame(frame);
    label_->setText(QString("Frame: %1 / %2").arg(frame).arg(engine_->frame_count() - 1));
    document_.notify_frame();
}

void ChannelPlayback::_ch_apply_and_show_frame(std::int64_t frame) {
    if (!engine_) return;
    {
        // Otherwise every tick in step with the audio would also seek the sound, through
        // _on_ch_slider.
        const QSignalBlocker blocked(slider_);
        slider_->setValue(static_cast<int>(frame));
    }
    _show_frame(frame);
}

void ChannelPlayback::_on_ch_slider(int value) {
    frame_ = value;
    if (!engine_) return;
    _show_frame(value);
    // Dividing by count - 1 puts the last slider position at the end of the sound, and a single
    // frame would divide by zero. With 121 frames and 10000 ms, frame 60 seeks to 5000 ms, where
    // the next synced tick finds frame 60 again.
    const auto count = static_cast<std::int64_t>(engine_->frame_count());
    if (audio_loaded_ && count > 1)
        audio_.seek_ms(static_cast<std::int64_t>(
            std::floor(static_cast<double>(value) / (count - 1) * audio_.duration_ms())));
}

int ChannelPlayback::fps() const {
    // Before the group is built there is no slider; 30 is the value it starts with.
    return fps_ ? fps_->value() : 30;
}

void ChannelPlayback::_ch_update_fps(int value) {
    fps_field_->setText(QString("%1 fps").arg(value));
    // Restarts a running timer at the new interval. When paused, the next play reads the slider;
    // in step with audio, the timer keeps its own interval.
    if (playing_ && !audio_loaded_) timer_.start(fixed_interval_ms(value));
}

}  // namespace solvane
