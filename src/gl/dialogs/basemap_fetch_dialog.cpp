/*
 * Lets the user choose a map style and a longitude and latitude window, shows what the fetch would
 * take, and runs it on a worker. Edits go through _refresh_plan(), which keeps plan_ only while
 * the window can be fetched, and _on_fetch() starts the worker from that plan. The worker's
 * signals lead to _on_done(), which stores the result and accepts, or to _on_failed(), which opens
 * the form again. A non-null worker_ marks a running fetch, and _let_worker_go() is the one place
 * that clears it.
 */
#include "gl/dialogs/basemap_fetch_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "gl/basemap/basemap_worker.h"

namespace solvane {

namespace {

// The longest the GUI thread blocks while it waits for a worker to end.
constexpr int CANCEL_WAIT_MS = 30000;

const char* const IDLE_STATUS =
    "The grid's extents will be set to this window so the map and\n"
    "child placement line up exactly. Tiles are cached on disk —\n"
    "refetching the same region is free.";

// A string_view need not end in a null byte, so its length is passed along.
QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// The box rounds to three decimals, so window() gives 12.346 after 12.3456 was set.
QDoubleSpinBox* degree_box(double limit) {
    auto* box = new QDoubleSpinBox;
    box->setRange(-limit, limit);
    box->setDecimals(3);
    box->setSingleStep(1.0);
    return box;
}

// Plain text, so that angle brackets in an error message show as they are instead of being read as
// markup.
QLabel* plain_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

BasemapFetchDialog::BasemapFetchDialog(const Node& grid, const NodeList& nodes,
                                       std::filesystem::path output,
                                       std::filesystem::path cache_dir, QWidget* parent)
    : QDialog(parent),
      children_window_(bbox_from_nodes(nodes, grid.id)),
      output_(std::move(output)),
      cache_dir_(std::move(cache_dir)) {
    setWindowTitle(QString("Fetch Basemap — World Grid %1").arg(grid.id));
    setModal(true);

    style_ = new QComboBox;
    style_->setObjectName("basemap_style");
    for (const Provider& provider : PROVIDERS)
        style_->addItem(text_of(provider.label), text_of(provider.key));
    style_->setToolTip(
        "All providers are free and key-less. The required attribution is\n"
        "baked into the image corner, so it travels with the saved scene.");
    lon_min_ = degree_box(180.0);
    lon_max_ = degree_box(180.0);
    lat_min_ = degree_box(MERCATOR_LAT_LIMIT);
    lat_max_ = degree_box(MERCATOR_LAT_LIMIT);
    fit_ = new QPushButton("Fit to Children");

    auto* form = new QFormLayout;
    form->addRow("Map style:", style_);
    const auto pair = [](QWidget* first, QWidget* second) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(first);
        layout->addWidget(second);
        return row;
    };
    form->addRow("Lon Min/Max:", pair(lon_min_, lon_max_));
    form->addRow("Lat Min/Max:", pair(lat_min_, lat_max_));
    form->addRow(fit_);

    preview_ = plain_label({});
    preview_->setObjectName("basemap_preview");
    status_ = plain_label(IDLE_STATUS);
    status_->setObjectName("basemap_status");
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons_->button(QDialogButtonBox::Ok)->setText("Fetch");

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(preview_);
    layout->addWidget(status_);
    layout->addWidget(buttons_);

