#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/mapping/tree_index.h"
#include "core/records/node.h"
#include "support/test_nodes.h"

namespace solvane::test {

// Glyphs 1..n below a World row (id 100), each carrying `value` of an extra column: numbers,
// text, an empty cell (missing, as the reader gives it) or no such column at all.
struct Cell {
    enum Kind { Number, Text, None, Absent } kind = None;
    double number = 0.0;
    std::string text{};
};
inline Cell num(double v) {
    return {Cell::Number, v, {}};
}
inline Cell txt(std::string v) {
    return {Cell::Text, 0.0, std::move(v)};
}
inline Cell none() {
    return {};
}
inline Cell absent() {
    return {Cell::Absent, 0.0, {}};
}
inline const double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();
inline const double INF_VALUE = std::numeric_limits<double>::infinity();

inline NodeList scene_with(const std::string& column, const std::vector<Cell>& cells) {
    NodeList nodes;
    NodePtr world = make_node(100, 0, Vec3::Zero(), NODE_TYPE_WORLD);
    nodes.push_back(world);
    std::int64_t id = 1;
    for (const Cell& cell : cells) {
        NodePtr node = make_node(id++, 0);
        if (cell.kind == Cell::Number) {
            if (std::isfinite(cell.number) && std::trunc(cell.number) == cell.number &&
                std::abs(cell.number) < 1e15)
                node->extras.set(column, static_cast<std::int64_t>(cell.number));
            else
                node->extras.set(column, cell.number);
        } else if (cell.kind == Cell::Text) {
            node->extras.set(column, cell.text);
        } else if (cell.kind == Cell::None) {
            node->extras.set(column, ExtraValue());
        }
        nodes.push_back(node);
    }
    return nodes;
}

// A node's size in the world along one axis: its relative scale times every ancestor's.
inline double world_scale(const NodeList& nodes, std::size_t row) {
    const TreeIndex tree(nodes);
    double scale = 1.0;
    for (std::size_t at = row; at != TreeIndex::NO_ROW; at = tree.parent_row(at))
        scale *= nodes[at]->scale_x;
    return scale;
}

}  // namespace solvane::test
