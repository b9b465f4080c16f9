/*
 * Turns form fields into a mapping from a data column to node colour, size or shape, and applies
 * it to the scene document as an edit. Document changes mark the column list stale; it is rebuilt
 * by a short timer, when the group is shown, when the list opens or when a caller needs it.
 * Choosing a column or target fills in suggested values, and Apply reads the fields back through
 * settings(), which throws on bad input before the document is touched. Saved mappings are read
 * from the world node and go through the same apply().
 */
#include "gl/window/map_panel.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/base/error.h"
#include "core/mapping/mapping_change.h"
#include "core/mapping/mapping_store.h"
#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/document/map_legend.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "gl/window/lazy_combo_box.h"

namespace solvane {

namespace {

// Both label arrays are indexed by casting an enum, here MapTarget and below the column's type, so
// their order has to follow the enumerators. The target combo box is filled from this array too,
// and its index is cast back to MapTarget.
constexpr std::array<const char*, 3> TARGET_LABELS = {"Colour", "Size", "Shape"};
constexpr std::array<const char*, 3> TYPE_LABELS = {"numeric", "categories", "text"};
// Edits in a burst (undo held down, a script) list the columns once after the last of them.
constexpr int COLUMN_REFRESH_DELAY_MS = 200;

// Tells the document what sort of edit a mapping makes: colour changes the look, size the pose,
// and shape the placement. Shape reaches the last return by leaving the switch.
EditKind edit_kind(MapTarget target) {
    switch (target) {
        case MapTarget::Colour:
            return EditKind::Look;
        case MapTarget::Size:
            return EditKind::Pose;
        case MapTarget::Shape:
            break;
    }
    return EditKind::Placement;
}

// Returns nullopt for an empty field or "auto" in any letter case, which leaves that end of the
// scale to the data. Other text must be a finite number, so "0.5" gives 0.5 and "abc" throws; the
// finite check also turns away text that parses as infinity or NaN.
std::optional<double> limit(const QLineEdit* field, const char* which) {
    const QString text = field->text().trimmed();
    if (text.isEmpty() || text.compare("auto", Qt::CaseInsensitive) == 0) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw Error(std::string("The ") + which + " limit \"" + text.toStdString() +
                    "\" is not a number; leave it empty for the data's own.");
    return value;
}

// The size range of a size mapping; an empty field keeps the default end.
void read_size_range(const QLineEdit* smallest, const QLineEdit* largest,
                     MappingSettings& settings) {
    // An empty field returns the fallback and leaves ok alone. Otherwise ok is combined with the
    // earlier result, so a good second field cannot hide a bad first one, and one message can
    // quote both.
    const auto read = [](const QLineEdit* field, double fallback, bool& ok) {
        const QString text = field->text().trimmed();
        if (text.isEmpty()) return fallback;
        bool parsed = false;
        const double value = text.toDouble(&parsed);
        ok = ok && parsed && std::isfinite(value) && value > 0.0;
        return value;
    };
    bool ok = true;
    const double low = read(smallest, settings.size_min, ok);
    const double high = read(largest, settings.size_max, ok);
    // Equal ends are accepted: "2" and "2" pass, while "3" and "2" throw. An empty field takes
    // part with its fallback value, so one typed number can still be refused against the default
    // at the other end. Nothing is written to settings until both ends pass.
    if (!ok || low > high)
        throw Error("The sizes run from \"" + smallest->text().trimmed().toStdString() +
                    "\" to \"" + largest->text().trimmed().toStdString() +
                    "\": give two numbers above zero, the smaller first.");
    settings.size_min = low;
    settings.size_max = high;
}

// Writes shape codes as the comma-separated text that parse_shapes reads back. A code is an index
// into GEO_LABELS, and codes outside the table are skipped rather than used as an index.
QString shape_names(std::span<const std::int64_t> shapes) {
    QStringList names;
    for (const std::int64_t shape : shapes)
        if (shape >= 0 && shape < GEO_COUNT)
            names << QString::fromUtf8(GEO_LABELS[static_cast<std::size_t>(shape)].data(),
                                       static_cast<qsizetype>(GEO_LABELS[shape].size()));
    return names.join(", ");
}

// The inverse of shape_names: each name becomes its index in GEO_LABELS, ignoring letter case and
// surrounding spaces. "cube, , Sphere" gives the codes of Cube and Sphere in that order, as the
// blank part is dropped. Repeated names are kept, and an unknown name stops the whole list with an
// error.
std::vector<std::int64_t> parse_shapes(const QString& text) {
    std::vector<std::int64_t> shapes;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (name.isEmpty()) continue;
        const auto found = std::find_if(GEO_LABELS.begin(), GEO_LABELS.end(), [&](auto label) {
            return name.compare(
                       QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
                       Qt::CaseInsensitive) == 0;
        });
        if (found == GEO_LABELS.end())
            throw Error("The shape list names \"" + name.toStdString() +
                        "\", which is not a shape (for example: Sphere, Cube, Cone).");
        shapes.push_back(found - GEO_LABELS.begin());
    }
    // Reached by an empty field and also by one holding only commas and spaces.
    if (shapes.empty()) throw Error("The shape list is empty: name at least one shape.");
    return shapes;
}

}  // namespace

