#include "core/editing/selection_export.h"

#include <Eigen/LU>
#include <Eigen/SVD>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

#include "core/editing/scene_merge.h"
#include "core/records/id_row_map.h"
#include "core/spatial/link_geometry.h"

namespace solvane {

namespace {

constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;
// |sin(rotate_y)| from which the x and z rotations can no longer be told apart.
constexpr double GIMBAL_LOCK_SINE = 0.999999999;

// The node list indexed by id. Each id has a slot, the row of its first node, where planning
// keeps the id's flags; the node an id names is the last with it.
class IdIndex {
  public:
    explicit IdIndex(const NodeList& nodes) : nodes_(nodes) {
        first_row_.reserve(nodes.size());
        for (std::size_t row = 0; row < nodes.size(); ++row)
            if (!first_row_.push_row(nodes[row]->id)) last_row_[nodes[row]->id] = row;
    }

    [[nodiscard]] std::optional<std::size_t> slot(std::int64_t id) const {
        return first_row_.find(id);
    }
    // The slot of an id used as a reference (a parent or a link end), where 0 means "none"
    // whatever ids the file holds.
    [[nodiscard]] std::optional<std::size_t> referenced_slot(std::int64_t id) const {
        if (id == 0) return std::nullopt;
        return first_row_.find(id);
    }
    [[nodiscard]] std::size_t slot_of_row(std::size_t row) const {
        if (last_row_.empty()) return row;
        return *first_row_.find(nodes_[row]->id);
    }
    [[nodiscard]] const Node* node(std::int64_t id) const {
        if (const auto last = last_row_.find(id); last != last_row_.end())
            return nodes_[last->second].get();
        const auto first = first_row_.find(id);
        return first ? nodes_[*first].get() : nullptr;
    }

  private:
    const NodeList& nodes_;
    IdRowMap first_row_;
    std::unordered_map<std::int64_t, std::size_t> last_row_;  // of ids that several nodes have
};

// The id set an export grows, as flags on the ids' slots plus the list of member slots.
class IdSet {
  public:
    IdSet(const IdIndex& index, std::size_t rows) : index_(index), flags_(rows, 0) {
        members_.reserve(rows);
    }
    [[nodiscard]] bool contains_slot(std::size_t slot) const { return flags_[slot] != 0; }
    // Whether the node a parent id or link end refers to is a member.
    [[nodiscard]] bool contains_referenced(std::int64_t id) const {
        const auto slot = index_.referenced_slot(id);
        return slot && contains_slot(*slot);
    }
    bool add_slot(std::size_t slot) {
        if (flags_[slot] != 0) return false;
        flags_[slot] = 1;
        members_.push_back(slot);
        return true;
    }
    [[nodiscard]] const BlockVector<std::size_t>& members() const { return members_; }
    [[nodiscard]] std::size_t size() const { return members_.size(); }

