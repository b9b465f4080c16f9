/*
 * Edits one glyph recipe through a list of levels and a form for the selected level, and shows the
 * outcome in a small viewport of its own. The form's widgets hold the newest values until
 * _save_params writes them into recipe_, so commands that use the recipe call it first. Edits
 * restart a timer that leads to _do_preview, which checks the limits, generates the nodes and
 * replaces the preview document. Saving, inserting and brush making work from the same recipe_ and
 * apply the same limit check. The form must be cleared before its level or recipe is replaced, or
 * its old values would land in the new one.
 */
#include "gl/dialogs/glyph_composer_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>
#include <memory>

#include "core/base/error.h"
#include "core/glyphs/recipe_limits.h"
#include "gl/common/bold_label.h"
#include "gl/common/command_context.h"
#include "gl/common/qt_paths.h"
#include "gl/common/wait_cursor.h"
#include "gl/dialogs/composer_levels.h"
#include "gl/dialogs/glyph_insertion.h"
#include "gl/dialogs/glyph_preview.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

constexpr int WIDTH = 900;
constexpr int HEIGHT = 700;
constexpr int LEVELS_WIDTH = 180;
constexpr int FORM_WIDTH = 500;
constexpr int FORM_MIN_WIDTH = 440;
constexpr int PREVIEW_MIN_HEIGHT = 240;
constexpr int PREVIEW_MAX_HEIGHT = 300;
// The field's minimum width is derived from this: 180 * 2 / 3 = 120 pixels.
constexpr int NAME_MAX_WIDTH = 180;
const char* const TEMPLATE_FILTER = "Glyph Template (*.json)";

}  // namespace

// host_ is a copy that holds references and a pointer, so the document, selection, viewport and
// context must outlive the dialog. Without a parent, the context supplies one.
GlyphComposerDialog::GlyphComposerDialog(const GlyphDialogHost& host, QWidget* parent)
    : QDialog(parent != nullptr ? parent : host.context.dialog_parent()), host_(host) {
    setWindowTitle("Glyph Composer");
    resize(WIDTH, HEIGHT);
    // Single shot, and restarted by each edit, so a burst gives one preview: edits at 0, 200 and
    // 400 ms lead to one run at about 750 ms.
    preview_timer_.setSingleShot(true);
    preview_timer_.setInterval(PREVIEW_DEBOUNCE_MS);
    // The order matters: _connect needs the widgets from _build, and _show_level needs the scroll
    // area and the filled list.
    _build();
    _connect();
    _rebuild_list();
    _show_level(0);
    // The first preview does not depend on the Auto-preview box. The dialog is the timer's
    // receiver, so the call is dropped if the dialog goes within the 250 ms.
    QTimer::singleShot(FIRST_PREVIEW_MS, this,
                       host_.context.guard("Glyph Composer", [this] { _do_preview(); }));
}

// The children outlive this object's members: none may call back into them while they go.
GlyphComposerDialog::~GlyphComposerDialog() {
    // findChildren searches recursively, so widgets nested inside the form and the footer are cut
    // off too. The null signal and slot match every connection from a child to this dialog.
    for (QObject* child : findChildren<QObject*>()) disconnect(child, nullptr, this, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------------

void GlyphComposerDialog::_build() {
    auto* layout = new QVBoxLayout(this);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(_build_levels_side());
    form_area_ = new QScrollArea;
    form_area_->setWidgetResizable(true);
    form_area_->setMinimumWidth(FORM_MIN_WIDTH);
    splitter->addWidget(form_area_);
    splitter->setSizes({LEVELS_WIDTH, FORM_WIDTH});
    layout->addWidget(splitter, 1);

    auto* heading = new QHBoxLayout;
    heading->addWidget(bold_label("Preview"));
    preview_note_ = new QLabel;
    preview_note_->setObjectName("composer_preview_note");
    preview_note_->setWordWrap(true);
    preview_note_->setStyleSheet("color: #b03030;");
    heading->addWidget(preview_note_, 1);
    auto* reset = new QPushButton("Reset View");
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this,
            host_.context.guard("Glyph Composer", [this] { _reset_view(); }));
    heading->addWidget(reset);
    layout->addLayout(heading);

    // The viewport shows preview_glyph_, a document apart from the scene, so regenerating a
    // preview does not touch the scene the glyph may later go into.
    preview_ = new_preview_viewport(preview_glyph_);
    preview_->setMinimumHeight(PREVIEW_MIN_HEIGHT);
    preview_->setMaximumHeight(PREVIEW_MAX_HEIGHT);
    preview_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(preview_);

    layout->addWidget(_build_footer());
    // Only now is the footer inside the dialog: a default set before that has no dialog to
    // tell, and Enter would press whichever button Qt picks.
    findChild<QPushButton*>("composer_insert")->setDefault(true);
}

QWidget* GlyphComposerDialog::_build_levels_side() {
    auto* side = new QWidget;
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bold_label("Branch Levels"));
    levels_ = new QListWidget;
    levels_->setObjectName("composer_levels");
    levels_->setMaximumWidth(LEVELS_WIDTH);
    layout->addWidget(levels_, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("+ Add Level");
    auto* remove = new QPushButton("− Remove");
    // Enter belongs to "Insert into Scene", whichever of these has the focus.
    add->setAutoDefault(false);
    remove->setAutoDefault(false);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this,
            host_.context.guard("Glyph Composer", [this] { _add_level(); }));
    connect(remove, &QPushButton::clicked, this,
            host_.context.guard("Glyph Composer", [this] { _remove_level(); }));
    return side;
}

