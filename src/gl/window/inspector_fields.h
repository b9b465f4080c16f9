#pragma once

// What the inspector's rows of three boxes edit, and the data roles of its Geometry entries.

#include <Qt>
#include <array>
#include <cstddef>

#include "core/records/node.h"

namespace solvane {

struct InspectorTriple {
    const char* name;  // the boxes' object names: name + "_x", "_y", "_z"
    const char* label;
    const char* edit_label;  // what undo calls an edit of the triple
    double minimum;
    double maximum;
    int decimals;
    double step;
    bool wrapping;
    std::array<double Node::*, 3> fields;
};

inline constexpr std::size_t TRIPLE_POS = 0;
inline constexpr std::size_t TRIPLE_TRANSLATE_RATE = 1;
inline constexpr std::size_t TRIPLE_ROTATE = 2;
inline constexpr std::size_t TRIPLE_ROTATE_RATE = 3;
inline constexpr std::size_t TRIPLE_SCALE = 4;
inline constexpr std::size_t TRIPLE_SCALE_RATE = 5;

// clang-format off
inline constexpr std::array<InspectorTriple, 6> INSPECTOR_TRIPLES = {{
    {"insp_pos", "Pos (X,Y,Z):", "Move", -1000000.0, 1000000.0, 3, 1.0, false,
     {&Node::translate_x, &Node::translate_y, &Node::translate_z}},
    {"insp_translate_rate", "Translate Rate:", "Change Translate Rate", -1000000.0, 1000000.0, 4, 0.01, false,
     {&Node::translate_rate_x, &Node::translate_rate_y, &Node::translate_rate_z}},
    {"insp_rotate", "Rotate (X,Y,Z):", "Rotate", -360.0, 360.0, 2, 1.0, true,
     {&Node::rotate_x, &Node::rotate_y, &Node::rotate_z}},
    {"insp_rotate_rate", "Rotate Rate:", "Change Rotate Rate", -3600.0, 3600.0, 4, 0.01, false,
     {&Node::rotate_rate_x, &Node::rotate_rate_y, &Node::rotate_rate_z}},
    {"insp_scale", "Scale (X,Y,Z):", "Scale", 0.001, 10000.0, 3, 0.1, false,
     {&Node::scale_x, &Node::scale_y, &Node::scale_z}},
    {"insp_scale_rate", "Scale Rate:", "Change Scale Rate", -10000.0, 10000.0, 4, 0.001, false,
     {&Node::scale_rate_x, &Node::scale_rate_y, &Node::scale_rate_z}},
}};
// clang-format on

[[nodiscard]] constexpr bool is_rate_triple(std::size_t triple) {
    return triple == TRIPLE_TRANSLATE_RATE || triple == TRIPLE_ROTATE_RATE ||
           triple == TRIPLE_SCALE_RATE;
}

// A Geometry entry holds its geometry id; an imported mesh's entry (GEO_MESH) also its mesh id.
inline constexpr int GEOMETRY_ROLE = Qt::UserRole;
inline constexpr int MESH_ID_ROLE = Qt::UserRole + 1;

}  // namespace solvane
