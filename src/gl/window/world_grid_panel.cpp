/*
 * Shows the selected grid's shape, coordinate window and cell counts in widgets, and turns changes
 * to those widgets into document edits. Data flows both ways: selection and document signals
 * refill the widgets with their signals blocked, while user input goes through the handlers at the
 * end into document_.edit. The editing_ flag separates the two directions, marking document
 * changes that began here so that they do not cause a refill. Handlers look the grid up again on
 * each call and do nothing unless it is the single selected node.
 */
#include "gl/window/world_grid_panel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "core/editing/grid_editing.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"

namespace solvane {

namespace {

// Bounds all four window boxes in both directions. It is far wider than real longitudes and
// latitudes, so other coordinates fit as well.
constexpr double EXTENT_LIMIT = 1000000.0;
// These are combo box indexes and must match the order in which _build adds the items.
constexpr int SHAPE_FLAT = 0;
constexpr int SHAPE_GLOBE = 1;

// Clears a flag when the edit that set it is over, however it ends.
class Flag {
  public:
    // The destructor sets false rather than the earlier value, so two of these on one flag must
    // not overlap.
    explicit Flag(bool& flag) : flag_(flag) { flag_ = true; }
    ~Flag() { flag_ = false; }
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;

  private:
    bool& flag_;
};

}  // namespace

WorldGridPanel::WorldGridPanel(SceneDocument& document, Selection& selection,
                               const CommandContext& context, QWidget* parent)
    : QGroupBox("World Grid", parent),
      document_(document),
      selection_(selection),
      context_(context) {
    // The widgets must exist before the signals are connected, because the refresh uses them
    // without null checks.
    _build();
    setEnabled(false);
    connect(&selection_, &Selection::changed, this,
            context_.guard("World Grid", [this] { _refresh_grid_group(); }));
    connect(&document_, &SceneDocument::changed, this,
            context_.guard("World Grid",
                           [this](const DocumentChange& change) { _on_document_changed(change); }));
    connect(&document_, &SceneDocument::replaced, this,
            context_.guard("World Grid", [this] { _refresh_grid_group(); }));
}

void WorldGridPanel::_build() {
    setToolTip(lines({"Coordinate window of the selected World Grid. Children place by",
                      "these coordinates: X = longitude, Y = latitude, Z = elevation.",
                      "Shrink the window to a region (e.g. -125..-66, 24..49 for the",
                      "contiguous US) and raw lon/lat data lands on it directly — no",
                      "coordinate transforms needed. Use the grid's Scale to zoom the",
                      "layout and set aspect ratio; children re-space but never resize."}));
    auto* form = new QFormLayout(this);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);

    shape_ = new QComboBox(this);
    shape_->setObjectName("gridShape");
    shape_->addItem("Flat Rectangle", "flat");
    shape_->addItem("Globe (Sphere)", "globe");
    shape_->setToolTip(lines({"Flat Rectangle: children place Cartesian within the lon/lat",
                              "window below (X=lon, Y=lat, Z=elevation above the plane).",
                              "Globe: the same children wrap onto a sphere at their absolute",
                              "lon/lat, Z becomes radial elevation. Radius is 180/π (~57.3)",
                              "world units at scale 1, so the equator is exactly 360 units —",
                              "the flat 1:1 map rolled up. Equivalent to switching the grid's",
                              "Geometry between Grid and Sphere (wire/solid is preserved);",
                              "solid + an equirectangular texture gives a textured earth."}));
    // Connected after the items are added: the first item moves the current index from -1 to 0,
    // which would otherwise call the handler during construction.
    connect(shape_, &QComboBox::currentIndexChanged, this,
            context_.guard("World Grid", [this](int index) { _on_shape_changed(index); }));
    form->addRow("Shape:", shape_);

    const char* names[] = {"gridLonMin", "gridLonMax", "gridLatMin", "gridLatMax"};
    std::array<QHBoxLayout*, 2> rows{new QHBoxLayout, new QHBoxLayout};
    for (std::size_t i = 0; i < extents_.size(); ++i) {
        auto* box = extents_[i] = new QDoubleSpinBox(this);
        box->setObjectName(names[i]);
        // The range has to be set because Qt's default starts at 0 and would clamp western
        // longitudes and southern latitudes.
        box->setRange(-EXTENT_LIMIT, EXTENT_LIMIT);
        box->setDecimals(3);
        box->setSingleStep(1.0);
        // This fires for each step or accepted keystroke, so one adjustment can make several
        // edits. The editingFinished signal, sent on Enter or loss of focus, then tells the
        // document that the gesture is over.
        connect(box, &QDoubleSpinBox::valueChanged, this,
                context_.guard("World Grid", [this] { _on_extents_changed(); }));
        connect(box, &QDoubleSpinBox::editingFinished, this,
                context_.guard("World Grid", [this] { document_.end_gesture(); }));
        // Boxes 0 and 1 go to the longitude row, 2 and 3 to the latitude row.
        rows[i / 2]->addWidget(box);
    }
    form->addRow("Lon Min/Max:", rows[0]);
    form->addRow("Lat Min/Max:", rows[1]);