QWidget* GlyphComposerDialog::_build_footer() {
    auto* footer = new QWidget;
    auto* layout = new QHBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel("Template name:"));
    name_ = new QLineEdit(QString::fromStdString(recipe_.name));
    name_->setObjectName("composer_name");
    name_->setMaximumWidth(NAME_MAX_WIDTH);
    // A crowded footer must not squeeze the name down to its last letters.
    name_->setMinimumWidth(NAME_MAX_WIDTH * 2 / 3);
    layout->addWidget(name_);

    // Each button made here runs its command through the guard and gives up auto-default. The
    // insert button gets an object name because _build looks it up by that name to make it the
    // default.
    const auto button = [&](const QString& text, auto command) {
        auto* b = new QPushButton(text);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, host_.context.guard("Glyph Composer", command));
        return b;
    };
    layout->addWidget(button("Save Template…", [this] { _save_template(); }));
    layout->addWidget(button("Load Template…", [this] { _load_template(); }));
    layout->addStretch();
    auto_preview_ = new QCheckBox("Auto-preview");
    auto_preview_->setChecked(true);
    layout->addWidget(auto_preview_);
    layout->addWidget(button("Preview Now", [this] { _do_preview(); }));
    QPushButton* insert = button("Insert into Scene", [this] { _insert_into_scene(); });
    insert->setObjectName("composer_insert");
    layout->addWidget(insert);
    layout->addWidget(button("Use as Draw Brush", [this] { _use_as_draw_brush(); }));
    layout->addWidget(button("Close", [this] { close(); }));
    return footer;
}

void GlyphComposerDialog::_connect() {
    connect(&preview_timer_, &QTimer::timeout, this,
            host_.context.guard("Glyph Composer", [this] { _do_preview(); }));
    // loading_ blocks the row changes that clearing and filling the list can cause, which would
    // otherwise swap the form halfway through a rebuild.
    connect(levels_, &QListWidget::currentRowChanged, this,
            host_.context.guard("Glyph Composer", [this](int row) {
                if (!loading_) _show_level(row);
            }));
    // The name goes straight into the recipe, as _save_params covers the level form alone. No
    // preview is scheduled for it.
    connect(name_, &QLineEdit::textChanged, this,
            host_.context.guard("Glyph Composer", [this](const QString& text) {
                recipe_.name = text.toStdString();
            }));
}

// ---------------------------------------------------------------------------------------------
// Levels
// ---------------------------------------------------------------------------------------------

void GlyphComposerDialog::_rebuild_list() {
    loading_ = true;
    levels_->clear();
    for (std::size_t i = 0; i < recipe_.levels.size(); ++i)
        levels_->addItem(level_row_text(recipe_, i));
    loading_ = false;
}

