/*
 * Generates the demo scene as CSV text from a constant table and can save it to a new temporary
 * folder. Table rows hold just what varies between nodes; the text builder fills in the constant
 * columns, and the writer streams that text to disk, turning failures into exceptions.
 */
#include "core/records/demo_scene.h"

#include <stdlib.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "core/base/error.h"
#include "core/records/node.h"
#include "core/spatial/topology.h"

namespace solvane {

namespace {

// One scale serves all three axes. Type, translate_z, the rotations, alpha and hide are not here
// because demo_scene_csv writes them as constants.
struct DemoRow {
    std::int64_t id;
    std::int64_t parent_id;
    std::int64_t branch_level;
    double translate_x;
    double translate_y;
    double scale;
    std::array<int, 3> color;
    std::int64_t geometry;
    std::int64_t topo;
};

constexpr std::array<int, 3> WIRE_GREY{200, 200, 220};

// Row 1 is the root and the others name it as parent. The wire spheres sit 120 degrees apart, with
// the southern ring turned by 60 against the northern.
constexpr std::array<DemoRow, 13> DEMO_ROWS{{
    {1, 0, 0, 0.0, 0.0, 6.0, {40, 60, 90}, GEO_SPHERE, TOPO_SPHERE},
    {2, 1, 1, 0.0, 0.0, 1.0, {220, 70, 70}, GEO_TORUS, 0},
    {3, 1, 1, 60.0, 0.0, 1.0, {240, 150, 50}, GEO_TORUS, 0},
    {4, 1, 1, 120.0, 0.0, 1.0, {240, 220, 60}, GEO_TORUS, 0},
    {5, 1, 1, 180.0, 0.0, 1.0, {110, 210, 90}, GEO_TORUS, 0},
    {6, 1, 1, 240.0, 0.0, 1.0, {70, 190, 200}, GEO_TORUS, 0},
    {7, 1, 1, 300.0, 0.0, 1.0, {120, 120, 230}, GEO_TORUS, 0},
    {8, 1, 1, 30.0, 45.0, 0.8, WIRE_GREY, GEO_SPHERE_WIRE, 0},
    {9, 1, 1, 150.0, 45.0, 0.8, WIRE_GREY, GEO_SPHERE_WIRE, 0},
    {10, 1, 1, 270.0, 45.0, 0.8, WIRE_GREY, GEO_SPHERE_WIRE, 0},
    {11, 1, 1, 90.0, -45.0, 0.8, WIRE_GREY, GEO_SPHERE_WIRE, 0},
    {12, 1, 1, 210.0, -45.0, 0.8, WIRE_GREY, GEO_SPHERE_WIRE, 0},
    {13, 1, 1, 330.0, -45.0, 0.8, WIRE_GREY, GEO_SPHERE_WIRE, 0},
}};

// Shortest decimal form that keeps a point: 60 -> "60.0", 0.8 -> "0.8".
std::string real_text(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer suffices and ec
    // needs no check.
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), end);
    // The e and n catch exponents, "inf" and "nan", where an added ".0" would spoil the number.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string demo_scene_csv() {
    std::string csv =
        "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,rotate_y,"
        "rotate_z,scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,geometry,hide,topo\n";
    for (const DemoRow& row : DEMO_ROWS) {
        const std::string scale = real_text(row.scale);
        // The order must match the 20 header columns. Row 8 starts
        // "8,5,1,1,30.0,45.0,0.0,0,0,0,0.8,0.8,0.8,200,200,220,255,".
        csv += std::to_string(row.id) + ",5," + std::to_string(row.parent_id) + "," +
               std::to_string(row.branch_level) + "," + real_text(row.translate_x) + "," +
               real_text(row.translate_y) + ",0.0,0,0,0," + scale + "," + scale + "," + scale +
               "," + std::to_string(row.color[0]) + "," + std::to_string(row.color[1]) + "," +
               std::to_string(row.color[2]) + ",255," + std::to_string(row.geometry) + ",0," +
               std::to_string(row.topo) + "\n";
    }
    return csv;
}

std::filesystem::path write_demo_scene() {
    // Kept as a mutable string because mkdtemp overwrites the six X characters in place;
    // afterwards it holds the real folder name.
    std::string folder = (std::filesystem::temp_directory_path() / "solvane-demo-XXXXXX").string();
    // mkdtemp makes the folder readable by the user only.
    if (::mkdtemp(folder.data()) == nullptr) {
        throw Error("Cannot create the demo scene folder: " + std::string(std::strerror(errno)));
    }
    const std::filesystem::path path = std::filesystem::path(folder) / "demo_hl_node.csv";
    // Binary mode keeps the LF line ends untranslated.
    std::ofstream out(path, std::ios::binary);
    out << demo_scene_csv();
    // Closing flushes buffered text, so the check comes after it to catch late write errors as
    // well as a failed open.
    out.close();
    if (!out) throw Error("Cannot write the demo scene " + path.string());
    return path;
}

}  // namespace solvane
