/*
 * Keeps one combo item per imported mesh, found again by its mesh id, and makes the label for it.
 */
#include "gl/window/mesh_combo_entry.h"

#include <QComboBox>

#include "core/records/node.h"
#include "gl/window/inspector_fields.h"

namespace solvane {

int add_mesh_combo_entry(QComboBox* combo, std::int64_t mesh_id, const QString& label) {
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i, GEOMETRY_ROLE).toLongLong() == GEO_MESH &&
            combo->itemData(i, MESH_ID_ROLE).toLongLong() == mesh_id) {
            combo->setItemText(i, label);
            return i;
        }
    }
    // addItem stores this value under Qt::UserRole, so the search above relies on GEOMETRY_ROLE
    // being that role; the mesh id is set separately.
    combo->addItem(label, qlonglong{GEO_MESH});
    const int index = combo->count() - 1;
    combo->setItemData(index, qlonglong{mesh_id}, MESH_ID_ROLE);
    return index;
}

QString mesh_combo_label(std::int64_t mesh_id, const QString& name) {
    if (name.isEmpty()) return QString("Mesh %1 (not loaded)").arg(mesh_id);
    return QString("Mesh %1: %2").arg(mesh_id).arg(name);
}

}  // namespace solvane