  private:
    const IdIndex& index_;
    BlockVector<std::uint8_t> flags_;
    BlockVector<std::size_t> members_;
};

void add_descendants(const NodeList& nodes, const IdIndex& index, IdSet& set) {
    // Children by their parent's slot, in one block: counts, offsets, then rows.
    const std::size_t n = nodes.size();
    // Temporaries of the list's size come from the block pool: on these machines faulting in
    // fresh pages would cost more than the whole plan.
    BlockVector<std::int64_t> parent_slot(n, -1);
    BlockVector<std::size_t> offsets(n + 1, 0);
    for (std::size_t row = 0; row < n; ++row) {
        if (const auto slot = index.referenced_slot(nodes[row]->parent_id)) {
            parent_slot[row] = static_cast<std::int64_t>(*slot);
            ++offsets[*slot + 1];
        }
    }
    for (std::size_t slot = 0; slot < n; ++slot) offsets[slot + 1] += offsets[slot];
    BlockVector<std::size_t> children(offsets[n]);
    {
        BlockVector<std::size_t> next(offsets.begin(), offsets.end() - 1);
        for (std::size_t row = 0; row < n; ++row)
            if (parent_slot[row] >= 0) children[next[parent_slot[row]]++] = row;
    }
    // Every member's children, including those of members added on the way.
    for (std::size_t i = 0; i < set.size(); ++i) {
        const std::size_t slot = set.members()[i];
        for (std::size_t k = offsets[slot]; k < offsets[slot + 1]; ++k)
            set.add_slot(index.slot_of_row(children[k]));
    }
}

void add_ancestors(const NodeList& nodes, const IdIndex& index, IdSet& set) {
    const std::size_t walked = set.size();
    for (std::size_t i = 0; i < walked; ++i) {
        std::int64_t parent_id = index.node(nodes[set.members()[i]]->id)->parent_id;
        // A cycle ends at a member; the bound only guards against a list changed meanwhile.
        for (std::size_t step = 0; step < nodes.size(); ++step) {
            const auto slot = index.referenced_slot(parent_id);
            if (!slot) break;
            const Node& parent = *index.node(parent_id);
            if (is_non_visual_type(parent.type) || !set.add_slot(*slot)) break;
            parent_id = parent.parent_id;
        }
    }
}

struct PlannedRows {
    SelectionPlan plan;
    std::vector<std::size_t> rows;  // of plan.ids
};

PlannedRows plan_rows(Scene& scene, const std::unordered_set<std::int64_t>& selected_ids,
                      const ExportOptions& options) {
    const NodeList& nodes = scene.nodes();
    const IdIndex index(nodes);
    IdSet set(index, nodes.size());
    for (std::int64_t id : selected_ids) {
        const Node* node = index.node(id);
        if (node != nullptr && !is_non_visual_type(node->type)) set.add_slot(*index.slot(id));
    }
    PlannedRows planned;
    SelectionPlan& plan = planned.plan;
    if (set.size() == 0) return planned;

    if (options.include_descendants) {
        const std::size_t before = set.size();
        add_descendants(nodes, index, set);
        plan.descendants_added = set.size() - before;
    }
    if (options.detach == DETACH_ANCESTORS) {
        const std::size_t before = set.size();
        add_ancestors(nodes, index, set);
        plan.ancestors_added = set.size() - before;
    }

    // Links between written nodes come along; both ends are judged against the set before any
    // link joins it.
    std::vector<std::size_t> links;
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        const Node& node = *nodes[row];
        if (node.type != NODE_TYPE_LINK) continue;
        const std::size_t slot = index.slot_of_row(row);
        if (!set.contains_slot(slot) && set.contains_referenced(node.parent_id) &&
            set.contains_referenced(link_b_end(node)))
            links.push_back(slot);
    }
    for (std::size_t slot : links) plan.links_added += set.add_slot(slot) ? 1 : 0;

    BlockVector<std::uint8_t> kept(nodes.size(), 0);
    planned.rows.reserve(set.size());
    plan.ids.reserve(set.size());
    for (std::size_t row = 0; row < nodes.size(); ++row) {
        const Node& node = *nodes[row];
        const std::size_t slot = index.slot_of_row(row);
        if (!set.contains_slot(slot)) continue;
        if (node.type == NODE_TYPE_LINK && !set.contains_referenced(link_b_end(node))) {
            ++plan.dropped_links;
            continue;
        }
        planned.rows.push_back(row);
        plan.ids.push_back(node.id);
        kept[slot] = 1;
    }

    for (std::size_t row : planned.rows) {
        const Node& node = *nodes[row];
        if (node.parent_id == 0) continue;
        const auto parent_slot = index.referenced_slot(node.parent_id);
        if (!parent_slot || kept[*parent_slot] == 0) plan.detached_ids.push_back(node.id);
    }

    if (options.include_world_row) {
        if (const NodePtr world = scene.world_node()) {
            const auto slot = index.slot(world->id);
            if (!slot || kept[*slot] == 0) plan.world_id = world->id;
        }
    }
    plan.world_row = plan.world_id.has_value();
    plan.count = plan.ids.size() + (plan.world_row ? 1 : 0);
    return planned;
}

bool has_motion_rates(const Node& node) {
    return node.translate_rate_x != 0.0 || node.translate_rate_y != 0.0 ||
           node.translate_rate_z != 0.0 || node.rotate_rate_x != 0.0 || node.rotate_rate_y != 0.0 ||
           node.rotate_rate_z != 0.0;
}

}  // namespace

SelectionPlan plan_selection(Scene& scene, const std::unordered_set<std::int64_t>& selected_ids,
                             const ExportOptions& options) {
    return plan_rows(scene, selected_ids, options).plan;
}

SelectionExport build_selection(Scene& scene, const std::unordered_set<std::int64_t>& selected_ids,
                                const ExportOptions& options) {
    PlannedRows planned = plan_rows(scene, selected_ids, options);
    SelectionExport result;
    result.plan = std::move(planned.plan);
    if (result.plan.ids.empty()) return result;

    if (result.plan.world_id) result.nodes.push_back(std::make_shared<Node>(*scene.world_node()));
    const std::unordered_set<std::int64_t> detached(result.plan.detached_ids.begin(),
                                                    result.plan.detached_ids.end());
    for (std::size_t row : planned.rows) {
        auto copy = std::make_shared<Node>(*scene.nodes()[row]);
        if (detached.contains(copy->id)) {
            if (options.detach != DETACH_RAW &&
                bake_world_placement(*copy, scene) > SHEAR_TOLERANCE)
                result.approximated_ids.push_back(copy->id);
            if (has_motion_rates(*copy)) result.animated_detached.push_back(copy->id);
            copy->parent_id = 0;
        }
        result.nodes.push_back(std::move(copy));
    }

    std::unordered_set<std::int64_t> own_ids;
    for (const NodePtr& node : result.nodes) own_ids.insert(node->id);
    recompute_branch_levels(result.nodes, own_ids);
    result.count = result.nodes.size();
    return result;
}

