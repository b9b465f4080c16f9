#include "gl/render/selection_pass.h"

#include <GL/gl.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "core/spatial/link_ends.h"
#include "core/spatial/link_geometry.h"
#include "core/spatial/scene.h"
#include "core/spatial/visibility.h"
#include "gl/render/camera_matrices.h"
#include "gl/render/frame_context.h"
#include "gl/render/gl_debug.h"

namespace solvane {

namespace {

constexpr float SELECTION_RGBA[4] = {1.0f, 0.95f, 0.1f, 1.0f};
constexpr float SELECTION_LINE_WIDTH = 1.5f;
constexpr double SELECTION_BOX_HALF = 1.05;
constexpr double OUTLINE_SPAN_PAD = 0.025;
constexpr std::size_t BATCH_FLOATS = std::size_t{1} << 20;
// Beyond this many selected glyphs, those whose box is a speck on screen are outlined by a
// yellow dot of the box's size: twelve edges of a million boxes cost the software rasteriser
// seconds on every frame, and a box a pixel or two wide shows as such a dot anyway.
constexpr std::size_t HUGE_SELECTION = 20000;
// Boxes up to this half-width on screen, in framebuffer pixels, are specks.
constexpr double SPECK_BOX_HALF_PX = 1.5;
constexpr float SPECK_DOT_PIXELS = 3.0f;

// The twelve edges of a node's box, as pairs of points placed by its matrix. The corners are
// placed here rather than by GL so that every outline of the frame goes out in one draw call: a
// matrix and a begin/end per node cost a million-node selection seconds on a software rasteriser.
void append_box(std::vector<float>& lines, const float* m, double lower_z, double upper_z) {
    auto put = [&](double x, double y, double z) {
        const auto fx = static_cast<float>(x), fy = static_cast<float>(y),
                   fz = static_cast<float>(z);
        lines.push_back(m[0] * fx + m[4] * fy + m[8] * fz + m[12]);
        lines.push_back(m[1] * fx + m[5] * fy + m[9] * fz + m[13]);
        lines.push_back(m[2] * fx + m[6] * fy + m[10] * fz + m[14]);
    };
    constexpr double s = SELECTION_BOX_HALF;
    for (double x : {-s, s})
        for (double y : {-s, s}) {
            put(x, y, lower_z);
            put(x, y, upper_z);
        }
    for (double z : {lower_z, upper_z}) {
        for (double x : {-s, s}) {
            put(x, -s, z);
            put(x, s, z);
        }
        for (double y : {-s, s}) {
            put(-s, y, z);
            put(s, y, z);
        }
    }
}

}  // namespace

void SelectionPass::draw(const FrameContext& frame) {
    const ViewSettings& settings = frame.settings;
    if (!settings.show_selection_box || settings.selected_node_ids.empty()) return;
    lines_.clear();
    glDisable(GL_LIGHTING);
    glLineWidth(SELECTION_LINE_WIDTH);
    glColor4fv(SELECTION_RGBA);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Drawn in batches, so that a selection of every node needs no copy of the scene's size.
    auto flush = [&] {
        if (lines_.empty()) return;
        glVertexPointer(3, GL_FLOAT, 0, lines_.data());
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines_.size() / 3));
        lines_.clear();
    };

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
        append_box(lines_, matrix->data(), span.min - pad, span.max + pad);
        if (lines_.size() >= BATCH_FLOATS) flush();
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
    if (settings.selected_node_ids.size() > HUGE_SELECTION && frame.culling) {
        draw_huge(frame, drawn ? &*drawn : nullptr, flush);
    } else {
        for (std::int64_t id : settings.selected_node_ids) {
            const NodePtr node = frame.scene.node_by_id(id);
            if (!node || !is_drawn_glyph(*node, settings.show_hidden) ||
                (drawn && !drawn->contains(id)))
                continue;
            const DrawData data = frame.scene.node_draw_data(*node);
            append_box(lines_, data.gl_matrix.data(), -SELECTION_BOX_HALF, SELECTION_BOX_HALF);
            if (lines_.size() >= BATCH_FLOATS) flush();
        }
    }
    flush();
    glDisableClientState(GL_VERTEX_ARRAY);
    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
    check_gl("selection outlines");
}

void SelectionPass::draw_huge(const FrameContext& frame,
                              const std::unordered_set<std::int64_t>* drawn,
                              const std::function<void()>& flush) {
    const ViewSettings& settings = frame.settings;
    const std::array<Plane, 6> planes =
        frustum_planes(frame.culling->projection, frame.culling->modelview);
    const RowMatrix4& view = frame.culling->modelview;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const double pixels_per_unit = frame.culling->projection[5] * viewport[3] / 2.0;
    dots_.clear();
    // The scene's rows, in order, rather than the ids: each row's draw data is at hand.
    const NodeList& list = frame.scene.nodes();
    const DrawArrays& data = frame.scene.draw_data();
    const std::size_t rows = std::min(list.size(), data.size());
    for (std::size_t row = 0; row < rows; ++row) {
        const Node& n = *list[row];
        if (!is_drawn_glyph(n, settings.show_hidden) ||
            !settings.selected_node_ids.contains(n.id) ||
            (drawn != nullptr && !drawn->contains(n.id)))
            continue;
        const Mat34& m = data.matrix[row];
        const Point3 centre{m(0, 3), m(1, 3), m(2, 3)};
        // The box's corners lie within its half-diagonal of the bounding ball's radius.
        const double reach = std::sqrt(3.0) * SELECTION_BOX_HALF * data.radius[row];
        if (sphere_outside(planes, centre, reach)) continue;
        const double depth =
            -(view[8] * centre[0] + view[9] * centre[1] + view[10] * centre[2] + view[11]);
        if (depth > reach && reach * pixels_per_unit / depth < SPECK_BOX_HALF_PX) {
            // On the near side of the box, as its nearest edges are: in front of its own glyph,
            // behind those nearer.
            for (int axis = 0; axis < 3; ++axis)
                dots_.push_back(static_cast<float>(centre[axis] + reach * view[8 + axis]));
            continue;
        }
        append_box(lines_, data.gl_matrix(row).data(), -SELECTION_BOX_HALF, SELECTION_BOX_HALF);
        if (lines_.size() >= BATCH_FLOATS) flush();
    }
    if (dots_.empty()) return;
    glPointSize(SPECK_DOT_PIXELS);
    glVertexPointer(3, GL_FLOAT, 0, dots_.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(dots_.size() / 3));
    glPointSize(1.0f);
}

}  // namespace solvane
