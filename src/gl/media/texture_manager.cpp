/*
 * Decodes a folder's images in two stages and keeps them by texture id. load() needs no GL: it
 * reads the sizes, has the budget shared out, then decodes each first frame and leaves it pending.
 * upload_pending() turns pending frames into GL textures, and tick() later replaces the picture of
 * GIFs whose delay has run out. Until its upload an entry has the GL name 0, which tick() skips.
 */
#include "gl/media/texture_manager.h"

#include <GL/gl.h>

#include <QImageReader>
#include <algorithm>
#include <atomic>
#include <iostream>
#include <string>
#include <utility>

#include "core/base/error.h"
#include "core/files/media_budget.h"
#include "core/files/regular_file.h"
#include "gl/media/texture_upload.h"

namespace solvane {

namespace {

// The minimum also lets the loop in tick() end: a file that states a delay of 0 gets 20 ms, where
// subtracting 0 would leave the loop running forever.
int frame_delay(const QImageReader& reader) {
    return std::max(reader.nextImageDelay(), GIF_MIN_FRAME_DELAY_MS);
}

// The largest texture side of the last context that uploaded; 0 before any did. Folders load
// before a view has a context, so a later load can refuse what that context cannot hold.
std::atomic<int> largest_texture_side{0};

std::string size_text(const QSize& size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

std::string too_large(const std::string& name, const QSize& size, int largest) {
    return "[TextureManager] Could not upload '" + name + "': " + size_text(size) +
           " px is larger than the " + std::to_string(largest) + " px the GPU allows";
}

}  // namespace

TextureManager::TextureManager() = default;
TextureManager::~TextureManager() = default;

int TextureManager::load(const std::vector<MediaFolderPlan::Entry>& images, std::uint64_t budget) {
    textures_.clear();
    budget_note_.clear();
    // Sizes first, from the files' headers alone: the budget is shared out before anything is
    // decoded. The reader opens by name, so the name is checked first: a pipe would hang it.
    std::vector<ImageSize> sizes;
    std::vector<bool> readable;
    for (const MediaFolderPlan::Entry& entry : images) {
        try {
            check_regular_file(entry.path);
        } catch (const Error& e) {
            std::cerr << "[TextureManager] " << e.what() << '\n';
            // images, sizes and readable share one index, so a file that fails the check still
            // adds a placeholder to each list.
            sizes.push_back({});
            readable.push_back(false);
            continue;
        }
        const QSize size = QImageReader(QString::fromStdString(entry.path.string())).size();
        sizes.push_back({size.width(), size.height()});
        readable.push_back(true);
    }
    const ImageDecodePlan plan = plan_image_decoding(sizes, budget);
    // Starts from the images the plan gave up on and grows by those that prove too big for the
    // budget once decoded.
    std::size_t left_out = plan.left_out;
    std::uint64_t used = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const MediaFolderPlan::Entry& entry = images[i];
        if (!readable[i] || !plan.sizes[i]) continue;
        const QString path = QString::fromStdString(entry.path.string());
        const std::string name = entry.path.filename().string();
        // Held by pointer because an animated GIF keeps this reader, already positioned after its
        // first frame.
        auto reader = std::make_unique<QImageReader>(path);
        reader->setAutoTransform(true);
        if (*plan.sizes[i] != sizes[i])
            reader->setScaledSize(QSize(plan.sizes[i]->width, plan.sizes[i]->height));
        // A GIF with a single frame is treated as a still image and keeps no reader.
        const bool animated = reader->format() == "gif" && reader->imageCount() > 1;
        QImage first = reader->read();
        if (first.isNull()) {
            std::cerr << "[TextureManager] Could not load image: " << name << '\n';
            continue;
        }
        // The limit is 0 until some context has uploaded; until then the size check is left to
        // upload_pending().
        if (const int largest = largest_texture_side.load();
            largest > 0 && std::max(first.width(), first.height()) > largest) {
            std::cerr << too_large(name, first.size(), largest) << '\n';
            continue;
        }
        // An image whose header gave no size is measured now.
        const auto bytes = static_cast<std::uint64_t>(first.sizeInBytes());
        // One image over the budget does not end the loop. With a budget of 100 and 90 used, an
        // image of 20 is left out, yet a later one of 5 still fits and makes it 95.
        if (used + bytes > budget) {
            ++left_out;
            continue;
        }
        used += bytes;
        Texture texture{.name = name, .pending = std::move(first), .gif = nullptr};
        if (animated) {
            // Asked after read(), so this is the delay of the frame just decoded, and before the
            // reader is moved away.
            const int delay = frame_delay(*reader);
            texture.gif = std::make_unique<Gif>(Gif{
                .path = path, .reader = std::move(reader), .elapsed_ms = 0.0, .delay_ms = delay});
        }
        // emplace keeps the entry already there, so the first image wins if an id comes twice.
        textures_.emplace(entry.texture_id, std::move(texture));
    }
    budget_note_ = media_budget_note(plan.downscaled, left_out, budget);
    return count();
}

void TextureManager::upload_pending() {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // Remembered for later load() calls. If the query leaves 0, the old value stays and the size
    // check below is skipped.
    if (largest > 0) largest_texture_side = largest;
    bool dropped = false;
    // erase() returns the next entry, so the iterator is stepped by hand only where an entry
    // stays.
    for (auto it = textures_.begin(); it != textures_.end();) {
        Texture& texture = it->second;
        // No pending pixels means the entry was uploaded in an earlier frame.
        if (texture.pending.isNull()) {
            ++it;
            continue;
        }
        // GL refuses such an image without a word: the texture would stay empty and counted.
        const QSize size = texture.pending.size();
        if (largest > 0 && std::max(size.width(), size.height()) > largest) {
            std::cerr << too_large(texture.name, size, largest) << '\n';
            it = textures_.erase(it);
            dropped = true;
            continue;
        }
        while (glGetError() != GL_NO_ERROR) {
        }  // an earlier pass's error is not this upload's
        const TextureStyle style = texture.gif ? TextureStyle::Animated : TextureStyle::Still;
        texture.gl_name = create_texture(style);
        // The exchange leaves pending null, which marks the entry as uploaded and keeps it from
        // being sent again next frame.
        const bool sent =
            upload_texture(texture.gl_name, std::exchange(texture.pending, QImage()), style, false);
        const GLenum error = glGetError();
        if (!sent || error != GL_NO_ERROR) {
            if (!sent)
                std::cerr << "[TextureManager] Could not extract pixel data from frame\n";
            else
                std::cerr << "[TextureManager] Could not upload '" << texture.name
                          << "': OpenGL error 0x" << std::hex << error << std::dec << '\n';
            // The texture was created before the upload was tried, so its name is deleted before
            // the entry holding it goes.
            glDeleteTextures(1, &texture.gl_name);
            it = textures_.erase(it);
            dropped = true;
            continue;
        }
        ++it;
    }
    // Called after the loop because a callback that loads or clears images would invalidate the
    // iterator.
    if (dropped && dropped_) dropped_();
}

QImage TextureManager::next_gif_frame(Gif& gif) {
    QImage frame = gif.reader->read();
    if (frame.isNull()) {
        // A new reader would decode at the file's own size, so the budget's scaled size is carried
        // over to keep frames as large as the first.
        const QSize scaled = gif.reader->scaledSize();
        gif.reader = std::make_unique<QImageReader>(gif.path);
        gif.reader->setScaledSize(scaled);
        frame = gif.reader->read();
    }
    // When even the restart fails, the old delay stays in force.
    if (!frame.isNull()) gif.delay_ms = frame_delay(*gif.reader);
    return frame;
}

void TextureManager::tick(double dt_ms) {
    for (auto& [id, texture] : textures_) {
        if (!texture.gif || texture.gl_name == 0) continue;
        Gif& gif = *texture.gif;
        // A negative step counts as 0 and one of 5000 ms as 1000.
        gif.elapsed_ms += std::min(std::max(dt_ms, 0.0), GIF_MAX_TICK_MS);
        QImage due;
        // Every frame that fell due is decoded in order, but only the last is uploaded. With 80 ms
        // elapsed, delays of 100 ms and a step of 250 ms, the total of 330 decodes three frames
        // and carries 30 ms over.
        while (gif.elapsed_ms >= gif.delay_ms) {
            gif.elapsed_ms -= gif.delay_ms;
            QImage frame = next_gif_frame(gif);
            if (frame.isNull()) {
                std::cerr << "[TextureManager] Could not load image: " << texture.name << '\n';
                // Dropping the remaining time puts off the next attempt until a full delay has
                // passed. A frame decoded earlier in this tick is still uploaded.
                gif.elapsed_ms = 0.0;
                break;
            }
            due = std::move(frame);
        }
        if (!due.isNull())
            upload_texture(texture.gl_name, std::move(due), TextureStyle::Animated, true);
    }
}

void TextureManager::release() {
    // The names are deleted while the entries still hold them; clearing the map alone frees no GL
    // texture.
    for (auto& [id, texture] : textures_)
        if (texture.gl_name != 0) glDeleteTextures(1, &texture.gl_name);
    textures_.clear();
}

unsigned TextureManager::gl_name(std::int64_t texture_id) const {
    const auto it = textures_.find(texture_id);
    // 0 stands for an unknown id as well as for an image still waiting for its upload.
    return it == textures_.end() ? 0 : it->second.gl_name;
}

bool TextureManager::has_animated() const {
    // GIFs still waiting for their upload count too.
    return std::any_of(textures_.begin(), textures_.end(),
                       [](const auto& entry) { return entry.second.gif != nullptr; });
}

}  // namespace solvane
