#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/records/node.h"

namespace solvane {

// One named field of the node record, reachable by column name.
struct NodeField {
    enum class Kind : std::uint8_t { Integer, Real, Text };
    std::string_view name;
    Kind kind;
    std::int64_t Node::*integer = nullptr;
    double Node::*real = nullptr;
    std::string Node::*text = nullptr;
};

// The 52 fields of `Node` other than `extras`, in record order.
[[nodiscard]] std::span<const NodeField> node_fields();
[[nodiscard]] const NodeField* find_node_field(std::string_view name);

inline constexpr std::array<std::string_view, 20> REQUIRED_NODE_COLUMNS = {
    "id",          "type",        "parent_id", "branch_level", "translate_x",
    "translate_y", "translate_z", "rotate_x",  "rotate_y",     "rotate_z",
    "scale_x",     "scale_y",     "scale_z",   "color_r",      "color_g",
    "color_b",     "color_a",     "geometry",  "hide",         "topo"};

// Files whose first column is `np_node_id` name four columns differently.
[[nodiscard]] std::string_view renamed_legacy_column(std::string_view name);

}  // namespace solvane
