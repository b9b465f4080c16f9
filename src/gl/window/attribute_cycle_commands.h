#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "core/records/node.h"

namespace solvane {

class CommandContext;
class SceneDocument;
class Selection;
class Viewport;

// The keys that step the selected nodes' geometry (O), topology (J), colour index (= and -) and
// palette (Alt with = and -). Each press is one undoable edit.
class AttributeCycleCommands : public QObject {
    Q_OBJECT

  public:
    AttributeCycleCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                           const CommandContext& context, QObject* parent = nullptr);

    void _cycle_selected_geometry(int step);
    void _cycle_selected_topology(int step);
    void _cycle_selected_color_index(int step);
    void _cycle_selected_palette(int step);

  private:
    // The selected nodes a cycle changes: not World, Camera or grid rows (a grid's geometry
    // says flat or globe, which its own panel sets).
    [[nodiscard]] NodeList _targets() const;
    // Runs one cycle; `single` describes the one target afterwards, `what` names the several.
    bool _cycle(int step, const std::function<void(Node&)>& change, bool placement,
                const QString& label, const char* what,
                const std::function<QString(const Node&)>& single);

    SceneDocument& document_;
    Selection& selection_;
    const CommandContext& context_;
};

}  // namespace solvane
