// The "Selected Node" inspector: filled from the selection, its edits written to every selected
// node.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <algorithm>
#include <unordered_set>

#include "core/records/color_palette.h"
#include "core/spatial/scene.h"
#include "gl/view/viewport.h"
#include "gl/window/color_swatch.h"
#include "gl/window/inspector_fields.h"
#include "gl/window/main_window.h"
#include "gl/window/node_table.h"
#include "gl/window/topo_scale_ui.h"

namespace solvane {

namespace {

// Copies the palette entry into the node's red, green and blue and leaves color_a alone, so
// transparency survives a palette change. It reads palette_id and color_index, so a caller must
// store both first.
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
    // findData gives -1 for a value with no entry, and max turns that into 0. The box then shows
    // its first entry although the node still holds the unlisted value.
    box->setCurrentIndex(std::max(0, box->findData(qlonglong{value})));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Filling
// ---------------------------------------------------------------------------------------------

void MainWindow::_refresh_inspector(const NodePtr& node) {
    // The title is set again here because a selection of several nodes replaces it.
    _insp_group->setTitle("Selected Node");
    _insp_group->setEnabled(node != nullptr);
    // With no node the group is only greyed out: the boxes keep the values of the last fill.
    if (!node) return;
    _insp_id->setText(QString::number(node->id));
    _insp_type->setText(QString::number(node->type));
    _insp_parent->setText(QString::number(node->parent_id));
    // A one-node list can't come out as mixed in _fill_show_text, so the check box is plainly on
    // or off here.
    _fill_inspector(*node, {node});
}

// Takes a list of any size. None or one goes to _refresh_inspector, so the "(multiple)" labels
// appear only for two nodes or more.
void MainWindow::_refresh_inspector_multi(const NodeList& nodes) {
    if (nodes.size() < 2) {
        _refresh_inspector(nodes.empty() ? nullptr : nodes.front());
        return;
    }
    _insp_group->setTitle(QString("Selection (%1 nodes)").arg(nodes.size()));
    _insp_group->setEnabled(true);
    for (QLabel* label : {_insp_id, _insp_type, _insp_parent}) label->setText("(multiple)");
    // The first node supplies the value of each field. Only the show-text box is worked out from
    // the whole list.
    _fill_inspector(*nodes.front(), nodes);
}

void MainWindow::_fill_inspector(const Node& primary, const NodeList& nodes) {
    // Filling shows values; it must never write them back.
    const QList<QWidget*> widgets = _insp_group->findChildren<QWidget*>();
    // The blockers last until the function returns, so every setter below runs silently. Without
    // them, filling from a node with ratio 0.2 could send 0.2 through the ratio box's handler into
    // the other selected nodes. findChildren searches recursively, which also reaches the boxes
    // nested in row widgets.
    std::vector<QSignalBlocker> blockers;
    blockers.reserve(widgets.size());
    for (QWidget* widget : widgets) blockers.emplace_back(widget);

    // Each table entry holds three pointers to Node members, and _insp_triples uses the same
    // index. One loop therefore fills every triple, and the two arrays must stay in step.
    for (std::size_t triple = 0; triple < INSPECTOR_TRIPLES.size(); ++triple)
        for (std::size_t axis = 0; axis < 3; ++axis)
            _insp_triples[triple][axis]->setValue(primary.*INSPECTOR_TRIPLES[triple].fields[axis]);
    _insp_ratio->setValue(primary.ratio);
    _insp_texture->setValue(static_cast<double>(primary.texture_id));

    // A geometry or mesh without an entry gives -1 and is shown as the first entry. The node
    // itself is not changed.
    _insp_geometry->setCurrentIndex(
        std::max(0, _geo_combo_index(primary.geometry, primary.mesh_id)));
    select_data(_insp_topology, primary.topo);
    select_data(_insp_facet, primary.subspace);
    select_data(_insp_rotation_mode, primary.rotation_mode);

    // This helper and the next also run outside a fill, so they block signals themselves. Nesting
    // is fine: a QSignalBlocker restores the earlier state, which here is still blocked.
    _fill_topo_scale_row(primary);
    _fill_palette_row(primary);
    paint_swatch(_insp_color, primary);
    _insp_text->setText(QString::fromStdString(primary.text));
    _insp_link->setText(QString::fromStdString(primary.link));
    _fill_show_text(nodes);

    // These are the starting points for edits of several nodes. They come from the node and not
    // from the rounded boxes: with x at 1.23456 and 2 typed, the shift is 0.76544 and the first
    // node lands on 2.
    _anchor_pos = {primary.translate_x, primary.translate_y, primary.translate_z};
    _anchor_rot = {primary.rotate_x, primary.rotate_y, primary.rotate_z};
}

void MainWindow::_fill_palette_row(const Node& node) {
    const QSignalBlocker block_palette(_insp_palette);
    const QSignalBlocker block_index(_insp_color_index);
    select_data(_insp_palette, node.palette_id);
    // The maximum goes first because setValue clamps to the current range. For a palette of 8 the
    // maximum is 7, and a stored index of 12 is shown as 7 while the node keeps 12. The clamp runs
    // on 64 bits, before the cast to int could cut a large value.
    _insp_color_index->setMaximum(palette_index_count(node.palette_id) - 1);
    _insp_color_index->setValue(static_cast<int>(
        std::clamp<std::int64_t>(node.color_index, 0, _insp_color_index->maximum())));
}

// Box and slider normally drive each other, so both are blocked. Otherwise setting the slider
// would send its own step value back into the box and on to the nodes.
void MainWindow::_fill_topo_scale_row(const Node& node) {
    const QSignalBlocker block_box(_insp_topo_scale);
    const QSignalBlocker block_slider(_insp_topo_slider);
    _insp_topo_scale->setValue(node.topo_scale);
    _insp_topo_slider->setValue(topo_scale_to_slider(node.topo_scale));
}

// Sums up show_text over the list: 0 of 5 pinned is unchecked, 5 of 5 checked, 2 of 5 partial. An
// empty list counts as unchecked.
void MainWindow::_fill_show_text(const NodeList& nodes) {
    const QSignalBlocker block(_insp_show_text);
    const auto pinned = std::count_if(nodes.begin(), nodes.end(),
                                      [](const NodePtr& node) { return node->show_text != 0; });
    const bool mixed = pinned > 0 && pinned < static_cast<std::ptrdiff_t>(nodes.size());
    // The third state is offered only while the nodes disagree, so a uniform selection toggles
    // between on and off.
    _insp_show_text->setTristate(mixed);
    _insp_show_text->setCheckState(mixed ? Qt::PartiallyChecked
                                         : (pinned > 0 ? Qt::Checked : Qt::Unchecked));
}

// Finds an entry by its stored data, not its position. Entries for meshes share one geometry
// value, so those must match on mesh_id too; for other geometries mesh_id is ignored.
int MainWindow::_geo_combo_index(std::int64_t geometry, std::int64_t mesh_id) const {
    for (int i = 0; i < _insp_geometry->count(); ++i) {
        if (_insp_geometry->itemData(i, GEOMETRY_ROLE).toLongLong() != geometry) continue;
        if (geometry != GEO_MESH ||
            _insp_geometry->itemData(i, MESH_ID_ROLE).toLongLong() == mesh_id)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------------------------

bool MainWindow::_edit_selection(const std::function<void(Node&)>& edit) {
    // False tells the caller that nothing was edited, so it can skip its redraw. Redrawing is left
    // to the caller in all cases; only the table is refreshed here.
    if (_selected_nodes.empty()) return false;
    // All nodes are changed before the table is told, so its refresh comes after the last write.
    for (const NodePtr& node : _selected_nodes) edit(*node);
    if (_selected_nodes.size() == 1) {
        _table->refresh_node(_selected_nodes.front()->id);
    } else {
        // Several nodes go to the table as one batch of ids instead of one refresh each.
        std::vector<std::int64_t> ids;
        ids.reserve(_selected_nodes.size());
        for (const NodePtr& node : _selected_nodes) ids.push_back(node->id);
        _table->refresh_nodes(ids);
    }
    return true;
}

// A single node stores the triple as its three boxes show it. Several nodes change only on the
// edited axis, so that their differences on the other two survive: positions and rotations move
// by the box's change since the last fill or edit, everything else takes the box's value.
void MainWindow::_on_insp_triple_changed(std::size_t triple, std::size_t axis) {
    if (_selected_nodes.empty()) return;
    const auto& fields = INSPECTOR_TRIPLES[triple].fields;
    const auto& boxes = _insp_triples[triple];
    std::array<bool, 3> written{};
    written[axis] = true;
    // The lock ties the scale boxes only; scale rates stay separate per axis.
    if (triple == TRIPLE_SCALE && _insp_lock_scale->isChecked()) {
        // Never the edited box itself: setting it would rewrite the text being typed.
        for (std::size_t i = 0; i < 3; ++i) {
            if (i == axis) continue;
            // Without the blocker, each copied value would call this handler again for its own
            // axis.
            const QSignalBlocker block(boxes[i]);
            boxes[i]->setValue(boxes[axis]->value());
        }
        written = {true, true, true};
    }
    // Read after the lock has copied its value, so all three entries are current.
    const std::array<double, 3> shown{boxes[0]->value(), boxes[1]->value(), boxes[2]->value()};
    // Only position and rotation have an anchor. A null pointer selects the branch that writes
    // absolute values.
    std::array<double, 3>* anchor = triple == TRIPLE_POS      ? &_anchor_pos
                                    : triple == TRIPLE_ROTATE ? &_anchor_rot
                                                              : nullptr;
    if (_selected_nodes.size() == 1) {
        _edit_selection([&](Node& node) {
            for (std::size_t i = 0; i < 3; ++i) node.*fields[i] = shown[i];
        });
    } else if (anchor != nullptr) {
        // With nodes at x 10 and 25 and the box going from 10 to 12, the shift is 2 and they move
        // to 12 and 27. The anchor must then advance: if it stayed at 10, a later change to 13
        // would add 3 instead of 1.
        const double delta = shown[axis] - (*anchor)[axis];
        *anchor = shown;
        _edit_selection([&](Node& node) { node.*fields[axis] += delta; });
    } else {
        // Scales (1,2,3) and (4,5,6) with y set to 9 become (1,9,3) and (4,9,6). Under the lock
        // all three flags are set and both become (9,9,9).
        _edit_selection([&](Node& node) {
            for (std::size_t i = 0; i < 3; ++i)
                if (written[i]) node.*fields[i] = shown[i];
        });
    }
    if (is_rate_triple(triple)) viewport_->refresh_animation_state();
    viewport_->scene_invalidate();
}

// The lock is read in two places: box edits ask the check box, drags follow the viewport's flag
// set here. Ticking it changes no node by itself.
void MainWindow::_on_insp_lock_scale(bool on) {
    viewport_->set_uniform_scale(on);
    if (_gizmo_mode == GizmoMode::Size)
        statusBar()->showMessage(
            on ? "Size drags scale X/Y/Z together." : "Size drags scale each axis on its own.",
            4000);
}

// The member pointer lets one handler serve every combo box whose item data goes straight into one
// Node field.
void MainWindow::_on_insp_field_combo(QComboBox* combo, int index, std::int64_t Node::*field) {
    const std::int64_t value = combo->itemData(index).toLongLong();
    if (_edit_selection([&](Node& node) { node.*field = value; })) viewport_->scene_invalidate();
}

void MainWindow::_on_insp_geometry_changed(int index) {
    const std::int64_t geometry = _insp_geometry->itemData(index, GEOMETRY_ROLE).toLongLong();
    const QVariant mesh_id = _insp_geometry->itemData(index, MESH_ID_ROLE);
    const bool edited = _edit_selection([&](Node& node) {
        node.geometry = geometry;
        // Entries without a mesh id leave the node's mesh_id as it was, so switching to another
        // geometry doesn't erase it.
        if (mesh_id.isValid()) node.mesh_id = mesh_id.toLongLong();
    });
    if (edited) viewport_->scene_invalidate();
}

void MainWindow::_on_insp_topology_changed(int index) {
    // The new topology must be stored before the hint, which measures where the children now lie.
    _on_insp_field_combo(_insp_topology, index, &Node::topo);
    _hint_scattered_children(_selected_nodes);
}

void MainWindow::_on_insp_topo_scale_changed(double value) {
    {
        // The slider only follows here. Unblocked, it would answer by setting the box to the
        // nearest slider step and replace the typed value.
        const QSignalBlocker block(_insp_topo_slider);
        _insp_topo_slider->setValue(topo_scale_to_slider(value));
    }
    if (_edit_selection([value](Node& node) { node.topo_scale = value; }))
        viewport_->scene_invalidate();
}

// The box rounds the slider's value to its decimals and applies it through its own signal.
void MainWindow::_on_insp_topo_slider_moved(int position) {
    // If rounding gives the number the box already shows, setValue emits nothing and no node is
    // written.
    _insp_topo_scale->setValue(slider_to_topo_scale(position));
}

// Presets store the exact value: the box's six decimals would turn 1/180 into 0.005556.
void MainWindow::_on_insp_topo_scale_preset(double value) {
    if (!_edit_selection([value](Node& node) { node.topo_scale = value; })) return;
    // The row is refilled silently; a signal from the box would write its rounded number over the
    // exact one just stored.
    _fill_topo_scale_row(*_selected_nodes.front());
    viewport_->scene_invalidate();
}

void MainWindow::_hint_scattered_children(const NodeList& nodes) {
    // A topo_scale someone has already lowered was chosen on purpose.
    std::unordered_set<std::int64_t> candidates;
    // The comparison is exact, so a node at 0.999 is already left out. With no candidates the
    // scene isn't measured at all.
    for (const NodePtr& node : nodes)
        if (node->topo_scale == DEFAULT_TOPO_SCALE) candidates.insert(node->id);
    if (candidates.empty()) return;
    const PlacementRatio worst = viewport_->scene().worst_child_placement_ratio(candidates);
    if (worst.ratio < _TOPO_SCALE_HINT_RATIO) return;
    // The numbers are rounded for reading: a ratio of 57.6 appears as 58x and 1/180 as 0.0056.
    statusBar()->showMessage(
        QString("Node %1: children are now %2x its own radius away — lower its Topo Scale (try "
                "the Ortavo preset, %3) to bring them back in.")
            .arg(worst.parent_id)
            .arg(worst.ratio, 0, 'f', 0)
            .arg(TOPO_SCALE_ORTAVO, 0, 'f', 4),
        _TOPO_SCALE_HINT_MS);
}

void MainWindow::_on_insp_palette_changed(int index) {
    const std::int64_t palette = _insp_palette->itemData(index).toLongLong();
    const bool edited = _edit_selection([palette](Node& node) {
        node.palette_id = palette;
        // The old index may lie beyond the new palette, so it is fitted to the new count before
        // resolve_color looks it up.
        node.color_index = wrap_index(node.color_index, palette_index_count(palette));
        resolve_color(node);
    });
    if (!edited) return;
    // The new palette can change both the index range and the index itself, so the row is filled
    // again from the first node.
    _fill_palette_row(*_selected_nodes.front());
    paint_swatch(_insp_color, *_selected_nodes.front());
    viewport_->scene_invalidate();
}

void MainWindow::_on_insp_color_index_changed(int value) {
    const bool edited = _edit_selection([value](Node& node) {
        // The box's range follows the first node's palette, but the others may use different ones,
        // so the index is fitted to each node's own.
        node.color_index = wrap_index(value, palette_index_count(node.palette_id));
        resolve_color(node);
    });
    if (!edited) return;
    paint_swatch(_insp_color, *_selected_nodes.front());
    viewport_->scene_invalidate();
}

void MainWindow::_on_insp_color_clicked() {
    if (_selected_nodes.empty()) return;
    const Node& primary = *_selected_nodes.front();
    const QColor chosen =
        _pick_color(QColor(colour_byte(primary.color_r), colour_byte(primary.color_g),
                           colour_byte(primary.color_b), colour_byte(primary.color_a)),
                    "Node Color");
    // A cancelled dialog returns an invalid colour, and nothing is written.
    if (!chosen.isValid()) return;
    // Palette and index are left alone, so the next change of either replaces this red, green and
    // blue, but not the alpha.
    _edit_selection([&chosen](Node& node) {
        node.color_r = chosen.red();
        node.color_g = chosen.green();
        node.color_b = chosen.blue();
        node.color_a = chosen.alpha();
    });
    // primary refers to the first selected node itself, so it already holds the new colour.
    paint_swatch(_insp_color, primary);
    viewport_->scene_invalidate();
}

void MainWindow::_on_insp_show_text_clicked() {
    if (_selected_nodes.empty()) return;
    // A click from the mixed state lands on checked: every node is pinned.
    _insp_show_text->setTristate(false);
    const bool pin = _insp_show_text->checkState() == Qt::Checked;
    std::size_t without_text = 0;
    for (const NodePtr& node : _selected_nodes) {
        node->show_text = pin ? 1 : 0;
        // Counted only for the message, where it matters when pinning: a pinned node without text
        // shows nothing.
        if (node->text.empty()) ++without_text;
    }
    viewport_->scene_touch();  // the view caches whether any node is pinned
    const std::size_t n = _selected_nodes.size();
    QString message = pin ? QString("Tag text pinned on for %1 node(s).").arg(n)
                          : QString("Tag text unpinned for %1 node(s).").arg(n);
    if (pin && without_text > 0)
        message += QString("  %1 of them have no tag text to show yet.").arg(without_text);
    statusBar()->showMessage(message);
}

// Runs for each change of the text, so every keystroke reaches all selected nodes. A repaint is
// requested, but the scene is not invalidated.
void MainWindow::_on_insp_text_changed(const QString& text) {
    if (_selected_nodes.empty()) return;
    const std::string value = text.toStdString();
    for (const NodePtr& node : _selected_nodes) node->text = value;
    viewport_->update();
}

// No redraw is requested for a link. With nothing selected the loop simply has no work.
void MainWindow::_on_insp_link_changed(const QString& link) {
    const std::string value = link.toStdString();
    for (const NodePtr& node : _selected_nodes) node->link = value;
}

}  // namespace solvane
