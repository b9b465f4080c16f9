#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/channels/channel_engine.h"
#include "gl/playback/audio_player.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace solvane {

class CommandContext;
class SceneDocument;
class Viewport;

// Channel playback: the scene's channel animation driven frame by frame at a fixed rate or in
// step with its audio, and the Channels group of the side panel that shows and seeks it. Frames
// write straight into the node fields (an animation, not an edit); the view redraws only what
// they move.
class ChannelPlayback : public QObject {
    Q_OBJECT

  public:
    static constexpr int AUDIO_TICK_MS = 33;

    ChannelPlayback(SceneDocument& document, Viewport* viewport, const CommandContext& context,
                    QObject* parent = nullptr);

    // The "Channels" group, hidden until a scene with channels loads.
    [[nodiscard]] QGroupBox* build_group();

    // Loads the channel files beside a node CSV that is now the scene; the status fragment to
    // add to the open message ("channels: warning, see Messages" after a warning, which is shown
    // first so that Messages keeps it), or nothing when there are no channels. A bad audio
    // manifest leaves the channels playing at the fixed rate.
    std::optional<QString> _ch_load_from_csv(const std::filesystem::path& node_csv);
    void _ch_toggle_play();
    // Stops and puts every bound field back to its value from the files.
    void _ch_stop();
    void _ch_tick();
    void _ch_apply_and_show_frame(std::int64_t frame);
    void _on_ch_slider(int value);
    void _ch_update_fps(int value);

    [[nodiscard]] bool playing() const { return playing_; }
    [[nodiscard]] std::int64_t frame() const { return frame_; }
    [[nodiscard]] std::size_t frame_count() const { return engine_ ? engine_->frame_count() : 0; }
    [[nodiscard]] bool synced_to_audio() const { return audio_loaded_; }
    // The fixed playback rate chosen in the group, in frames per second.
    [[nodiscard]] int fps() const;
    // The sound file playback syncs to, while one is loaded.
    [[nodiscard]] const std::optional<std::filesystem::path>& audio_file() const {
        return audio_file_;
    }
    [[nodiscard]] const QTimer& timer() const { return timer_; }
    [[nodiscard]] const AudioPlayer& audio() const { return audio_; }

  private:
    void _ch_unload_audio();
    void _drop_channels();
    void _fixed_rate_tick();
    void _synced_tick();
    void _show_frame(std::int64_t frame);
    void _set_playing(bool on);

    SceneDocument& document_;
    Viewport* viewport_;
    const CommandContext& context_;
    std::optional<ChannelEngine> engine_;
    std::int64_t frame_ = 0;
    bool playing_ = false;
    QTimer timer_;
    AudioPlayer audio_;
    bool audio_loaded_ = false;
    std::optional<std::filesystem::path> audio_file_;

    QGroupBox* group_ = nullptr;
    QLabel* label_ = nullptr;
    QSlider* slider_ = nullptr;
    QPushButton* play_ = nullptr;
    QSlider* fps_ = nullptr;
    QLineEdit* fps_field_ = nullptr;
    QCheckBox* loop_ = nullptr;
};

}  // namespace solvane
