#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "core/export/scene_collect.h"
#include "gl/view/image_request.h"

class QMenu;

namespace solvane {

class CommandContext;
class SceneDocument;
class Viewport;

// What an export of the view's scene needs besides the scene: the view's show-hidden switch
// and draw limit, the meshes it imported, and the images of its media folder (PNG and JPEG
// files as they are, other formats encoded as PNG).
[[nodiscard]] ExportInputs export_inputs(const Viewport& view);

// File > "Export Scene…" and "Export Image…": the scene as a 3D file, the view as an image of
// any size. Both collect what they need on the GUI thread and do the long part with a progress
// dialog and Cancel; a failure or a cancel leaves no file behind. Each shows its own status
// message and returns whether it wrote the file; none throws.
class ExportCommands : public QObject {
    Q_OBJECT

  public:
    ExportCommands(SceneDocument& document, Viewport* viewport, const CommandContext& context,
                   QObject* parent = nullptr);

    void build_menu(QMenu* file);

    bool _export_scene_path(const QString& path);
    bool _export_image_path(const QString& path, const ImageRequest& request);
    // What the image dialog offers first: the view's size, its text at that size, the grid as
    // the view shows it.
    [[nodiscard]] ImageRequest default_image_request() const;

  private:
    void _export_scene();
    void _export_image();

    SceneDocument& document_;
    Viewport* viewport_;
    const CommandContext& context_;
};

}  // namespace solvane
