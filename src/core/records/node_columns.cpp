/*
 * Describes the plain fields of Node as a constant table that pairs a column name with a typed
 * member pointer, so that code can go over a record's columns without naming each member.
 * node_fields gives the whole table, find_node_field one row by name. renamed_legacy_column turns
 * four older names into current ones and has to run before the lookup, which knows only the
 * current names.
 */
#include "core/records/node_columns.h"

#include <algorithm>

namespace solvane {

namespace {

// The three helpers keep one rule: the member pointer that matches the kind is set and the other
// two are null. Code using a row must therefore choose the pointer by its kind.
constexpr NodeField integer(std::string_view name, std::int64_t Node::*field) {
    return {name, NodeField::Kind::Integer, field, nullptr, nullptr};
}
constexpr NodeField real(std::string_view name, double Node::*field) {
    return {name, NodeField::Kind::Real, nullptr, field, nullptr};
}
constexpr NodeField text(std::string_view name, std::string Node::*field) {
    return {name, NodeField::Kind::Text, nullptr, nullptr, field};
}

// Rows follow the declaration order of Node, and each name is spelled like its member. extras has
// no row, being neither integer, real nor text.
constexpr std::array NODE_FIELDS = {
    integer("id", &Node::id),
    integer("type", &Node::type),
    integer("parent_id", &Node::parent_id),
    integer("branch_level", &Node::branch_level),
    real("translate_x", &Node::translate_x),
    real("translate_y", &Node::translate_y),
    real("translate_z", &Node::translate_z),
    real("rotate_x", &Node::rotate_x),
    real("rotate_y", &Node::rotate_y),
    real("rotate_z", &Node::rotate_z),
    real("scale_x", &Node::scale_x),
    real("scale_y", &Node::scale_y),
    real("scale_z", &Node::scale_z),
    integer("color_r", &Node::color_r),
    integer("color_g", &Node::color_g),
    integer("color_b", &Node::color_b),
    integer("color_a", &Node::color_a),
    integer("geometry", &Node::geometry),
    integer("hide", &Node::hide),
    integer("topo", &Node::topo),
    real("ratio", &Node::ratio),
    real("topo_scale", &Node::topo_scale),
    integer("subspace", &Node::subspace),
    integer("texture_id", &Node::texture_id),
    integer("mesh_id", &Node::mesh_id),
    integer("palette_id", &Node::palette_id),
    integer("color_index", &Node::color_index),
    integer("rotation_mode", &Node::rotation_mode),
    real("translate_rate_x", &Node::translate_rate_x),
    real("translate_rate_y", &Node::translate_rate_y),
    real("translate_rate_z", &Node::translate_rate_z),
    real("rotate_rate_x", &Node::rotate_rate_x),
    real("rotate_rate_y", &Node::rotate_rate_y),
    real("rotate_rate_z", &Node::rotate_rate_z),
    real("scale_rate_x", &Node::scale_rate_x),
    real("scale_rate_y", &Node::scale_rate_y),
    real("scale_rate_z", &Node::scale_rate_z),
    text("text", &Node::text),
    text("link", &Node::link),
    integer("show_text", &Node::show_text),
    integer("render_mode", &Node::render_mode),
    integer("fog_enabled", &Node::fog_enabled),
    real("fog_start", &Node::fog_start),
    real("fog_end", &Node::fog_end),
    integer("tag_color_mode", &Node::tag_color_mode),
    integer("tag_color_r", &Node::tag_color_r),
    integer("tag_color_g", &Node::tag_color_g),
    integer("tag_color_b", &Node::tag_color_b),
    integer("tag_font_size", &Node::tag_font_size),
    integer("ref_grid_color_r", &Node::ref_grid_color_r),
    integer("ref_grid_color_g", &Node::ref_grid_color_g),
    integer("ref_grid_color_b", &Node::ref_grid_color_b),
};
// Counts rows only: it catches a row added or dropped here, but not a field added to Node alone.
static_assert(NODE_FIELDS.size() == 52);

}  // namespace

std::span<const NodeField> node_fields() {
    return NODE_FIELDS;
}

const NodeField* find_node_field(std::string_view name) {
    // An exact, case-sensitive match by linear scan. The pointer returned leads into the constant
    // table, so it stays valid.
    auto it = std::find_if(NODE_FIELDS.begin(), NODE_FIELDS.end(),
                           [&](const NodeField& field) { return field.name == name; });
    return it == NODE_FIELDS.end() ? nullptr : &*it;
}

// Any other name comes back as a view of the caller's own characters, so the result must not
// outlive them.
std::string_view renamed_legacy_column(std::string_view name) {
    if (name == "np_node_id") return "id";
    if (name == "np_geometry_id") return "geometry";
    if (name == "np_topo_id") return "topo";
    if (name == "np_texture_id") return "texture_id";
    return name;
}

}  // namespace solvane
