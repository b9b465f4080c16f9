// The drawing side of the view: world settings, camera matrices, the retained node list, the
// immediate loop with culling and the draw limit, axes, reference grid and rubber band.

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "core/spatial/scene.h"
#include "gl/render/gl_debug.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

// Sets up OpenGL state and matrices from the World node and the live camera, then draws the scene
// for one eye or two. Each pass loads its matrices first and then draws grid and axes, nodes,
// outlines and links in that order. Nodes go through a display list once two node passes in a row
// have had the same key; until then they are drawn directly, with culling if the pass allows it.
// The camera is not part of that key, so the list has to hold off-screen nodes too. A current
// OpenGL context is needed throughout.
constexpr double CULL_MARGIN = 1.2;
constexpr double FOG_DEFAULT_START = 20.0;
constexpr double FOG_DEFAULT_END = 200.0;
// Lines on each side of the centre one, so 41 in each direction.
constexpr int REFERENCE_GRID_HALF_LINES = 20;

// OpenGL keeps blend state between calls, so equation and factors are both set whenever blending
// is on.
void apply_render_mode(std::int64_t mode) {
    if (mode == RENDER_MODE_OFF) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // Reverse subtract takes the source from what is already there: 0.8 on screen and 0.5 drawn at
    // alpha 0.4 leave 0.6.
    glBlendEquation(mode == RENDER_MODE_SUBTRACTIVE ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
    switch (mode) {
        case RENDER_MODE_ADDITIVE:
        case RENDER_MODE_SUBTRACTIVE:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
        case RENDER_MODE_DARK:
            // Multiplies the colour on screen by the drawn one, so it can only stay or darken.
            glBlendFunc(GL_ZERO, GL_SRC_COLOR);
            break;
        case RENDER_MODE_SCREEN:
            // Adds the source scaled by what is missing to full brightness: 0.5 over 0.5 gives
            // 0.75, never more than 1.
            glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
            break;
        case RENDER_MODE_PREMULTIPLIED:
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        default:
            // Ordinary alpha blending, also used for a mode value that has no case here.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
    }
}

// Linear fog from the World row. Unset (zero) distances draw with the defaults; distances that
// are not finite or not increasing leave fog off rather than fog the whole view.
void apply_fog(const Node* world, const float background[4]) {
    if (world == nullptr || world->fog_enabled == 0) {
        glDisable(GL_FOG);
        return;
    }
    // Each distance gets its default on its own, so a start of 250 with an unset end becomes 250
    // to 200, and the check below turns fog off.
    const double start = world->fog_start == 0.0 ? FOG_DEFAULT_START : world->fog_start;
    const double end = world->fog_end == 0.0 ? FOG_DEFAULT_END : world->fog_end;
    if (!std::isfinite(start) || !std::isfinite(end) || end <= start) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    // Fog takes the background colour, so distant nodes fade into the background.
    glFogfv(GL_FOG_COLOR, background);
    glFogf(GL_FOG_START, static_cast<float>(start));
    glFogf(GL_FOG_END, static_cast<float>(end));
}

// OpenGL stores matrices by column and the culling code takes them by row, so this transposes: the
// x translation moves from m[12] to index 3.
std::optional<RowMatrix4> read_matrix(GLenum which) {
    GLdouble m[16];
    glGetDoublev(which, m);
    // An error still pending from an earlier call also shows up here and gives no matrix.
    if (glGetError() != GL_NO_ERROR) return std::nullopt;
    RowMatrix4 row_major{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            row_major[r * 4 + c] = m[c * 4 + r];
            if (!std::isfinite(row_major[r * 4 + c])) return std::nullopt;
        }
    return row_major;
}

void look_at(const CameraRig& rig) {
    const Point3 eye = eye_position(rig);
    // Multiplies onto the current matrix, so the caller loads the identity first. Z is up.
    gluLookAt(eye[0], eye[1], eye[2], rig.target[0], rig.target[1], rig.target[2], 0.0, 0.0, 1.0);
}

}  // namespace

