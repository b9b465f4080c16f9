/*
 * Works out one size factor per list row from a numeric mapping, and the ratio that takes a node's
 * relative scale from one set of factors to another. saved_size_factors() runs size_factors() on
 * the settings kept in the World row, and size_ratio() combines two such vectors through the
 * tree's parent rows. The vectors and the tree are indexed by list row, so they must come from the
 * same node list.
 */
#include "core/mapping/size_factors.h"

#include <cmath>
#include <optional>

#include "core/base/error.h"
#include "core/mapping/apply_mapping.h"
#include "core/mapping/columns.h"
#include "core/mapping/mapping_store.h"
#include "core/mapping/numeric_scale.h"

namespace solvane {

std::vector<double> size_factors(const NodeList& nodes, const MappingSettings& settings) {
    const std::string name = column_label(settings.column);
    const ColumnData data = read_column(nodes, settings.column);
    if (!is_numeric_column(settings.column, data))
        throw Error("\"" + name + "\" holds no numbers to map: map it as categories.");
    // rows and values run in parallel. Only finite values shape the scale; the others stay in
    // values, come back as not-a-number and take missing_size.
    std::vector<std::size_t> rows;
    std::vector<double> values, finite;
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        if (!data.has(row) || !is_mapped_node(*nodes[row], settings)) continue;
        rows.push_back(row);
        values.push_back(data.numbers[row]);
        if (std::isfinite(data.numbers[row])) finite.push_back(data.numbers[row]);
    }
    const NumericScale scale(settings, finite, name);
    const std::vector<double> positions = scale.positions(values);
    std::vector<double> factors(nodes.size(), 1.0);
    // Position 0.25 between sizes 1 and 3 gives 1.5; rows not collected above keep their factor of
    // 1.
    for (std::size_t i = 0; i < rows.size(); ++i)
        factors[rows[i]] =
            std::isnan(positions[i])
                ? settings.missing_size
                : settings.size_min + positions[i] * (settings.size_max - settings.size_min);
    return factors;
}

std::vector<double> saved_size_factors(const NodeList& nodes) {
    const NodePtr world = find_world_node(nodes);
    if (world) {
        // An Error from reading the settings or from fitting them to the present data falls
        // through to the factors of 1 below.
        try {
            if (const std::optional<MappingSettings> saved =
                    stored_mapping(*world, MapTarget::Size);
                saved && saved->kind == ScaleKind::Numeric)
                return size_factors(nodes, *saved);
        } catch (const Error&) {
            // Damaged or no longer applicable: nothing can be taken out.
        }
    }
    return std::vector<double>(nodes.size(), 1.0);
}

double size_ratio(const TreeIndex& tree, std::size_t row, const std::vector<double>& before,
                  const std::vector<double>& after) {
    const std::size_t parent = tree.parent_row(row);
    const bool rooted = parent != TreeIndex::NO_ROW;
    // A zero factor (a size range starting at 0) leaves nothing to divide by: it stays as it is.
    const auto usable = [](double f) { return std::isfinite(f) && f != 0.0; };
    // A root, or a parent whose factor is zero or not finite, counts as 1.
    const double old_parent = rooted && usable(before[parent]) ? before[parent] : 1.0;
    const double new_parent = rooted && usable(after[parent]) ? after[parent] : 1.0;
    // Going from 2 under a parent of 4 to 3 under 1.5 gives (3 * 4) / (2 * 1.5) = 4.
    const double old_own = usable(before[row]) ? before[row] : 1.0;
    // Products on both sides, so that equal factors give exactly 1.
    return (after[row] * old_parent) / (old_own * new_parent);
}

}  // namespace solvane
