#include "gl/render/pick_pass.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>

#include "core/spatial/geometry_data.h"
#include "core/spatial/link_ends.h"
#include "core/spatial/link_geometry.h"
#include "core/spatial/scene.h"
#include "core/spatial/visibility.h"
#include "gl/render/frame_context.h"
#include "gl/render/geometry.h"
#include "gl/render/gl_debug.h"
#include "gl/render/scene_scan.h"
#include "gl/render/world_grid_drawing.h"

namespace solvane {

namespace {

constexpr std::int64_t PICK_ID_MAX = 0xFFFFFF;  // 24 bits: red, green and blue bytes
constexpr GLubyte OCCLUDER_RGB[3] = {0, 0, 0};
constexpr double PICK_LINE_MIN_WIDTH = 5.0;
// How far unit shapes reach from their local origin: the cylinder's and cone's rims at √2 are
// the farthest, with a little room. The sphere, the cube and the regular solids stay inside the
// unit sphere.
constexpr double SHAPE_REACH = 1.4143;
constexpr double UNIT_SPHERE_REACH = 1.0001;
// Pixels added around the read block: rounding of the rasteriser and of single precision.
constexpr double PICK_WINDOW_SLACK_PX = 1.0;
// A square point of size s reaches s/√2 from its centre.
constexpr double POINT_REACH_PER_SIZE = 0.7072;
// Pixels a vertex may move when the rasteriser snaps it to its sub-pixel grid, and then some.
constexpr double PIXEL_SNAP_MARGIN = 0.05;

// An id that does not fit 24 bits is drawn as an occluder: it hides what is behind it but can
// never be read back as some other node.
void set_pick_colour(std::int64_t id) {
    if (id < 1 || id > PICK_ID_MAX) {
        glColor4ub(OCCLUDER_RGB[0], OCCLUDER_RGB[1], OCCLUDER_RGB[2], 255);
        return;
    }
    glColor4ub(static_cast<GLubyte>(id & 0xFF), static_cast<GLubyte>((id >> 8) & 0xFF),
               static_cast<GLubyte>((id >> 16) & 0xFF), 255);
}

std::int64_t decode_pick_id(const std::uint8_t* rgb) {
    return std::int64_t{rgb[0]} | (std::int64_t{rgb[1]} << 8) | (std::int64_t{rgb[2]} << 16);
}

std::int64_t solid_geometry(std::int64_t geometry) {
    return solid_form_of(geometry).value_or(geometry);
}

// The farthest point of a profile or a flat outline from the shape's origin, with a little room.
double outline_reach(const std::vector<Point2>& points) {
    double reach = 0.0;
    for (const Point2& p : points) reach = std::max(reach, std::hypot(p[0], p[1]));
    return reach * UNIT_SPHERE_REACH;
}

double cross_reach() {
    std::vector<Point2> corners;
    for (const auto& bar : cross_bars()) corners.insert(corners.end(), bar.begin(), bar.end());
    return outline_reach(corners);
}

// A torus keeps its outer radius 1 up to ratio 1; fatter ones swell beyond it.
double shape_reach(std::int64_t solid, double ratio) {
    static const double pin = outline_reach(pin_outline());
    static const double circle = outline_reach(circle_outline());
    static const double star = outline_reach(star_outline());
    static const double cross = cross_reach();
    switch (solid) {
        case GEO_SPHERE:
        case GEO_CUBE:
        case GEO_TETRA:
        case GEO_OCTA:
        case GEO_DODECA:
        case GEO_ICOSA:
            return UNIT_SPHERE_REACH;
        case GEO_PIN:
            return pin;
        case GEO_CIRCLE:
            return circle;
        case GEO_STAR:
            return star;
        case GEO_CROSS:
            return cross;
        case GEO_TORUS:
            break;
        default:
            return SHAPE_REACH;
    }
    const double r = torus_ratio_of_key(torus_ratio_key(ratio));
    return std::max(SHAPE_REACH, std::abs(1.0 - r) + r);
}

// The pass changes matrices, enables, viewport, scissor and pack alignment; all of it, and the
// widget's own framebuffer binding, come back when the pass ends.
class PickState {
  public:
    PickState(QOpenGLFunctions& gl, GLuint widget_fbo) : gl_(gl), widget_fbo_(widget_fbo) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
    }
    ~PickState() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, widget_fbo_);
    }
    PickState(const PickState&) = delete;
    PickState& operator=(const PickState&) = delete;

  private:
    QOpenGLFunctions& gl_;
    GLuint widget_fbo_;
};

