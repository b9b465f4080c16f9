/*
 * Plays video files through Qt Multimedia and copies their frames into GL textures. Each sink's
 * signal stores the newest frame in `pending`; `tick` uploads it at the start of a frame, `draw`
 * notes which videos are in use and starts them, and `finalize_frame` pauses the rest. The calls
 * must come in that order, since `tick` empties the `drawn_` set that the other two share.
 */
#include "gl/media/video_manager.h"

#include <GL/gl.h>

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>
#include <exception>
#include <iostream>

#include "gl/media/texture_upload.h"
#include "gl/media/video_frame_upload.h"

namespace solvane {

// Members are destroyed in reverse order: the player goes first, while the sink and audio output
// it uses still exist, and `pending` outlives the sink whose signal writes to it.
struct VideoManager::Video {
    std::string name;
    unsigned gl_name = 0;
    bool allocated = false;  // the texture holds a frame of the video's size
    bool playing = false;
    QVideoFrame pending;  // newest decoded frame not yet uploaded
    std::unique_ptr<QVideoSink> sink = std::make_unique<QVideoSink>();
    std::unique_ptr<QAudioOutput> audio = std::make_unique<QAudioOutput>();
    std::unique_ptr<QMediaPlayer> player = std::make_unique<QMediaPlayer>();
};

VideoManager::VideoManager() = default;

VideoManager::~VideoManager() {
    // Without a current context the GL names are gone with it; the players still stop.
    for (auto& [id, video] : videos_) video->player->stop();
}

int VideoManager::load(const std::vector<MediaFolderPlan::Entry>& videos) {
    for (auto& [id, video] : videos_) video->player->stop();
    videos_.clear();
    drawn_.clear();
    solo_.reset();
    // A throwaway player tests for a backend before any video is set up.
    if (!videos.empty() && !QMediaPlayer().isAvailable()) {
        std::cerr << "[VideoManager] Qt Multimedia has no media backend here: video textures "
                     "are disabled\n";
        return 0;
    }
    for (const MediaFolderPlan::Entry& entry : videos) {
        const std::string name = entry.path.filename().string();
        try {
            auto video = std::make_unique<Video>();
            video->name = name;
            // The raw pointer stays good after the move into the map, because only the unique_ptr
            // moves and the Video keeps its address. The sink is the connection's context, so the
            // connection ends with it.
            Video* target = video.get();
            QObject::connect(video->sink.get(), &QVideoSink::videoFrameChanged, video->sink.get(),
                             [target](const QVideoFrame& frame) { target->pending = frame; });
            // An error reported here is only logged: the entry stays in `videos_` and its id still
            // resolves to a texture.
            QObject::connect(video->player.get(), &QMediaPlayer::errorOccurred, video->player.get(),
                             [name](auto, const QString& error) {
                                 std::cerr << "[VideoManager] Failed to load '" << name
                                           << "': " << error.toStdString() << '\n';
                             });
            video->player->setVideoSink(video->sink.get());
            video->player->setAudioOutput(video->audio.get());
            video->player->setLoops(QMediaPlayer::Infinite);
            video->player->setSource(QUrl::fromLocalFile(
                QFileInfo(QString::fromStdString(entry.path.string())).absoluteFilePath()));
            videos_.emplace(entry.texture_id, std::move(video));
            std::cerr << "[VideoManager] Loaded '" << name << "' as texture_id " << entry.texture_id
                      << '\n';
        } catch (const std::exception& e) {
            std::cerr << "[VideoManager] Failed to load '" << name << "': " << e.what() << '\n';
        }
    }
    return count();
}

void VideoManager::tick() {
    drawn_.clear();
    for (auto& [id, video] : videos_) {
        if (video->gl_name == 0) video->gl_name = create_texture(TextureStyle::Video);
        upload(*video);
    }
}

void VideoManager::upload(Video& video) {
    // Without a new frame since the last tick this is an invalid frame, the upload returns false
    // and the texture keeps its picture. Frames that arrived in between were overwritten in
    // `pending` and are never uploaded.
    const QVideoFrame frame = std::exchange(video.pending, QVideoFrame());
    if (upload_video_frame(video.gl_name, frame, video.allocated)) video.allocated = true;
}

unsigned VideoManager::draw(std::int64_t texture_id) {
    const auto it = videos_.find(texture_id);
    if (it == videos_.end()) return 0;
    Video& video = *it->second;
    drawn_.insert(texture_id);
    // The flag limits `play` to the first draw after a load or a pause, however many nodes show
    // the video.
    if (!video.playing) {
        video.player->play();
        video.playing = true;
    }
    return video.gl_name;
}

void VideoManager::finalize_frame() {
    for (auto& [id, video] : videos_)
        if (video->playing && !drawn_.contains(id)) {
            // Pausing keeps the position, so a video drawn again later goes on from where it left
            // off.
            video->player->pause();
            video->playing = false;
        }
}

void VideoManager::release() {
    for (auto& [id, video] : videos_) {
        video->player->stop();
        if (video->gl_name != 0) glDeleteTextures(1, &video->gl_name);
    }
    videos_.clear();
    drawn_.clear();
    solo_.reset();
}

void VideoManager::set_solo(std::optional<std::set<std::int64_t>> ids) {
    solo_ = std::move(ids);
    apply_solo();
}

void VideoManager::apply_solo() {
    // With no set nothing is muted, while an empty set mutes every video. With {3}, video 3 is
    // heard and video 5 is muted.
    for (auto& [id, video] : videos_) video->audio->setMuted(solo_ && !solo_->contains(id));
}

std::vector<AudioTrack> VideoManager::list_tracks() const {
    std::vector<AudioTrack> tracks;
    for (const auto& [id, video] : videos_) tracks.push_back({id, video->name});
    return tracks;
}

const QMediaPlayer* VideoManager::player(std::int64_t texture_id) const {
    const auto it = videos_.find(texture_id);
    return it == videos_.end() ? nullptr : it->second->player.get();
}

bool VideoManager::is_muted(std::int64_t texture_id) const {
    const auto it = videos_.find(texture_id);
    return it != videos_.end() && it->second->audio->isMuted();
}

}  // namespace solvane