    auto* cells = new QHBoxLayout;
    const char* cell_names[] = {"gridCellsX", "gridCellsY"};
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        auto* box = segments_[i] = new QSpinBox(this);
        box->setObjectName(cell_names[i]);
        // The lower bound of 1 keeps a zero or negative count from being entered.
        box->setRange(1, static_cast<int>(GRID_SEGMENTS_DRAW_MAX));
        box->setToolTip("Grid cell counts (Ortavo segments_x/y). 1 = plain rectangle outline.");
        connect(box, &QSpinBox::valueChanged, this,
                context_.guard("World Grid", [this] { _on_segments_changed(); }));
        connect(box, &QSpinBox::editingFinished, this,
                context_.guard("World Grid", [this] { document_.end_gesture(); }));
        cells->addWidget(box);
    }
    form->addRow("Grid Cells (X,Y):", cells);

    basemap_ = new QPushButton("Fetch Basemap…", this);
    basemap_->setToolTip(lines({"Download a map image (OpenStreetMap, satellite, or terrain) for",
                                "this grid's window and apply it as the grid's texture."}));
    // The click is passed on as this panel's own signal; the download is left to whoever is
    // connected.
    connect(basemap_, &QPushButton::clicked, this, &WorldGridPanel::fetchBasemapRequested);
    form->addRow(basemap_);
}

// ---------------------------------------------------------------------------------------------
// Filling
// ---------------------------------------------------------------------------------------------

NodePtr WorldGridPanel::_selected_single_grid() const {
    // A null result covers no selection, several nodes and a single node of another type.
    NodePtr single = selection_.single();
    return single && single->type == NODE_TYPE_GRID ? single : nullptr;
}

// The widgets keep their last values while no single grid is selected.
void WorldGridPanel::_refresh_grid_group() {
    const NodePtr grid = _selected_single_grid();
    setEnabled(grid != nullptr);
    if (!grid) return;
    const GridExtents e = grid_extents(*grid);
    const std::array<double, 4> values{e.lon_min, e.lon_max, e.lat_min, e.lat_max};
    for (std::size_t i = 0; i < extents_.size(); ++i) {
        // Unblocked, each value would start an edit from half-filled boxes. Going from 0..10 to
        // 20..30, the first step would leave 20..10 and bring up the extents message.
        const QSignalBlocker block(extents_[i]);
        extents_[i]->setValue(values[i]);
    }
    const GridSegments s = grid_segments(*grid);
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const QSignalBlocker block(segments_[i]);
        // The boxes offer what is drawn; a larger stored count shows as the largest.
        segments_[i]->setValue(
            static_cast<int>(std::min<std::int64_t>(i == 0 ? s.x : s.y, GRID_SEGMENTS_DRAW_MAX)));
    }
    const bool globe = grid_is_globe(*grid);
    {
        const QSignalBlocker block(shape_);
        shape_->setCurrentIndex(globe ? SHAPE_GLOBE : SHAPE_FLAT);
    }
    // Shape and cell counts stay usable on a globe, so the grid can be turned flat again here.
    for (QDoubleSpinBox* box : extents_) box->setEnabled(!globe);
    basemap_->setEnabled(!globe);
}

// The grid's own changes made elsewhere (the inspector's geometry, undo) show here; this group's
// own edits are already on screen, and refilling would rewrite the box being typed in.
void WorldGridPanel::_on_document_changed(const DocumentChange& change) {
    if (editing_) return;
    const NodePtr grid = _selected_single_grid();
    if (!grid) return;
    // A structure change refreshes without looking at the ids; other changes matter only when they
    // list this grid.
    if (change.structure ||
        std::find(change.ids.begin(), change.ids.end(), grid->id) != change.ids.end())
        _refresh_grid_group();
}

// ---------------------------------------------------------------------------------------------
// Edits
// ---------------------------------------------------------------------------------------------

void WorldGridPanel::_on_shape_changed(int index) {
    const NodePtr grid = _selected_single_grid();
    if (!grid) return;
    // The present geometry is passed in with the wanted shape, so the result can depend on both.
    const std::int64_t geometry = grid_shape_geometry(grid->geometry, index == SHAPE_GLOBE);
    {
        // While this is set the document's change signal is ignored here, which is why the refresh
        // below is called directly.
        const Flag editing(editing_);
        document_.edit(
            {grid}, [geometry](Node& n) { n.geometry = geometry; }, EditKind::Placement,
            "Grid Shape");
    }
    // A globe has no window to edit.
    _refresh_grid_group();
}

void WorldGridPanel::_on_extents_changed() {
    const NodePtr grid = _selected_single_grid();
    if (!grid) return;
    const double lon_min = extents_[0]->value(), lon_max = extents_[1]->value();
    const double lat_min = extents_[2]->value(), lat_max = extents_[3]->value();
    // Equal values are refused too, as the window would have no width or height. Moving -125..-66
    // to 10..50 by typing the minimum first is refused while 10 exceeds -66; the document keeps
    // its old window and the boxes keep the typed value. Once the maximum reads 50, both ends go
    // in together, since all four boxes are read each time.
    if (!(lon_max > lon_min) || !(lat_max > lat_min)) {
        context_.show("Grid extents: max must exceed min on each axis.");
        return;
    }
    // Lives until the function returns, so it covers the whole edit below.
    const Flag editing(editing_);
    // Children re-place in the new window.
    document_.edit(
        {grid}, [&](Node& n) { set_grid_extents(n, lon_min, lon_max, lat_min, lat_max); },
        EditKind::Placement, "Grid Window", "grid window");
}

void WorldGridPanel::_on_segments_changed() {
    const NodePtr grid = _selected_single_grid();
    if (!grid) return;
    // Both counts are read and written together, whichever box changed.
    const int x = segments_[0]->value(), y = segments_[1]->value();
    const Flag editing(editing_);
    // The grid redraws; nothing moves.
    document_.edit(
        {grid}, [x, y](Node& n) { set_grid_segments(n, x, y); }, EditKind::Look, "Grid Cells",
        "grid cells");
}

}  // namespace solvane
