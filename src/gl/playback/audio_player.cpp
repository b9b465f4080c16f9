#include "gl/playback/audio_player.h"

#include <QFileInfo>
#include <QUrl>

namespace solvane {

AudioPlayer::AudioPlayer() {
    player_.setAudioOutput(&output_);
}

bool AudioPlayer::load(const std::filesystem::path& path) {
    const QFileInfo file(QString::fromStdString(path.string()));
    if (!file.isFile()) return false;
    player_.setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    return is_loaded();
}

void AudioPlayer::unload() {
    player_.stop();
    player_.setSource(QUrl());
}

void AudioPlayer::play(bool loop) {
    player_.setLoops(loop ? QMediaPlayer::Infinite : QMediaPlayer::Once);
    player_.play();
}

void AudioPlayer::pause() {
    player_.pause();
}

void AudioPlayer::stop() {
    player_.stop();
    player_.setPosition(0);
}

}  // namespace solvane
