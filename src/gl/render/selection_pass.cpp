#include "gl/render/selection_pass.h"

#include <GL/gl.h>

#include <algorithm>
#include <unordered_set>

#include "core/spatial/link_ends.h"
#include "core/spatial/link_geometry.h"
#include "core/spatial/scene.h"
#include "core/spatial/visibility.h"
#include "gl/render/frame_context.h"
#include "gl/render/gl_debug.h"

namespace solvane {

namespace {

constexpr float SELECTION_RGBA[4] = {1.0f, 0.95f, 0.1f, 1.0f};
constexpr float SELECTION_LINE_WIDTH = 1.5f;
constexpr double SELECTION_BOX_HALF = 1.05;
constexpr double OUTLINE_SPAN_PAD = 0.025;

void draw_selection_box(const float* gl_matrix, double lower_z, double upper_z) {
    constexpr double s = SELECTION_BOX_HALF;
    glPushMatrix();
    glMultMatrixf(gl_matrix);
    glDisable(GL_LIGHTING);
    glLineWidth(SELECTION_LINE_WIDTH);
    glColor4fv(SELECTION_RGBA);
    glBegin(GL_LINES);
    for (double x : {-s, s})
        for (double y : {-s, s}) {
            glVertex3d(x, y, lower_z);
            glVertex3d(x, y, upper_z);
        }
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

}  // namespace

void SelectionPass::draw(const FrameContext& frame) {
    const ViewSettings& settings = frame.settings;
    if (!settings.show_selection_box || settings.selected_node_ids.empty()) return;

    for (std::int64_t id : settings.selected_node_ids) {
        const NodePtr link = frame.scene.node_by_id(id);
        if (!link || !is_drawn_link(*link, settings.show_hidden) || !is_glyph_link(link->geometry))
            continue;
        const auto ends = link_ends(frame.scene, *link);
        if (!ends) continue;
        const auto& [a, b] = *ends;
        const auto matrix =
            link_gl_matrix({a[0], a[1], a[2]}, {b[0], b[1], b[2]},
                           std::max(link->ratio, LINK_MIN_THICKNESS), link->geometry);
        if (!matrix) continue;
        const ZSpan span = local_z_span(link->geometry);
        const double pad = OUTLINE_SPAN_PAD * (span.max - span.min);
        draw_selection_box(matrix->data(), span.min - pad, span.max + pad);
    }

    // Under a draw limit only the nodes the frame draws get an outline.
    std::optional<std::unordered_set<std::int64_t>> drawn;
    if (frame.draw_limit) {
        drawn.emplace();
        std::int64_t counted = 0;
        for (const NodePtr& n : frame.scene.nodes()) {
            if (counted >= *frame.draw_limit) break;
            if (!counts_toward_draw_limit(*n, settings.show_hidden)) continue;
            drawn->insert(n->id);
            ++counted;
        }
    }
    for (std::int64_t id : settings.selected_node_ids) {
        const NodePtr node = frame.scene.node_by_id(id);
        if (!node || !is_drawn_glyph(*node, settings.show_hidden) ||
            (drawn && !drawn->contains(id)))
            continue;
        const DrawData data = frame.scene.node_draw_data(*node);
        draw_selection_box(data.gl_matrix.data(), -SELECTION_BOX_HALF, SELECTION_BOX_HALF);
    }
    check_gl("selection outlines");
}

}  // namespace solvane