void Viewport::_apply_world_settings() {
    glEnable(GL_DEPTH_TEST);
    // glClear obeys the depth and colour masks, so both must be open again before the frame is
    // cleared.
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);

    const NodePtr world = scene_->world_node();
    GLfloat background[4] = {WORLD_DEFAULT_BG_RGB.r / 255.0f, WORLD_DEFAULT_BG_RGB.g / 255.0f,
                             WORLD_DEFAULT_BG_RGB.b / 255.0f, 1.0f};
    if (world) {
        background[0] = _channel(world->color_r);
        background[1] = _channel(world->color_g);
        background[2] = _channel(world->color_b);
    }
    glClearColor(background[0], background[1], background[2], 1.0f);
    // A scene without a World node gets normal blending, the default background and no fog.
    apply_render_mode(world ? world->render_mode : RENDER_MODE_NORMAL);
    apply_fog(world.get(), background);
    check_gl("world settings");
}

std::optional<Viewport::CameraMatrices> Viewport::_read_camera_matrices() {
    auto projection = read_matrix(GL_PROJECTION_MATRIX);
    auto modelview = read_matrix(GL_MODELVIEW_MATRIX);
    if (!projection || !modelview) return std::nullopt;
    return CameraMatrices{*projection, *modelview};
}

void Viewport::_keep_camera_matrices() {
    const auto matrices = _read_camera_matrices();
    // The old pair is dropped even when reading fails, so culling never works with matrices from
    // an earlier frame.
    projection_.reset();
    modelview_.reset();
    if (matrices) projection_ = matrices->projection, modelview_ = matrices->modelview;
}

// Without a value for left_eye this loads the ordinary centred view; with one, the shifted frustum
// of that eye.
void Viewport::_load_eye_matrices(int width, int height, std::optional<bool> left_eye) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    double offset = 0.0;
    if (left_eye) {
        const StereoEye eye =
            stereo_eye(live_, settings_.stereo_separation_pct, *left_eye, width, height);
        glFrustum(eye.left, eye.right, eye.bottom, eye.top, CAMERA_NEAR, CAMERA_FAR);
        offset = eye.offset;
    } else {
        // A view of height 0 is treated as 1 to avoid dividing by zero.
        gluPerspective(CAMERA_FOV_Y, double(width) / std::max(height, 1), CAMERA_NEAR, CAMERA_FAR);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Issued before the look-at, so the shift applies along the screen's x axis, not the world's.
    // The scene moves opposite to the eye.
    if (offset != 0.0) glTranslated(-offset, 0.0, 0.0);
    look_at(live_);
}

void Viewport::_draw_single_eye() {
    _load_eye_matrices(width(), height(), std::nullopt);
    // Must come before the drawing, which builds its culling planes from these matrices.
    _keep_camera_matrices();
    _draw_scene_content(true);
    if (rubber_band_ && band_start_ && band_end_) _draw_rubber_band();
}

void Viewport::_draw_stereo() {
    // Each eye's matrices are valid only inside its own pass.
    projection_.reset();
    modelview_.reset();
    const double dpr = devicePixelRatioF();
    const int w = width(), h = height();
    const int fb_w = static_cast<int>(w * dpr), fb_h = static_cast<int>(h * dpr);
    for (bool left : {true, false}) {
        const int x = left ? 0 : w / 2;
        // The right eye takes the odd pixel: a width of 801 splits into 400 and 401.
        const int eye_width = left ? w / 2 : w - w / 2;
        const int fb_x = static_cast<int>(x * dpr);
        // The right viewport is what remains of the framebuffer, so rounding leaves no gap. At a
        // ratio of 1.5 and width 801, the left gets 600 pixels and the right 601.
        glViewport(fb_x, 0, left ? static_cast<int>((w / 2) * dpr) : fb_w - fb_x, fb_h);
        _load_eye_matrices(eye_width, h, left);
        // Culling stays off because no matrices are kept in stereo.
        _draw_scene_content(false);
    }
    glViewport(0, 0, fb_w, fb_h);
}

