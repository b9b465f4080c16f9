// Images of the view at a size of their own, drawn off screen in tiles, so that a picture larger
// than any framebuffer the driver offers is still one seamless image.

#include <GL/gl.h>

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/spatial/scene.h"
#include "gl/document/map_legend.h"
#include "gl/render/camera_matrices.h"
#include "gl/render/frame_context.h"
#include "gl/render/render_pass.h"
#include "gl/render/world_settings.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

constexpr double INCHES_PER_METRE = 1.0 / 0.0254;

std::string size_text(int width, int height) {
    return std::to_string(width) + " × " + std::to_string(height);
}

// Puts a value back when the scope ends, however it ends.
template <typename T>
class Restore {
  public:
    explicit Restore(T& field) : field_(field), saved_(field) {}
    ~Restore() { field_ = std::move(saved_); }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

  private:
    T& field_;
    T saved_;
};

}  // namespace

void check_image_request(const ImageRequest& request) {
    if (request.width < 1 || request.height < 1 || request.width > MAX_IMAGE_SIDE ||
        request.height > MAX_IMAGE_SIDE) {
        throw Error("The image size " + size_text(request.width, request.height) +
                    " is out of range: each side must be from 1 to " +
                    std::to_string(MAX_IMAGE_SIDE) + " pixels.");
    }
    if (!(request.text_scale > 0.0) || !std::isfinite(request.text_scale))
        throw Error("The text scale must be a number above 0.");
    if (request.dpi && (!(*request.dpi > 0.0) || !std::isfinite(*request.dpi)))
        throw Error("The resolution must be a number of dots per inch above 0.");
}

std::optional<QImage> Viewport::render_image(const ImageRequest& request,
                                             const ImageProgress& progress) {
    check_image_request(request);
    const int width = request.width, height = request.height;
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        throw Error("Not enough memory for an image of " + size_text(width, height) + " pixels.");
    // A view that was never shown has no context yet; its first frame makes one.
    if (!isValid()) (void)grabFramebuffer();
    if (!isValid()) throw Error("The view has no OpenGL context to draw the image with.");

    const CameraRig rig = request.camera.value_or(camera_.live());
    std::optional<CameraMatrices> whole;
    {
        // The passes read what they show and the rig they scale by from the view itself.
        const Restore keep_settings(settings_);
        settings_.show_grid = settings_.show_axes = request.grid_and_axes;
        const Restore keep_camera(camera_);
        // A progress dialog lets events through between tiles: the view must not paint a frame
        // of its own with the image's settings meanwhile.
        struct Frozen {
            Viewport& view;
            bool was = view.updatesEnabled();
            ~Frozen() { view.setUpdatesEnabled(was); }
        } frozen{*this};
        setUpdatesEnabled(false);
        camera_.set(rig.azimuth, rig.elevation, rig.distance, rig.target);
        makeCurrent();
        // The widget's own framebuffer is bound again whatever happens, as its frames expect.
        struct Current {
            Viewport& view;
            ~Current() {
                view.context()->functions()->glBindFramebuffer(GL_FRAMEBUFFER,
                                                               view.defaultFramebufferObject());
                view.doneCurrent();
            }
        } current{*this};
        if (!_draw_image_tiles(image, rig, request, progress, whole)) return std::nullopt;
    }

    // Labels and the legend go on the whole picture, so that none is cut at a seam. Qt sizes
    // their points by the device's resolution: the view's, scaled, draws them as the view does
    // times the scale.
    const double view_dpi = logicalDpiY() > 0 ? logicalDpiY() : 96.0;
    const int text_dots =
        static_cast<int>(std::lround(view_dpi * request.text_scale * INCHES_PER_METRE));
    image.setDotsPerMeterX(text_dots);
    image.setDotsPerMeterY(text_dots);
    if (whole && _tags_to_draw()) {
        const TagFilter filter{.show_tags = settings_.show_tags,
                               .selected_only = settings_.show_tags_selected_only,
                               .selected = &settings_.selected_node_ids,
                               .show_hidden = settings_.show_hidden,
                               .draw_limit = draw_limit_};
        const TagEye eye{*whole, {0, 0, width, height}};
        // Laid-out texts belong to the resolution they were laid out at: the view's, or this.
        tag_pass_.clear_cache();
        (void)tag_pass_.paint(image, *scene_, _scan().link_rows, filter, {&eye, 1});
        tag_pass_.clear_cache();
    }
    if (whole) {
        const TagEye eye{*whole, {0, 0, width, height}};
        _paint_badges(image, {&eye, 1});
    }
    if (settings_.show_legend && legend_ != nullptr && !legend_->empty())
        legend_pass_.paint(image, legend_->legends());
    const int dots = static_cast<int>(std::lround(request.dpi.value_or(96.0) * INCHES_PER_METRE));
    image.setDotsPerMeterX(dots);
    image.setDotsPerMeterY(dots);
    return image;
}

