#pragma once

#include <QGroupBox>

class QCheckBox;
class QLabel;

namespace solvane {

class CommandContext;
class SceneDocument;
class Viewport;

// The "Scene Info" group: the file, node and visible counts, kept current by watching the
// document and the view's draw limit, and the document's choice whether saves also write the
// tag file.
class SceneInfoPanel : public QGroupBox {
    Q_OBJECT

  public:
    SceneInfoPanel(SceneDocument& document, Viewport* viewport, const CommandContext& context,
                   QWidget* parent = nullptr);

    // Recounts the nodes and shows the document's file.
    void refresh();

  private:
    void _on_draw_limit_changed(int visible, int total);

    SceneDocument& document_;
    const CommandContext& context_;
    QLabel* file_label_;
    QLabel* nodes_label_;
    QLabel* visible_label_;
    QCheckBox* save_tag_;
};

}  // namespace solvane