double bake_world_placement(Node& node, Scene& scene) {
    const std::optional<BasisMatrices> bases = scene.basis_matrices(node.id);
    const std::optional<Vec3> position = scene.world_pos(node.id);
    if (!bases || !position) return 0.0;
    const BasisDecomposition parts = decompose_basis(bases->world_basis);
    const Vec3 angles = euler_xyz_from_matrix(parts.rotation);
    node.translate_x = position->x();
    node.translate_y = position->y();
    node.translate_z = position->z();
    node.rotate_x = angles.x();
    node.rotate_y = angles.y();
    node.rotate_z = angles.z();
    node.scale_x = parts.scale.x();
    node.scale_y = parts.scale.y();
    node.scale_z = parts.scale.z();
    node.rotation_mode = ROTATION_MODE_EULER_XYZ;
    return parts.shear;
}

BasisDecomposition decompose_basis(const Mat3& basis) {
    BasisDecomposition parts{.rotation = Mat3::Identity(), .scale = Vec3::Zero(), .shear = 0.0};
    if (!basis.allFinite()) {
        // Nothing sensible to write; flag it as approximated rather than fail the export.
        parts.scale = basis.colwise().norm().transpose();
        parts.shear = std::numeric_limits<double>::infinity();
        return parts;
    }

    Mat3 unit = Mat3::Zero();
    std::array<bool, 3> live{};
    int live_count = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const double length = basis.col(axis).norm();
        live[axis] = length >= COLLAPSED_AXIS_LENGTH;
        if (!live[axis]) continue;
        ++live_count;
        parts.scale[axis] = length;
        unit.col(axis) = basis.col(axis) / length;
    }
    // An odd number of mirrored axes upstream: a negative z scale, so the rotation stays proper.
    if (live_count == 3 && unit.determinant() < 0) {
        unit.col(2) = -unit.col(2);
        parts.scale[2] = -parts.scale[2];
    }
    if (live_count >= 2) {
        const Mat3 gram = unit.transpose() * unit - Mat3::Identity();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (live[i] && live[j]) parts.shear = std::max(parts.shear, std::abs(gram(i, j)));
    }

    // The rotation nearest to the unit columns: exact when they are perpendicular, the
    // least-squares fit when sheared; a collapsed axis gets whatever direction completes it.
    const Eigen::JacobiSVD<Mat3> svd(unit, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Mat3 u = svd.matrixU();
    const Mat3& v = svd.matrixV();
    if ((u * v.transpose()).determinant() < 0) u.col(2) = -u.col(2);
    parts.rotation = u * v.transpose();
    return parts;
}

Vec3 euler_xyz_from_matrix(const Mat3& rotation) {
    const double sy = std::clamp(rotation(0, 2), -1.0, 1.0);
    const double ry = std::asin(sy);
    double rx = 0.0;
    double rz = 0.0;
    if (std::abs(sy) < GIMBAL_LOCK_SINE) {
        rx = std::atan2(-rotation(1, 2), rotation(2, 2));
        rz = std::atan2(-rotation(0, 1), rotation(0, 0));
    } else {
        rx = std::atan2(rotation(2, 1), rotation(1, 1));
    }
    return Vec3(rx, ry, rz) * DEGREES_PER_RADIAN;
}

std::string describe_plan(const SelectionPlan& plan, std::size_t selected_count) {
    if (plan.count == 0) return "Nothing to save — select one or more glyphs first.";
    std::string text =
        std::to_string(plan.count) + " row(s) from " + std::to_string(selected_count) + " selected";
    auto add = [&](std::size_t n, const char* what) {
        if (n > 0) text += ", +" + std::to_string(n) + " " + what;
    };
    add(plan.descendants_added, "descendant(s)");
    add(plan.ancestors_added, "parent(s)");
    add(plan.links_added, "link(s)");
    if (plan.world_row) text += ", + scene settings";
    text += ".";
    if (!plan.detached_ids.empty())
        text += "  " + std::to_string(plan.detached_ids.size()) + " node(s) will be re-rooted.";
    if (plan.dropped_links > 0)
        text += "  " + std::to_string(plan.dropped_links) +
                " link(s) dropped — the node at the other end is not in the selection.";
    return text;
}

}  // namespace solvane