void Viewport::_draw_scene_content(bool culling) {
    // The reference grid steps aside once the scene has a grid of its own.
    if (settings_.show_grid && !_scan().has_grid) _draw_reference_grid();
    if (settings_.show_axes) _draw_axes();
    check_gl("grid and axes");
    _draw_nodes_retained(culling);
    check_gl("node drawing");
    // Outlines and links stay outside the retained list, so that selecting never forces a
    // recompile.
    _draw_selection_outlines();
    check_gl("selection outlines");
    _draw_links();
    check_gl("links");
}

// A new key is drawn directly, the same key again is compiled, and from then on it is replayed. A
// scene that changes before every pass therefore never pays for compiling. In stereo each eye is a
// pass of its own, so the right eye can already compile what the left drew directly.
void Viewport::_draw_nodes_retained(bool culling) {
    const FrameKey key{scene_->revision(), assets_revision_, settings_.show_hidden, draw_limit_};
    if (scene_list_ != 0 && compiled_key_ == key) {
        glCallList(scene_list_);
        ++stats_.replayed_frames;
    } else if (previous_key_ == key) {
        _compile_scene_list(key);
        glCallList(scene_list_);
        ++stats_.compiled_frames;
    } else {
        Planes planes{};
        const bool cull = culling && projection_ && modelview_;
        // Only direct drawing culls, as its result isn't reused after the camera moves.
        if (cull) planes = frustum_planes(*projection_, *modelview_);
        stats_.last_drawn = _draw_nodes(cull ? &planes : nullptr);
        ++stats_.immediate_frames;
    }
    previous_key_ = key;
}

void Viewport::_compile_scene_list(const FrameKey& key) {
    if (scene_list_ == 0) scene_list_ = glGenLists(1);
    // Torus lists cannot be compiled inside the scene list: make them all ready first.
    for (const NodePtr& n : scene_->nodes())
        if (n->geometry == GEO_TORUS || n->geometry == GEO_TORUS_WIRE)
            geo_.ensure_torus_list(n->geometry,
                                   n->geometry == GEO_TORUS && _texture_name(n->texture_id) > 0,
                                   n->ratio);
    // Cleared while the list is being rewritten, and set again only once it is complete.
    compiled_key_.reset();
    compiling_ = true;
    glNewList(scene_list_, GL_COMPILE);
    // No planes are passed: a node left out for this camera would be missing from later views.
    stats_.last_drawn = _draw_nodes(nullptr);
    glEndList();
    compiling_ = false;
    compiled_key_ = key;
}

std::size_t Viewport::_draw_nodes(const Planes* planes) {
    const NodeList& list = scene_->nodes();
    const DrawArrays& data = scene_->draw_data();
    std::int64_t counted = 0;
    std::size_t drawn = 0;
    // Stops at the shorter of the two, so a node without draw data is not read.
    for (std::size_t row = 0; row < list.size() && row < data.size(); ++row) {
        const Node& n = *list[row];
        if (is_non_visual_type(n.type) || n.type == NODE_TYPE_LINK) continue;
        if (n.hide != 0 && !settings_.show_hidden) continue;
        // The limit decimates in scene order, whatever is on screen.
        if (draw_limit_ && counted >= *draw_limit_) break;
        // Counted before culling, so moving the camera doesn't change which nodes the limit
        // admits: with a limit of 100 and 30 of those off screen, 70 are drawn. Grids use up a
        // place as well.
        ++counted;
        if (planes != nullptr) {
            // The fourth column of the matrix is the node's world position, used as the centre of
            // its sphere.
            const Mat34& m = data.matrix[row];
            // The margin keeps nodes near the edge: a radius of 5 is tested as 6.
            if (sphere_outside(*planes, {m(0, 3), m(1, 3), m(2, 3)},
                               CULL_MARGIN * data.radius[row]))
                continue;
        }
        // World Grids are drawn by the grid pass, with their lattice and basemap.
        if (n.type == NODE_TYPE_GRID) continue;
        _draw_node(n, data.gl_matrix[row].data());
        ++drawn;
    }
    return drawn;
}

