#pragma once

#include <QObject>
#include <QTimer>
#include <optional>
#include <vector>

#include "core/mapping/columns.h"
#include "core/mapping/mapping_settings.h"

class QComboBox;
class QEvent;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;

namespace solvane {

class CommandContext;
class LazyComboBox;
class MapLegend;
class SceneDocument;
class Viewport;

// The "Map" group: colour, size or shape by any column, with the scale, its limits, the palette,
// how many categories keep their own colour and which shapes they take; applying it is one
// undoable edit that also saves the mapping in the World row, and "Re-apply saved" runs the
// scene's saved mappings again. Owns the View menu's "Show Legend" toggle.
// Listing the columns reads every row (some 45 ms at a million), so edits only mark the list out
// of date: it is made again when it opens, when the group is shown or read, and, while the
// group is visible, once on a short timer after edits that may take a column away.
class MapPanel : public QObject {
    Q_OBJECT

  public:
    MapPanel(SceneDocument& document, MapLegend& legend, Viewport* viewport,
             const CommandContext& context, QObject* parent = nullptr);

    [[nodiscard]] QGroupBox* build_group();
    void build_menu(QMenu* view);

    // The mapping the controls describe; fails with an Error for a limit that is not a number or
    // a shape the list does not know.
    [[nodiscard]] MappingSettings settings();
    // Maps the document's nodes (one undo entry) and shows the legend; fails as compute_mapping.
    void apply(const MappingSettings& settings);
    // Applies every mapping the World row keeps; fails when it keeps none.
    void reapply_saved();

    // The controls, for tests; the column list is brought up to date first, as opening it does.
    [[nodiscard]] QComboBox* column_combo();
    [[nodiscard]] QComboBox* target_combo() const { return target_; }
    [[nodiscard]] QComboBox* palette_combo() const { return palette_; }
    [[nodiscard]] QComboBox* transform_combo() const { return transform_; }
    [[nodiscard]] QLineEdit* lower_field() const { return lower_; }
    [[nodiscard]] QLineEdit* upper_field() const { return upper_; }
    [[nodiscard]] QLineEdit* smallest_field() const { return smallest_; }
    [[nodiscard]] QLineEdit* largest_field() const { return largest_; }
    [[nodiscard]] QSpinBox* top_box() const { return top_; }
    [[nodiscard]] QLineEdit* shapes_field() const { return shapes_; }
    [[nodiscard]] QPushButton* apply_button() const { return apply_; }
    [[nodiscard]] QPushButton* reapply_button() const { return reapply_; }
    // Picks a column by its label ("bytes"); false when the list has none of that name.
    bool select_column(const QString& label);
    // How many times the columns were listed, for tests of when that happens.
    [[nodiscard]] std::size_t column_listings() const { return listings_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Marks the list out of date; `may_remove`: a column may be gone, which a visible list
    // must not keep showing for long.
    void _columns_changed(bool may_remove);
    // Lists the columns again when they are out of date.
    void _ensure_columns();
    void _refresh_columns();
    // Puts the suggested scale for the chosen column and target into the controls.
    void _suggest();
    void _update_enabled();
    [[nodiscard]] std::optional<ColumnInfo> _column() const;

    SceneDocument& document_;
    MapLegend& legend_;
    Viewport* viewport_;
    const CommandContext& context_;
    std::vector<ColumnInfo> columns_;
    bool columns_stale_ = true;
    std::size_t listings_ = 0;
    QTimer refresh_timer_;
    QGroupBox* group_ = nullptr;
    LazyComboBox* column_ = nullptr;
    QComboBox* target_ = nullptr;
    QComboBox* palette_ = nullptr;
    QComboBox* transform_ = nullptr;
    QLineEdit* lower_ = nullptr;
    QLineEdit* upper_ = nullptr;
    QLineEdit* smallest_ = nullptr;
    QLineEdit* largest_ = nullptr;
    QSpinBox* top_ = nullptr;
    QLineEdit* shapes_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* reapply_ = nullptr;
};

}  // namespace solvane
