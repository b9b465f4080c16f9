#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/records/node.h"
#include "core/spatial/scene.h"
#include "core/spatial/topology.h"

namespace solvane {

// What happens to an exported node whose parent stays behind: a root's translate values are
// world coordinates, so writing it unchanged would move it.
enum DetachPolicy : std::uint8_t {
    DETACH_BAKE,       // its world placement is written into its own fields
    DETACH_ANCESTORS,  // its ancestor chain is exported too
    DETACH_RAW,        // its fields stay as authored (a template export)
};

// A world basis whose columns are further than this from perpendicular cannot be written as
// rotation and scale; the baked node is then only approximately where it was.
inline constexpr double SHEAR_TOLERANCE = 1e-6;
// A basis column shorter than this is a collapsed axis, of scale 0.
inline constexpr double COLLAPSED_AXIS_LENGTH = 1e-12;

struct ExportOptions {
    bool include_descendants = true;
    DetachPolicy detach = DETACH_BAKE;
    bool include_world_row = true;
};

// Which rows an export will contain, computed without copying or changing anything.
struct SelectionPlan {
    std::vector<std::int64_t> ids{};           // to write, in scene list order
    std::vector<std::int64_t> detached_ids{};  // of ids, those whose parent is not written
    std::size_t descendants_added = 0;
    std::size_t ancestors_added = 0;
    std::size_t links_added = 0;             // unselected links with both ends written
    std::size_t dropped_links = 0;           // links left out because their B-end is not written
    std::optional<std::int64_t> world_id{};  // the World row, written first
    std::size_t count = 0;                   // rows the file will hold
    bool world_row = false;
};

// An export made: independent copies of the chosen records, World row first.
struct SelectionExport {
    NodeList nodes;
    SelectionPlan plan;
    std::vector<std::int64_t> approximated_ids;   // detached nodes whose bake is not exact
    std::vector<std::int64_t> animated_detached;  // detached nodes with translate or rotate rates
    std::size_t count = 0;                        // nodes.size()

    [[nodiscard]] const std::vector<std::int64_t>& detached_ids() const {
        return plan.detached_ids;
    }
    [[nodiscard]] std::size_t descendants_added() const { return plan.descendants_added; }
    [[nodiscard]] std::size_t ancestors_added() const { return plan.ancestors_added; }
    [[nodiscard]] std::size_t links_added() const { return plan.links_added; }
    [[nodiscard]] std::size_t dropped_links() const { return plan.dropped_links; }
    [[nodiscard]] bool world_row() const { return plan.world_row; }
};

// A few passes over the node list and nothing copied, so it can run on every option change.
// Ids that name no node are ignored; a selection of only World and Camera rows plans nothing.
[[nodiscard]] SelectionPlan plan_selection(Scene& scene,
                                           const std::unordered_set<std::int64_t>& selected_ids,
                                           const ExportOptions& options = {});

// The plan and its node copies, with detached nodes re-rooted under the policy. The scene is
// left as it was, so the same selection can be exported again under other options.
[[nodiscard]] SelectionExport build_selection(Scene& scene,
                                              const std::unordered_set<std::int64_t>& selected_ids,
                                              const ExportOptions& options = {});

// Rewrites a node copy's translate, rotate and scale (Euler XYZ) from the scene's world state
// for its id, so that as a root it stays where it was. Returns the shear of its world basis,
// 0 when the scene has no state for the id (the node is then left alone).
double bake_world_placement(Node& node, Scene& scene);

struct BasisDecomposition {
    Mat3 rotation;       // a proper rotation
    Vec3 scale;          // per axis; a reflection shows as a negative z scale
    double shear = 0.0;  // 0 exactly when rotation * diag(scale) reproduces the basis
};
[[nodiscard]] BasisDecomposition decompose_basis(const Mat3& basis);

// (rotate_x, rotate_y, rotate_z) in degrees with Rx * Ry * Rz == rotation; at gimbal lock
// (rotate_y of +-90) rotate_z is 0.
[[nodiscard]] Vec3 euler_xyz_from_matrix(const Mat3& rotation);

// The preview of what an export will write.
[[nodiscard]] std::string describe_plan(const SelectionPlan& plan, std::size_t selected_count);

}  // namespace solvane
