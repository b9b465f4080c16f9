/*
 * Shows video files as GL textures, with a player, a sink and an audio output for each texture id.
 * A decoded frame waits in its video's `pending` until tick sends it to GL; draw then hands out
 * the texture and starts the player, and finalize_frame pauses what was not drawn, so a frame
 * makes these calls in that order. A file that fails is only flagged while its player is
 * signalling, and its entry is erased by the next tick.
 */
#include "gl/media/video_manager.h"

#include <GL/gl.h>

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>
#include <algorithm>
#include <exception>
#include <iostream>

#include "core/files/regular_file.h"
#include "gl/media/texture_upload.h"
#include "gl/media/video_frame_upload.h"

namespace solvane {

// Destroying one frees no GL texture, since that needs a context: tick and release delete the name
// first. The player is declared last and so goes first, while the sink and output it was given
// still exist.
struct VideoManager::Video {
    std::string name;
    unsigned gl_name = 0;
    bool allocated = false;  // the texture holds a frame of the video's size
    // What the player was last told, so that draw and finalize_frame call play or pause only on a
    // change.
    bool playing = false;
    bool loaded = false;  // announced as loaded, once the player had read the file
    bool failed = false;  // the file did not decode: shown, heard and counted nowhere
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
    // The temporary player is made just to ask for a backend, and only when there is something to
    // play.
    if (!videos.empty() && !QMediaPlayer().isAvailable()) {
        std::cerr << "[VideoManager] Qt Multimedia has no media backend here: video textures "
                     "are disabled\n";
        return 0;
    }
    for (const MediaFolderPlan::Entry& entry : videos) {
        const std::string name = entry.path.filename().string();
        try {
            // The player opens by name, on its own threads: a pipe put in the file's place
            // would hold one of them for good.
            check_regular_file(entry.path);
            auto video = std::make_unique<Video>();
            video->name = name;
            // The object stays put when its unique_ptr moves into the map, so the lambdas can keep
            // this pointer; the senders of their signals belong to it and go with it.
            Video* target = video.get();
            QObject::connect(video->sink.get(), &QVideoSink::videoFrameChanged, video->sink.get(),
                             [target](const QVideoFrame& frame) { target->pending = frame; });
            // A file is known to decode only once the player has read it, after the event loop
            // ran: it is announced then, and one that fails leaves its id empty.
            const std::int64_t id = entry.texture_id;
            // One bad file can raise both an error and InvalidMedia, and the flag lets only the
            // first through. It is set before dropped_ runs, so has() and count() called from
            // there already leave the video out.
            auto fail = [this, target, name, id](const QString& error) {
                if (target->failed) return;
                target->failed = true;
                target->pending = QVideoFrame();
                std::cerr << "[VideoManager] Failed to load '" << name << "' (texture_id " << id
                          << "): " << error.toStdString() << '\n';
                if (dropped_) dropped_();
            };
            QObject::connect(video->player.get(), &QMediaPlayer::errorOccurred, video->player.get(),
                             [fail](auto, const QString& error) { fail(error); });
            QObject::connect(video->player.get(), &QMediaPlayer::mediaStatusChanged,
                             video->player.get(),
                             [target, name, id, fail](QMediaPlayer::MediaStatus status) {
                                 if (status == QMediaPlayer::InvalidMedia) {
                                     fail(target->player->errorString().isEmpty()
                                              ? QString("not a playable video")
                                              : target->player->errorString());
                                 } else if (status == QMediaPlayer::LoadedMedia &&
                                            !target->loaded && !target->failed) {
                                     // The status can return to LoadedMedia, as after a stop; the
                                     // flag keeps the announcement to one.
                                     target->loaded = true;
                                     std::cerr << "[VideoManager] Loaded '" << name
                                               << "' as texture_id " << id << '\n';
                                 }
                             });
            video->player->setVideoSink(video->sink.get());
            video->player->setAudioOutput(video->audio.get());
            video->player->setLoops(QMediaPlayer::Infinite);
            // Set last, so that an error raised while the source is being set finds its handlers
            // connected.
            video->player->setSource(QUrl::fromLocalFile(
                QFileInfo(QString::fromStdString(entry.path.string())).absoluteFilePath()));
            // An id already taken keeps its first video; the later one is destroyed.
            videos_.emplace(entry.texture_id, std::move(video));
        } catch (const std::exception& e) {
            std::cerr << "[VideoManager] Failed to load '" << name << "': " << e.what() << '\n';
        }
    }
    return count();
}

void VideoManager::tick() {
    drawn_.clear();
    // Failed players go here, outside their own signals.
    for (auto it = videos_.begin(); it != videos_.end();) {
        if (!it->second->failed) {
            ++it;
            continue;
        }
        it->second->player->stop();
        if (it->second->gl_name != 0) glDeleteTextures(1, &it->second->gl_name);
        it = videos_.erase(it);
    }
    for (auto& [id, video] : videos_) {
        // Made at the first tick after loading, because load makes no GL calls and needs no
        // context.
        if (video->gl_name == 0) video->gl_name = create_texture(TextureStyle::Video);
        upload(*video);
    }
}

void VideoManager::upload(Video& video) {
    // Emptying the slot sends each frame once. With nothing new the frame is invalid, the upload
    // returns false and the texture keeps its last picture.
    const QVideoFrame frame = std::exchange(video.pending, QVideoFrame());
    if (upload_video_frame(video.gl_name, frame, video.allocated)) video.allocated = true;
}

// Also 0 before the first tick, which makes the texture name. The first draw starts the player, so
// its picture comes with a later tick.
unsigned VideoManager::draw(std::int64_t texture_id) {
    const auto it = videos_.find(texture_id);
    if (it == videos_.end() || it->second->failed) return 0;
    Video& video = *it->second;
    drawn_.insert(texture_id);
    if (!video.playing) {
        video.player->play();
        video.playing = true;
    }
    return video.gl_name;
}

void VideoManager::finalize_frame() {
    for (auto& [id, video] : videos_)
        if (video->playing && !drawn_.contains(id)) {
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
    // With no solo nothing is muted; with {3}, video 5 is muted and video 3 is not; an empty set
    // mutes all. Muting leaves the players running.
    for (auto& [id, video] : videos_) video->audio->setMuted(solo_ && !solo_->contains(id));
}

std::vector<AudioTrack> VideoManager::list_tracks() const {
    std::vector<AudioTrack> tracks;
    for (const auto& [id, video] : videos_)
        if (!video->failed) tracks.push_back({id, video->name});
    return tracks;
}

bool VideoManager::has(std::int64_t texture_id) const {
    const auto it = videos_.find(texture_id);
    return it != videos_.end() && !it->second->failed;
}

int VideoManager::count() const {
    return static_cast<int>(std::count_if(videos_.begin(), videos_.end(),
                                          [](const auto& entry) { return !entry.second->failed; }));
}

// Unlike has(), this still finds a failed video until tick erases it. The pointer dies with the
// entry, so it must not be kept across load, release or tick.
const QMediaPlayer* VideoManager::player(std::int64_t texture_id) const {
    const auto it = videos_.find(texture_id);
    return it == videos_.end() ? nullptr : it->second->player.get();
}

bool VideoManager::is_muted(std::int64_t texture_id) const {
    const auto it = videos_.find(texture_id);
    return it != videos_.end() && it->second->audio->isMuted();
}

}  // namespace solvane
