/*
 * Asks how a selection should be written to a file and shows what that would produce before the
 * user commits. Every change to the descendants, parent or scene-settings controls runs
 * `_refresh`, which rebuilds the options, plans the selection again and updates the preview text
 * and the Save button from that plan. Channel animation stands apart: it takes no part in the plan
 * and is read through `include_channels`.
 */
#include "gl/dialogs/save_selection_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

#include "gl/common/text_lines.h"

namespace solvane {

SaveSelectionDialog::SaveSelectionDialog(Scene& scene,
                                         std::unordered_set<std::int64_t> selected_ids,
                                         QWidget* parent, bool has_channels)
    : QDialog(parent),
      scene_(scene),
      selected_ids_(std::move(selected_ids)),
      has_channels_(has_channels) {
    setWindowTitle("Save Selection");
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    descendants_ = new QCheckBox("Include each selected node's descendants", this);
    descendants_->setChecked(true);
    descendants_->setToolTip(
        lines({"Selecting a node brings its whole subtree, the way Copy and",
               "Delete already do. Turn this off to write only the highlighted", "rows."}));
    layout->addWidget(descendants_);

    auto* group = new QGroupBox("When a selected node's parent is not included", this);
    auto* group_layout = new QVBoxLayout(group);
    // The three radio buttons share `group` as parent, which makes them exclusive: ticking one
    // clears the others. One is ticked from the start, so there is always a mode for `_refresh` to
    // read.
    bake_ = new QRadioButton("Keep it where it is (bake world placement)", group);
    bake_->setChecked(true);
    bake_->setToolTip(lines({"Fold the missing parents' placement into the node itself, so the",
                             "saved fragment reopens exactly where, and at the size and angle,",
                             "it appeared here. Its own children are unaffected."}));
    ancestors_ = new QRadioButton("Save its parent nodes too", group);
    ancestors_->setToolTip(
        lines({"Write the ancestor chain as well, so the hierarchy is intact.",
               "Perfectly faithful, but the file then holds glyphs you did not", "select."}));
    raw_ = new QRadioButton("Keep its authored values (template export)", group);
    raw_->setToolTip(lines({"Leave translate/rotate/scale exactly as authored. The fragment",
                            "lands near the origin in its old parent's local coordinates —",
                            "what you want when reusing a glyph as a template, not when",
                            "saving a region of a scene."}));
    for (QRadioButton* button : {bake_, ancestors_, raw_}) group_layout->addWidget(button);
    layout->addWidget(group);

    world_ = new QCheckBox("Include scene settings (background, fog, tag colors)", this);
    world_->setChecked(true);
    world_->setToolTip(lines({"Carries the World row, which holds the scene-wide look. Without",
                              "it the fragment reopens on the default background."}));
    layout->addWidget(world_);

    channels_ = new QCheckBox("Include channel animation for these nodes", this);
    // Without channels the box is both unticked and disabled, and its tooltip gives the reason
    // instead of describing the option.
    channels_->setChecked(has_channels_);
    channels_->setEnabled(has_channels_);
    channels_->setToolTip(
        has_channels_ ? lines({"Write ch-map/ch-tracks companions holding only the channels the",
                               "exported nodes are bound to."})
                      : QString("This scene has no channel animation loaded."));
    layout->addWidget(channels_);

    preview_ = new QLabel(this);
    preview_->setWordWrap(true);
    layout->addWidget(preview_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the text changes; the button is still found as `Ok`, which `_refresh` and
    // `save_enabled` rely on.
    buttons_->button(QDialogButtonBox::Ok)->setText("Save…");
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons_);

    // Radio buttons report twice per change (one off, one on); toggled-on is enough.
    connect(descendants_, &QCheckBox::toggled, this, [this] { _refresh(); });
    connect(world_, &QCheckBox::toggled, this, [this] { _refresh(); });
    for (QRadioButton* button : {bake_, ancestors_, raw_})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on) _refresh();
        });
    // The initial ticks were set before the signals were connected, so this first call fills the
    // options, plan, preview and button state. It needs `preview_` and `buttons_` to exist.
    _refresh();
}

void SaveSelectionDialog::_refresh() {
    options_.include_descendants = descendants_->isChecked();
    // Bake is the fallback when neither of the other two is ticked. Choosing the template export,
    // for example, fails the first test, passes the second and gives `DETACH_RAW`.
    options_.detach = ancestors_->isChecked() ? DETACH_ANCESTORS
                      : raw_->isChecked()     ? DETACH_RAW
                                              : DETACH_BAKE;
    options_.include_world_row = world_->isChecked();
    // Planned from the original ids each time, so switching an option on and off again does not
    // build on an earlier plan.
    plan_ = plan_selection(scene_, selected_ids_, options_);
    // The description gets the number of ids picked as well as the plan, because the two can
    // differ: one selected node with four descendants is one id but may plan more nodes.
    preview_->setText(QString::fromStdString(describe_plan(plan_, selected_ids_.size())));
    // A plan with no nodes, as an empty selection can give, leaves nothing to write, so Save is
    // disabled until an option changes that.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(plan_.count > 0);
}

// Checks the scene's state as well as the tick, so a box ticked from code while disabled still
// gives false.
bool SaveSelectionDialog::include_channels() const {
    return has_channels_ && channels_->isChecked();
}

QString SaveSelectionDialog::preview_text() const {
    return preview_->text();
}

bool SaveSelectionDialog::save_enabled() const {
    return buttons_->button(QDialogButtonBox::Ok)->isEnabled();
}

}  // namespace solvane
