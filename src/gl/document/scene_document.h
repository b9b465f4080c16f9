#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/editing/scene_change.h"
#include "core/editing/scene_history.h"
#include "core/mapping/collapsed_subtrees.h"
#include "core/records/node.h"
#include "core/spatial/rate_animation.h"

namespace solvane {

class Scene;
class Selection;

// What an in-place edit changed, which decides what the scene recomputes.
enum class EditKind {
    Placement,  // anything the world transforms or draw matrices read
    Pose,       // translate, rotate and scale only: the rows and what hangs below them move
    Look,       // only how nodes are drawn (colours, textures, pinned labels)
    Rates,      // the rate fields: the set of moving nodes
    Text,       // tag text and links: nothing drawn is retained from them
    Settings,   // the World row's scene settings, which every frame reads afresh
};

// What observers of the document refresh after a change, decided by the document from the kind
// of change. The document has already brought its scene up to date.
struct DocumentChange {
    bool structure = false;         // records were inserted or removed: reload the rows
    NodeList appended;              // records appended at the end (structure stays false)
    std::vector<std::int64_t> ids;  // records edited in place
    // What the edit in place changed; absent when it may be anything (undo, redo).
    std::optional<EditKind> kind;
    // Undo or redo moved files the entry wrote (SceneChange::written_files): folders listing
    // them must be read again.
    std::vector<std::filesystem::path> moved_files{};

    // Hide flags may have changed: what is visible is counted again.
    [[nodiscard]] bool may_change_visibility() const {
        return structure || !appended.empty() || !kind || *kind == EditKind::Look;
    }
    // Rates or the records themselves may have changed: the view checks what moves.
    [[nodiscard]] bool may_change_motion() const {
        return structure || !appended.empty() || !kind || *kind == EditKind::Rates;
    }
};

// The nodes an animation (the channels) writes every frame. Not part of the scene's content:
// neither recorded nor saved. `drawn` are drawn apart from the retained picture each frame;
// `moved` holds the nodes whose placement the animation writes with every node below them,
// whose world transforms each frame refreshes.
struct AnimatedNodes {
    std::unordered_set<std::int64_t> drawn{};
    std::unordered_set<std::int64_t> moved{};
    std::uint64_t revision = 0;  // bumped whenever either set changes
};

// The file the scene came from and where saves go.
struct DocumentFile {
    std::optional<std::filesystem::path> path{};
    std::optional<std::filesystem::path> tag_path{};
    bool stamped = false;  // `path` already carries a save stamp of this session
    // What a scene without a file is known by (the structure or data file it was imported from).
    QString source{};
};

// How saves write the scene: the user's choice, kept from one scene to the next.
struct SaveOptions {
    bool tag_file = true;  // Save and Save As also write the companion tag file
};

// The open scene: the one owner of its node list, its Scene (world transforms), its file, the
// ids it has handed out and its undo history. Every change of the list goes through here; each
// is recorded for undo (except replacing the whole scene, which starts a new history) and
// announced by `changed`, so that the view, the table and the panels observe instead of being
// told by every caller.
class SceneDocument : public QObject {
    Q_OBJECT

  public:
    explicit SceneDocument(QObject* parent = nullptr);
    ~SceneDocument() override;

    [[nodiscard]] const NodeList& nodes() const { return *nodes_; }
    [[nodiscard]] const std::shared_ptr<NodeList>& shared_nodes() const { return nodes_; }
    [[nodiscard]] const std::shared_ptr<Scene>& scene() const { return scene_; }

    // Undo entries give back the selection they had; the document reads and restores it here.
    void set_selection(Selection* selection) { selection_ = selection; }

    // A new scene (open, reload, import): the history starts afresh, the ids and the rate
    // pause with it. The old records stay valid for whoever still holds them.
    void replace(NodeList nodes, DocumentFile file = {});
    [[nodiscard]] const DocumentFile& file() const { return file_; }
    void set_file(DocumentFile file);
    [[nodiscard]] const SaveOptions& save_options() const { return save_options_; }
    void set_save_options(SaveOptions options);
    // Bumped by every replace: tells a paste whether its clipboard came from another scene.
    [[nodiscard]] std::uint64_t serial() const { return serial_; }

    // The first of `count` fresh ids; an id once handed out never comes back while the scene
    // lasts, even if its node is deleted (or its creation undone).
    [[nodiscard]] std::int64_t issue_ids(std::int64_t count = 1);
    [[nodiscard]] std::int64_t issued_high() const { return issued_high_; }

    // Appends records (their ids count as handed out). One undo entry; consecutive appends with
    // the same non-empty `gesture` key make one until end_gesture() (the stamps of a stroke).
    void append(const NodeList& added, const QString& label, const QString& gesture = {});
    // Removes these ids with every node below them; returns the ids removed. One undo entry,
    // named after the number of nodes removed.
    std::unordered_set<std::int64_t> remove_subtrees(
        const std::unordered_set<std::int64_t>& ids,
        const std::function<QString(std::size_t count)>& label);
    // Runs `change` on each record and records what it changed. Consecutive edits with the same
    // non-empty `gesture` key make one undo entry until end_gesture() (a drag, a stroke, one
    // inspector box until it loses focus). Returns false when there was nothing to edit.
    bool edit(const NodeList& targets, const std::function<void(Node&)>& change, EditKind kind,
              const QString& label, const QString& gesture = {});
    void end_gesture();
    // A file the gesture created and its records depend on (a fetched map whose place in its
    // folder's numbering the texture ids were shifted for): its undo moves the file aside.
    void add_written_file(const std::filesystem::path& file, const QString& label,
                          const QString& gesture);

