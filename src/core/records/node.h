#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/block_storage.h"
#include "core/records/extras.h"

namespace solvane {

// ---------------------------------------------------------------------------------------------
// The node record
// ---------------------------------------------------------------------------------------------

// One scene row. The first twenty fields are required whenever a record is made (they start at
// zero here only because C++ aggregates cannot demand them); the rest carry their defaults.
// Angles are degrees, colours 0 to 255. Integer fields are 64-bit, like the file columns.
struct Node {
    std::int64_t id = 0;
    std::int64_t type = 0;
    std::int64_t parent_id = 0;
    std::int64_t branch_level = 0;
    double translate_x = 0.0;
    double translate_y = 0.0;
    double translate_z = 0.0;
    double rotate_x = 0.0;
    double rotate_y = 0.0;
    double rotate_z = 0.0;
    double scale_x = 0.0;
    double scale_y = 0.0;
    double scale_z = 0.0;
    std::int64_t color_r = 0;
    std::int64_t color_g = 0;
    std::int64_t color_b = 0;
    std::int64_t color_a = 0;
    std::int64_t geometry = 0;
    std::int64_t hide = 0;
    std::int64_t topo = 0;

    double ratio = 0.1;
    double topo_scale = 1.0;
    std::int64_t subspace = 0;
    std::int64_t texture_id = 0;
    std::int64_t mesh_id = 0;
    std::int64_t palette_id = 0;
    std::int64_t color_index = 0;
    std::int64_t rotation_mode = 0;
    double translate_rate_x = 0.0;
    double translate_rate_y = 0.0;
    double translate_rate_z = 0.0;
    double rotate_rate_x = 0.0;
    double rotate_rate_y = 0.0;
    double rotate_rate_z = 0.0;
    double scale_rate_x = 0.0;
    double scale_rate_y = 0.0;
    double scale_rate_z = 0.0;
    std::string text{};
    std::string link{};
    std::int64_t show_text = 0;
    std::int64_t render_mode = 0;
    std::int64_t fog_enabled = 0;
    double fog_start = 0.0;
    double fog_end = 0.0;
    std::int64_t tag_color_mode = 0;
    std::int64_t tag_color_r = 255;
    std::int64_t tag_color_g = 255;
    std::int64_t tag_color_b = 200;
    std::int64_t tag_font_size = 11;
    std::int64_t ref_grid_color_r = 56;
    std::int64_t ref_grid_color_g = 56;
    std::int64_t ref_grid_color_b = 71;
    Extras extras{};
    // View state, not a field: no file column holds it, undo does not record it and equality
    // ignores it. Set while a collapsed node above hides this one (core/mapping/
    // collapsed_subtrees.h), so that the visibility rules hide it in every pass.
    bool under_collapsed = false;

    // Field by field; doubles compare with ==, except that two not-a-numbers are equal.
    friend bool operator==(const Node& a, const Node& b);
};

// The scene's node list. Holders (scene, node table, selection, clipboard, channel bindings)
// share the records: appending never moves one, and a removed record stays valid for whoever
// still holds it. A million-node list is 16 MB, so its storage comes from the block pool.
using NodePtr = std::shared_ptr<Node>;
using NodeList = BlockVector<NodePtr>;

// Independent copies of every record.
[[nodiscard]] NodeList clone_nodes(const NodeList& nodes);

// `count` default records allocated together. Each pointer keeps the whole block alive, so a
// record stays valid as long as anyone holds it; the block is freed with its last record. Loading
// large scenes this way saves one allocation per node and most of the page faults.
[[nodiscard]] NodeList allocate_nodes(std::size_t count);

class NodeBlock;

// Default records made one at a time, in blocks as allocate_nodes makes them, for a reader that
// learns the count as it goes. The first block has room for `expected` records, but a record's
// memory is only touched when it is made: a generous guess costs address space, not memory.
class NodeArena {
  public:
    explicit NodeArena(std::size_t expected);

    [[nodiscard]] NodePtr make();

