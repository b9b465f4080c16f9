/*
 * Runs a layout on the live nodes and derives its undo entry by comparison. The fields a layout
 * may write are copied from every row beforehand, the layout runs, and each value whose bits
 * differ becomes one entry in a per-field column of edits. Values are matched by row index, so the
 * node list must keep its length and order in between.
 */
#include "core/layout/layout_command.h"

#include <array>
#include <bit>
#include <string_view>
#include <vector>

#include "core/records/node_columns.h"

namespace solvane {

namespace {

// Every field a layout writes: placement and size, the cube face, and the topology and its
// scale, which the force layout makes cartesian.
constexpr std::array<std::string_view, 9> LAYOUT_FIELDS = {
    "translate_x", "translate_y", "translate_z", "scale_x",   "scale_y",
    "scale_z",     "subspace",    "topo",        "topo_scale"};

// Doubles travel as their raw bits, so both kinds share one integer buffer and compare exactly:
// 0.0 turning into -0.0 counts as a change, while a NaN left alone does not.
std::int64_t number_of(const Node& node, const NodeField& field) {
    return field.kind == NodeField::Kind::Integer ? node.*field.integer
                                                  : std::bit_cast<std::int64_t>(node.*field.real);
}

}  // namespace

std::optional<SceneChange> lay_out_children_change(NodeList& nodes,
                                                   std::span<const std::int64_t> parent_ids,
                                                   const LayoutOptions& options,
                                                   const LayoutProgress& progress) {
    const std::span<const NodeField> fields = node_fields();
    // Each name must resolve to a field, because these pointers are dereferenced below without a
    // check.
    std::array<const NodeField*, LAYOUT_FIELDS.size()> wanted{};
    for (std::size_t f = 0; f < LAYOUT_FIELDS.size(); ++f)
        wanted[f] = find_node_field(LAYOUT_FIELDS[f]);
    // Only these fields of each row are kept, not whole records: a million-node layout would
    // otherwise copy the scene.
    const std::size_t n = nodes.size();
    // Stored row by row: with nine fields, field 1 of row 2 sits in slot 2 * 9 + 1 = 19.
    std::vector<std::int64_t> before(n * wanted.size());
    for (std::size_t row = 0; row < n; ++row)
        for (std::size_t f = 0; f < wanted.size(); ++f)
            before[row * wanted.size() + f] = number_of(*nodes[row], *wanted[f]);

    const LayoutResult result = lay_out_children(nodes, parent_ids, options, progress);
    if (result.cancelled) return std::nullopt;

    FieldEdits edits;
    for (std::size_t f = 0; f < wanted.size(); ++f) {
        // An edit names its field by position in node_fields(), so the pointers in wanted must
        // point into that same array.
        FieldEdits::NumberColumn column{.field =
                                            static_cast<std::size_t>(wanted[f] - fields.data())};
        for (std::size_t row = 0; row < n; ++row) {
            const std::int64_t was = before[row * wanted.size() + f];
            const std::int64_t now = number_of(*nodes[row], *wanted[f]);
            if (was == now) continue;
            // The three vectors grow together, so entry i of each describes the same row, and rows
            // stay ascending.
            column.rows.push_back(static_cast<std::uint32_t>(row));
            column.before.push_back(was);
            column.after.push_back(now);
        }
        if (!column.rows.empty()) edits.numbers.push_back(std::move(column));
    }
    SceneChange change{.label = LAY_OUT_CHILDREN_LABEL};
    if (!edits.empty()) change.steps.emplace_back(std::move(edits));
    return change;
}

}  // namespace solvane