void Viewport::_draw_node(const Node& n, const float* gl_matrix) {
    glPushMatrix();
    // Inside a display list the matrix values are recorded as they are now, so a moved node shows
    // only after a new compile.
    glMultMatrixf(gl_matrix);
    _set_colour(n);
    geo_.draw(n.geometry, 1.0, 1.0, 1.0, n.ratio, _texture_name(n.texture_id), n.mesh_id);
    glPopMatrix();
}

float Viewport::_channel(std::int64_t value) {
    // A byte of 51 becomes 0.2.
    return static_cast<float>(colour_byte(value)) / 255.0f;
}

void Viewport::_set_colour(const Node& n) {
    glColor4f(_channel(n.color_r), _channel(n.color_g), _channel(n.color_b), _channel(n.color_a));
}

unsigned Viewport::_texture_name(std::int64_t /*texture_id*/) const {
    // Texture ids resolve through the image and video managers; with none loaded, every id
    // draws untextured.
    return 0;
}

void Viewport::_draw_axes() {
    // Scales with the camera distance, so the axes keep about the same size on screen: 15 units at
    // a distance of 100.
    const double length = 0.15 * live_.distance;
    // Lighting is off so that the colours appear as given: red for x, green for y, blue for z.
    glDisable(GL_LIGHTING);
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.2f, 0.2f);
    glVertex3d(0, 0, 0);
    glVertex3d(length, 0, 0);
    glColor3f(0.2f, 1.0f, 0.2f);
    glVertex3d(0, 0, 0);
    glVertex3d(0, length, 0);
    glColor3f(0.2f, 0.4f, 1.0f);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, length);
    glEnd();
    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
}

void Viewport::_draw_reference_grid() {
    const NodePtr world = scene_->world_node();
    if (world)
        glColor3f(_channel(world->ref_grid_color_r), _channel(world->ref_grid_color_g),
                  _channel(world->ref_grid_color_b));
    else
        glColor3f(REF_GRID_DEFAULT_RGB.r / 255.0f, REF_GRID_DEFAULT_RGB.g / 255.0f,
                  REF_GRID_DEFAULT_RGB.b / 255.0f);
    // Spacing stays at 10 up to a distance of 250 and then grows with it: at 1000 the lines are 40
    // apart and reach 800 to each side.
    const double spacing = std::max(10.0, 0.04 * live_.distance);
    const double reach = REFERENCE_GRID_HALF_LINES * spacing;
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    for (int i = -REFERENCE_GRID_HALF_LINES; i <= REFERENCE_GRID_HALF_LINES; ++i) {
        const double t = i * spacing;
        glVertex3d(t, -reach, 0.0);
        glVertex3d(t, reach, 0.0);
        glVertex3d(-reach, t, 0.0);
        glVertex3d(reach, t, 0.0);
    }
    glEnd();
    glEnable(GL_LIGHTING);
}

// Both corners must be set; the caller checks that.
void Viewport::_draw_rubber_band() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // The corners may be dragged in either direction, which reverses the winding, and culling
    // would then hide the fill.
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Maps one unit to one widget pixel with y running down, so mouse positions can be used
    // unchanged.
    glOrtho(0, width(), height(), 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const double x0 = band_start_->x(), y0 = band_start_->y();
    const double x1 = band_end_->x(), y1 = band_end_->y();
    glColor4f(0.2f, 0.6f, 1.0f, 0.12f);
    glBegin(GL_QUADS);
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
    glEnd();
    glLineWidth(1.5f);
    glColor4f(0.3f, 0.7f, 1.0f, 0.9f);
    glBegin(GL_LINE_LOOP);
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
    glEnd();
    glLineWidth(1.0f);
    // Each matrix stack is popped in its own mode, and modelview comes last so that it is the
    // current mode afterwards.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Put back to the fixed values of _apply_world_settings, not to saved ones.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    check_gl("rubber band");
}

}  // namespace solvane
