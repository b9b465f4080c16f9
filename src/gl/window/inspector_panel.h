#pragma once

#include <QGroupBox>
#include <array>
#include <cstdint>
#include <functional>

#include "core/records/node.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace solvane {

class CommandContext;
class SceneDocument;
class Selection;
class Viewport;
enum class EditKind;
struct DocumentChange;

// The "Selected Node" group: shows the selection's first node (or several) and writes its edits
// to every selected node through the document. Filling never writes to a node.
class InspectorPanel : public QGroupBox {
    Q_OBJECT

  public:
    InspectorPanel(SceneDocument& document, Selection& selection, Viewport* viewport,
                   const CommandContext& context, QWidget* parent = nullptr);

    void _refresh_inspector(const NodePtr& node);
    void _refresh_inspector_multi(const NodeList& nodes);
    // The Geometry entry of a geometry id, or of an imported mesh (GEO_MESH with its mesh id);
    // -1 when there is none.
    [[nodiscard]] int _geo_combo_index(std::int64_t geometry, std::int64_t mesh_id) const;
    // An imported mesh joins the "Geometry:" choices (or relabels its entry).
    void add_mesh_entry(std::int64_t mesh_id, const QString& label);

  private:
    // Building (inspector_panel_build.cpp).
    void _build();
    QWidget* _build_inspector_triple(std::size_t triple);
    QWidget* _build_topo_scale_row();
    void _connect_inspector();

    // Filling (inspector_panel.cpp).
    void _refresh_from_selection();
    void _on_document_changed(const DocumentChange& change);
    void _fill_inspector(const Node& primary, const NodeList& nodes);
    void _fill_palette_row(const Node& node);
    void _fill_topo_scale_row(const Node& node);
    void _fill_show_text(const NodeList& nodes);

    // Edits.
    bool _edit_selection(const std::function<void(Node&)>& edit, EditKind kind,
                         const QString& label, const QString& gesture = {});
    void _on_insp_triple_changed(std::size_t triple, std::size_t axis);
    void _on_insp_lock_scale(bool on);
    void _on_insp_field_combo(QComboBox* combo, int index, std::int64_t Node::*field,
                              const QString& label);
    void _on_insp_geometry_changed(int index);
    void _on_insp_topology_changed(int index);
    void _on_insp_topo_scale_changed(double value);
    void _on_insp_topo_slider_moved(int position);
    void _on_insp_topo_scale_preset(double value);
    void _on_insp_palette_changed(int index);
    void _on_insp_color_index_changed(int value);
    void _on_insp_color_clicked();
    void _on_insp_show_text_clicked();
    void _on_insp_text_changed(const QString& text);
    void _on_insp_link_changed(const QString& link);

    SceneDocument& document_;
    Selection& selection_;
    Viewport* viewport_;
    const CommandContext& context_;
    bool editing_ = false;  // the document is applying one of this panel's edits

    QLabel* id_label_ = nullptr;
    QLabel* type_label_ = nullptr;
    QLabel* parent_label_ = nullptr;
    std::array<std::array<QDoubleSpinBox*, 3>, 6> triples_{};  // as INSPECTOR_TRIPLES
    QCheckBox* lock_scale_ = nullptr;
    QComboBox* rotation_mode_ = nullptr;
    QComboBox* geometry_ = nullptr;
    QComboBox* topology_ = nullptr;
    QDoubleSpinBox* topo_scale_ = nullptr;
    QSlider* topo_slider_ = nullptr;
    QComboBox* facet_ = nullptr;
    QDoubleSpinBox* ratio_ = nullptr;
    QDoubleSpinBox* texture_ = nullptr;
    QComboBox* palette_ = nullptr;
    QSpinBox* color_index_ = nullptr;
    QPushButton* color_ = nullptr;
    QLineEdit* text_ = nullptr;
    QCheckBox* show_text_ = nullptr;
    QLineEdit* link_ = nullptr;
    // What the position and rotation boxes showed at the last fill, advanced by each
    // multi-selection edit: the origin of the deltas that move several nodes together.
    std::array<double, 3> anchor_pos_{};
    std::array<double, 3> anchor_rot_{};
};

}  // namespace solvane
