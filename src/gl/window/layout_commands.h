#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <vector>

#include "core/layout/scene_layout.h"

class QMenu;

namespace solvane {

class CommandContext;
class SceneDocument;
class Selection;
class Viewport;

// Edit > "Lay Out Children" and "Lay Out Children (Force)": the children of the selected parents
// (the whole scene from its roots when nothing is selected) spread over each parent's topology,
// or force-directed on a worker thread with progress and Cancel. Each is one undo entry.
class LayoutCommands : public QObject {
    Q_OBJECT

  public:
    LayoutCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                   const CommandContext& context, QObject* parent = nullptr);

    void build_menu(QMenu* edit);
    void set_progress_delay(std::chrono::milliseconds delay) { progress_delay_ = delay; }

    // Whether anything moved.
    bool _lay_out(LayoutKind kind);

  private:
    [[nodiscard]] LayoutOptions _options(LayoutKind kind) const;

    SceneDocument& document_;
    Selection& selection_;
    Viewport* viewport_;
    const CommandContext& context_;
    std::chrono::milliseconds progress_delay_{400};
};

}  // namespace solvane
