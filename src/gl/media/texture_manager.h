#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/files/media_budget.h"
#include "core/files/media_folder.h"

class QImageReader;

namespace solvane {

// Animated GIF timing: no frame shows for less than the minimum, and one tick advances a GIF by
// at most the maximum, so a GIF that sat in a paused view does not race through every frame it
// missed.
inline constexpr int GIF_MIN_FRAME_DELAY_MS = 20;
inline constexpr double GIF_MAX_TICK_MS = 1000.0;

// The images of the media folder as GL textures. A folder is decoded when it loads, which needs
// no GL; the pixels go to GL at the start of the next frame (`upload_pending`), so a scene can
// load its media before the view's context exists. Multi-frame GIFs play by their own delays.
class TextureManager {
  public:
    TextureManager();
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // Decodes the images, in place of what was loaded (whose GL names must be released first);
    // the number that decoded. A file that fails, is no regular file, or is larger than a GL
    // context seen so far can hold, is reported on the console ("[TextureManager] ...") and
    // leaves its id empty. The decoded images take at most `budget` bytes in all: past it they
    // are downscaled, or left out, and budget_note() says how many.
    int load(const std::vector<MediaFolderPlan::Entry>& images,
             std::uint64_t budget = decoded_media_budget());
    // What the budget did in the last load; empty when it did nothing.
    [[nodiscard]] const std::string& budget_note() const { return budget_note_; }
    // GL context current: creates the textures of newly decoded images. One that GL refuses (too
    // large for the context, out of memory) is reported and leaves its id empty; `dropped` is
    // called once when any was.
    void upload_pending();
    void on_dropped(std::function<void()> dropped) { dropped_ = std::move(dropped); }
    // GL context current: advances every animated GIF by `dt_ms` and uploads frames that fell due.
    void tick(double dt_ms);
    // GL context current: deletes every texture and forgets every image.
    void release();

    [[nodiscard]] unsigned gl_name(std::int64_t texture_id) const;
    [[nodiscard]] bool has(std::int64_t texture_id) const { return textures_.contains(texture_id); }
    [[nodiscard]] bool has_animated() const;
    [[nodiscard]] int count() const { return static_cast<int>(textures_.size()); }

  private:
    struct Gif {
        QString path;
        std::unique_ptr<QImageReader> reader;  // positioned after the frame shown
        double elapsed_ms = 0.0;
        int delay_ms = GIF_MIN_FRAME_DELAY_MS;  // of the frame shown
    };
    struct Texture {
        std::string name;  // the file's, for messages
        unsigned gl_name = 0;
        QImage pending;  // decoded, not yet uploaded
        std::unique_ptr<Gif> gif;
    };

    // The GIF's next frame, starting over at the end of the file; null when even that fails.
    static QImage next_gif_frame(Gif& gif);

    std::map<std::int64_t, Texture> textures_;
    std::function<void()> dropped_;
    std::string budget_note_;
};

}  // namespace solvane