  private:
    std::shared_ptr<NodeBlock> block_;
};

// ---------------------------------------------------------------------------------------------
// Node types, conventions and scene-wide settings
// ---------------------------------------------------------------------------------------------

inline constexpr std::int64_t NODE_TYPE_WORLD = 0;
inline constexpr std::int64_t NODE_TYPE_CAMERA = 1;
inline constexpr std::int64_t NODE_TYPE_GLYPH = 5;  // what the application gives every glyph
inline constexpr std::int64_t NODE_TYPE_GRID = 6;
inline constexpr std::int64_t NODE_TYPE_LINK = 7;
inline constexpr std::array<std::int64_t, 2> NON_VISUAL_TYPES = {NODE_TYPE_WORLD, NODE_TYPE_CAMERA};

[[nodiscard]] constexpr bool is_non_visual_type(std::int64_t type) {
    return type == NODE_TYPE_WORLD || type == NODE_TYPE_CAMERA;
}

// The scene's World node: the type-0 node with the lowest id, or null.
[[nodiscard]] NodePtr find_world_node(const NodeList& nodes);
// A World row with every scene setting at its default, for a scene that has none. Never id 0:
// a parent id of 0 means "no parent", so every root would become its child.
[[nodiscard]] Node default_world_node(std::int64_t id);

// The first of `count` consecutive ids for new nodes: one more than the largest id in the list or
// `issued` (the largest id handed out earlier, whose node may since have been deleted, so that a
// deleted node's id never comes back), 1 when there is none. Fails when the block would pass the
// largest 64-bit value.
[[nodiscard]] std::int64_t next_node_id(const NodeList& nodes, std::int64_t issued = 0,
                                        std::int64_t count = 1);

inline constexpr std::int64_t ROTATION_MODE_EULER_XYZ = 0;
inline constexpr std::int64_t ROTATION_MODE_HEADING_TILT_ROLL = 1;

inline constexpr double DEFAULT_TOPO_SCALE = 1.0;
inline constexpr double TOPO_SCALE_ORTAVO = 1.0 / 180.0;  // 360 units span one cube face

inline constexpr std::int64_t RENDER_MODE_NORMAL = 0;
inline constexpr std::int64_t RENDER_MODE_ADDITIVE = 1;
inline constexpr std::int64_t RENDER_MODE_SUBTRACTIVE = 2;
inline constexpr std::int64_t RENDER_MODE_DARK = 3;
inline constexpr std::int64_t RENDER_MODE_OFF = 4;
inline constexpr std::int64_t RENDER_MODE_SCREEN = 5;
inline constexpr std::int64_t RENDER_MODE_PREMULTIPLIED = 6;
inline constexpr int RENDER_MODE_COUNT = 7;
inline constexpr std::array<std::string_view, RENDER_MODE_COUNT> RENDER_MODE_LABELS = {
    "Normal", "Additive", "Subtractive", "Dark (Multiply)", "Off", "Screen", "Premultiplied Alpha"};

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A colour field as a byte: files may hold anything, drawing and display take 0..255.
[[nodiscard]] constexpr int colour_byte(std::int64_t value) {
    return static_cast<int>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// `index` modulo `count` (> 0), never negative: -1 is the last of `count`.
[[nodiscard]] constexpr std::int64_t wrap_index(std::int64_t index, std::int64_t count) {
    const std::int64_t r = index % count;
    return r < 0 ? r + count : r;
}

inline constexpr std::int64_t TAG_COLOR_MODE_UNIFORM = 0;
inline constexpr std::int64_t TAG_COLOR_MODE_NODE = 1;
inline constexpr int TAG_COLOR_MODE_COUNT = 2;
inline constexpr std::array<std::string_view, TAG_COLOR_MODE_COUNT> TAG_COLOR_MODE_LABELS = {
    "Uniform Color", "Match Node Color"};
inline constexpr Rgb TAG_DEFAULT_TEXT_RGB{255, 255, 200};
inline constexpr int TAG_TEXT_ALPHA = 230;
inline constexpr Rgba TAG_SHADOW_RGBA{0, 0, 0, 200};
inline constexpr int TAG_DEFAULT_FONT_SIZE = 11;
inline constexpr int TAG_FONT_SIZE_MIN = 6;
inline constexpr int TAG_FONT_SIZE_MAX = 36;

inline constexpr Rgb WORLD_DEFAULT_BG_RGB{20, 20, 31};
inline constexpr Rgb REF_GRID_DEFAULT_RGB{56, 56, 71};
// Fog distances (world units) for a World row that leaves them at 0.
inline constexpr double FOG_DEFAULT_START = 20.0;
inline constexpr double FOG_DEFAULT_END = 200.0;

// ---------------------------------------------------------------------------------------------
// World Grids (type-6 nodes); their settings live in `extras`
// ---------------------------------------------------------------------------------------------

struct GridExtents {
    double lon_min = -180.0, lon_max = 180.0, lat_min = -90.0, lat_max = 90.0;
    friend bool operator==(const GridExtents&, const GridExtents&) = default;
};
struct GridSegments {
    std::int64_t x = 0, y = 0;
    friend bool operator==(const GridSegments&, const GridSegments&) = default;
};

inline constexpr GridExtents GRID_DEFAULT_EXTENTS{-180.0, 180.0, -90.0, 90.0};
inline constexpr GridSegments GRID_DEFAULT_SEGMENTS{36, 18};
inline constexpr double GRID_GLOBE_RADIUS = 57.29577951308232;  // 180/pi: one radian of arc

[[nodiscard]] GridExtents grid_extents(const Node& node);
void set_grid_extents(Node& node, double lon_min, double lon_max, double lat_min, double lat_max);
[[nodiscard]] std::array<double, 2> grid_center(const Node& node);
[[nodiscard]] std::array<double, 2> grid_half_extents(const Node& node);
[[nodiscard]] bool grid_is_globe(const Node& node);
[[nodiscard]] GridSegments grid_segments(const Node& node);
// The cell counts a grid is drawn with: as stored, but at most GRID_SEGMENTS_DRAW_MAX each, so
// that a hostile file can neither hang the view nor fill memory through the retained list. The
// stored values stay as they are, so files round-trip.
inline constexpr std::int64_t GRID_SEGMENTS_DRAW_MAX = 3600;
[[nodiscard]] GridSegments grid_draw_segments(const Node& node);
void set_grid_segments(Node& node, std::int64_t x, std::int64_t y);

// ---------------------------------------------------------------------------------------------
// Geometry (shape) ids
// ---------------------------------------------------------------------------------------------

inline constexpr std::int64_t GEO_CUBE_WIRE = 0;
inline constexpr std::int64_t GEO_CUBE = 1;
inline constexpr std::int64_t GEO_SPHERE_WIRE = 2;
inline constexpr std::int64_t GEO_SPHERE = 3;
inline constexpr std::int64_t GEO_CONE_WIRE = 4;
inline constexpr std::int64_t GEO_CONE = 5;
inline constexpr std::int64_t GEO_TORUS_WIRE = 6;
inline constexpr std::int64_t GEO_TORUS = 7;
inline constexpr std::int64_t GEO_DODECA_WIRE = 8;
inline constexpr std::int64_t GEO_DODECA = 9;
inline constexpr std::int64_t GEO_OCTA_WIRE = 10;
inline constexpr std::int64_t GEO_OCTA = 11;
inline constexpr std::int64_t GEO_TETRA_WIRE = 12;
inline constexpr std::int64_t GEO_TETRA = 13;
inline constexpr std::int64_t GEO_ICOSA_WIRE = 14;
inline constexpr std::int64_t GEO_ICOSA = 15;
inline constexpr std::int64_t GEO_PIN = 16;
inline constexpr std::int64_t GEO_PIN_WIRE = 17;
inline constexpr std::int64_t GEO_CYLINDER_WIRE = 18;
inline constexpr std::int64_t GEO_CYLINDER = 19;
inline constexpr std::int64_t GEO_GRID_WIRE = 20;
inline constexpr std::int64_t GEO_GRID = 21;
inline constexpr std::int64_t GEO_POINT = 22;
inline constexpr std::int64_t GEO_MESH = 23;
inline constexpr std::int64_t GEO_CIRCLE = 24;
inline constexpr std::int64_t GEO_CROSS = 25;
inline constexpr std::int64_t GEO_STAR = 26;
inline constexpr std::int64_t GEO_LINE = 27;
inline constexpr std::int64_t GEO_LINE_PRISM = 28;
inline constexpr int GEO_COUNT = 29;

inline constexpr std::array<std::string_view, GEO_COUNT> GEO_LABELS = {"Cube Wire",
                                                                       "Cube",
                                                                       "Sphere Wire",
                                                                       "Sphere",
                                                                       "Cone Wire",
                                                                       "Cone",
                                                                       "Torus Wire",
                                                                       "Torus",
                                                                       "Dodecahedron Wire",
                                                                       "Dodecahedron",
                                                                       "Octahedron Wire",
                                                                       "Octahedron",
                                                                       "Tetrahedron Wire",
                                                                       "Tetrahedron",
                                                                       "Icosahedron Wire",
                                                                       "Icosahedron",
                                                                       "Pin",
                                                                       "Pin Wire",
                                                                       "Cylinder Wire",
                                                                       "Cylinder",
                                                                       "Grid Wire",
                                                                       "Grid",
                                                                       "Point",
                                                                       "Mesh (Imported)",
                                                                       "Circle",
                                                                       "Cross",
                                                                       "Star",
                                                                       "Line",
                                                                       "Prism (Textured)"};

// Each wire id with its solid form. The pin is the one pair whose solid has the lower id.
inline constexpr std::array<std::array<std::int64_t, 2>, 11> WIRE_TO_SOLID = {{
    {GEO_CUBE_WIRE, GEO_CUBE},
    {GEO_SPHERE_WIRE, GEO_SPHERE},
    {GEO_CONE_WIRE, GEO_CONE},
    {GEO_TORUS_WIRE, GEO_TORUS},
    {GEO_DODECA_WIRE, GEO_DODECA},
    {GEO_OCTA_WIRE, GEO_OCTA},
    {GEO_TETRA_WIRE, GEO_TETRA},
    {GEO_ICOSA_WIRE, GEO_ICOSA},
    {GEO_PIN_WIRE, GEO_PIN},
    {GEO_CYLINDER_WIRE, GEO_CYLINDER},
    {GEO_GRID_WIRE, GEO_GRID},
}};

[[nodiscard]] constexpr std::optional<std::int64_t> solid_form_of(std::int64_t wire_geometry) {
    for (const auto& [wire, solid] : WIRE_TO_SOLID)
        if (wire == wire_geometry) return solid;
    return std::nullopt;
}
[[nodiscard]] constexpr bool is_wire_geometry(std::int64_t geometry) {
    return solid_form_of(geometry).has_value();
}
// The label every shape list shows; "Geometry {id}" for ids outside the table.
[[nodiscard]] std::string geometry_label(std::int64_t geometry);

// Shape constants. Every shape is built at unit scale, within radius about 1.
inline constexpr double TORUS_DEFAULT_RATIO = 0.14;
inline constexpr double CYLINDER_RADIUS_RATIO = 1.0;
inline constexpr double CYLINDER_HEIGHT_RATIO = 2.0;
inline constexpr double ROD_RADIUS_FACTOR = 0.25;
inline constexpr double ROD_HEIGHT_FACTOR = 5.0;
inline constexpr double PIN_HEIGHT = 1.0;
inline constexpr double PIN_RADIUS = 0.1 * PIN_HEIGHT;
inline constexpr double GRID_HALF_EXTENT = 0.7071067811865475;  // 1/sqrt(2)

struct TorusRadii {
    double major = 0.0, minor = 0.0;
};
[[nodiscard]] constexpr TorusRadii torus_radii(double ratio, double size = 1.0) {
    return {size - ratio * size, ratio * size};
}

}  // namespace solvane