bool Viewport::_draw_image_tiles(QImage& image, const CameraRig& rig, const ImageRequest& request,
                                 const ImageProgress& progress,
                                 std::optional<CameraMatrices>& whole) {
    // The tiles draw with the scene's passes, which a frame in slices must have to itself.
    (void)_drop_sliced_frame();
    const int width = image.width(), height = image.height();
    GLint max_viewport[2] = {0, 0};
    GLint max_buffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, max_viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_buffer);
    const int limit = std::max(1, std::min(request.max_tile, static_cast<int>(max_buffer)));
    const int tile_w = std::min(width, limit), tile_h = std::min(height, limit);
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setInternalTextureFormat(GL_RGBA8);
    QOpenGLFramebufferObject target(tile_w, tile_h, format);
    if (!target.isValid()) {
        throw Error("The graphics driver refused an off-screen framebuffer of " +
                    size_text(tile_w, tile_h) + " pixels.");
    }
    // Within the driver's largest viewport every tile is the whole picture shifted by whole
    // pixels, which rasterises as one frame would but for rounding; past it, each tile gets its
    // own part of the frustum.
    const bool shifted =
        !request.frustum_tiles && width <= max_viewport[0] && height <= max_viewport[1];

    load_eye_matrices(rig, 0.0, width, height, std::nullopt);
    whole = read_camera_matrices();

    const int columns = (width + tile_w - 1) / tile_w, rows = (height + tile_h - 1) / tile_h;
    const double top = CAMERA_NEAR * std::tan(CAMERA_FOV_Y * M_PI / 360.0);
    const double right = top * width / height;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(tile_w) * tile_h * 4);
    media_.begin_frame(0.0);
    struct EndFrame {
        MediaTextures& media;
        ~EndFrame() { media.end_frame(); }
    } end_frame{media_};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int x = column * tile_w, y = row * tile_h;  // from the top left
            const int w = std::min(tile_w, width - x), h = std::min(tile_h, height - y);
            const int gl_y = height - y - h;  // GL counts rows from the bottom
            // Between tiles the progress dialog lets events through, and another GL widget may
            // have made its own context current.
            makeCurrent();
            apply_world_settings(scene_->world_node().get());
            if (request.transparent) {
                GLfloat clear[4] = {0, 0, 0, 0};
                glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
                glClearColor(clear[0], clear[1], clear[2], 0.0f);
                // Alpha composes as "over", so that a glyph keeps alpha 255 and a smoothed edge
                // covers the background by its coverage; colours blend as the scene chose.
                GLint source = GL_SRC_ALPHA, destination = GL_ONE_MINUS_SRC_ALPHA;
                glGetIntegerv(GL_BLEND_SRC, &source);
                glGetIntegerv(GL_BLEND_DST, &destination);
                context()->functions()->glBlendFuncSeparate(static_cast<GLenum>(source),
                                                            static_cast<GLenum>(destination),
                                                            GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            }
            target.bind();
            glViewport(0, 0, tile_w, tile_h);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            load_eye_matrices(rig, 0.0, width, height, std::nullopt);
            if (shifted) {
                glViewport(-x, -gl_y, width, height);
            } else {
                glViewport(0, 0, w, h);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glFrustum(-right + 2.0 * right * x / width, -right + 2.0 * right * (x + w) / width,
                          -top + 2.0 * top * gl_y / height, -top + 2.0 * top * (gl_y + h) / height,
                          CAMERA_NEAR, CAMERA_FAR);
                glMatrixMode(GL_MODELVIEW);
            }
            FrameContext frame = _frame_context(QSize(width, height), std::nullopt);
            frame.culling = read_camera_matrices();
            for (const auto& pass : passes_) pass->draw(frame);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            // On a background of its own the picture is opaque, whatever blending left in the
            // framebuffer's alpha.
            if (!request.transparent)
                for (std::size_t a = 3; a < static_cast<std::size_t>(w) * h * 4; a += 4)
                    pixels[a] = 255;
            // GL's bottom row is the tile's last.
            for (int line = 0; line < h; ++line) {
                std::memcpy(image.scanLine(y + h - 1 - line) + static_cast<std::size_t>(x) * 4,
                            pixels.data() + static_cast<std::size_t>(line) * w * 4,
                            static_cast<std::size_t>(w) * 4);
            }
            const double done = double(row * columns + column + 1) / (rows * columns);
            const bool go_on = !progress || progress(done);
            makeCurrent();  // the framebuffer object goes with the view's context
            if (!go_on) return false;
        }
    }
    return true;
}

}  // namespace solvane
