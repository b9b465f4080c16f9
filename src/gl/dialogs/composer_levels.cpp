/*
 * Builds the text the Composer shows for levels, geometries and topologies, and the values a new
 * level starts with. Names come from label tables indexed by the stored number, and level_row_text
 * uses the same geometry lookup for its rows.
 */
#include "gl/dialogs/composer_levels.h"

#include <string>

#include "core/spatial/topology.h"

namespace solvane {

namespace {

QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString geometry_name(std::int64_t geometry) {
    // Both bounds are tested before the table is indexed, since the argument can be any 64-bit
    // number; -1 comes back as "-1".
    if (geometry >= 0 && geometry < GEO_COUNT) return text_of(GEO_LABELS[geometry]);
    return QString::number(geometry);
}

QString topology_name(std::int64_t topo) {
    if (topo >= 0 && topo < TOPO_COUNT) return text_of(TOPO_LABELS[topo]);
    return QString::number(topo);
}

QString level_row_text(const GlyphRecipe& recipe, std::size_t level) {
    const LevelSpec& spec = recipe.levels.at(level);
    const QString prefix = level == 0 ? QString("Root") : QString("Level %1").arg(level);
    QString text =
        QString("%1  ×%2  %3").arg(prefix).arg(spec.count).arg(geometry_name(spec.geometry));
    // The root has no parents to link to, so its row goes without the mark even when link_geo is
    // set.
    if (level > 0 && spec.link_geo) text += "  ⌁";
    return text;
}

LevelSpec added_level(std::size_t index) {
    return LevelSpec{
        .count = 6,
        .geometry = GEO_SPHERE,
        .topo = TOPO_NONE,
        .dist_mode = std::string(index == 0 ? DIST_MODE_LINEAR : DIST_MODE_ANGULAR),
        .scale_x = 0.4,
        .scale_y = 0.4,
        .scale_z = 0.4,
        .color_start = {100, 200, 160, 255},
        .color_end = Rgba{200, 100, 160, 255},
    };
}

}  // namespace solvane
