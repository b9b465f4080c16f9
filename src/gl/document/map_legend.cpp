/*
 * Keeps at most one legend per mapping target, beside the World row text it was made for. Document
 * signals lead to _follow_saved, which compares the saved texts with the remembered ones and works
 * out again the legends that differ, while set stores a legend already computed. The changed()
 * signal tells views when to read legends() again.
 */
#include "gl/document/map_legend.h"

#include <exception>

#include "core/mapping/apply_mapping.h"
#include "core/mapping/mapping_store.h"
#include "gl/document/scene_document.h"

namespace solvane {

namespace {

// Empty stands alike for no World row, no entry under the target's key, and an entry that is not
// text.
std::string saved_text(const Node* world, std::size_t target) {
    if (world == nullptr) return {};
    const std::optional<ExtraValue> value = world->extras.find(MAPPING_STORE_KEYS[target]);
    return value && value->is_text() ? std::string(value->text()) : std::string();
}

}  // namespace

MapLegend::MapLegend(SceneDocument& document, QObject* parent)
    : QObject(parent), document_(document) {
    connect(&document_, &SceneDocument::replaced, this, [this] { _follow_saved(true); });
    connect(&document_, &SceneDocument::changed, this, [this](const DocumentChange& change) {
        // Undo and redo say nothing of what they changed; a mapping's own entry is set directly.
        if (!change.kind || change.structure) _follow_saved(false);
    });
    _follow_saved(true);
}

void MapLegend::set(Legend legend) {
    const auto target = static_cast<std::size_t>(legend.target);
    const NodePtr world = find_world_node(document_.nodes());
    // Remembering the stored text lets the next unforced _follow_saved keep this legend, so the
    // settings must be in the World row before set is called.
    saved_[target] = saved_text(world.get(), target);
    legends_[target] = std::move(legend);
    emit changed();
}

void MapLegend::clear() {
    legends_ = {};
    saved_ = {};
    emit changed();
}

std::vector<Legend> MapLegend::legends() const {
    std::vector<Legend> shown;
    for (const std::optional<Legend>& legend : legends_)
        if (legend) shown.push_back(*legend);
    return shown;
}

bool MapLegend::empty() const {
    for (const std::optional<Legend>& legend : legends_)
        if (legend) return false;
    return true;
}

void MapLegend::_follow_saved(bool force) {
    const NodeList& nodes = document_.nodes();
    const NodePtr world = find_world_node(nodes);
    bool moved = false;
    for (std::size_t target = 0; target < legends_.size(); ++target) {
        std::string text = saved_text(world.get(), target);
        // A saved text without a legend is tried again even when unchanged, since edited data may
        // now fit the mapping.
        if (!force && text == saved_[target] && (legends_[target].has_value() || text.empty()))
            continue;
        std::optional<Legend> legend;
        if (!text.empty()) {
            try {
                const std::optional<MappingSettings> settings =
                    stored_mapping(*world, static_cast<MapTarget>(target));
                if (settings) legend = compute_mapping(nodes, *settings).legend;
            } catch (const std::exception&) {
                // A saved mapping that no longer fits the data shows no legend; its colours stay.
            }
        }
        // A retry that fails again changes nothing on screen, so it does not count as a move.
        if (!legend && !legends_[target] && text == saved_[target]) continue;
        legends_[target] = std::move(legend);
        saved_[target] = std::move(text);
        moved = true;
    }
    if (moved || force) emit changed();
}

}  // namespace solvane
