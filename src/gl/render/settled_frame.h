#pragma once

#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/camera/orbit_camera.h"

class QOpenGLFramebufferObject;

namespace solvane {

// The scene's passes drawn once and kept off screen, colour and depth: a frame whose scene, camera
// and size are those it was drawn for copies it back and draws only what changes often (outlines,
// handles, the rubber band, labels) over it, depth-tested against the kept depth. On a software
// rasteriser a million-node scene takes seconds to draw and a copy takes a millisecond, so that
// selecting or hovering never waits for the scene. Every call needs the owning context current.
class SettledFrame {
  public:
    // What the kept picture shows: anything else that changes what the scene's passes draw
    // moves the scene or assets revision on.
    struct Key {
        std::uint64_t scene_revision = 0;
        std::uint64_t assets_revision = 0;
        CameraRig camera{};
        QSize framebuffer;
        bool show_axes = false;
        bool show_grid = false;
        bool show_hidden = false;
        std::optional<std::int64_t> draw_limit;
        friend bool operator==(const Key&, const Key&) = default;
    };

    SettledFrame();
    ~SettledFrame();
    SettledFrame(const SettledFrame&) = delete;
    SettledFrame& operator=(const SettledFrame&) = delete;

    [[nodiscard]] bool holds(const Key& key) const { return key_ && *key_ == key; }
    [[nodiscard]] bool holds_any() const { return key_.has_value(); }
    // Binds the off-screen target of this size, cleared with the current clear colour, for the
    // scene's passes to draw into; what it held is forgotten. Without `finish` what is drawn is
    // only shown, never kept: the picture that stays on screen while the next one is built.
    void begin(QSize framebuffer);
    // The picture drawn since `begin` is what `key` shows.
    void finish(const Key& key);
    // Copies the picture last drawn, kept or not, into `target` and binds it.
    void show(unsigned target);
    void forget() { key_.reset(); }

    // A picture drawn in slices into a second target, while the one drawn before stays shown:
    // `begin_building` binds it cleared, `resume_building` binds it again for a later slice, and
    // `finish_building` makes it the kept picture, showing `key`.
    void begin_building(QSize framebuffer);
    void resume_building();
    void finish_building(const Key& key);
    // Frees the target in the current context; without one it is only forgotten.
    void release();

  private:
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    std::unique_ptr<QOpenGLFramebufferObject> building_;
    std::optional<Key> key_;
};

}  // namespace solvane
