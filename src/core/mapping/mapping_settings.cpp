/*
 * Builds starting settings from a column and a target: only the column, target, kind and palette
 * are chosen here, and the rest, such as the absent limits, keep their defaults.
 */
#include "core/mapping/mapping_settings.h"

namespace solvane {

MappingSettings suggested_mapping(const ColumnInfo& column, MapTarget target) {
    MappingSettings settings;
    settings.column = column.column;
    settings.target = target;
    const bool numeric =
        target == MapTarget::Size ||
        (target == MapTarget::Colour && column.numeric && column.type == ColumnType::Numeric);
    settings.kind = numeric ? ScaleKind::Numeric : ScaleKind::Categorical;
    settings.palette = numeric ? Palette::Viridis : Palette::OkabeIto;
    return settings;
}

}  // namespace solvane
