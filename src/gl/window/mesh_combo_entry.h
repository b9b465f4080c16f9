#pragma once

#include <QString>
#include <cstdint>

class QComboBox;

namespace solvane {

// A geometry combo's item for an imported mesh carries GEO_MESH in GEOMETRY_ROLE and the mesh id
// in MESH_ID_ROLE. Relabels the mesh's item when there is one, else appends it; returns its
// index.
int add_mesh_combo_entry(QComboBox* combo, std::int64_t mesh_id, const QString& label);

// "Mesh {id}: {name}", or "Mesh {id} (not loaded)" when the view knows no name for it.
[[nodiscard]] QString mesh_combo_label(std::int64_t mesh_id, const QString& name);

}  // namespace solvane
