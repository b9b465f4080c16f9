#pragma once

#include <QAudioOutput>
#include <QMediaPlayer>
#include <cstdint>
#include <filesystem>

namespace solvane {

// The scene's audio file, played through the default output; what channel playback syncs to.
class AudioPlayer {
  public:
    AudioPlayer();

    // True once the file is the player's source.
    bool load(const std::filesystem::path& path);
    void unload();
    void play(bool loop);
    void pause();
    // Stops and goes back to the start.
    void stop();
    [[nodiscard]] bool has_ended() const {
        return player_.playbackState() == QMediaPlayer::StoppedState;
    }
    [[nodiscard]] std::int64_t position_ms() const { return player_.position(); }
    [[nodiscard]] std::int64_t duration_ms() const { return player_.duration(); }
    void seek_ms(std::int64_t ms) { player_.setPosition(ms); }
    [[nodiscard]] bool is_loaded() const { return !player_.source().isEmpty(); }
    [[nodiscard]] const QMediaPlayer& player() const { return player_; }

  private:
    QAudioOutput output_;
    QMediaPlayer player_;
};

}  // namespace solvane