PixelWindow widened(const QRect& block, double pixels) {
    return {block.x() - pixels, block.y() - pixels, block.x() + block.width() + pixels,
            block.y() + block.height() + pixels};
}

}  // namespace

void PickPass::release() {
    target_.release();
}

std::vector<std::int64_t> PickPass::read(const FrameContext& frame) {
    const PickBlock& pick = *frame.pick;
    const QRect& block = pick.block;
    QOpenGLFunctions& gl = *QOpenGLContext::currentContext()->functions();
    target_.ensure(gl, pick.framebuffer, pick.return_to);

    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(block.width()) * block.height() * 3);
    {
        PickState state(gl, pick.return_to);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer());
        glViewport(0, 0, pick.framebuffer.width(), pick.framebuffer.height());
        // Pixels outside the block are never read: the rasteriser may skip them.
        glEnable(GL_SCISSOR_TEST);
        glScissor(block.x(), block.y(), block.width(), block.height());
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        load_eye_matrices(frame.camera, frame.settings.stereo_separation_pct,
                          frame.eye_size.width(), frame.eye_size.height(), frame.left_eye);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_FOG);
        glDisable(GL_POINT_SMOOTH);
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DITHER);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

        draw(frame);

        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(block.x(), block.y(), block.width(), block.height(), GL_RGB, GL_UNSIGNED_BYTE,
                     rgb.data());
        check_gl("pick");
    }
    std::vector<std::int64_t> ids(rgb.size() / 3);
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = decode_pick_id(&rgb[3 * i]);
    return ids;
}

void PickPass::draw(const FrameContext& frame) {
    if (!frame.pick) return;
    const Culling cull = culling(frame);
    draw_nodes(frame, cull);
    draw_links(frame, cull);
}

PickPass::Culling PickPass::culling(const FrameContext& frame) {
    if (!frame.settings.pick_culling) return {};
    const auto matrices = read_camera_matrices();
    if (!matrices) return {};
    const QSize fb = frame.pick->framebuffer;
    auto planes = [&](double pixels) {
        return pixel_window_planes(matrices->projection, matrices->modelview, fb.width(),
                                   fb.height(), widened(frame.pick->block, pixels));
    };
    Culling culling;
    if (!frame.left_eye) {
        culling.projection = matrices;
        culling.framebuffer = fb;
    }
    culling.glyphs = planes(PICK_WINDOW_SLACK_PX);
    // Point glyphs are drawn a fixed number of pixels wide at any depth.
    const double point_size = frame.scan.max_point_size;
    if (std::isfinite(point_size))
        culling.points = planes(PICK_WINDOW_SLACK_PX + POINT_REACH_PER_SIZE * point_size);
    return culling;
}

void PickPass::draw_nodes(const FrameContext& frame, const Culling& culling) {
    const NodeList& list = frame.scene.nodes();
    const DrawArrays& data = frame.scene.draw_data();
    const bool show_hidden = frame.settings.show_hidden;
    const std::optional<std::int64_t> limit = frame.draw_limit;
    std::int64_t counted = 0;
    std::vector<Candidate> candidates;
    for (std::size_t row = 0; row < list.size() && row < data.size(); ++row) {
        const Node& n = *list[row];
        if (!counts_toward_draw_limit(n, show_hidden)) continue;
        // Counting comes before culling, as in the frame: the limit decimates in scene order.
        const bool within_limit = !limit || counted < *limit;
        if (within_limit) ++counted;
        if (n.type == NODE_TYPE_GRID) {
            // A solid World Grid hides what is behind it but is never picked itself; a
            // wire one neither picks nor hides.
            if (!is_wire_geometry(n.geometry)) candidates.push_back({row, n.geometry, true});
            continue;
        }
        if (!within_limit && !frame.settings.selected_node_ids.contains(n.id)) continue;
        const std::int64_t solid = solid_geometry(n.geometry);
        const std::optional<std::array<Plane, 6>>& planes =
            solid == GEO_POINT ? culling.points : culling.glyphs;
        if (planes) {
            const Mat34& m = data.matrix[row];
            const std::array<Point3, 3> columns{Point3{m(0, 0), m(1, 0), m(2, 0)},
                                                Point3{m(0, 1), m(1, 1), m(2, 1)},
                                                Point3{m(0, 2), m(1, 2), m(2, 2)}};
            if (mapped_ball_outside(*planes, columns, {m(0, 3), m(1, 3), m(2, 3)},
                                    shape_reach(solid, n.ratio)))
                continue;
        }
        candidates.push_back({row, solid, false});
    }
    const std::vector<bool> hidden = unseen(frame, candidates, culling);
    std::size_t drawn = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (hidden[i]) continue;
        draw_candidate(frame, candidates[i]);
        if (!candidates[i].grid) ++drawn;
    }
    frame.stats.last_pick_drawn = drawn;
}

