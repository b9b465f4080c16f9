/*
 * Wraps one media player and its audio output, both made when the first file passes the check and
 * then kept. Until that happens the other calls do nothing; unload only empties the source, so a
 * later load reuses the pair.
 */
#include "gl/playback/audio_player.h"

#include <QFileInfo>
#include <QUrl>

#include "core/files/regular_file.h"

namespace solvane {

bool AudioPlayer::load(const std::filesystem::path& path) {
    // The player opens by name on threads of its own: a pipe or a device there would hold them.
    try {
        check_regular_file(path);
    } catch (const Error&) {
        // A refused file leaves the earlier source, if there is one, in place.
        return false;
    }
    const QFileInfo file(QString::fromStdString(path.string()));
    if (!player_) {
        output_ = std::make_unique<QAudioOutput>();
        player_ = std::make_unique<QMediaPlayer>();
        player_->setAudioOutput(output_.get());
    }
    player_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    // Tells only that a source is set; the file may still fail to decode.
    return is_loaded();
}

void AudioPlayer::unload() {
    if (!player_) return;
    player_->stop();
    player_->setSource(QUrl());
}

void AudioPlayer::play(bool loop) {
    if (!player_) return;
    player_->setLoops(loop ? QMediaPlayer::Infinite : QMediaPlayer::Once);
    player_->play();
}

void AudioPlayer::pause() {
    if (player_) player_->pause();
}

void AudioPlayer::stop() {
    if (!player_) return;
    player_->stop();
    player_->setPosition(0);
}

}  // namespace solvane
