// The "Selected Node" inspector: filled from the selection, its edits written to every selected
// node through the document.
#include "gl/window/inspector_panel.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>
#include <unordered_set>

#include "core/records/color_palette.h"
#include "core/spatial/scene.h"
#include "gl/common/command_context.h"
#include "gl/common/topo_scale_ui.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/color_swatch.h"
#include "gl/window/inspector_fields.h"
#include "gl/window/mesh_combo_entry.h"
#include "gl/window/scatter_hint.h"

namespace solvane {

namespace {

// Recomputes the stored RGB from the node's palette and index, so both must be set before the
// call. Alpha is not touched and keeps the node's transparency.
void resolve_color(Node& node) {
    const Rgb color = resolve_palette_color(node.palette_id, node.color_index);
    node.color_r = color.r;
    node.color_g = color.g;
    node.color_b = color.b;
}

void paint_swatch(QPushButton* button, const Node& node) {
    _set_color_btn(button, colour_byte(node.color_r), colour_byte(node.color_g),
                   colour_byte(node.color_b), colour_byte(node.color_a));
}

// The entry whose data is `value`, else the first.
void select_data(QComboBox* box, std::int64_t value) {
    box->setCurrentIndex(std::max(0, box->findData(qlonglong{value})));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Filling
// ---------------------------------------------------------------------------------------------

void InspectorPanel::_refresh_from_selection() {
    _refresh_inspector_multi(selection_.nodes());
}

// Changes made elsewhere (a drag in the view, undo) show here; this panel's own edits are
// already on screen, and refilling would rewrite the box being typed in.
// Every box shows the first selected node; only the pin box speaks for the whole selection, and
// only a change of the look can change it. So an edit of a million other nodes costs one search
// of its ids, not a set of them checked against every selected row.
void InspectorPanel::_on_document_changed(const DocumentChange& change) {
    if (editing_ || selection_.empty()) return;
    const std::int64_t primary = selection_.nodes().front()->id;
    if (change.structure ||
        std::find(change.ids.begin(), change.ids.end(), primary) != change.ids.end()) {
        _refresh_from_selection();
        return;
    }
    if (change.ids.empty() || (change.kind && *change.kind != EditKind::Look)) return;
    const QSignalBlocker block(show_text_);
    _fill_show_text(selection_.nodes());
}

// Null disables the panel and returns early: the old values stay visible but greyed out until the
// next selection fills them.
void InspectorPanel::_refresh_inspector(const NodePtr& node) {
    setTitle("Selected Node");
    setEnabled(node != nullptr);
    if (!node) return;
    id_label_->setText(QString::number(node->id));
    type_label_->setText(QString::number(node->type));
    parent_label_->setText(QString::number(node->parent_id));
    _fill_inspector(*node, {node});
}

// For several nodes the first in the selection is the primary: all the boxes show its values. Only
// the tag text check box looks at the whole selection. Zero or one node goes to
// _refresh_inspector, which also sets the id, type and parent labels.
void InspectorPanel::_refresh_inspector_multi(const NodeList& nodes) {
    if (nodes.size() < 2) {
        _refresh_inspector(nodes.empty() ? nullptr : nodes.front());
        return;
    }
    setTitle(QString("Selection (%1 nodes)").arg(nodes.size()));
    setEnabled(true);
    for (QLabel* label : {id_label_, type_label_, parent_label_}) label->setText("(multiple)");
    _fill_inspector(*nodes.front(), nodes);
}

void InspectorPanel::_fill_inspector(const Node& primary, const NodeList& nodes) {
    // One repaint for the whole fill rather than one per box.
    setUpdatesEnabled(false);
    struct Updates {
        QWidget* panel;
        ~Updates() { panel->setUpdatesEnabled(true); }
    } updates{this};
    // Filling shows values; it must never write them back.
    const QList<QWidget*> widgets = findChildren<QWidget*>();
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(widgets.size());
    for (QWidget* widget : widgets) blockers.emplace_back(widget);

    for (std::size_t triple = 0; triple < INSPECTOR_TRIPLES.size(); ++triple)
        for (std::size_t axis = 0; axis < 3; ++axis)
            triples_[triple][axis]->setValue(primary.*INSPECTOR_TRIPLES[triple].fields[axis]);
    ratio_->setValue(primary.ratio);
    texture_->setValue(static_cast<double>(primary.texture_id));

    // A node whose mesh was not imported this run shows as such, not as the first shape.
    if (primary.geometry == GEO_MESH)
        (void)add_mesh_combo_entry(
            geometry_, primary.mesh_id,
            mesh_combo_label(primary.mesh_id,
                             QString::fromStdString(viewport_->mesh_name(primary.mesh_id))));
    geometry_->setCurrentIndex(std::max(0, _geo_combo_index(primary.geometry, primary.mesh_id)));
    select_data(topology_, primary.topo);
    select_data(facet_, primary.subspace);
    select_data(rotation_mode_, primary.rotation_mode);

    _fill_topo_scale_row(primary);
    _fill_palette_row(primary);
    paint_swatch(color_, primary);
    text_->setText(QString::fromStdString(primary.text));
    link_->setText(QString::fromStdString(primary.link));
    _fill_show_text(nodes);

    anchor_pos_ = {primary.translate_x, primary.translate_y, primary.translate_z};
    anchor_rot_ = {primary.rotate_x, primary.rotate_y, primary.rotate_z};
}

void InspectorPanel::_fill_palette_row(const Node& node) {
    // These blockers look redundant during a full fill, but this row is also refilled alone after
    // a palette edit, when nothing else is blocked. A QSignalBlocker restores the earlier state
    // when it ends, so a nested one doesn't unblock signals too soon.
    const QSignalBlocker block_palette(palette_);
    const QSignalBlocker block_index(color_index_);
    select_data(palette_, node.palette_id);
    // The maximum comes before the value, because a spin box clamps to its current range: with the
    // old maximum at 7, index 12 of a 16-entry palette would be shown as 7. An index outside the
    // palette is clamped for display only; the node keeps its own.
    color_index_->setMaximum(palette_index_count(node.palette_id) - 1);
    color_index_->setValue(
        static_cast<int>(std::clamp<std::int64_t>(node.color_index, 0, color_index_->maximum())));
}

void InspectorPanel::_fill_topo_scale_row(const Node& node) {
    // The box and the slider show the same number, and both are blocked so that neither one's
    // rounding comes back as an edit of the node.
    const QSignalBlocker block_box(topo_scale_);
    const QSignalBlocker block_slider(topo_slider_);
    topo_scale_->setValue(node.topo_scale);
    topo_slider_->setValue(topo_scale_to_slider(node.topo_scale));
}

void InspectorPanel::_fill_show_text(const NodeList& nodes) {
    const QSignalBlocker block(show_text_);
    // The walk ends as soon as the selection is known to be mixed.
    const bool first_pinned = !nodes.empty() && nodes.front()->show_text != 0;
    const bool mixed = std::any_of(nodes.begin(), nodes.end(), [first_pinned](const NodePtr& node) {
        return (node->show_text != 0) != first_pinned;
    });
    show_text_->setTristate(mixed);
    show_text_->setCheckState(mixed ? Qt::PartiallyChecked
                                    : (first_pinned ? Qt::Checked : Qt::Unchecked));
}

// Ordinary shapes match by geometry id alone. All imported meshes share GEO_MESH, so for them the
// mesh id must match too. Returns -1 when nothing fits, which the caller turns into the first
// entry.
int InspectorPanel::_geo_combo_index(std::int64_t geometry, std::int64_t mesh_id) const {
    for (int i = 0; i < geometry_->count(); ++i) {
        if (geometry_->itemData(i, GEOMETRY_ROLE).toLongLong() != geometry) continue;
        if (geometry != GEO_MESH || geometry_->itemData(i, MESH_ID_ROLE).toLongLong() == mesh_id)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------------------------

bool InspectorPanel::_edit_selection(const std::function<void(Node&)>& edit, EditKind kind,
                                     const QString& label, const QString& gesture) {
    // False here tells callers that no edit was made, so they skip refreshing their widgets; with
    // an empty selection, front() would have no element to return.
    if (selection_.empty()) return false;
    // Set only around the document edit, so that _on_document_changed ignores the notification it
    // causes. Done clears the flag on every way out, including an exception; if it stayed set, the
    // panel would stop following changes made elsewhere.
    editing_ = true;
    struct Done {
        bool& editing;
        ~Done() { editing = false; }
    } done{editing_};
    return document_.edit(selection_.nodes(), edit, kind, label, gesture);
}

// A single node stores the triple as its three boxes show it. Several nodes change only on the
// edited axis, so that their differences on the other two survive: positions and rotations move
// by the box's change since the last fill or edit, everything else takes the box's value.
void InspectorPanel::_on_insp_triple_changed(std::size_t triple, std::size_t axis) {
    if (selection_.empty()) return;
    const InspectorTriple& spec = INSPECTOR_TRIPLES[triple];
    const auto& fields = spec.fields;
    const auto& boxes = triples_[triple];
    // Which axes to store when several nodes take the boxes' values: just the edited one, or all
    // three once the scale lock has copied it across.
    std::array<bool, 3> written{};
    written[axis] = true;
    if (triple == TRIPLE_SCALE && lock_scale_->isChecked()) {
        // Never the edited box itself: setting it would rewrite the text being typed.
        for (std::size_t i = 0; i < 3; ++i) {
            if (i == axis) continue;
            // Blocked because each setValue would otherwise call this method again for its own
            // axis and make extra edits out of one change.
            const QSignalBlocker block(boxes[i]);
            boxes[i]->setValue(boxes[axis]->value());
        }
        written = {true, true, true};
    }
    const std::array<double, 3> shown{boxes[0]->value(), boxes[1]->value(), boxes[2]->value()};
    // Only position and rotation have an anchor and so move by a difference. Scale and the rates
    // have none: several nodes all take the typed value.
    std::array<double, 3>* anchor = triple == TRIPLE_POS      ? &anchor_pos_
                                    : triple == TRIPLE_ROTATE ? &anchor_rot_
                                                              : nullptr;
    const EditKind kind = is_rate_triple(triple) ? EditKind::Rates : EditKind::Pose;
    const QString gesture = boxes[axis]->objectName();
    if (selection_.size() == 1) {
        _edit_selection(
            [&](Node& node) {
                for (std::size_t i = 0; i < 3; ++i) node.*fields[i] = shown[i];
            },
            kind, spec.edit_label, gesture);
    } else if (anchor != nullptr) {
        // If X goes from 10 to 12.5, the change is 2.5, and nodes at 10 and 40 move to 12.5 and
        // 42.5, keeping their distance. The anchor must then advance to the shown values, because
        // this panel's own edits cause no refill: a next step to 13 has to add 0.5, not 3 again.
        const double delta = shown[axis] - (*anchor)[axis];
        *anchor = shown;
        _edit_selection([&](Node& node) { node.*fields[axis] += delta; }, kind, spec.edit_label,
                        gesture);
    } else {
        // With the lock off, typing 2 for X scale sets scale_x to 2 on every selected node and
        // leaves their Y and Z alone. With it on, all three become 2.
        _edit_selection(
            [&](Node& node) {
                for (std::size_t i = 0; i < 3; ++i)
                    if (written[i]) node.*fields[i] = shown[i];
            },
            kind, spec.edit_label, gesture);
    }
}

// Turning the lock on changes no node by itself; it takes effect at the next scale edit here or
// size drag in the view. The viewport is told in every gizmo mode, but the message appears only
// while the size gizmo is active.
void InspectorPanel::_on_insp_lock_scale(bool on) {
    viewport_->set_uniform_scale(on);
    if (viewport_->settings().gizmo_mode == GizmoMode::Size)
        context_.show(
            on ? "Size drags scale X/Y/Z together." : "Size drags scale each axis on its own.",
            4000);
}

void InspectorPanel::_on_insp_field_combo(QComboBox* combo, int index, std::int64_t Node::*field,
                                          const QString& label) {
    // The value is read from the entry's data, not its position, so entries can be reordered
    // without changing what nodes store. The member pointer picks which field of the node receives
    // it.
    const std::int64_t value = combo->itemData(index).toLongLong();
    _edit_selection([&](Node& node) { node.*field = value; }, EditKind::Placement, label);
}

void InspectorPanel::_on_insp_geometry_changed(int index) {
    const std::int64_t geometry = geometry_->itemData(index, GEOMETRY_ROLE).toLongLong();
    const QVariant mesh_id = geometry_->itemData(index, MESH_ID_ROLE);
    _edit_selection(
        [&](Node& node) {
            node.geometry = geometry;
            // Only mesh entries carry a mesh id. Choosing a plain shape finds no such data and
            // leaves the node's mesh_id as it was.
            if (mesh_id.isValid()) node.mesh_id = mesh_id.toLongLong();
        },
        EditKind::Placement, "Change Geometry");
}

void InspectorPanel::_on_insp_topology_changed(int index) {
    _on_insp_field_combo(topology_, index, &Node::topo, "Change Topology");
    hint_scattered_children(document_, selection_.nodes(), context_);
}

void InspectorPanel::_on_insp_topo_scale_changed(double value) {
    {
        // Keeps the slider in step without its signal, which would send the slider's coarser value
        // back into the box being edited.
        const QSignalBlocker block(topo_slider_);
        topo_slider_->setValue(topo_scale_to_slider(value));
    }
    _edit_selection([value](Node& node) { node.topo_scale = value; }, EditKind::Placement,
                    "Change Topo Scale");
}

// The box rounds the slider's value to its decimals and applies it through its own signal.
void InspectorPanel::_on_insp_topo_slider_moved(int position) {
    // If the rounded value equals what the box already holds, the box emits nothing and no edit is
    // made.
    topo_scale_->setValue(slider_to_topo_scale(position));
}

// Presets store the exact value: the box's six decimals would turn 1/180 into 0.005556.
void InspectorPanel::_on_insp_topo_scale_preset(double value) {
    if (!_edit_selection([value](Node& node) { node.topo_scale = value; }, EditKind::Placement,
                         "Change Topo Scale"))
        return;
    // The row is refilled with signals blocked, so the box can show 0.005556 while the node keeps
    // the exact 1/180. An unblocked setValue would store the rounded number over it.
    _fill_topo_scale_row(*selection_.nodes().front());
}

void InspectorPanel::_on_insp_palette_changed(int index) {
    const std::int64_t palette = palette_->itemData(index).toLongLong();
    const bool edited = _edit_selection(
        [palette](Node& node) {
            node.palette_id = palette;
            // The index is brought into the new palette's range before the colour is resolved,
            // since palettes can differ in length. Each node does this with its own index, so a
            // selection keeps its varied colours.
            node.color_index = wrap_index(node.color_index, palette_index_count(palette));
            resolve_color(node);
        },
        EditKind::Look, "Change Palette");
    if (!edited) return;
    // The index box needs the new palette's maximum and the primary's possibly changed index. Its
    // signal is blocked meanwhile, so this doesn't add a second edit for the index.
    _fill_palette_row(*selection_.nodes().front());
    paint_swatch(color_, *selection_.nodes().front());
}

void InspectorPanel::_on_insp_color_index_changed(int value) {
    const bool edited = _edit_selection(
        [value](Node& node) {
            // The box's limit comes from the primary's palette, but other selected nodes may use
            // different ones, so the value is fitted to each node's own palette.
            node.color_index = wrap_index(value, palette_index_count(node.palette_id));
            resolve_color(node);
        },
        EditKind::Look, "Change Color Index", color_index_->objectName());
    if (!edited) return;
    paint_swatch(color_, *selection_.nodes().front());
}

void InspectorPanel::_on_insp_color_clicked() {
    if (selection_.empty()) return;
    const Node& primary = *selection_.nodes().front();
    const QColor chosen =
        context_.pick_color(QColor(colour_byte(primary.color_r), colour_byte(primary.color_g),
                                   colour_byte(primary.color_b), colour_byte(primary.color_a)),
                            "Node Color");
    // A cancelled dialog returns an invalid colour, and the nodes stay as they are.
    if (!chosen.isValid()) return;
    _edit_selection(
        [&chosen](Node& node) {
            // The chosen colour is stored directly and the palette and index keep their old
            // values. A later palette or index edit therefore resolves the RGB again and replaces
            // this choice, though the alpha set here remains.
            node.color_r = chosen.red();
            node.color_g = chosen.green();
            node.color_b = chosen.blue();
            node.color_a = chosen.alpha();
        },
        EditKind::Look, "Change Color");
    paint_swatch(color_, primary);
}

void InspectorPanel::_on_insp_show_text_clicked() {
    if (selection_.empty()) return;
    // A click from the mixed state lands on checked: every node is pinned.
    show_text_->setTristate(false);
    // Read after the click has already changed the box, so this is the state to apply, and every
    // selected node gets the same one.
    const bool pin = show_text_->checkState() == Qt::Checked;
    const NodeList& nodes = selection_.nodes();
    const auto without_text = std::count_if(nodes.begin(), nodes.end(),
                                            [](const NodePtr& node) { return node->text.empty(); });
    // The view caches whether any node is pinned: a change of the drawn look.
    _edit_selection([pin](Node& node) { node.show_text = pin ? 1 : 0; }, EditKind::Look,
                    pin ? "Pin Tag Text" : "Unpin Tag Text");
    const std::size_t n = nodes.size();
    QString message = pin ? QString("Tag text pinned on for %1 node(s).").arg(n)
                          : QString("Tag text unpinned for %1 node(s).").arg(n);
    // Pinning is still stored for nodes with no text; the note explains why nothing appears for
    // them in the view.
    if (pin && without_text > 0)
        message += QString("  %1 of them have no tag text to show yet.").arg(without_text);
    context_.show(message);
}

void InspectorPanel::_on_insp_text_changed(const QString& text) {
    // Converted once, outside the lambda, which runs for each selected node. All of them receive
    // the same text, even though the box showed only the primary's before the edit.
    const std::string value = text.toStdString();
    _edit_selection([&value](Node& node) { node.text = value; }, EditKind::Text, "Change Tag Text",
                    text_->objectName());
}

void InspectorPanel::_on_insp_link_changed(const QString& link) {
    const std::string value = link.toStdString();
    _edit_selection([&value](Node& node) { node.link = value; }, EditKind::Text, "Change Link",
                    link_->objectName());
}

void InspectorPanel::add_mesh_entry(std::int64_t mesh_id, const QString& label) {
    (void)add_mesh_combo_entry(geometry_, mesh_id, label);
}

}  // namespace solvane
