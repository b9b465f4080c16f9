/*
 * Generates one hyperglyph at a time, previews it, and lets the user save its recipe or insert it
 * into the scene. Regenerating comes first: it keeps the recipe, the seed and the idle motion
 * choice, moves the nodes into the preview's document and enables Save and Insert. Saving can
 * replace the recipe's rotations with the pose the preview shows, while inserting builds fresh
 * nodes from what was kept. Changes to the parameters therefore reach neither of them until the
 * next regeneration.
 */
#include "gl/dialogs/hyperglyph_generator_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>
#include <memory>

#include "core/glyphs/recipe_limits.h"
#include "core/spatial/scene.h"
#include "gl/common/command_context.h"
#include "gl/common/qt_paths.h"
#include "gl/dialogs/glyph_insertion.h"
#include "gl/dialogs/glyph_preview.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "hyperglyph_lab/hyperglyph.h"

namespace solvane {

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 660;
constexpr int PREVIEW_MIN_HEIGHT = 280;
// The largest value a QSpinBox can hold, so a drawn seed fits the seed box and can be used again.
constexpr int MAX_SEED = std::numeric_limits<std::int32_t>::max();

const char* const HEADER =
    "One randomized multi-level hyperglyph at a time. For batches of many designs with "
    "ratings/mutation, use hyperglyph_lab/ instead.";
const char* const LARGE_DESIGN_INFO =
    "The recipe file itself stays small, and the glyph renders fine in the scene — but the "
    "Glyph Composer rebuilds the entire tree after every edit, so it will feel sluggish above "
    "a few thousand nodes.";
const char* const LARGE_DESIGN_ADVICE =
    "In the Composer, turn off Auto Preview and use Preview Now, or lower the per-level Count "
    "values, to keep editing responsive.";

// The range comes before the value: a QSpinBox starts with 0 to 99, so 500 set first would be cut
// to 99.
QSpinBox* whole_box(int minimum, int maximum, int value, const QString& tip = {}) {
    auto* box = new QSpinBox;
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setToolTip(tip);
    return box;
}

// The info label reads its text as HTML, so a < or & in a name has to be escaped to show as
// itself.
QString text_of(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped();
}

}  // namespace

HyperglyphGeneratorDialog::HyperglyphGeneratorDialog(const GlyphDialogHost& host, QWidget* parent)
    : QDialog(parent != nullptr ? parent : host.context.dialog_parent()), host_(host) {
    setWindowTitle("Hyperglyph Generator");
    resize(WIDTH, HEIGHT);
    _build();
}

// The children outlive this object's members: none may call back into them while they go.
HyperglyphGeneratorDialog::~HyperglyphGeneratorDialog() {
    for (QObject* child : findChildren<QObject*>()) disconnect(child, nullptr, this, nullptr);
}

