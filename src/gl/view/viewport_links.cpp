// Links between nodes (lines, textured prisms and stretched glyphs) and the yellow outlines of
// the selection, both drawn every frame outside the retained scene list.

#include <GL/gl.h>

#include <Eigen/Geometry>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/spatial/link_geometry.h"
#include "core/spatial/scene.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

constexpr double LINK_TEX_TILE = 1.0;                       // world units per texture repeat
// One 360th, so a rotate_z of 90 shifts the texture by 0.25 of its length and 360 by one whole
// texture.
constexpr double LINK_SCROLL_SCALE = 0.002777777777777778;  // of the texture per degree
constexpr double LINK_MIN_PRISM_LENGTH = 1e-6;
// Floor for the half-width: a link whose ratio is 0 still draws as a tube 0.02 across.
constexpr double PRISM_MIN_HALF_WIDTH = 0.01;
constexpr float SELECTION_RGBA[4] = {1.0f, 0.95f, 0.1f, 1.0f};
constexpr float SELECTION_LINE_WIDTH = 1.5f;
constexpr double SELECTION_BOX_HALF = 1.05;
// Taken of the whole z span and added at both ends. A span from -1 to 1 gets 2 * 0.025 = 0.05 and
// ends at ±1.05, level with SELECTION_BOX_HALF.
constexpr double OUTLINE_SPAN_PAD = 0.025;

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
    // Really switches lighting off, so that GL and the initial on_ agree. set() compares with on_
    // alone and would skip a needed switch if the two differed.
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

// World positions of the two ends, or nothing when an end id is 0 or its node has no position.
// Both the link pass and the selection outlines take their ends from here, so an outline sits
// where its link is drawn.
std::optional<std::array<Point3, 2>> Viewport::_link_ends(const Node& link) {
    const std::int64_t a_id = link.parent_id, b_id = link_b_end(link);
    if (a_id == 0 || b_id == 0) return std::nullopt;
    const auto a = scene_->world_pos(a_id);
    const auto b = scene_->world_pos(b_id);
    if (!a || !b) return std::nullopt;
    return std::array<Point3, 2>{Point3{a->x(), a->y(), a->z()}, Point3{b->x(), b->y(), b->z()}};
}

// With no link rows this returns before the tracker is built, leaving GL state as it was. Past
// that point lighting is already off, even if every link turns out hidden or lacks an end, so the
// reset after the loop must run unconditionally.
void Viewport::_draw_links() {
    const std::vector<std::size_t>& rows = _scan().link_rows;
    if (rows.empty()) return;
    const NodeList& list = scene_->nodes();
    LightingTracker lighting;
    for (std::size_t row : rows) {
        const Node& link = *list[row];
        if (link.hide != 0 && !settings_.show_hidden) continue;
        const auto ends = _link_ends(link);
        if (!ends) continue;
        const auto& [a, b] = *ends;
        if (link.geometry == GEO_LINE_PRISM) {
            lighting.set(false);
            _draw_prism(link, a, b);
        } else if (is_glyph_link(link.geometry)) {
            lighting.set(true);
            _draw_glyph_link(link, a, b);
        } else {
            lighting.set(false);
            _draw_line_link(link, a, b);
        }
    }
    // The rest of the frame expects the state the frame started with.
    glLineWidth(1.0f);
    glPointSize(1.0f);
    glEnable(GL_LIGHTING);
}

// Expects lighting to be off already. It leaves its line width and point size set, since the next
// line link sets its own and _draw_links resets both after the loop.
void Viewport::_draw_line_link(const Node& link, const Point3& a, const Point3& b) {
    const auto width = static_cast<float>(std::max(link.ratio * LINK_LINE_PIXELS_PER_RATIO, 1.0));
    glLineWidth(width);
    _set_colour(link);
    glBegin(GL_LINES);
    glVertex3d(a[0], a[1], a[2]);
    glVertex3d(b[0], b[1], b[2]);
    glEnd();
    // Round end caps: point smoothing is on.
    glPointSize(width);
    glBegin(GL_POINTS);
    glVertex3d(a[0], a[1], a[2]);
    glVertex3d(b[0], b[1], b[2]);
    glEnd();
}

// Builds a square tube around the axis from two unit vectors, r and u, at right angles to the link
// and to each other. It sends no normals, which works because _draw_links turns lighting off
// first.
void Viewport::_draw_prism(const Node& link, const Point3& a_end, const Point3& b_end) {
    const Vec3 a = vec(a_end), b = vec(b_end);
    const Vec3 d = b - a;
    const double length = d.norm();
    // The negated test also rejects a NaN length, which a plain "less than" would let through to
    // the division below.
    if (!(length >= LINK_MIN_PRISM_LENGTH)) return;
    const Vec3 n = d / length;
    // The cross product with the reference shrinks towards zero as the two line up, so a nearly
    // vertical link, within about 8 degrees of the z axis, uses the x axis instead.
    const Vec3 reference = std::abs(n.z()) < 0.99 ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
    Vec3 r = n.cross(reference);
    const double r_length = r.norm();
    r /= r_length > 0.0 ? r_length : 1.0;
    // For a link along +x, n = (1,0,0) gives r = (0,-1,0) and u = (0,0,1), so the tube stands
    // upright.
    const Vec3 u = r.cross(n);
    // Half the side of the square: a ratio of 0.5 gives a tube one unit wide.
    const double h = std::max(link.ratio, PRISM_MIN_HALF_WIDTH);
    // Around the tube: (r+u), (r-u), (-r-u), (-r+u).
    const std::array<Vec3, 4> loop = {(r + u) * h, (r - u) * h, (-r - u) * h, (-r + u) * h};

    const unsigned texture = _texture_name(link.texture_id);
    // The texture coordinate at end b grows with length, so a longer link repeats the image
    // instead of stretching it: a length of 3 runs from 0 to 3.
    const double v_b = length / LINK_TEX_TILE;
    if (texture != 0) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // White keeps the link's own colour out of the textured case; only its alpha is used.
        glColor4f(1.0f, 1.0f, 1.0f, _channel(link.color_a));
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        // The scroll goes through the texture matrix, so the coordinates sent below stay the same
        // whatever the rotation.
        glTranslated(0.0, link.rotate_z * LINK_SCROLL_SCALE, 0.0);
        glMatrixMode(GL_MODELVIEW);
    } else {
        _set_colour(link);
    }
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        const Vec3& k0 = loop[i];
        // The modulo joins the last corner to the first. The u coordinate does not wrap with it:
        // side 3 runs from 0.75 to 1, not back to 0, so the four sides together carry the image
        // once round.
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
    if (texture != 0) {
        // Later links push and multiply the current matrix and expect it to be the modelview one,
        // so the mode must be switched back after the pop. Texturing goes off too, or untextured
        // links that follow would be drawn with it on.
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
}

