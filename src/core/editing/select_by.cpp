/*
 * Supports picking nodes by a shared property: distinct_values gives the values to choose from,
 * and ids_matching turns a chosen value into node ids. Both filter by is_bulk_selectable and read
 * through criterion_value, so each value offered matches at least one node of the same list.
 */
#include "core/editing/select_by.h"

#include <algorithm>

namespace solvane {

std::int64_t criterion_value(const Node& node, SelectCriterion criterion) {
    switch (criterion) {
        case SelectCriterion::BranchLevel:
            return node.branch_level;
        case SelectCriterion::Geometry:
            return node.geometry;
        case SelectCriterion::Topology:
            break;
    }
    return node.topo;
}

std::vector<std::int64_t> distinct_values(const NodeList& nodes, SelectCriterion criterion) {
    std::vector<std::int64_t> values;
    for (const NodePtr& node : nodes)
        if (is_bulk_selectable(node->type)) values.push_back(criterion_value(*node, criterion));
    // std::unique removes only neighbouring repeats, so the sort must come first: 3, 1, 3 becomes
    // 1, 3, 3 and then 1, 3.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

std::vector<std::int64_t> ids_matching(const NodeList& nodes, SelectCriterion criterion,
                                       std::int64_t value) {
    std::vector<std::int64_t> ids;
    for (const NodePtr& node : nodes)
        if (is_bulk_selectable(node->type) && criterion_value(*node, criterion) == value)
            ids.push_back(node->id);
    return ids;
}

}  // namespace solvane
