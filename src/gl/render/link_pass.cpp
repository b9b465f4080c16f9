/*
 * Draws the links of a frame in immediate mode. LinkPass::draw passes the scan's whole list of
 * link rows to draw_rows, which looks up the two ends of a link and sends it to the line, prism or
 * glyph routine by its geometry. Lighting and stroke state are carried from one link to the next,
 * changed as the kind of link calls for it and put back at the end, so that a slice leaves the
 * state a whole frame would leave.
 */
#include "gl/render/link_pass.h"

#include <GL/gl.h>

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>

#include "core/spatial/link_ends.h"
#include "core/spatial/link_geometry.h"
#include "core/spatial/scene.h"
#include "core/spatial/visibility.h"
#include "gl/media/media_textures.h"
#include "gl/render/frame_context.h"
#include "gl/render/geometry.h"
#include "gl/render/gl_debug.h"
#include "gl/render/node_paint.h"
#include "gl/render/scene_scan.h"
#include "gl/render/stroke_state.h"

namespace solvane {

namespace {

constexpr double LINK_TEX_TILE = 1.0;                       // world units per texture repeat
constexpr double LINK_SCROLL_SCALE = 0.002777777777777778;  // of the texture per degree

Vec3 vec(const Point3& p) {
    return {p[0], p[1], p[2]};
}

void vertex(const Vec3& v) {
    glVertex3d(v.x(), v.y(), v.z());
}

// Lighting as the link pass last left it, so that each link switches it only when it must.
// Glyph links shade like nodes; wire shapes switch lighting back on at their end, which the
// tracker's "on" already expects.
class LightingTracker {
  public:
    // Switches lighting off for real, so that the GL state and the initial `on_` agree from the
    // start.
    LightingTracker() { glDisable(GL_LIGHTING); }
    void set(bool on) {
        if (on == on_) return;
        on ? glEnable(GL_LIGHTING) : glDisable(GL_LIGHTING);
        on_ = on;
    }

  private:
    bool on_ = false;
};

}  // namespace

void LinkPass::draw(const FrameContext& frame) {
    draw_rows(frame, 0, frame.scan.link_rows.size());
}

// `last` may run past the rows and is cut back. An empty range returns before the tracker is
// built, so it leaves the GL state untouched.
void LinkPass::draw_rows(const FrameContext& frame, std::size_t first, std::size_t last) {
    const std::vector<std::size_t>& rows = frame.scan.link_rows;
    last = std::min(last, rows.size());
    if (first >= last) return;
    const NodeList& list = frame.scene.nodes();
    LightingTracker lighting;
    StrokeState strokes;
    for (std::size_t k = first; k < last; ++k) {
        const Node& link = *list[rows[k]];
        if (!is_shown(link, frame.settings.show_hidden)) continue;
        const auto ends = link_ends(frame.scene, link);
        // A link whose ends cannot be found is left out of the frame without an error.
        if (!ends) continue;
        const auto& [a, b] = *ends;
        if (link.geometry == GEO_LINE_PRISM) {
            lighting.set(false);
            strokes.end_strokes();
            draw_prism(frame, link, a, b);
        } else if (is_glyph_link(link.geometry)) {
            lighting.set(true);
            strokes.end_strokes();
            draw_glyph(frame, link, a, b);
        } else {
            lighting.set(false);
            strokes.set_width(frame.stroke_width(link_line_width(link.ratio)));
            draw_line(link, a, b);
        }
    }
    // The rest of the frame expects the state the frame started with; the strokes restore
    // their widths and culling as they go.
    strokes.end_strokes();
    // Called directly rather than through the tracker, so lighting ends up on whichever kind of
    // link came last.
    glEnable(GL_LIGHTING);
    check_gl("links");
}

// Width and lighting are the caller's job: draw_rows sets both before the call.
void LinkPass::draw_line(const Node& link, const Point3& a, const Point3& b) {
    set_node_colour(link);
    glBegin(GL_LINES);
    glVertex3d(a[0], a[1], a[2]);
    glVertex3d(b[0], b[1], b[2]);
    glEnd();
    // Round end caps, as wide as the line: point smoothing is on.
    glBegin(GL_POINTS);
    glVertex3d(a[0], a[1], a[2]);
    glVertex3d(b[0], b[1], b[2]);
    glEnd();
}

// The loop holds four corner offsets. Added to either end they give the two rims, and the quads
// between the rims form a tube left open at both ends. Without a loop nothing is drawn.
void LinkPass::draw_prism(const FrameContext& frame, const Node& link, const Point3& a_end,
                          const Point3& b_end) {
    const Vec3 a = vec(a_end), b = vec(b_end);
    const std::optional<PrismLoop> prism = link_prism_loop(a, b, link.ratio);
    if (!prism) return;
    const std::array<Vec3, 4>& loop = prism->corners;
    const double length = prism->length;

    const unsigned texture = frame.media.resolve(link.texture_id);
    // u runs once around the four sides while v counts repeats along the length: a link 5 units
    // long shows the texture 5 times.
    const double v_b = length / LINK_TEX_TILE;
    if (texture != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // White, so that the texture keeps its own colours; of the link's colour only the alpha is
        // used.
        glColor4f(1.0f, 1.0f, 1.0f, colour_channel(link.color_a));
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        // Slides the texture along the link: a rotate_z of 90 shifts v by 0.25, and 360 shifts it
        // by one whole repeat.
        glTranslated(0.0, link.rotate_z * LINK_SCROLL_SCALE, 0.0);
        glMatrixMode(GL_MODELVIEW);
    } else {
        set_node_colour(link);
    }
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        const Vec3& k0 = loop[i];
        // The remainder closes the loop: side 3 joins corner 3 to corner 0, while its u still runs
        // on from 0.75 to 1.
        const Vec3& k1 = loop[(i + 1) % 4];
        const double u0 = i / 4.0, u1 = (i + 1) / 4.0;
        glTexCoord2d(u0, 0.0);
        vertex(a + k0);
        glTexCoord2d(u1, 0.0);
        vertex(a + k1);
        glTexCoord2d(u1, v_b);
        vertex(b + k1);
        glTexCoord2d(u0, v_b);
        vertex(b + k0);
    }
    glEnd();
    // The matrix mode must be modelview again, because a glyph link that follows pushes and
    // multiplies whichever matrix is current. Texturing goes off so that the next plain link shows
    // its own colour.
    if (texture != 0) {
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
}

void LinkPass::draw_glyph(const FrameContext& frame, const Node& link, const Point3& a,
                          const Point3& b) {
    // The thickness has a floor in the matrix, but the shape itself is still given the link's own
    // ratio.
    const auto matrix =
        link_gl_matrix(vec(a), vec(b), std::max(link.ratio, LINK_MIN_THICKNESS), link.geometry);
    // Returns before the push, so the matrix stack stays balanced.
    if (!matrix) return;
    glPushMatrix();
    glMultMatrixf(matrix->data());
    set_node_colour(link);
    frame.shapes.draw(link.geometry, 1.0, 1.0, 1.0, link.ratio,
                      frame.media.resolve(link.texture_id), link.mesh_id);
    glPopMatrix();
}

}  // namespace solvane