// Draws nothing when link_gl_matrix yields no matrix. The thickness floor must stay the same as in
// _draw_selection_outlines, or the outline of a thin link would no longer fit it.
void Viewport::_draw_glyph_link(const Node& link, const Point3& a, const Point3& b) {
    const auto matrix =
        link_gl_matrix(vec(a), vec(b), std::max(link.ratio, LINK_MIN_THICKNESS), link.geometry);
    if (!matrix) return;
    glPushMatrix();
    glMultMatrixf(matrix->data());
    _set_colour(link);
    geo_.draw(link.geometry, 1.0, 1.0, 1.0, link.ratio, _texture_name(link.texture_id),
              link.mesh_id);
    glPopMatrix();
}

// Draws the twelve edges of a box given in the matrix's local space: ±1.05 in x and y, and the
// caller's range in z. It leaves lighting on and the line width at 1 whatever they were before, so
// it belongs where the frame expects that state.
void Viewport::_draw_selection_box(const float* gl_matrix, double lower_z, double upper_z) {
    constexpr double s = SELECTION_BOX_HALF;
    glPushMatrix();
    glMultMatrixf(gl_matrix);
    glDisable(GL_LIGHTING);
    glLineWidth(SELECTION_LINE_WIDTH);
    glColor4fv(SELECTION_RGBA);
    glBegin(GL_LINES);
    // The four edges that run along z.
    for (double x : {-s, s})
        for (double y : {-s, s}) {
            glVertex3d(x, y, lower_z);
            glVertex3d(x, y, upper_z);
        }
    // The four edges of the lower face, then the four of the upper one.
    for (double z : {lower_z, upper_z}) {
        for (double x : {-s, s}) {
            glVertex3d(x, -s, z);
            glVertex3d(x, s, z);
        }
        for (double y : {-s, s}) {
            glVertex3d(-s, y, z);
            glVertex3d(s, y, z);
        }
    }
    glEnd();
    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

// Works in two passes, because glyph links take their matrix from their two ends and other nodes
// from their draw data. Line and prism links get no outline. Selected ids that no longer resolve
// to a node are skipped.
void Viewport::_draw_selection_outlines() {
    if (!settings_.show_selection_box || settings_.selected_node_ids.empty()) return;
    auto shown = [this](const Node& n) { return n.hide == 0 || settings_.show_hidden; };

    for (std::int64_t id : settings_.selected_node_ids) {
        const NodePtr link = scene_->node_by_id(id);
        if (!link || link->type != NODE_TYPE_LINK || !shown(*link) ||
            !is_glyph_link(link->geometry))
            continue;
        const auto ends = _link_ends(*link);
        if (!ends) continue;
        const auto matrix =
            link_gl_matrix(vec((*ends)[0]), vec((*ends)[1]),
                           std::max(link->ratio, LINK_MIN_THICKNESS), link->geometry);
        if (!matrix) continue;
        const ZSpan span = local_z_span(link->geometry);
        const double pad = OUTLINE_SPAN_PAD * (span.max - span.min);
        _draw_selection_box(matrix->data(), span.min - pad, span.max + pad);
    }

    // Under a draw limit only the nodes the frame draws get an outline.
    std::optional<std::unordered_set<std::int64_t>> drawn;
    // Counts in list order, passing over hidden nodes, links and non-visual types. With a limit of
    // 2 and the nodes A (hidden), B, C, D, the set holds B and C, so a selected D gets no outline.
    // A limit of 0 leaves an empty set, which outlines no node, unlike having no limit at all.
    // Links were handled above and are not limited.
    if (draw_limit_) {
        drawn.emplace();
        std::int64_t counted = 0;
        for (const NodePtr& n : scene_->nodes()) {
            if (counted >= *draw_limit_) break;
            if (is_non_visual_type(n->type) || n->type == NODE_TYPE_LINK || !shown(*n)) continue;
            drawn->insert(n->id);
            ++counted;
        }
    }
    for (std::int64_t id : settings_.selected_node_ids) {
        const NodePtr node = scene_->node_by_id(id);
        if (!node || is_non_visual_type(node->type) || node->type == NODE_TYPE_LINK ||
            !shown(*node) || (drawn && !drawn->contains(id)))
            continue;
        const DrawData data = scene_->node_draw_data(*node);
        _draw_selection_box(data.gl_matrix.data(), -SELECTION_BOX_HALF, SELECTION_BOX_HALF);
    }
}

}  // namespace solvane
