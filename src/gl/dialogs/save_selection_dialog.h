#pragma once

#include <QDialog>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "core/editing/selection_export.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QRadioButton;

namespace solvane {

class Scene;

// The options of Save Selection As, with a live preview of the rows they will write. The plan
// is recomputed on every change of an option that shapes it, so the preview and the Save button
// always match what OK would write.
class SaveSelectionDialog : public QDialog {
    Q_OBJECT

  public:
    SaveSelectionDialog(Scene& scene, std::unordered_set<std::int64_t> selected_ids,
                        QWidget* parent, bool has_channels);

    [[nodiscard]] const ExportOptions& options() const { return options_; }
    [[nodiscard]] const SelectionPlan& plan() const { return plan_; }
    // True only when the scene has channel files and the box is checked.
    [[nodiscard]] bool include_channels() const;
    [[nodiscard]] QString preview_text() const;
    [[nodiscard]] bool save_enabled() const;

    [[nodiscard]] QCheckBox* descendants_box() const { return descendants_; }
    [[nodiscard]] QRadioButton* bake_button() const { return bake_; }
    [[nodiscard]] QRadioButton* ancestors_button() const { return ancestors_; }
    [[nodiscard]] QRadioButton* raw_button() const { return raw_; }
    [[nodiscard]] QCheckBox* world_box() const { return world_; }
    [[nodiscard]] QCheckBox* channels_box() const { return channels_; }

  private:
    void _refresh();

    Scene& scene_;
    std::unordered_set<std::int64_t> selected_ids_;
    bool has_channels_;
    ExportOptions options_;
    SelectionPlan plan_;

    QCheckBox* descendants_ = nullptr;
    QRadioButton* bake_ = nullptr;
    QRadioButton* ancestors_ = nullptr;
    QRadioButton* raw_ = nullptr;
    QCheckBox* world_ = nullptr;
    QCheckBox* channels_ = nullptr;
    QLabel* preview_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace solvane