void PickPass::draw_candidate(const FrameContext& frame, const Candidate& candidate) {
    const Node& n = *frame.scene.nodes()[candidate.row];
    glPushMatrix();
    glMultMatrixf(frame.scene.draw_data().gl_matrix(candidate.row).data());
    if (!candidate.grid) {
        set_pick_colour(n.id);
        frame.shapes.draw(candidate.solid, 1.0, 1.0, 1.0, n.ratio, 0, n.mesh_id);
    } else {
        set_pick_colour(0);
        // The very surfaces the frame draws, so that a grid hides exactly what it covers.
        if (grid_is_globe(n))
            draw_globe_surface(false);
        else
            draw_flat_plate(false);
    }
    glPopMatrix();
}

// Far from the camera most nodes are smaller than a pixel, and a triangle that covers no pixel
// centre writes nothing; yet the software rasteriser pays for every vertex. So a node whose
// projected bounding ball (a rigorous box around it, widened by a margin for the rasteriser's
// sub-pixel snapping) holds no pixel centre is left out: the read-back is the same without it.
std::vector<bool> PickPass::unseen(const FrameContext& frame,
                                   const std::vector<Candidate>& candidates,
                                   const Culling& culling) {
    std::vector<bool> unseen(candidates.size(), false);
    if (!culling.projection) return unseen;
    const RowMatrix4& P = culling.projection->projection;
    const RowMatrix4& MV = culling.projection->modelview;
    const double fb_w = culling.framebuffer.width(), fb_h = culling.framebuffer.height();
    const double focal_x = P[0] * fb_w / 2.0, focal_y = P[5] * fb_h / 2.0;
    const double near_distance = P[11] / (P[10] - 1.0);  // the eye distance of window depth 0
    const DrawArrays& data = frame.scene.draw_data();
    auto row_dot = [](const RowMatrix4& M, int r, const std::array<double, 4>& v) {
        return M[r * 4] * v[0] + M[r * 4 + 1] * v[1] + M[r * 4 + 2] * v[2] + M[r * 4 + 3] * v[3];
    };
    // Whether [low, high] holds a pixel centre, i + 0.5.
    auto holds_centre = [](double low, double high) {
        return std::floor(high - 0.5) >= std::ceil(low - 0.5);
    };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Grids are occluders, and points are at least a pixel wide at any depth.
        if (candidates[i].grid || candidates[i].solid == GEO_POINT) continue;
        const Node& n = *frame.scene.nodes()[candidates[i].row];
        const Mat34& m = data.matrix[candidates[i].row];
        // The matrix's largest stretch, from the largest eigenvalue of M·Mᵀ.
        const Eigen::Matrix3d linear = m.template leftCols<3>();
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> stretch;
        stretch.computeDirect(linear * linear.transpose(), Eigen::EigenvaluesOnly);
        const double radius = shape_reach(candidates[i].solid, n.ratio) *
                              std::sqrt(std::max(0.0, stretch.eigenvalues().maxCoeff())) *
                              (1.0 + 1e-9);
        const std::array<double, 4> world{m(0, 3), m(1, 3), m(2, 3), 1.0};
        const std::array<double, 4> eye{row_dot(MV, 0, world), row_dot(MV, 1, world),
                                        row_dot(MV, 2, world), row_dot(MV, 3, world)};
        const double distance = -eye[2];
        // Balls reaching the near plane project without a bound.
        if (!std::isfinite(radius) || !(distance - radius > near_distance)) continue;
        const double clip_w = row_dot(P, 3, eye);
        const double x = (row_dot(P, 0, eye) / clip_w * 0.5 + 0.5) * fb_w;
        const double y = (row_dot(P, 1, eye) / clip_w * 0.5 + 0.5) * fb_h;
        // A point a of the ball lands at most f·R·√(d² + X²) / (d·(d − R)) from the centre's
        // image along x (likewise y), for eye coordinates X, Y and distance d.
        const double scale = radius / (distance * (distance - radius));
        const double half_x = focal_x * scale * std::hypot(distance, eye[0]) + PIXEL_SNAP_MARGIN;
        const double half_y = focal_y * scale * std::hypot(distance, eye[1]) + PIXEL_SNAP_MARGIN;
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(half_x) ||
            !std::isfinite(half_y))
            continue;
        unseen[i] = !holds_centre(x - half_x, x + half_x) || !holds_centre(y - half_y, y + half_y);
    }
    return unseen;
}