void GlyphComposerDialog::_show_level(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= recipe_.levels.size()) return;
    // The form being left is saved before it is deleted below, since its widgets may hold edits
    // the recipe has not received. After _clear_form there is no current level, so nothing is
    // written.
    if (current_level_) _save_params();
    {
        // Selecting the row would emit currentRowChanged and enter this method again.
        const QSignalBlocker block(levels_);
        levels_->setCurrentRow(row);
    }
    loading_ = true;
    // The form works on recipe_ itself and finds its level by index. form_state_ belongs to the
    // dialog and is handed to each new form, so it outlasts them.
    form_ = new GlyphLevelForm(recipe_, static_cast<std::size_t>(row), form_state_, host_.context);
    form_area_->setWidget(form_);  // deletes the previous form
    current_level_ = static_cast<std::size_t>(row);
    connect(form_, &GlyphLevelForm::edited, this,
            host_.context.guard("Glyph Composer", [this] { _schedule_preview(); }));
    connect(form_, &GlyphLevelForm::topologyChanged, this,
            host_.context.guard("Glyph Composer", [this] {
                // The new topology must be in the recipe first, because the scale row is worked
                // out from the recipe and not from the widgets. A manual scale is left as it is.
                _save_params();
                if (form_->topo_scale_auto()) form_->refresh_topo_scale_row();
                _schedule_preview();
            }));
    loading_ = false;
}

void GlyphComposerDialog::_clear_form() {
    // takeWidget hands ownership to the caller, so the form is deleted here. Clearing the level
    // with it makes _save_params do nothing until another form is shown.
    delete form_area_->takeWidget();
    form_ = nullptr;
    current_level_.reset();
}

void GlyphComposerDialog::_save_params() {
    if (!current_level_ || form_ == nullptr || *current_level_ >= recipe_.levels.size()) return;
    form_->write_back();
    if (QListWidgetItem* item = levels_->item(static_cast<int>(*current_level_)))
        item->setText(level_row_text(recipe_, *current_level_));
}

void GlyphComposerDialog::_add_level() {
    _save_params();
    recipe_.levels.push_back(added_level(recipe_.levels.size()));
    const std::size_t row = recipe_.levels.size() - 1;
    levels_->addItem(level_row_text(recipe_, row));
    _show_level(static_cast<int>(row));
    _schedule_preview();
}

void GlyphComposerDialog::_remove_level() {
    const int row = levels_->currentRow();
    // A recipe keeps at least one level, so the last one cannot be removed.
    if (recipe_.levels.size() <= 1 || row < 0 ||
        static_cast<std::size_t>(row) >= recipe_.levels.size())
        return;
    recipe_.levels.erase(recipe_.levels.begin() + row);
    // The form still shows the removed level: none of it may reach another level.
    _clear_form();
    _rebuild_list();
    // Shows the level that moved into the gap, or the new last one when the end was removed: of
    // three levels, removing row 0 shows row 0, and removing row 2 gives min(2, 1) = 1.
    _show_level(std::min(row, static_cast<int>(recipe_.levels.size()) - 1));
    _schedule_preview();
}

// ---------------------------------------------------------------------------------------------
// Preview
// ---------------------------------------------------------------------------------------------

void GlyphComposerDialog::_schedule_preview() {
    if (auto_preview_->isChecked()) preview_timer_.start();
}

QString GlyphComposerDialog::refusal() const {
    return preview_note_->text();
}

bool GlyphComposerDialog::_refused(const QString& what) {
    // Runs the limit check and turns its Error into a message. Other exception types pass through
    // to the caller.
    try {
        check_recipe_limits(recipe_);
        return false;
    } catch (const Error& e) {
        const QString message = what + " — " + QString::fromUtf8(e.what());
        preview_note_->setText(message);
        host_.context.show("Glyph Composer: " + message);
        return true;
    }
}

void GlyphComposerDialog::_do_preview(bool reset_camera) {
    // This run also covers edits still waiting for the timer, so the pending one is dropped.
    preview_timer_.stop();
    try {
        _save_params();
    } catch (const std::exception&) {
        // The level keeps its values; the preview shows what it holds.
    }
    // The check comes before generation, so a recipe beyond the limits creates no nodes and the
    // previous preview stays on screen.
    if (_refused("Preview not updated")) return;
    preview_note_->clear();
    const WaitCursor wait(recipe_node_count(recipe_));
    // Ids start at 1 under parent 0 at branch level 0, which is enough for a document that holds
    // the glyph alone.
    auto nodes = std::make_shared<NodeList>(generate_nodes(recipe_, 1, 0, 0));
    preview_->set_setting(&ViewSettings::base_scale, host_.viewport->settings().base_scale);
    std::optional<CameraState> kept;
    // The camera is captured before the document is replaced. The first preview and a reset
    // capture nothing, and so take the framing branch.
    if (camera_framed_ && !reset_camera) kept = preview_->view_camera().state();
    const auto count = static_cast<int>(nodes->size());
    preview_glyph_.replace(std::move(*nodes));
    if (kept) {
        // The new glyph was framed; the user's zoom and orbit win.
        preview_->view_camera().restore(*kept);
    } else {
        frame_on_glyph(*preview_, preview_glyph_);
        camera_framed_ = true;
    }
    emit previewRegenerated(count);
}