MapPanel::MapPanel(SceneDocument& document, MapLegend& legend, Viewport* viewport,
                   const CommandContext& context, QObject* parent)
    : QObject(parent),
      document_(document),
      legend_(legend),
      viewport_(viewport),
      context_(context) {
    refresh_timer_.setSingleShot(true);
    refresh_timer_.setInterval(COLUMN_REFRESH_DELAY_MS);
    connect(&refresh_timer_, &QTimer::timeout, this,
            context_.guard("map", [this] { _ensure_columns(); }));
    connect(&document_, &SceneDocument::replaced, this,
            context_.guard("map", [this] { _columns_changed(true); }));
    connect(&document_, &SceneDocument::changed, this,
            context_.guard("map", [this](const DocumentChange& change) {
                // Columns come and go with rows and with undo; edits in place keep them. Rows
                // appended (a Draw Mode stamp) can only add columns, which the list shows when
                // it opens.
                if (change.structure || !change.kind)
                    _columns_changed(true);
                else if (!change.appended.empty())
                    _columns_changed(false);
            }));
}

// Creates the group without a parent, so the caller has to place it in a layout or widget that
// takes ownership. Until this has run the field pointers are unset, which is why _refresh_columns,
// _column and _columns_changed test for null.
QGroupBox* MapPanel::build_group() {
    auto* group = new QGroupBox("Map");
    group_ = group;
    group->installEventFilter(this);
    auto* layout = new QVBoxLayout(group);
    auto* form = new QFormLayout;
    column_ = new LazyComboBox(group);
    // Appended rows only mark the list stale, so it is brought up to date here just before the
    // user sees it.
    column_->set_before_popup(context_.guard("map", [this] { _ensure_columns(); }));
    column_->setToolTip("The column whose values set the nodes' look");
    target_ = new QComboBox(group);
    for (const char* label : TARGET_LABELS) target_->addItem(label);
    target_->setToolTip("What the values set: the colour, the size or the shape of each node");
    palette_ = new QComboBox(group);
    for (const std::string_view label : MAP_PALETTE_LABELS)
        palette_->addItem(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    palette_->setToolTip(lines({"Numbers: a sequential map (Viridis, Cividis, Magma, Greys) or",
                                "the diverging Blue-White-Red; categories: Okabe-Ito"}));
    transform_ = new QComboBox(group);
    for (const std::string_view label : SCALE_TRANSFORM_LABELS)
        transform_->addItem(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    transform_->setToolTip("How numbers are spread between the limits");
    lower_ = new QLineEdit(group);
    upper_ = new QLineEdit(group);
    for (QLineEdit* field : {lower_, upper_}) {
        field->setPlaceholderText("auto");
        field->setToolTip("Empty: the data's own minimum or maximum");
    }
    auto* limits = new QHBoxLayout;
    limits->addWidget(lower_);
    limits->addWidget(upper_);
    const MappingSettings defaults;
    smallest_ = new QLineEdit(group);
    largest_ = new QLineEdit(group);
    smallest_->setPlaceholderText(QString::number(defaults.size_min));
    largest_->setPlaceholderText(QString::number(defaults.size_max));
    for (QLineEdit* field : {smallest_, largest_})
        field->setToolTip(
            lines({"The scale of the nodes at the lower and upper limits; a tree's",
                   "children are scaled within their parents, so keep it small there"}));
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(smallest_);
    sizes->addWidget(largest_);
    top_ = new QSpinBox(group);
    // The minimum of 1 keeps the value positive for the cast to std::size_t in settings().
    top_->setRange(1, 1000);
    top_->setValue(static_cast<int>(DEFAULT_TOP_CATEGORIES));
    top_->setToolTip("Categories that keep a colour or shape of their own; the rest are \"other\"");
    shapes_ = new QLineEdit(shape_names(DEFAULT_CATEGORY_SHAPES), group);
    // Setting the text leaves the cursor at its end, which would scroll a long list and hide the
    // first shapes.
    shapes_->setCursorPosition(0);
    shapes_->setToolTip("The shapes categories take, in order, separated by commas");
    form->addRow("Column:", column_);
    form->addRow("Map to:", target_);
    form->addRow("Palette:", palette_);
    form->addRow("Scale:", transform_);
    form->addRow("Limits:", limits);
    form->addRow("Sizes:", sizes);
    form->addRow("Top categories:", top_);
    form->addRow("Shapes:", shapes_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    apply_ = new QPushButton("Apply", group);
    apply_->setToolTip(
        "Set the nodes' look from the column (one undoable edit, saved with the scene)");
    reapply_ = new QPushButton("Re-apply saved", group);
    reapply_->setToolTip("Run the mappings saved with the scene again over its data as it is now");
    buttons->addWidget(apply_);
    buttons->addWidget(reapply_);
    layout->addLayout(buttons);

    connect(apply_, &QPushButton::clicked, this,
            context_.guard("Apply", [this] { apply(settings()); }));
    connect(reapply_, &QPushButton::clicked, this,
            context_.guard("Re-apply saved", [this] { reapply_saved(); }));
    // A new column or target replaces the palette, scale and limits with suggestions. The palette
    // connection below only updates which fields are enabled, so a palette picked by hand is not
    // overwritten.
    connect(column_, &QComboBox::currentIndexChanged, this,
            context_.guard("map", [this] { _suggest(); }));
    connect(target_, &QComboBox::currentIndexChanged, this,
            context_.guard("map", [this] { _suggest(); }));
    connect(palette_, &QComboBox::currentIndexChanged, this,
            context_.guard("map", [this] { _update_enabled(); }));
    // Has to come after every field exists, because the first listing goes on to _suggest and
    // _update_enabled, which use them without null checks.
    _refresh_columns();
    return group;
}

// The tick starts from the viewport's setting at the time the menu is built; later toggles pass
// through set_display.
void MapPanel::build_menu(QMenu* view) {
    context_.add_toggle(
        view, "Show &Legend", viewport_->settings().show_legend,
        [this](bool on) { viewport_->set_display(DisplayToggle::Legend, on); }, {},
        "Show the legend of the scene's colour, size and shape mappings");
}

// Refreshes a stale list first, so the caller does not get entries from before the latest edits.
QComboBox* MapPanel::column_combo() {
    _ensure_columns();
    return column_;
}

bool MapPanel::eventFilter(QObject* watched, QEvent* event) {
    // Shown after edits it missed: listed as soon as the group is on screen, not while it
    // appears.
    if (watched == group_ && event->type() == QEvent::Show && columns_stale_)
        QTimer::singleShot(0, this, context_.guard("map", [this] { _ensure_columns(); }));
    return QObject::eventFilter(watched, event);
}

// Only marks the list stale when the group is hidden or the change can only add columns; showing
// the group or opening the list then does the work. A running timer is not restarted: edits at 0,
// 50 and 150 ms share one listing at about 200 ms, and an edit at 250 ms starts another wait.
void MapPanel::_columns_changed(bool may_remove) {
    columns_stale_ = true;
    if (may_remove && group_ != nullptr && group_->isVisible() && !refresh_timer_.isActive())
        refresh_timer_.start();
}

void MapPanel::_ensure_columns() {
    if (columns_stale_) _refresh_columns();
}

bool MapPanel::select_column(const QString& label) {
    _ensure_columns();
    // Compares against the bare label kept in this role, not the displayed text, which also
    // carries the type in brackets. Moving to a different index emits currentIndexChanged, so the
    // other fields receive suggestions for the new column.
    const int index = column_->findData(label, Qt::UserRole + 1);
    if (index < 0) return false;
    column_->setCurrentIndex(index);
    return true;
}

// Combo box rows and columns_ run in parallel, so the row number is the index. The range test
// covers a group that was never built and an empty list, where the current index is -1.
std::optional<ColumnInfo> MapPanel::_column() const {
    const int index = column_ != nullptr ? column_->currentIndex() : -1;
    if (index < 0 || index >= static_cast<int>(columns_.size())) return std::nullopt;
    return columns_[static_cast<std::size_t>(index)];
}

// Rebuilds the list while holding on to the user's choice by label, since a column's position can
// shift: one that moves from row 2 to row 3 stays selected.
void MapPanel::_refresh_columns() {
    if (column_ == nullptr) return;
    const QString kept = column_->currentData(Qt::UserRole + 1).toString();
    columns_ = list_columns(document_.nodes());
    columns_stale_ = false;
    ++listings_;
    refresh_timer_.stop();
    // Clearing and refilling would otherwise emit currentIndexChanged and run _suggest, wiping
    // limits the user typed for a column that still exists.
    const QSignalBlocker block(column_);
    column_->clear();
    for (const ColumnInfo& info : columns_) {
        const QString label = QString::fromStdString(column_label(info.column));
        column_->addItem(
            QString("%1 (%2)").arg(label, TYPE_LABELS[static_cast<std::size_t>(info.type)]));
        column_->setItemData(column_->count() - 1, label, Qt::UserRole + 1);
    }
    const int index = column_->findData(kept, Qt::UserRole + 1);
    column_->setCurrentIndex(std::max(0, index));
    // The kept column is gone, so row 0 is selected instead and the old column's limits no longer
    // fit. The blocker silenced the usual signal, so suggestions are requested directly. With no
    // columns at all, the current index stays -1 and _suggest only disables the fields.
    if (index < 0) _suggest();
    _update_enabled();
}

void MapPanel::_suggest() {
    const std::optional<ColumnInfo> column = _column();
    if (!column) return _update_enabled();
    const MappingSettings suggested =
        suggested_mapping(*column, static_cast<MapTarget>(std::max(0, target_->currentIndex())));
    // Without this, setting the palette would run _update_enabled halfway through; it runs once at
    // the end, when all the fields agree.
    const QSignalBlocker block(palette_);
    palette_->setCurrentIndex(static_cast<int>(suggested.palette));
    transform_->setCurrentIndex(static_cast<int>(suggested.transform));
    // Limits belong to the previous column or target, so both return to automatic.
    lower_->clear();
    upper_->clear();
    _update_enabled();
}

// Enables just the fields that settings() will use. For Colour with Okabe-Ito the scale and limits
// are off and the category count is on; for Size the scale, limits and sizes are on whatever the
// palette shows. The maximum with 0 treats a combo box without a selection as its first entry.
void MapPanel::_update_enabled() {
    const auto target = static_cast<MapTarget>(std::max(0, target_->currentIndex()));
    const bool categorical = target == MapTarget::Shape ||
                             (target == MapTarget::Colour &&
                              palette_->currentIndex() == static_cast<int>(Palette::OkabeIto));
    const bool any = _column().has_value();
    palette_->setEnabled(any && target == MapTarget::Colour);
    transform_->setEnabled(any && !categorical);
    lower_->setEnabled(any && !categorical);
    upper_->setEnabled(any && !categorical);
    smallest_->setEnabled(any && target == MapTarget::Size);
    largest_->setEnabled(any && target == MapTarget::Size);
    top_->setEnabled(any && categorical);
    shapes_->setEnabled(any && target == MapTarget::Shape);
    apply_->setEnabled(any);
}

// Starts from the suggested mapping, so anything the form does not cover still has a value, then
// overlays the fields that matter for the target. Text in fields that do not matter is not parsed:
// a bad limit raises no error while mapping to categories.
MappingSettings MapPanel::settings() {
    _ensure_columns();
    const std::optional<ColumnInfo> column = _column();
    if (!column) throw Error("The scene has no column to map.");
    const auto target = static_cast<MapTarget>(std::max(0, target_->currentIndex()));
    MappingSettings settings = suggested_mapping(*column, target);
    if (target == MapTarget::Colour) {
        settings.palette = static_cast<Palette>(palette_->currentIndex());
        // For colour the palette decides the kind, overriding the suggestion, so choosing
        // Okabe-Ito for a numeric column maps its values as categories.
        settings.kind =
            is_continuous(settings.palette) ? ScaleKind::Numeric : ScaleKind::Categorical;
    }
    if (settings.kind == ScaleKind::Numeric) {
        settings.transform = static_cast<ScaleTransform>(transform_->currentIndex());
        settings.lower = limit(lower_, "lower");
        settings.upper = limit(upper_, "upper");
    } else {
        settings.top_categories = static_cast<std::size_t>(top_->value());
    }
    if (target == MapTarget::Size) read_size_range(smallest_, largest_, settings);
    if (target == MapTarget::Shape) settings.shapes = parse_shapes(shapes_->text());
    return settings;
}

// Works out the whole change before touching the document, so an exception from mapping_change
// leaves both scene and legend as they were. The legend is set after the document has taken the
// edit, for the same reason.
void MapPanel::apply(const MappingSettings& settings) {
    MappingChange mapped = mapping_change(document_.nodes(), settings);
    const Legend legend = mapped.legend;
    document_.apply(std::move(mapped.change), edit_kind(settings.target));
    legend_.set(legend);
    QString message = QString("Mapped %1 by %2: %3 nodes")
                          .arg(TARGET_LABELS[static_cast<std::size_t>(settings.target)])
                          .arg(QString::fromStdString(column_label(settings.column)))
                          .arg(legend.mapped);
    // With 40 mapped and 2 missing, a colour mapping of a column labelled "age" reads "Mapped
    // Colour by age: 40 nodes, 2 with a missing value."
    if (legend.missing > 0) message += QString(", %1 with a missing value").arg(legend.missing);
    context_.show(message + ".");
}

void MapPanel::reapply_saved() {
    const NodePtr world = find_world_node(document_.nodes());
    // All saved mappings are collected before the first is applied, because apply() edits the
    // document this loop reads from. A scene without a world node leaves the list empty and ends
    // in the error below.
    std::vector<MappingSettings> saved;
    if (world)
        for (int target = 0; target < MAP_TARGET_COUNT; ++target)
            if (auto settings = stored_mapping(*world, static_cast<MapTarget>(target)))
                saved.push_back(std::move(*settings));
    if (saved.empty()) throw Error("The scene has no saved mapping to re-apply.");
    // Each mapping is a separate document edit, applied in target order. If one throws, those
    // before it remain applied and the closing message is not shown.
    for (const MappingSettings& settings : saved) apply(settings);
    context_.show(QString("Re-applied %1 saved mapping%2.")
                      .arg(saved.size())
                      .arg(saved.size() == 1 ? "" : "s"));
}

}  // namespace solvane