void PickPass::draw_links(const FrameContext& frame, const Culling& culling) {
    const NodeList& list = frame.scene.nodes();
    // A line reaches half its width beyond its ends and sides; the planes of each width are
    // made once, as links mostly share one.
    std::optional<CameraMatrices> matrices;
    if (culling.glyphs) matrices = read_camera_matrices();
    float planes_width = -1.0f;
    std::array<Plane, 6> line_planes{};
    auto line_outside = [&](float width, const auto& a, const auto& b) {
        if (!matrices) return false;
        if (width != planes_width) {
            const QSize fb = frame.pick->framebuffer;
            line_planes = pixel_window_planes(
                matrices->projection, matrices->modelview, fb.width(), fb.height(),
                widened(frame.pick->block, PICK_WINDOW_SLACK_PX + 0.5 * width));
            planes_width = width;
        }
        return std::any_of(line_planes.begin(), line_planes.end(), [&](const Plane& p) {
            return p[0] * a[0] + p[1] * a[1] + p[2] * a[2] + p[3] < 0.0 &&
                   p[0] * b[0] + p[1] * b[1] + p[2] * b[2] + p[3] < 0.0;
        });
    };
    // Consecutive lines of one width share a batch, in scene order: a width change or a batch
    // costs the software rasteriser far more than the line itself.
    float batch_width = 0.0f;
    bool batch_open = false;
    std::size_t drawn = 0;
    auto close_batch = [&] {
        if (batch_open) glEnd();
        batch_open = false;
    };
    for (std::size_t row : frame.scan.link_rows) {
        const Node& link = *list[row];
        if (!is_drawn_link(link, frame.settings.show_hidden)) continue;
        const auto ends = link_ends(frame.scene, link);
        if (!ends) continue;
        const auto& [a, b] = *ends;
        // Thin lines stay easy to hit: at least five pixels wide.
        const auto width = static_cast<float>(
            std::max(link.ratio * LINK_LINE_PIXELS_PER_RATIO, PICK_LINE_MIN_WIDTH));
        // Links wholly outside the read block cannot colour it, and a million of them cost a
        // click more than all its nodes.
        if (!line_outside(width, a, b)) {
            if (!batch_open || width != batch_width) {
                close_batch();
                if (width != batch_width) glLineWidth(width);
                batch_width = width;
                glBegin(GL_LINES);
                batch_open = true;
            }
            set_pick_colour(link.id);
            ++drawn;
            glVertex3d(a[0], a[1], a[2]);
            glVertex3d(b[0], b[1], b[2]);
        }
        if (!is_glyph_link(link.geometry)) continue;
        const auto matrix = link_gl_matrix({a[0], a[1], a[2]}, {b[0], b[1], b[2]},
                                           std::max(link.ratio, LINK_MIN_THICKNESS), link.geometry);
        if (!matrix) continue;
        const std::int64_t solid = solid_geometry(link.geometry);
        const std::optional<std::array<Plane, 6>>& planes =
            solid == GEO_POINT ? culling.points : culling.glyphs;
        if (planes) {
            const GlMatrix& m = *matrix;
            const std::array<Point3, 3> columns{Point3{m[0], m[1], m[2]}, Point3{m[4], m[5], m[6]},
                                                Point3{m[8], m[9], m[10]}};
            if (mapped_ball_outside(*planes, columns, {m[12], m[13], m[14]},
                                    shape_reach(solid, link.ratio)))
                continue;
        }
        close_batch();
        ++drawn;
        // The line may have been left out, and with it the colour it set.
        set_pick_colour(link.id);
        glPushMatrix();
        glMultMatrixf(matrix->data());
        frame.shapes.draw(solid, 1.0, 1.0, 1.0, link.ratio, 0, link.mesh_id);
        glPopMatrix();
    }
    close_batch();
    glLineWidth(1.0f);
    frame.stats.last_pick_links = drawn;
}

}  // namespace solvane
