#pragma once

#include <QObject>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/mapping/legend.h"

namespace solvane {

class SceneDocument;
struct DocumentChange;

// The legends of the document's mappings, one per target, for the view to paint. It follows the
// document: a mapping applied sets its legend; a scene opened with saved mappings, or an undo or
// redo that adds or takes away a saved mapping, has them worked out again from the World row.
class MapLegend : public QObject {
    Q_OBJECT

  public:
    explicit MapLegend(SceneDocument& document, QObject* parent = nullptr);

    // The legend of a mapping just applied (its settings are saved in the World row).
    void set(Legend legend);
    void clear();
    // The legends in target order: colour, size, shape.
    [[nodiscard]] std::vector<Legend> legends() const;
    [[nodiscard]] bool empty() const;

  signals:
    void changed();

  private:
    // Works out again the legends whose saved mapping is not the one they were made for.
    void _follow_saved(bool force);

    SceneDocument& document_;
    std::array<std::optional<Legend>, 3> legends_{};
    std::array<std::string, 3> saved_{};  // the World row's text each legend was made for
};

}  // namespace solvane
