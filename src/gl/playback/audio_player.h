#pragma once

#include <QAudioOutput>
#include <QMediaPlayer>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace solvane {

// The scene's audio file, played through the default output; what channel playback syncs to.
// The player and its output are made with the first file: looking for a sound server is left to
// scenes that have sound.
class AudioPlayer {
  public:
    // True once the file is the player's source.
    bool load(const std::filesystem::path& path);
    void unload();
    void play(bool loop);
    void pause();
    // Stops and goes back to the start.
    void stop();
    [[nodiscard]] bool has_ended() const {
        return !player_ || player_->playbackState() == QMediaPlayer::StoppedState;
    }
    [[nodiscard]] std::int64_t position_ms() const { return player_ ? player_->position() : 0; }
    [[nodiscard]] std::int64_t duration_ms() const { return player_ ? player_->duration() : 0; }
    void seek_ms(std::int64_t ms) {
        if (player_) player_->setPosition(ms);
    }
    [[nodiscard]] bool is_loaded() const { return player_ && !player_->source().isEmpty(); }

  private:
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;  // made after its output, gone before it
};

}  // namespace solvane
