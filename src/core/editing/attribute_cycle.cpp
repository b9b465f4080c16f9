/*
 * Steps a node's geometry, topology, colour index and palette round their ranges and names the
 * values for display. Geometry and topology steps return the new value for the caller to store,
 * while the colour steps change the node and then refresh its stored colour from the palette.
 */
#include "core/editing/attribute_cycle.h"

#include "core/records/color_palette.h"
#include "core/spatial/topology.h"

namespace solvane {

namespace {

// Geometries a node of this kind is never stepped onto.
bool skipped(std::int64_t geometry, bool is_link) {
    if (geometry == GEO_MESH) return true;
    return is_link ? geometry == GEO_POINT : geometry == GEO_LINE || geometry == GEO_LINE_PRISM;
}

// Red, green and blue are derived from the palette id and index, so this must run after both have
// their final values.
void resolve_color(Node& node) {
    const Rgb color = resolve_palette_color(node.palette_id, node.color_index);
    node.color_r = color.r;
    node.color_g = color.g;
    node.color_b = color.b;
}

}  // namespace

std::int64_t cycle_geometry(std::int64_t geometry, int step, bool is_link) {
    std::int64_t next = geometry;
    // At most three geometries are skipped in a row, so this ends within GEO_COUNT steps.
    for (int tries = 0; tries < GEO_COUNT; ++tries) {
        next = wrap_index(next + step, GEO_COUNT);
        if (!skipped(next, is_link)) return next;
    }
    // Reached when every try was skipped, as with step 0 on a skipped geometry.
    return next;
}

std::int64_t cycle_topology(std::int64_t topo, int step) {
    return wrap_index(topo + step, TOPO_COUNT);
}

void cycle_color_index(Node& node, int step) {
    node.color_index = wrap_index(node.color_index + step, palette_index_count(node.palette_id));
    resolve_color(node);
}

void cycle_palette(Node& node, int step) {
    node.palette_id = wrap_index(node.palette_id + step, PALETTE_COUNT);
    // The palette changes first because the index is wrapped by the new count: 100 fits a palette
    // of 128 but not one of 20. Stepping back does not restore the old index.
    node.color_index = wrap_index(node.color_index, palette_index_count(node.palette_id));
    resolve_color(node);
}

std::string geometry_display_name(std::int64_t geometry) {
    // Tested before the cast, which would turn a negative id into a huge index.
    if (geometry >= 0 && geometry < GEO_COUNT)
        return std::string(GEO_LABELS[static_cast<std::size_t>(geometry)]);
    return "Geo " + std::to_string(geometry);
}

std::string topology_display_name(std::int64_t topo) {
    if (topo >= 0 && topo < TOPO_COUNT)
        return std::string(TOPO_LABELS[static_cast<std::size_t>(topo)]);
    return "Topo " + std::to_string(topo);
}

std::string palette_display_name(std::int64_t palette_id) {
    if (palette_id >= 0 && palette_id < PALETTE_COUNT)
        return std::string(PALETTE_LABELS[static_cast<std::size_t>(palette_id)]);
    return std::to_string(palette_id);
}

}  // namespace solvane
