/*
 * Derives a scale kind and palette from a column and a target: a colour mapping is numeric only
 * when the column is both flagged numeric and of type Numeric.
 */
#include "core/mapping/mapping_spec.h"

namespace solvane {

MappingSpec suggested_mapping(const ColumnInfo& column, MapTarget target) {
    MappingSpec spec;
    spec.column = column.column;
    spec.target = target;
    const bool numeric =
        target == MapTarget::Size ||
        (target == MapTarget::Colour && column.numeric && column.type == ColumnType::Numeric);
    spec.kind = numeric ? ScaleKind::Numeric : ScaleKind::Categorical;
    spec.palette = numeric ? Palette::Viridis : Palette::OkabeIto;
    return spec;
}

}  // namespace solvane