void GlyphComposerDialog::_reset_view() {
    // Clearing the flag matters when the preview is refused: the reset then stays pending, and the
    // next accepted preview frames the glyph.
    camera_framed_ = false;
    _do_preview(true);
}

// ---------------------------------------------------------------------------------------------
// Templates
// ---------------------------------------------------------------------------------------------

void GlyphComposerDialog::_save_template() {
    _save_params();
    const QString path = QFileDialog::getSaveFileName(this, "Save Glyph Template",
                                                      name_->text() + ".json", TEMPLATE_FILTER);
    if (!path.isEmpty()) (void)_save_template_to(to_path(path));
}

bool GlyphComposerDialog::_save_template_to(const std::filesystem::path& path) {
    _save_params();
    try {
        // A template beyond the limits would not load again.
        check_recipe_limits(recipe_);
        save_recipe(recipe_, path);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, "Save failed", QString::fromUtf8(e.what()));
        return false;
    }
    host_.context.show("Glyph Composer: saved template to " + to_qstring(path));
    return true;
}

void GlyphComposerDialog::_load_template() {
    const QString path =
        QFileDialog::getOpenFileName(this, "Load Glyph Template", {}, TEMPLATE_FILTER);
    if (!path.isEmpty()) (void)_load_template_from(to_path(path));
}

bool GlyphComposerDialog::_load_template_from(const std::filesystem::path& path) {
    GlyphRecipe loaded;
    try {
        // Reading into a local keeps recipe_, the form and the preview as they were when loading
        // throws.
        loaded = load_recipe(path);
    } catch (const std::exception& e) {
        QMessageBox::warning(this, "Load failed", QString::fromUtf8(e.what()));
        return false;
    }
    // The old form belongs to the old recipe: nothing of it is written into the new one.
    _clear_form();
    recipe_ = std::move(loaded);
    {
        const QSignalBlocker block(name_);
        name_->setText(QString::fromStdString(recipe_.name));
    }
    _rebuild_list();
    // Nothing is saved here, as no level is current after _clear_form. _reset_view then frames the
    // loaded glyph afresh, since a camera kept from the old one may not suit it.
    _show_level(0);
    _reset_view();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Into the scene
// ---------------------------------------------------------------------------------------------

void GlyphComposerDialog::_insert_into_scene() {
    _save_params();
    if (_refused("Nothing inserted")) return;
    const std::int64_t count = recipe_node_count(recipe_);
    const WaitCursor wait(count);
    // insert_glyph chooses the ids and the placement and passes them to the lambda, which
    // generates the recipe as the preview does, but under the chosen parent.
    const auto inserted =
        insert_glyph(host_, count, "Insert Glyph",
                     [this](std::int64_t first_id, const GlyphPlacement& placement) {
                         return generate_nodes(recipe_, first_id, placement.parent_id,
                                               placement.base_branch_level);
                     });
    if (!inserted) return;
    host_.context.show(QString("Glyph Composer: inserted %1 nodes (parent=%2, ids %3–%4)")
                           .arg(inserted->count)
                           .arg(inserted->placement.parent_id)
                           .arg(inserted->first_id)
                           .arg(inserted->last_id));
}

void GlyphComposerDialog::_use_as_draw_brush() {
    _save_params();
    if (_refused("No brush made")) return;
    // The brush is announced before Draw Mode goes on, so directly connected receivers have it by
    // the time painting can start.
    emit drawBrushChosen(recipe_);
    host_.viewport->input().set_draw_mode(true);
    host_.context.show(
        QString("Draw brush: \"%1\" — Draw Mode is on, click / drag in the viewer to paint it.")
            .arg(QString::fromStdString(recipe_.name)));
}

}  // namespace solvane
