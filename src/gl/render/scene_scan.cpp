/*
 * Walks the node list once and sorts row numbers into the lists that later drawing needs, then
 * derives the overlay parents and the animated closure from those lists. The scene's revision is
 * stored with the result so that a holder can tell when it is out of date.
 */
#include "gl/render/scene_scan.h"

#include <algorithm>

#include "core/spatial/rate_animation.h"
#include "core/spatial/scene.h"
#include "core/spatial/topology.h"
#include "gl/render/geometry.h"

namespace solvane {

SceneScan scan_scene(Scene& scene) {
    SceneScan scan;
    scan.revision = scene.revision();
    const NodeList& list = scene.nodes();
    for (std::size_t row = 0; row < list.size(); ++row) {
        const Node& n = *list[row];
        // The tests are independent, so one row can enter several lists; each list comes out in
        // increasing row order.
        if (has_rate(n)) scan.rate_rows.push_back(row);
        if (n.type == NODE_TYPE_LINK) scan.link_rows.push_back(row);
        if (n.type != NODE_TYPE_LINK && n.topo == TOPO_PLOT) scan.plot_rows.push_back(row);
        if (n.type != NODE_TYPE_LINK && n.topo == TOPO_SURFACE) scan.surface_rows.push_back(row);
        if (n.type == NODE_TYPE_GRID) scan.has_grid = true;
        if (n.show_text != 0) scan.has_pinned_tag = true;
        if (n.geometry == GEO_POINT && n.type != NODE_TYPE_LINK)
            scan.max_point_size = std::max(scan.max_point_size, point_glyph_size(n.ratio));
    }
    overlay_parent_ids(list, scan.plot_rows, scan.surface_rows, scan.overlay_parent_ids);
    // A scene where nothing animates skips the descendant search and leaves the closure empty.
    if (!scan.rate_rows.empty())
        scan.rate_closure = rows_with_descendants(scene.transforms().eff_parent, scan.rate_rows);
    return scan;
}

}  // namespace solvane
