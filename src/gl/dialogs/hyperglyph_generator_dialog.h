#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/glyphs/glyph_recipe.h"
#include "gl/dialogs/glyph_dialog_host.h"
#include "gl/document/scene_document.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace solvane {

class Viewport;

// Tools > Hyperglyph Generator: one random hyperglyph at a time from a node budget, a number of
// branch levels and a seed, spinning in a preview; inserted into the scene under the first
// selected node (one undo entry) or saved as a glyph template, optionally in the pose the
// preview has reached. The same budget, levels and seed always give the same design.
class HyperglyphGeneratorDialog : public QDialog {
    Q_OBJECT

  public:
    explicit HyperglyphGeneratorDialog(const GlyphDialogHost& host, QWidget* parent = nullptr);
    ~HyperglyphGeneratorDialog() override;

    // The design of the last Regenerate: none before the first.
    [[nodiscard]] const std::optional<GlyphRecipe>& recipe() const { return recipe_; }
    [[nodiscard]] std::uint64_t seed() const { return seed_; }
    [[nodiscard]] Viewport* preview() const { return preview_; }
    [[nodiscard]] QString info_text() const;
    // The recipe Save writes: the design as generated, or with "Capture live orientation" the
    // pose the preview's rate animation has reached. None before the first Regenerate.
    [[nodiscard]] std::optional<GlyphRecipe> recipe_to_save() const;

    // The commands behind the buttons.
    void _regenerate();
    // Asks before saving a design heavier than the Composer edits comfortably, then for a file.
    void _save_recipe();
    // Whether the recipe was written; a failure shows "Save failed" with the reason.
    bool _save_recipe_to(const std::filesystem::path& path);
    void _insert_into_scene();

  private:
    void _build();
    // Whether the user still wants a design of `nodes` nodes saved.
    bool _confirm_large_design(std::int64_t nodes);
    bool _write_recipe(const GlyphRecipe& recipe, const std::filesystem::path& path);

    GlyphDialogHost host_;
    std::optional<GlyphRecipe> recipe_;
    std::uint64_t seed_ = 0;
    bool idle_motion_applied_ = false;

    QSpinBox* max_nodes_ = nullptr;
    QSpinBox* branch_levels_ = nullptr;
    QCheckBox* randomize_ = nullptr;
    QSpinBox* seed_box_ = nullptr;
    QCheckBox* idle_motion_ = nullptr;
    QLabel* info_ = nullptr;
    SceneDocument preview_glyph_;  // what the preview shows: the glyph alone
    Viewport* preview_ = nullptr;
    QCheckBox* capture_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* insert_ = nullptr;
};

}  // namespace solvane
