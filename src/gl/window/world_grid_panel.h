#pragma once

#include <QGroupBox>
#include <array>

#include "core/records/node.h"

class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace solvane {

class CommandContext;
class SceneDocument;
class Selection;
struct DocumentChange;

// The "World Grid" group: the selected grid's shape (flat map or globe), its longitude and
// latitude window and its cell counts. Enabled only while exactly one grid is selected; it
// follows the selection and every change of that grid, wherever the change was made.
class WorldGridPanel : public QGroupBox {
    Q_OBJECT

  public:
    WorldGridPanel(SceneDocument& document, Selection& selection, const CommandContext& context,
                   QWidget* parent = nullptr);

    // The selected node when it is the only one and a grid; else null.
    [[nodiscard]] NodePtr _selected_single_grid() const;
    void _refresh_grid_group();

  signals:
    // "Fetch Basemap…": a map image for the selected flat grid.
    void fetchBasemapRequested();

  private:
    void _build();
    void _on_document_changed(const DocumentChange& change);
    void _on_shape_changed(int index);
    void _on_extents_changed();
    void _on_segments_changed();

    SceneDocument& document_;
    Selection& selection_;
    const CommandContext& context_;
    bool editing_ = false;  // the document is applying one of this group's edits

    QComboBox* shape_ = nullptr;
    std::array<QDoubleSpinBox*, 4> extents_{};  // lon min, lon max, lat min, lat max
    std::array<QSpinBox*, 2> segments_{};
    QPushButton* basemap_ = nullptr;
};

}  // namespace solvane
