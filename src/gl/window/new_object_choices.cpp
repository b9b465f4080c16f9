/*
 * Stores the values, announcing each set even when nothing changed, and places nodes by the stored
 * step.
 */
#include "gl/window/new_object_choices.h"

namespace solvane {

void NewObjectChoices::set_values(const Values& values) {
    values_ = values;
    emit changed();
}

PlacementXY NewObjectChoices::next_root_position(const NodeList& nodes) const {
    // Unqualified, the name would find this method instead.
    return solvane::next_root_position(nodes, values_.placement_step);
}

PlacementXY NewObjectChoices::next_child_position(const NodeList& nodes, const Node& parent) const {
    return solvane::next_child_position(nodes, parent.id, values_.placement_step);
}

}  // namespace solvane
