/*
 * Moves nodes by adding their rate fields, scaled by elapsed time, to their translate, rotate and
 * scale fields. A scene is paused by moving the rates out into a map, and resumed by writing them
 * back. Both halves of the pause walk RATE_FIELDS, so its order fixes what each slot of a saved
 * array means.
 */
#include "core/spatial/rate_animation.h"

#include <algorithm>
#include <utility>

#include "core/spatial/child_index.h"

namespace solvane {

namespace {

bool advance(double& x, double& y, double& z, double rx, double ry, double rz, double cycles) {
    if (rx == 0.0 && ry == 0.0 && rz == 0.0) return false;
    x += rx * cycles;
    y += ry * cycles;
    z += rz * cycles;
    return true;
}

}  // namespace

bool has_rate(const Node& n) {
    return n.translate_rate_x != 0.0 || n.translate_rate_y != 0.0 || n.translate_rate_z != 0.0 ||
           n.rotate_rate_x != 0.0 || n.rotate_rate_y != 0.0 || n.rotate_rate_z != 0.0 ||
           n.scale_rate_x != 0.0 || n.scale_rate_y != 0.0 || n.scale_rate_z != 0.0;
}

TakenRates take_rates(const NodeList& nodes) {
    TakenRates taken;
    for (const NodePtr& node : nodes) {
        if (!has_rate(*node)) continue;
        std::array<double, 9>& rates = taken[node->id];
        for (std::size_t i = 0; i < RATE_FIELDS.size(); ++i)
            rates[i] = std::exchange((*node).*RATE_FIELDS[i], 0.0);
    }
    return taken;
}

void give_back_rates(const NodeList& nodes, const TakenRates& taken) {
    for (const NodePtr& node : nodes) {
        const auto rates = taken.find(node->id);
        // Nodes without an entry keep the rates they have now, so a rate set on a still node
        // during the pause survives.
        if (rates == taken.end()) continue;
        for (std::size_t i = 0; i < RATE_FIELDS.size(); ++i)
            (*node).*RATE_FIELDS[i] = rates->second[i];
    }
}

bool is_frozen(const Node& n) {
    const std::optional<ExtraValue> freeze = n.extras.find("freeze");
    if (!freeze) return false;
    // A value that does not read as a number leaves the node free, as 0 does.
    const auto value = freeze->as_number();
    return value && *value != 0.0;
}

bool advance_rates(Node& n, double dt_ms) {
    // A step of 50 ms is 3 cycles, so a translate_rate_x of 2 adds 6 to translate_x.
    const double cycles = dt_ms / RATE_CYCLE_MS;
    // The negated comparison also refuses a step that is not a number.
    if (!(cycles > 0.0) || is_frozen(n)) return false;
    bool moved = advance(n.translate_x, n.translate_y, n.translate_z, n.translate_rate_x,
                         n.translate_rate_y, n.translate_rate_z, cycles);
    // `|=` does not short-circuit, so this group advances even when the one before it has moved.
    moved |= advance(n.rotate_x, n.rotate_y, n.rotate_z, n.rotate_rate_x, n.rotate_rate_y,
                     n.rotate_rate_z, cycles);
    moved |= advance(n.scale_x, n.scale_y, n.scale_z, n.scale_rate_x, n.scale_rate_y,
                     n.scale_rate_z, cycles);
    return moved;
}

std::vector<std::size_t> rows_with_descendants(std::span<const std::int64_t> parent_rows,
                                               std::span<const std::size_t> rows) {
    return descendant_closure(child_index(parent_rows), rows);
}

}  // namespace solvane