    // Filled before the handlers are connected: the plan is made once, below.
    if (children_window_) {
        set_window(*children_window_);
    } else {
        // Without children the window starts from the grid's own extents, clamped, and there is
        // nothing to fit to.
        const GridExtents e = grid_extents(grid);
        set_window(BBox{e.lon_min, e.lon_max, e.lat_min, e.lat_max}.clamped());
        fit_->setEnabled(false);
        fit_->setToolTip("This grid has no children yet.");
    }
    // Failures of the dialog's own steps show in its status line, like the fetch's.
    guard_.set_report([this](const QString& message) { status_->setText(message); });
    // _refresh_plan() catches only BasemapError; the guard takes whatever else it throws.
    const auto refresh = [this] { guard_.run("plan", [this] { _refresh_plan(); }); };
    connect(style_, &QComboBox::currentIndexChanged, this, refresh);
    for (QDoubleSpinBox* box : {lon_min_, lon_max_, lat_min_, lat_max_})
        connect(box, &QDoubleSpinBox::valueChanged, this, refresh);
    connect(fit_, &QPushButton::clicked, this,
            [this] { guard_.run("fit", [this] { _fit_to_children(); }); });
    connect(buttons_, &QDialogButtonBox::accepted, this,
            [this] { guard_.run("fetch", [this] { _on_fetch(); }); });
    connect(buttons_, &QDialogButtonBox::rejected, this, &BasemapFetchDialog::reject);
    _refresh_plan();
}

// The dialog can be destroyed in the middle of a fetch. The busy cursor belongs to the
// application, so it would outlast the dialog if it were not restored here.
BasemapFetchDialog::~BasemapFetchDialog() {
    if (worker_ != nullptr) {
        worker_->cancel();
        _let_worker_go(CANCEL_WAIT_MS);
    }
    _set_busy(false);
}

BBox BasemapFetchDialog::window() const {
    return {lon_min_->value(), lon_max_->value(), lat_min_->value(), lat_max_->value()};
}

// The boxes' signals are blocked so that no plan is made from a half-set window: going from
// longitudes 0 to 10 to 20 to 30 would pass through 20 to 10. One refresh follows when the four
// values stand.
void BasemapFetchDialog::set_window(const BBox& box) {
    for (auto [spin, value] :
         {std::pair{lon_min_, box.lon_min}, std::pair{lon_max_, box.lon_max},
          std::pair{lat_min_, box.lat_min}, std::pair{lat_max_, box.lat_max}}) {
        const QSignalBlocker block(spin);
        spin->setValue(value);
    }
    _refresh_plan();
}

void BasemapFetchDialog::_fit_to_children() {
    if (children_window_) set_window(*children_window_);
}

void BasemapFetchDialog::_refresh_plan() {
    QPushButton* fetch = buttons_->button(QDialogButtonBox::Ok);
    try {
        plan_ = plan_basemap(window(), style_->currentData().toString().toStdString());
        preview_->setText(QString("Will fetch %1 tile(s) at zoom %2 → %3×%4 px map.  %5")
                              .arg(plan_->tile_count())
                              .arg(plan_->zoom)
                              .arg(plan_->out_w)
                              .arg(plan_->out_h)
                              .arg(text_of(plan_->provider->attribution)));
        // A refresh during a fetch must not offer a second one.
        fetch->setEnabled(worker_ == nullptr);
    } catch (const BasemapError& e) {
        // When planning throws, plan_ still holds the plan of the previous window. It is dropped
        // so that _on_fetch() and _set_editing() cannot use it.
        plan_.reset();
        preview_->setText(QString("⚠ %1").arg(QString::fromUtf8(e.what())));
        fetch->setEnabled(false);
    }
}

void BasemapFetchDialog::_set_editing(bool on) {
    for (QWidget* widget :
         std::initializer_list<QWidget*>{style_, lon_min_, lon_max_, lat_min_, lat_max_})
        widget->setEnabled(on);
    // Opening the form again does not enable everything: fitting needs children, and fetching
    // needs a valid plan.
    fit_->setEnabled(on && children_window_.has_value());
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(on && plan_.has_value());
    _set_busy(!on);
}

// Override cursors stack, so each one set must be restored exactly once. Comparing with busy_
// makes repeated calls harmless, such as the destructor's after a finished fetch.
void BasemapFetchDialog::_set_busy(bool on) {
    if (on == busy_) return;
    busy_ = on;
    if (on)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void BasemapFetchDialog::_on_fetch() {
    if (!plan_ || worker_ != nullptr) return;
    // The form is locked before the worker starts, so that plan_ still describes the fetched
    // window when _on_done() reads its box and attribution.
    _set_editing(false);
    status_->setText("Contacting tile server…");
    // The worker gets no parent: as a child it would be destroyed with the dialog, even while
    // still running.
    worker_ = new BasemapWorker(*plan_, output_, cache_dir_);
    // With the dialog as receiver, signals emitted on the worker's thread are queued to the
    // dialog's thread, where labels may be changed.
    connect(worker_, &BasemapWorker::progress, this, [this](int done, int total) {
        status_->setText(QString("Fetching tile %1 / %2…").arg(done).arg(total));
    });
    connect(worker_, &BasemapWorker::done, this,
            [this](const QString& path) { guard_.run("fetch", [&] { _on_done(path); }); });
    connect(worker_, &BasemapWorker::failed, this,
            [this](const QString& message) { guard_.run("fetch", [&] { _on_failed(message); }); });
    worker_->start();
}

void BasemapFetchDialog::_on_done(const QString& path) {
    result_path_ = path.toStdString();
    result_bbox_ = plan_->bbox;
    result_attribution_ = text_of(plan_->provider->attribution);
    // The signal can arrive before the thread has ended, so the worker is still waited for.
    _let_worker_go(CANCEL_WAIT_MS);
    _set_busy(false);
    accept();
}

void BasemapFetchDialog::_on_failed(const QString& message) {
    // The worker goes first, because _refresh_plan() enables Fetch only while worker_ is null.
    _let_worker_go(CANCEL_WAIT_MS);
    _set_editing(true);
    status_->setText(QString("⚠ Fetch failed: %1\nNothing was changed — adjust the window or try "
                             "again.")
                         .arg(message));
    _refresh_plan();
}

// Escape and closing the window come here as well as the Cancel button, so each of them stops a
// running fetch.
void BasemapFetchDialog::reject() {
    if (worker_ != nullptr) {
        worker_->cancel();
        _let_worker_go(CANCEL_WAIT_MS);
        _set_busy(false);
    }
    QDialog::reject();
}

void BasemapFetchDialog::_let_worker_go(int ms) {
    // Cleared before the wait, so a second call finds nothing to do.
    BasemapWorker* worker = std::exchange(worker_, nullptr);
    if (worker == nullptr) return;
    // Signals the worker emits from here on no longer reach the dialog, which may be about to go.
    disconnect(worker, nullptr, this, nullptr);
    // True means the thread has ended, and only then may it be deleted: destroying a running
    // QThread ends the program.
    if (worker->wait(ms)) {
        delete worker;
        return;
    }
    // Never destroyed while it runs: it goes once it has finished.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
}

}  // namespace solvane
