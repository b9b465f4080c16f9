#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "core/records/node.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace solvane {

// The red, green and blue fields of one of a record's colours.
using ColourFields = std::array<std::int64_t Node::*, 3>;

class CommandContext;
class SceneDocument;
class Viewport;

// The scene's own look, kept in its World row so that it travels with the file: background,
// blend mode and fog in the "Scene Settings" group; reference grid colour and tag label colour,
// colour mode and size among the Display rows; the B and 8 keys. Every change edits the World
// row through the document, creating the row first when the scene has none.
class SceneSettingsPanel : public QObject {
    Q_OBJECT

  public:
    SceneSettingsPanel(SceneDocument& document, Viewport* viewport, const CommandContext& context,
                       QObject* parent = nullptr);

    // The Display group's rows, built once each.
    [[nodiscard]] QWidget* build_grid_color_row();
    [[nodiscard]] QWidget* build_tag_rows();
    // The "Scene Settings" group.
    [[nodiscard]] QGroupBox* build_group();

    // The World row of smallest id, appended with default settings when there is none.
    NodePtr _ensure_world_node();
    // Shows the scene's settings, or the defaults without a World row; writes nothing.
    void _refresh_scene_settings();

    void _on_scene_bg_color();
    void _on_scene_bg_toggle_bw();
    void _on_scene_render_mode_changed();
    void _on_scene_render_mode_cycle();
    void _on_scene_fog_toggled(bool on);
    void _on_scene_fog_changed();
    void _on_tag_text_color();
    void _on_tag_color_mode_toggled(bool on);
    void _on_tag_font_size_changed(int size);
    void _on_ref_grid_color();

  private:
    // One undoable edit of the World row; edits with the same gesture key merge until it ends.
    void _edit_world(const QString& label, const std::function<void(Node&)>& change,
                     const QString& gesture = {});
    // The colour dialog over one of the row's colours; the choice, if any, is stored in it.
    void _pick_world_colour(const QString& title, const ColourFields& fields);

    SceneDocument& document_;
    Viewport* viewport_;
    const CommandContext& context_;

    QPushButton* grid_swatch_ = nullptr;
    QPushButton* tag_swatch_ = nullptr;
    QCheckBox* tag_mode_ = nullptr;
    QLabel* tag_size_label_ = nullptr;
    QSlider* tag_size_ = nullptr;
    QPushButton* background_swatch_ = nullptr;
    QComboBox* render_mode_ = nullptr;
    QCheckBox* fog_ = nullptr;
    QDoubleSpinBox* fog_start_ = nullptr;
    QDoubleSpinBox* fog_end_ = nullptr;
};

}  // namespace solvane
