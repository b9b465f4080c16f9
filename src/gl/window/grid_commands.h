#pragma once

#include <QObject>

#include "core/records/node.h"

namespace solvane {

class CommandContext;
class EditCommands;
class SceneDocument;
class Selection;
class Viewport;

// Creating World Grids ("Add World Grid") and selecting them with the G key: grids are never
// picked by clicking, so that they do not swallow clicks meant for the glyphs on them.
class GridCommands : public QObject {
    Q_OBJECT

  public:
    GridCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                 EditCommands& edits, const CommandContext& context, QObject* parent = nullptr);

    void _create_world_grid();
    void _select_next_grid();

  private:
    SceneDocument& document_;
    Selection& selection_;
    EditCommands& edits_;
    const CommandContext& context_;
};

}  // namespace solvane