    // A change computed ahead from the records as they are (a mapping, a layout, a filter's
    // hiding), applied as one undo entry of its label: far cheaper than edit() for a whole
    // scene, since it names only the fields that change. `applied`: the records already hold
    // its new values (a layout that worked on them in place), so only recording and announcing
    // remain. Nothing happens for an empty change.
    void apply(SceneChange change, EditKind kind, bool applied = false);

    // Rate pause: the rates are kept aside and zeroed, then given back. Not an edit: it is
    // never recorded, and a new scene ends it.
    [[nodiscard]] bool rates_paused() const { return paused_rates_.has_value(); }
    std::size_t pause_rates();
    void resume_rates();

    // Channel animation. `bound` are the nodes its tracks write, `moved` those whose placement
    // they write; absent or empty `bound`: nothing animates. The sets follow structural edits
    // (a node added under a moved parent moves with it) until the scene is replaced.
    void set_animated(std::optional<std::vector<std::int64_t>> bound,
                      std::optional<std::vector<std::int64_t>> moved);
    [[nodiscard]] const AnimatedNodes& animated() const { return animated_; }
    // An animation frame was written into the records (or every animated field put back):
    // observers redraw what it changed. Never recorded for undo, never marks the scene modified.
    void notify_frame();

    // Collapsed subtrees: view state, like the animation's sets. Never recorded for undo or
    // saved, kept up to date through structural edits, cleared by replace. Each change steps the
    // scene's revision (what is drawn changed) and announces collapsedChanged. The counts are
    // those of CollapsedSubtrees.
    [[nodiscard]] const CollapsedSubtrees& collapsed() const { return collapsed_; }
    std::size_t collapse(std::span<const std::int64_t> ids);
    std::size_t expand(std::span<const std::int64_t> ids);
    std::size_t expand_all();
    void collapse_to_depth(std::int64_t depth);
    // A scene of COLLAPSE_ON_OPEN_NODES or more opens collapsed below COLLAPSE_ON_OPEN_DEPTH:
    // whether this one was, and something got hidden. Called by whatever opens a scene, after
    // replace.
    bool collapse_if_large();

    // The undo history.
    [[nodiscard]] bool can_undo() const;
    [[nodiscard]] bool can_redo() const;
    [[nodiscard]] QString undo_text() const;  // "Undo Move", or "Undo" when there is none
    [[nodiscard]] QString redo_text() const;
    bool undo();
    bool redo();
    [[nodiscard]] bool is_modified() const;
    void mark_saved();
    [[nodiscard]] const SceneHistory& history() const { return history_; }

  signals:
    void replaced();
    void changed(const solvane::DocumentChange& change);
    void fileChanged();
    void saveOptionsChanged();
    // The undo texts, their availability or the modified flag may have changed.
    void historyChanged();
    void animatedChanged();
    void frameWritten();
    // What the collapsed subtrees hide, or their badges, changed.
    void collapsedChanged();

  private:
    // The undo entry of a gesture still going on: what it appended and the first states of the
    // records it edited, kept until it ends.
    struct OpenEdit {
        QString label;
        QString gesture;
        std::vector<std::int64_t> selection_before;
        EditRecorder recorder;
        std::vector<ChangeStep> insertions{};
        std::vector<std::filesystem::path> written_files{};
    };

    // The gesture's entry, opened when none with this key is.
    OpenEdit& _open_gesture(const QString& label, const QString& gesture);

    [[nodiscard]] std::vector<std::int64_t> selection_ids() const;
    [[nodiscard]] std::vector<std::size_t> rows_of(const NodeList& targets) const;
    void _refresh_scene(EditKind kind, std::span<const std::size_t> rows = {});
    void _record(SceneChange change);
    void _apply_history_step(const SceneChange& change, const std::vector<std::int64_t>& select);
    void _note_issued(const NodeList& added);
    // Structural edits may put nodes under (or take them from below) a moved node.
    void _update_animated();
    void _announce(const DocumentChange& change);
    // Edits that move records between subtrees (or bring back records marked elsewhere) find
    // the hidden rows anew before anyone is told.
    void _follow_collapsed(const DocumentChange& change);
    void _collapsed_changed();

    std::shared_ptr<NodeList> nodes_;
    std::shared_ptr<Scene> scene_;
    Selection* selection_ = nullptr;
    DocumentFile file_;
    SaveOptions save_options_;
    std::uint64_t serial_ = 0;
    std::int64_t issued_high_ = 0;
    std::optional<TakenRates> paused_rates_;  // while the rate animation is paused
    std::vector<std::int64_t> animated_bound_;
    std::unordered_set<std::int64_t> animated_roots_;
    AnimatedNodes animated_;
    CollapsedSubtrees collapsed_;
    SceneHistory history_;
    std::optional<OpenEdit> open_edit_;
    // The last entry was just recorded: the selection now is the one its change ended with.
    bool last_entry_fresh_ = false;
};

}  // namespace solvane