// The controls get their first values before the connections at the end are made, so these values
// trigger no handler. Save and Insert start disabled because no recipe exists until _regenerate()
// has run.
void HyperglyphGeneratorDialog::_build() {
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(HEADER);
    header->setWordWrap(true);
    layout->addWidget(header);

    auto* parameters = new QGroupBox("Parameters");
    auto* form = new QFormLayout(parameters);
    max_nodes_ = whole_box(2, 20000, 500, "Upper bound on total node count (a cap, not a target).");
    max_nodes_->setObjectName("hyperglyph_max_nodes");
    max_nodes_->setSingleStep(50);
    branch_levels_ = whole_box(1, 10, 5, "Number of branch levels, including the trunk (root).");
    branch_levels_->setObjectName("hyperglyph_branch_levels");
    randomize_ = new QCheckBox("Randomize");
    randomize_->setChecked(true);
    seed_box_ = whole_box(0, MAX_SEED, static_cast<int>(DETERMINISTIC_SEED));
    seed_box_->setObjectName("hyperglyph_seed");
    // Set by hand to match Randomize, which starts checked; the toggled connection made below
    // keeps the two opposite from then on.
    seed_box_->setEnabled(false);
    idle_motion_ = new QCheckBox("Idle Motion (rotate_rate)");
    idle_motion_->setChecked(true);
    auto* regenerate = new QPushButton("Regenerate");
    // In a dialog a focused push button otherwise takes the Enter key. With this off here and on
    // Save and Close, Enter is left to Insert, the default button.
    regenerate->setAutoDefault(false);
    form->addRow("Max Nodes:", max_nodes_);
    form->addRow("Branch Levels:", branch_levels_);
    form->addRow(randomize_);
    form->addRow("Seed:", seed_box_);
    form->addRow(idle_motion_);
    form->addRow(regenerate);
    layout->addWidget(parameters);

    info_ = new QLabel("No hyperglyph generated yet — click Regenerate.");
    info_->setObjectName("hyperglyph_info");
    info_->setTextFormat(Qt::RichText);
    info_->setWordWrap(true);
    layout->addWidget(info_);

    auto* preview_label = new QLabel("Preview");
    QFont font = preview_label->font();
    font.setBold(true);
    preview_label->setFont(font);
    layout->addWidget(preview_label);
    preview_ = new_preview_viewport(preview_glyph_);
    preview_->setMinimumHeight(PREVIEW_MIN_HEIGHT);
    preview_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(preview_, 1);

    capture_ = new QCheckBox("Capture live orientation");
    capture_->setChecked(true);
    layout->addWidget(capture_);

    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton("Save Recipe…");
    save_->setAutoDefault(false);
    save_->setEnabled(false);
    insert_ = new QPushButton("Insert into Scene");
    insert_->setEnabled(false);
    insert_->setDefault(true);
    auto* close_button = new QPushButton("Close");
    close_button->setAutoDefault(false);
    buttons->addWidget(save_);
    buttons->addStretch();
    buttons->addWidget(insert_);
    buttons->addWidget(close_button);
    layout->addLayout(buttons);

    const CommandContext& context = host_.context;
    connect(randomize_, &QCheckBox::toggled, seed_box_,
            [this](bool on) { seed_box_->setEnabled(!on); });
    connect(regenerate, &QPushButton::clicked, this,
            context.guard("Hyperglyph Generator", [this] { _regenerate(); }));
    connect(save_, &QPushButton::clicked, this,
            context.guard("Hyperglyph Generator", [this] { _save_recipe(); }));
    connect(insert_, &QPushButton::clicked, this,
            context.guard("Hyperglyph Generator", [this] { _insert_into_scene(); }));
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);
}

QString HyperglyphGeneratorDialog::info_text() const {
    return info_->text();
}

void HyperglyphGeneratorDialog::_regenerate() {
    const bool randomize = randomize_->isChecked();
    std::uint64_t seed = 0;
    if (randomize) {
        // The drawn seed is shown in the box, so turning Randomize off and regenerating uses the
        // same seed again.
        seed = static_cast<std::uint64_t>(shared_random().uniform_int(0, MAX_SEED));
        const QSignalBlocker block(seed_box_);
        seed_box_->setValue(static_cast<int>(seed));
    } else {
        seed = static_cast<std::uint64_t>(seed_box_->value());
    }
    Hyperglyph design = generate_hyperglyph({.branch_levels = branch_levels_->value(),
                                             .max_nodes = max_nodes_->value(),
                                             .seed = seed,
                                             .idle_motion = idle_motion_->isChecked()});
    // These three are kept together because inserting rebuilds the nodes from them. They record
    // what was generated, not what the controls say later.
    recipe_ = std::move(design.recipe);
    seed_ = seed;
    idle_motion_applied_ = idle_motion_->isChecked();
    save_->setEnabled(true);
    insert_->setEnabled(true);

    // Taken before the nodes are moved into the preview's document, after which design.nodes can
    // no longer be relied on. The metadata is not moved and still serves the text below.
    const std::size_t count = design.nodes.size();
    // The preview takes over the main view's base scale, so both views size nodes from the same
    // base.
    preview_->set_setting(&ViewSettings::base_scale, host_.viewport->settings().base_scale);
    preview_glyph_.replace(std::move(design.nodes));

    QString info =
        QString(
            "%1 nodes &nbsp;|&nbsp; family=%2 &nbsp;|&nbsp; palette=%3 "
            "&nbsp;|&nbsp; %4: %5")
            .arg(count)
            .arg(text_of(design.metadata.geometry_family))
            .arg(text_of(design.metadata.palette_scheme))
            .arg(randomize ? QString("random seed") : QString("fixed seed (Randomize off)"))
            .arg(seed);
    // Only a count above the limit adds the remark; one equal to it does not. _save_recipe() asks
    // its question by the same rule.
    if (static_cast<std::int64_t>(count) > COMPOSER_EDIT_NODE_WARN) {
        info += QString(
                    "<br><i>Over %1 nodes — fine here and in the scene, but heavy to edit in "
                    "the Glyph Composer.</i>")
                    .arg(QString::fromStdString(grouped_count(COMPOSER_EDIT_NODE_WARN)));
    }
    info_->setText(info);
}

