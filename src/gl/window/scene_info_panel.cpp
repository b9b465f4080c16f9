/*
 * Shows the scene's file, its node count and its visible count, with a check box for the tag file
 * option. The document's signals lead to refresh, which recounts from the nodes, while the
 * viewport's draw limit signal writes its own number into the same visible label. Whichever came
 * last is what the label shows. The option lives in the document, and the check box follows it in
 * both directions.
 */
#include "gl/window/scene_info_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/spatial/visibility.h"
#include "gl/common/command_context.h"
#include "gl/common/text_lines.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"

namespace solvane {

SceneInfoPanel::SceneInfoPanel(SceneDocument& document, Viewport* viewport,
                               const CommandContext& context, QWidget* parent)
    : QGroupBox("Scene Info", parent),
      document_(document),
      context_(context),
      file_label_(new QLabel("File: —", this)),
      nodes_label_(new QLabel("Nodes: —", this)),
      visible_label_(new QLabel("Visible: —", this)),
      save_tag_(new QCheckBox("Also Save Tag File", this)) {
    // It names the scene's file: markup in the name must show as its characters.
    file_label_->setTextFormat(Qt::PlainText);
    // Set before toggled is connected, so showing the initial state doesn't write it back to the
    // document.
    save_tag_->setChecked(document_.save_options().tag_file);
    save_tag_->setToolTip(
        lines({"When checked, Save/Save As also writes a companion hl_tag.csv-style",
               "file (id,table_id,record_id,title) for any node with tag text or a link.",
               "Only possible when the node file's name ends in 'node' (e.g. hl_node.csv).",
               "The K key always saves both, regardless of this checkbox."}));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(file_label_);
    layout->addWidget(nodes_label_);
    layout->addWidget(visible_label_);
    layout->addWidget(save_tag_);

    // The check box shows the document's save option and sets it; FileCommands reads it there.
    connect(save_tag_, &QCheckBox::toggled, this, context_.guard("save options", [this](bool on) {
        document_.set_save_options(SaveOptions{.tag_file = on});
    }));
    connect(&document_, &SceneDocument::saveOptionsChanged, this,
            context_.guard("save options", [this] {
                // Blocking toggled stops the update from going back into set_save_options as if
                // the user had clicked the box.
                const QSignalBlocker block(save_tag_);
                save_tag_->setChecked(document_.save_options().tag_file);
            }));
    connect(&document_, &SceneDocument::replaced, this,
            context_.guard("stats", [this] { refresh(); }));
    connect(&document_, &SceneDocument::fileChanged, this,
            context_.guard("stats", [this] { refresh(); }));
    connect(&document_, &SceneDocument::changed, this,
            context_.guard("stats", [this](const DocumentChange& change) {
                // refresh visits every node, so changes that can't affect visibility skip it.
                if (change.may_change_visibility()) refresh();
            }));
    connect(&document_, &SceneDocument::collapsedChanged, this,
            context_.guard("stats", [this] { refresh(); }));
    connect(viewport, &Viewport::drawLimitChanged, this,
            context_.guard("draw limit", [this](int visible, int total) {
                _on_draw_limit_changed(visible, total);
            }));
}

void SceneInfoPanel::refresh() {
    // The constructor doesn't call this, so the labels keep their dashes until the first signal or
    // an outside call. The cost grows with the number of nodes.
    const NodeList& nodes = document_.nodes();
    std::size_t visible = 0;
    for (const NodePtr& node : nodes)
        if (counts_as_visible(*node)) ++visible;
    // A scene without a file names where it came from; with neither, the label stays.
    const DocumentFile& file = document_.file();
    if (file.path)
        file_label_->setText("File: " + QString::fromStdString(file.path->filename().string()));
    else if (!file.source.isEmpty())
        file_label_->setText("File: " + file.source);
    nodes_label_->setText("Nodes: " + QString::number(nodes.size()));
    visible_label_->setText("Visible: " + QString::number(visible));
}

void SceneInfoPanel::_on_draw_limit_changed(int visible, int total) {
    // This number comes from the viewport and stays until the next refresh replaces it with the
    // document's count.
    visible_label_->setText("Visible: " + QString::number(visible));
    // With 2000 nodes, a limit of 500 reads "Draw limit: 500 / 2000 nodes"; once visible reaches
    // the total, the message says that all are shown.
    if (visible >= total) {
        context_.show(QString("All %1 nodes visible  (Shift+\\ to restore)").arg(total));
    } else {
        context_.show(QString("Draw limit: %1 / %2 nodes  (\\ halve · Shift+\\ double)")
                          .arg(visible)
                          .arg(total));
    }
}

}  // namespace solvane
