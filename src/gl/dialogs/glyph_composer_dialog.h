#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <filesystem>
#include <optional>

#include "core/glyphs/glyph_recipe.h"
#include "gl/dialogs/glyph_dialog_host.h"
#include "gl/dialogs/glyph_level_form.h"
#include "gl/document/scene_document.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;

namespace solvane {

class Viewport;

// Tools > Glyph Composer: a glyph recipe built level by level, with a preview that regenerates
// 350 ms after the last edit and keeps the camera where the user left it. The recipe is saved and
// loaded as a glyph template, inserted into the scene under the first selected node (one undo
// entry), or handed to Draw Mode as its brush. Recipes beyond the template limits are refused
// with the reason, never generated.
class GlyphComposerDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int PREVIEW_DEBOUNCE_MS = 350;
    static constexpr int FIRST_PREVIEW_MS = 250;

    explicit GlyphComposerDialog(const GlyphDialogHost& host, QWidget* parent = nullptr);
    ~GlyphComposerDialog() override;

    [[nodiscard]] const GlyphRecipe& recipe() const { return recipe_; }
    // The level whose form is shown; none while no form belongs to a level.
    [[nodiscard]] std::optional<std::size_t> current_level() const { return current_level_; }
    [[nodiscard]] GlyphLevelForm* level_form() const { return form_; }
    [[nodiscard]] Viewport* preview() const { return preview_; }
    [[nodiscard]] const QTimer& preview_timer() const { return preview_timer_; }
    // Why the last preview or command was refused; empty when it was not.
    [[nodiscard]] QString refusal() const;

    // The commands behind the buttons.
    void _add_level();
    void _remove_level();
    // Writes the form into its level and refreshes the level's row.
    void _save_params();
    // (Re)starts the debounce while Auto-preview is on.
    void _schedule_preview();
    void _do_preview(bool reset_camera = false);
    void _reset_view();
    void _save_template();
    void _load_template();
    // Whether the template was written; a failure shows "Save failed" with the reason.
    bool _save_template_to(const std::filesystem::path& path);
    // Whether the template was read; a failure shows "Load failed" and keeps the recipe.
    bool _load_template_from(const std::filesystem::path& path);
    void _insert_into_scene();
    void _use_as_draw_brush();

  signals:
    // A preview was generated and handed to the preview view.
    void previewRegenerated(int node_count);
    // "Use as Draw Brush": the recipe becomes Draw Mode's brush (a copy: later edits stay here).
    void drawBrushChosen(const GlyphRecipe& brush);

  private:
    void _build();
    QWidget* _build_levels_side();
    QWidget* _build_footer();
    void _connect();
    void _rebuild_list();
    // Shows the form of `row` (and selects it in the list), first writing back the level left.
    void _show_level(int row);
    void _clear_form();
    // Says why a command was refused, in the dialog and in the status bar; false when the
    // recipe is within the limits.
    bool _refused(const QString& what);

    GlyphDialogHost host_;
    GlyphRecipe recipe_ = default_recipe();
    std::optional<std::size_t> current_level_;
    bool loading_ = false;  // while the list or a form is built, selection handlers do nothing
    ComposerFormState form_state_;
    bool camera_framed_ = false;
    QTimer preview_timer_;

    QListWidget* levels_ = nullptr;
    QScrollArea* form_area_ = nullptr;
    GlyphLevelForm* form_ = nullptr;
    QLabel* preview_note_ = nullptr;
    SceneDocument preview_glyph_;  // what the preview shows: the glyph alone
    Viewport* preview_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* auto_preview_ = nullptr;
};

}  // namespace solvane