// Empty before the first design. With capture on, the result is a separate recipe with the
// preview's rotations; recipe_ itself stays unchanged, so turning capture off gives the generated
// pose again.
std::optional<GlyphRecipe> HyperglyphGeneratorDialog::recipe_to_save() const {
    if (!recipe_) return std::nullopt;
    if (!capture_->isChecked()) return recipe_;
    // The preview's rate animation turns its nodes in place: their rotations are the pose shown.
    return snapshot_level_rotations(*recipe_, preview_->scene().nodes());
}

// exec() waits for the answer. Cancel, or closing the box, gives something other than Save and so
// false.
bool HyperglyphGeneratorDialog::_confirm_large_design(std::int64_t nodes) {
    QMessageBox box(QMessageBox::Information, "Large hyperglyph",
                    QString("This design expands to about %1 nodes.")
                        .arg(QString::fromStdString(grouped_count(nodes))),
                    QMessageBox::Save | QMessageBox::Cancel, this);
    box.setInformativeText(QString::fromUtf8(LARGE_DESIGN_INFO) + "\n\n" +
                           QString::fromUtf8(LARGE_DESIGN_ADVICE));
    box.setDefaultButton(QMessageBox::Save);
    return box.exec() == QMessageBox::Save;
}

void HyperglyphGeneratorDialog::_save_recipe() {
    // The pose at the moment of the click, whatever the preview does while the user answers.
    const std::optional<GlyphRecipe> recipe = recipe_to_save();
    if (!recipe) return;
    const std::int64_t nodes = recipe_node_count(*recipe);
    if (nodes > COMPOSER_EDIT_NODE_WARN && !_confirm_large_design(nodes)) return;
    const QString path = QFileDialog::getSaveFileName(
        this, "Save Glyph Recipe", QString::fromStdString(recipe->name) + ".json",
        "Glyph Template (*.json)");
    // An empty path means the file dialog was cancelled. The result is dropped because
    // _write_recipe() already tells the user of success or failure.
    if (!path.isEmpty()) (void)_write_recipe(*recipe, to_path(path));
}

// Saves to a known path without the size question or the file dialog. False means there is no
// design yet or the write failed; a failed write also shows a message box.
bool HyperglyphGeneratorDialog::_save_recipe_to(const std::filesystem::path& path) {
    const std::optional<GlyphRecipe> recipe = recipe_to_save();
    return recipe && _write_recipe(*recipe, path);
}

bool HyperglyphGeneratorDialog::_write_recipe(const GlyphRecipe& recipe,
                                              const std::filesystem::path& path) {
    // The limits are checked before anything is written, so a recipe that fails the check leaves
    // an existing file untouched. Either failure ends in the same warning.
    try {
        check_recipe_limits(recipe);
        save_recipe(recipe, path);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, "Save failed", QString::fromUtf8(e.what()));
        return false;
    }
    host_.context.show(QString("Hyperglyph Generator: saved recipe%1 to %2 — open it with Tools > "
                               "Glyph Composer > Load Template")
                           .arg(capture_->isChecked() ? QString(" (live orientation)") : QString())
                           .arg(to_qstring(path)));
    return true;
}

void HyperglyphGeneratorDialog::_insert_into_scene() {
    if (!recipe_) return;
    // Not caught here: an exception leaves this method and reaches the guard wrapped around its
    // call in _build().
    check_recipe_limits(*recipe_);
    // The design as generated, not a captured pose; its idle motion drawn again from its seed.
    const auto inserted =
        insert_glyph(host_, recipe_node_count(*recipe_), "Insert Hyperglyph",
                     [this](std::int64_t first_id, const GlyphPlacement& placement) {
                         // insert_glyph() calls back with the first id and the placement, so the
                         // nodes are built only once these are known.
                         return hyperglyph_nodes(*recipe_, seed_, idle_motion_applied_, first_id,
                                                 placement.parent_id, placement.base_branch_level);
                     });
    // An empty result means nothing was inserted, so no message claims it was.
    if (!inserted) return;
    host_.context.show(QString("Hyperglyph Generator: inserted %1 nodes (parent=%2, ids %3-%4)")
                           .arg(inserted->count)
                           .arg(inserted->placement.parent_id)
                           .arg(inserted->first_id)
                           .arg(inserted->last_id));
}

}  // namespace solvane
