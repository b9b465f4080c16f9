/*
 * Turns pairs of node clicks into link nodes, and opens the link text that a node carries. For
 * creating, the first click is kept as an id in pending_a_ and the second one completes the pair;
 * Escape, a click on empty space or switching the mode drops a half-made pair. For opening, the
 * shortcut and the viewport's signal both end in _open_link, where decide_link sorts the text into
 * open, refuse or ask first.
 */
#include "gl/window/link_commands.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QShortcut>
#include <QUrl>
#include <filesystem>

#include "core/editing/link_node.h"
#include "core/editing/node_editing.h"
#include "core/files/link_target.h"
#include "gl/common/command_context.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/new_object_choices.h"

namespace solvane {

namespace {

// Shared by Escape and the click on empty space, so both report the same thing.
const QString PENDING_CANCELLED = "Link: pending pick cancelled.";

QString trimmed_link(const std::string& link) {
    return QString::fromStdString(link).trimmed();
}

}  // namespace

LinkCommands::LinkCommands(SceneDocument& document, Selection& selection, Viewport* viewport,
                           const NewObjectChoices& new_objects, const CommandContext& context,
                           QWidget* shortcut_parent)
    : QObject(shortcut_parent),
      document_(document),
      selection_(selection),
      viewport_(viewport),
      new_objects_(new_objects),
      context_(context) {
    // A default that can be assigned over later; anything but Yes, including closing the box,
    // counts as a refusal.
    _confirm_open_file = [this](const QString& path) {
        return QMessageBox::question(context_.dialog_parent(), "Open Link",
                                     "Open this file with its default application?\n\n" + path) ==
               QMessageBox::Yes;
    };
    // Escape gives up the pending A-end but leaves Link mode armed, since _drop_pending does not
    // touch active_.
    connect(viewport_, &Viewport::escapePressed, this, context_.guard("escape", [this] {
        if (_drop_pending()) context_.show(PENDING_CANCELLED);
    }));
    connect(viewport_, &Viewport::nodeLinkActivated, this,
            context_.guard("open link", [this](qint64 id) { _on_node_link_activated(id); }));
    auto* open = new QShortcut(QKeySequence("U"), shortcut_parent);
    open->setWhatsThis("Open the selected node's link");
    connect(open, &QShortcut::activated, this,
            context_.guard("open link", [this] { _on_open_link(); }));
}

// ---------------------------------------------------------------------------------------------
// Link mode
// ---------------------------------------------------------------------------------------------

void LinkCommands::_on_link_mode_button_clicked() {
    _set_link_mode(!active_);
}

// Arming and ending both forget a pending A-end, so each session starts with a first click.
// active_ is set before the signal goes out, so a listener that calls active() sees the new state.
void LinkCommands::_set_link_mode(bool on) {
    active_ = on;
    pending_a_.reset();
    emit linkModeChanged(on);
    if (!on) {
        viewport_->unsetCursor();
        return;
    }
    viewport_->setCursor(Qt::CrossCursor);
    context_.show("Link mode: click an A-end node, then a B-end node.");
}

// The return value lets callers stay silent when there was nothing to cancel.
bool LinkCommands::_drop_pending() {
    const bool had = pending_a_.has_value();
    pending_a_.reset();
    return had;
}

void LinkCommands::_on_empty_pick() {
    if (_drop_pending()) context_.show(PENDING_CANCELLED);
}

// Two-step state held in pending_a_. Clicking node 5, 5 again and then 9 stores 5, keeps it with a
// hint, and then creates 5 -> 9 and leaves nothing pending.
void LinkCommands::_handle_link_pick(std::int64_t id) {
    if (!pending_a_) {
        pending_a_ = id;
        selection_.select_one(id);
        context_.show(QString("Link: A-end = node %1. Click the B-end node.").arg(id));
        return;
    }
    if (*pending_a_ == id) {
        context_.show(
            QString("Link: node %1 is already the A-end -- click a different node for the B-end.")
                .arg(id));
        return;
    }
    // Copied out and cleared before creating, so the next click starts a new pair even if
    // _create_link gives up.
    const std::int64_t a_end = *pending_a_;
    pending_a_.reset();
    _create_link(a_end, id);
}

void LinkCommands::_create_link(std::int64_t a_end, std::int64_t b_end) {
    // The A-end was remembered as an id, and its node may have been deleted between the two
    // clicks.
    const NodePtr a_node = find_node(document_.nodes(), a_end);
    if (!a_node) {
        context_.show(QString("Link: node %1 no longer exists.").arg(a_end));
        return;
    }
    // Fresh ids never come back, so a link cannot take the id of a deleted node.
    const NodePtr link =
        make_link_node(document_.issue_ids(), *a_node, b_end, new_objects_.color());
    document_.append({link}, "Create Link");
    selection_.select_one(link->id);
    context_.show(
        QString("Link created (node %1): %2 -> %3. Click another A-end, or toggle Link mode off.")
            .arg(link->id)
            .arg(a_end)
            .arg(b_end));
}

// ---------------------------------------------------------------------------------------------
// Opening links
// ---------------------------------------------------------------------------------------------

void LinkCommands::_on_open_link() {
    // Does nothing unless selection_.single() yields a node.
    if (const NodePtr node = selection_.single()) _open_link(node->link);
}

void LinkCommands::_on_node_link_activated(std::int64_t id) {
    if (const NodePtr node = find_node(document_.nodes(), id)) _open_link(node->link);
}

// Only the OpenUrl and ConfirmFile cases get as far as openUrl; the others show a message and
// return.
void LinkCommands::_open_link(const std::string& link) {
    const QString text = trimmed_link(link);
    // Stays empty for a scene without a file path, which leaves a relative link with no folder to
    // start from.
    std::optional<std::filesystem::path> folder;
    if (const auto& path = document_.file().path) folder = path->parent_path();
    const LinkDecision decision =
        decide_link(text.toStdString(), current_link_environment(std::move(folder)));
    const QString target = QString::fromStdString(decision.target);
    switch (decision.action) {
        case LinkAction::Empty:
            context_.show("Node has no link.");
            return;
        case LinkAction::OpenUrl:
            context_.show("Opening: " + text);
            QDesktopServices::openUrl(QUrl(target));
            return;
        case LinkAction::RefuseNetwork:
            context_.show(
                "Link not opened: network locations and other schemes are not "
                "opened from a scene (" +
                text + ").");
            return;
        case LinkAction::RefuseRelative:
            context_.show(
                "Link not opened: a relative path needs the scene to be saved "
                "first (" +
                text + ").");
            return;
        case LinkAction::RefuseMissing:
            context_.show("Link not opened: no such file " + target);
            return;
        case LinkAction::RefuseExecutable:
            context_.show("Link not opened: " + target + " is a program or launcher.");
            return;
        // The one case that leaves the switch, to be settled by the question below.
        case LinkAction::ConfirmFile:
            break;
    }
    if (!_confirm_open_file(target)) {
        context_.show("Link not opened.");
        return;
    }
    context_.show("Opening: " + text);
    // fromLocalFile treats the target as a path; parsed as a URL, a "#" in a file name would start
    // a fragment.
    QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

}  // namespace solvane
