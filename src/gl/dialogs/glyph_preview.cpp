/*
 * Creates a dialog's preview view and aims its camera at the glyph. The framing goes once through
 * the scene's nodes, grows a box around each shown node by its largest rendered axis, and turns
 * the box into a middle point and a distance. It takes positions from the view, so the view must
 * already show the same glyph.
 */
#include "gl/dialogs/glyph_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/spatial/scene.h"
#include "core/spatial/visibility.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

constexpr double FRAME_MARGIN = 1.6;
constexpr double MIN_FRAME_DISTANCE = 1.0;

}  // namespace

Viewport* new_preview_viewport(SceneDocument& glyph, QWidget* parent) {
    auto* view = new Viewport(parent);
    view->set_display(DisplayToggle::Grid, false);
    view->set_document(&glyph);
    return view;
}

void frame_on_glyph(Viewport& view, SceneDocument& glyph) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    Point3 lo{inf, inf, inf};
    Point3 hi{-inf, -inf, -inf};
    bool any = false;
    const double floor = view.settings().enforce_scale_floor ? DEFAULT_SCALE_FLOOR : 0.0;
    Scene& scene = *glyph.scene();
    for (const NodePtr& node : scene.nodes()) {
        if (is_non_visual_type(node->type) || !is_shown(*node, view.settings().show_hidden))
            continue;
        const std::optional<Point3> p = view.world_position(node->id);
        if (!p) continue;
        Point3 scale{node->scale_x, node->scale_y, node->scale_z};
        // The node's own scale stands in when the scene has no world scale for it.
        if (const auto s = scene.world_scale(node->id)) scale = {(*s)[0], (*s)[1], (*s)[2]};
        double r = 0.0;
        for (double axis : scale)
            r = std::max(r, std::max(std::abs(axis) * view.settings().base_scale, floor));
        for (std::size_t a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], (*p)[a] - r);
            hi[a] = std::max(hi[a], (*p)[a] + r);
        }
        any = true;
    }
    if (!any) return;
    double extent = 0.0;
    Point3 middle{};
    for (std::size_t a = 0; a < 3; ++a) {
        extent = std::max(extent, hi[a] - lo[a]);
        middle[a] = (lo[a] + hi[a]) / 2.0;
    }
    // Nodes reaching from -1 to 3 give an extent of 4 and a distance of 6.4; an extent of 0.5
    // gives 0.8, raised to 1.
    view.view_camera().set(std::nullopt, std::nullopt,
                           std::max(FRAME_MARGIN * extent, MIN_FRAME_DISTANCE), middle);
    view.update();
}

}  // namespace solvane
