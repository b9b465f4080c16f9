#pragma once

#include <QDialog>
#include <QString>
#include <filesystem>
#include <optional>

#include "core/import/basemap_plan.h"
#include "core/records/node.h"
#include "gl/common/command_guard.h"

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace solvane {

class BasemapWorker;

// "Fetch Basemap": the map style and the window of a World Grid, the plan it makes, and the
// fetch on a worker thread. Accepted once the PNG is written; then the result_* accessors say
// what it covers.
class BasemapFetchDialog : public QDialog {
    Q_OBJECT

  public:
    BasemapFetchDialog(const Node& grid, const NodeList& nodes, std::filesystem::path output,
                       std::filesystem::path cache_dir, QWidget* parent = nullptr);
    ~BasemapFetchDialog() override;

    [[nodiscard]] const std::optional<std::filesystem::path>& result_path() const {
        return result_path_;
    }
    [[nodiscard]] const BBox& result_bbox() const { return result_bbox_; }
    [[nodiscard]] const QString& result_attribution() const { return result_attribution_; }

    [[nodiscard]] bool fetching() const { return worker_ != nullptr; }
    // The window the four boxes hold.
    [[nodiscard]] BBox window() const;
    void set_window(const BBox& box);

    // Escape, Cancel and closing all come here: a running fetch is cancelled first.
    void reject() override;

  private:
    void _refresh_plan();
    void _fit_to_children();
    void _on_fetch();
    void _on_done(const QString& path);
    void _on_failed(const QString& message);
    void _set_editing(bool on);
    void _set_busy(bool on);  // the busy cursor while a fetch runs
    // Waits for the worker to end, at most `ms`; one still running is left to delete itself.
    void _let_worker_go(int ms);

    std::optional<BBox> children_window_;
    std::filesystem::path output_;
    std::filesystem::path cache_dir_;
    std::optional<BasemapPlan> plan_;
    BasemapWorker* worker_ = nullptr;
    bool busy_ = false;

    QComboBox* style_ = nullptr;
    QDoubleSpinBox* lon_min_ = nullptr;
    QDoubleSpinBox* lon_max_ = nullptr;
    QDoubleSpinBox* lat_min_ = nullptr;
    QDoubleSpinBox* lat_max_ = nullptr;
    QPushButton* fit_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* status_ = nullptr;
    CommandGuard guard_{"[Basemap]"};
    QDialogButtonBox* buttons_ = nullptr;

    std::optional<std::filesystem::path> result_path_;
    BBox result_bbox_;
    QString result_attribution_;
};

}  // namespace solvane
