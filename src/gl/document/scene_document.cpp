/*
 * Holds the node list, the Scene built over it and the undo history, and keeps the three in step.
 * An edit changes the nodes, tells the scene what to recompute, records a history entry and then
 * emits changed() to the observers. Edits that share a gesture name gather in open_edit_ until
 * end_gesture turns them into one entry, which undo, redo, removal and saving do before their own
 * work. Changes are worked out in rows but announced by id, because a structural change shifts the
 * rows.
 */
#include "gl/document/scene_document.h"

#include <QThreadPool>
#include <algorithm>
#include <utility>

#include "core/editing/node_editing.h"
#include "core/spatial/rate_animation.h"
#include "core/spatial/scene.h"
#include "gl/document/selection.h"

namespace solvane {

namespace {

// Below this many targets a scan per target beats building a set of all of them.
constexpr std::size_t DIRECT_SCAN_TARGETS = 8;

std::int64_t largest_id(const NodeList& nodes) {
    std::int64_t largest = 0;
    for (const NodePtr& node : nodes) largest = std::max(largest, node->id);
    return largest;
}

// Rows past the end of the list are skipped, so the result can be shorter than the input.
std::vector<std::int64_t> ids_at_rows(const NodeList& nodes, const std::vector<std::size_t>& rows) {
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (std::size_t row : rows)
        if (row < nodes.size()) ids.push_back(nodes[row]->id);
    return ids;
}

}  // namespace

SceneDocument::SceneDocument(QObject* parent)
    : QObject(parent),
      nodes_(std::make_shared<NodeList>()),
      scene_(std::make_shared<Scene>(nodes_)) {}

SceneDocument::~SceneDocument() = default;

// Built on demand and kept until the scene, its revision or the animated revision differs. The
// reference is to that cache, so a later call may overwrite what it shows.
const AnimatedRows& SceneDocument::animated_rows() const {
    if (!animated_rows_ || !is_current(*animated_rows_, *scene_, animated_))
        animated_rows_ = solvane::animated_rows(*scene_, animated_);
    return *animated_rows_;
}

std::vector<std::int64_t> SceneDocument::selection_ids() const {
    return selection_ != nullptr ? selection_->ids() : std::vector<std::int64_t>{};
}

// ---------------------------------------------------------------------------------------------
// Whole scenes and ids
// ---------------------------------------------------------------------------------------------

void SceneDocument::replace(NodeList nodes, DocumentFile file) {
    // The open gesture and the paused rates belong to the old records, so both are dropped here
    // without being recorded or given back.
    open_edit_.reset();
    paused_rates_.reset();
    ++serial_;
    issued_high_ = 0;
    file_ = std::move(file);
    std::shared_ptr<NodeList> previous =
        std::exchange(nodes_, std::make_shared<NodeList>(std::move(nodes)));
    // The new scene is built over the new nodes_, so the list has to be exchanged first. Base
    // scale and scale floor carry over from the old scene.
    std::shared_ptr<Scene> previous_scene = std::exchange(
        scene_, std::make_shared<Scene>(nodes_, scene_->base_scale(), scene_->scale_floor()));
    history_.clear();
    last_entry_fresh_ = false;
    animated_bound_.clear();
    animated_roots_.clear();
    // Counting on from the old revision, rather than starting again at 0, keeps rows made for the
    // earlier sets from passing is_current.
    animated_ = AnimatedNodes{.revision = animated_.revision + 1};
    collapsed_.reset(*nodes_);
    emit replaced();
    emit historyChanged();
    // The observers have let go of the old scene: freeing it now, rather than after the new
    // scene's first frame, lets the new scene's arrays take its memory instead of adding to it.
    // A million records take a while to free, which a worker does off the GUI thread.
    QThreadPool::globalInstance()->start(
        [previous = std::move(previous), previous_scene = std::move(previous_scene)]() mutable {
            previous_scene.reset();
            previous.reset();
        });
}

void SceneDocument::set_file(DocumentFile file) {
    file_ = std::move(file);
    emit fileChanged();
}

void SceneDocument::set_save_options(SaveOptions options) {
    if (options.tag_file == save_options_.tag_file) return;
    save_options_ = options;
    emit saveOptionsChanged();
}

// Reserves count consecutive ids. If first is 11 and count is 3, ids 11 to 13 are taken and the
// mark becomes 13, which the next call passes on even if no node with those ids has been appended
// yet.
std::int64_t SceneDocument::issue_ids(std::int64_t count) {
    const std::int64_t first = next_node_id(*nodes_, issued_high_, count);
    issued_high_ = first + (count - 1);
    return first;
}

void SceneDocument::_note_issued(const NodeList& added) {
    issued_high_ = std::max(issued_high_, largest_id(added));
}

// ---------------------------------------------------------------------------------------------
// Structural changes
// ---------------------------------------------------------------------------------------------

void SceneDocument::append(const NodeList& added, const QString& label, const QString& gesture) {
    if (added.empty()) return;
    SceneChange change{label.toStdString(), {}, selection_ids(), {}};
    // The step is made from the list as it stands before the append, so it must come before
    // apply_change.
    change.steps.emplace_back(append_step(*nodes_, added));
    // Appending copies pointers only: records already held elsewhere do not move.
    apply_change(*nodes_, change);
    // Added nodes may carry ids that issue_ids did not hand out, so the mark is raised to cover
    // them too.
    _note_issued(added);
    scene_->register_nodes(added);
    // Without a gesture name, any open gesture is recorded first, so the history keeps the order
    // of the changes. With one, the insertion waits in open_edit_ and becomes part of that
    // gesture's entry.
    if (gesture.isEmpty()) {
        end_gesture();
        _record(std::move(change));
    } else {
        _open_gesture(label, gesture).insertions.push_back(std::move(change.steps.front()));
        emit historyChanged();
    }
    _announce(DocumentChange{false, added, {}, {}});
}

std::unordered_set<std::int64_t> SceneDocument::remove_subtrees(
    const std::unordered_set<std::int64_t>& ids,
    const std::function<QString(std::size_t count)>& label) {
    // The open recorder names its edits by row, and the removal is about to shift rows, so the
    // gesture is finished while they still match.
    end_gesture();
    const std::unordered_set<std::int64_t> doomed = descendants_of(*nodes_, ids);
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < nodes_->size(); ++row)
        if (doomed.contains((*nodes_)[row]->id)) rows.push_back(row);
    if (rows.empty()) return {};
    SceneChange change{label(rows.size()).toStdString(), {}, selection_ids(), {}};
    // The step needs the rows as they are before anything is removed; afterwards the same numbers
    // would name other nodes.
    change.steps.emplace_back(removal_step(*nodes_, std::move(rows)));
    apply_change(*nodes_, change);
    scene_->invalidate();
    _record(std::move(change));
    _announce(DocumentChange{true, {}, {}, {}});
    return doomed;
}

// ---------------------------------------------------------------------------------------------
// Edits in place
// ---------------------------------------------------------------------------------------------

std::vector<std::size_t> SceneDocument::rows_of(const NodeList& targets) const {
    // Nodes are matched by pointer, not by id, so a copy of a node is not found. The result is
    // increasing and free of duplicates whichever way it is gathered.
    std::vector<std::size_t> rows;
    const NodeList& list = *nodes_;
    if (targets.size() <= DIRECT_SCAN_TARGETS) {
        for (const NodePtr& target : targets) {
            const auto found = std::find(list.begin(), list.end(), target);
            if (found != list.end()) rows.push_back(static_cast<std::size_t>(found - list.begin()));
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    }
    // Targets in list order (the selection in table order) are found in one walk of both.
    std::size_t next = 0;
    // For a list A B C D, targets B, D are both met in one pass. Targets D, B match only D before
    // the list ends, so next stays at 1 of 2 and the set below takes over.
    for (std::size_t row = 0; row < list.size() && next < targets.size(); ++row)
        if (list[row] == targets[next]) {
            rows.push_back(row);
            ++next;
        }
    // Targets that are out of order, repeated or absent from the list end the walk early; the
    // partial result is then thrown away and the rows are gathered again.
    if (next == targets.size()) return rows;
    rows.clear();
    std::unordered_set<const Node*> wanted;
    wanted.reserve(targets.size());
    for (const NodePtr& target : targets) wanted.insert(target.get());
    for (std::size_t row = 0; row < list.size(); ++row)
        if (wanted.contains(list[row].get())) rows.push_back(row);
    return rows;
}

bool SceneDocument::edit(const NodeList& targets, const std::function<void(Node&)>& change,
                         EditKind kind, const QString& label, const QString& gesture) {
    const std::vector<std::size_t> rows = rows_of(targets);
    if (rows.empty()) return false;
    OpenEdit& open = _open_gesture(label, gesture);
    // The recorder runs the change on each node itself, so that finish can later make the undoable
    // edits from what it saw.
    for (std::size_t row : rows) open.recorder.edit(*nodes_, row, change);
    _refresh_scene(kind, rows);
    // An open gesture is already unsaved and undoable; a closed one announces itself on record.
    if (gesture.isEmpty())
        end_gesture();
    else
        emit historyChanged();
    const DocumentChange announced{false, {}, ids_at_rows(*nodes_, rows), kind};
    _follow_collapsed(announced);
    emit changed(announced);
    return true;
}

// Pass applied as true when the nodes already hold the change: it is then only recorded and
// announced, not carried out a second time.
void SceneDocument::apply(SceneChange change, EditKind kind, bool applied) {
    if (change.empty()) return;
    end_gesture();
    change.selection_before = selection_ids();
    if (!applied) apply_change(*nodes_, change);
    if (change.changes_structure()) {
        scene_->invalidate();
        _record(std::move(change));
        _announce(DocumentChange{true, {}, {}, {}});
        return;
    }
    std::vector<std::size_t> rows;
    for (const ChangeStep& step : change.steps)
        if (const auto* edits = std::get_if<FieldEdits>(&step)) {
            const std::vector<std::size_t> step_rows = edits->rows();
            rows.insert(rows.end(), step_rows.begin(), step_rows.end());
        }
    // Several steps may edit the same row. Steps with rows 2, 4 and 2, 7 give 2, 4, 7, so each row
    // is refreshed and announced once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    _refresh_scene(kind, rows);
    _record(std::move(change));
    const DocumentChange announced{false, {}, ids_at_rows(*nodes_, rows), kind};
    _follow_collapsed(announced);
    emit changed(announced);
}

SceneDocument::OpenEdit& SceneDocument::_open_gesture(const QString& label,
                                                      const QString& gesture) {
    // An unnamed edit never joins an open one, even another unnamed one; a named edit joins only
    // its own gesture.
    if (open_edit_ && (gesture.isEmpty() || open_edit_->gesture != gesture)) end_gesture();
    // Label and starting selection are taken from the call that opens the gesture; later calls
    // that join it do not alter them.
    if (!open_edit_) open_edit_ = OpenEdit{label, gesture, selection_ids(), {}};
    return *open_edit_;
}

void SceneDocument::end_gesture() {
    if (!open_edit_) return;
    // The gesture is moved out and cleared before recording, because _record emits historyChanged
    // and slots that ask can_redo or start a new edit must not find the old gesture still open.
    OpenEdit open = std::move(*open_edit_);
    open_edit_.reset();
    // Appends never move the rows the edits name, so the edits replay after them.
    SceneChange change{
        open.label.toStdString(), std::move(open.insertions), std::move(open.selection_before), {}};
    FieldEdits edits = open.recorder.finish(*nodes_);
    if (!edits.empty()) change.steps.emplace_back(std::move(edits));
    change.written_files = std::move(open.written_files);
    _record(std::move(change));
}

void SceneDocument::add_written_file(const std::filesystem::path& file, const QString& label,
                                     const QString& gesture) {
    // The file travels with the gesture into its history entry, from where undo and redo announce
    // it as moved_files.
    _open_gesture(label, gesture).written_files.push_back(file);
}

// The one place that decides what a kind of change asks of the scene.
void SceneDocument::_refresh_scene(EditKind kind, std::span<const std::size_t> rows) {
    // Only Pose looks at the rows, which is why the rate pause can leave them out. Placement makes
    // the scene recompute as a whole, and Text and Settings ask nothing of it.
    switch (kind) {
        case EditKind::Placement:
            scene_->invalidate();
            break;
        case EditKind::Pose:
            scene_->refresh_poses(rows);
            break;
        case EditKind::Look:
        case EditKind::Rates:
            scene_->touch();
            break;
        case EditKind::Text:
        case EditKind::Settings:
            break;
    }
}

void SceneDocument::_record(SceneChange change) {
    // The selection is read after the nodes have changed but before changed() is emitted, so what
    // observers select in reply is not in it yet.
    change.selection_after = selection_ids();
    // This has to be read before the change is moved into the history. An empty change does not
    // count as a fresh entry.
    last_entry_fresh_ = !change.empty();
    history_.push(std::move(change));
    emit historyChanged();
}

// ---------------------------------------------------------------------------------------------
// Rate pause
// ---------------------------------------------------------------------------------------------

std::size_t SceneDocument::pause_rates() {
    // Pausing twice would keep the zeros of the first pause as the rates to give back.
    if (!paused_rates_) {
        // The rates are taken from the nodes without a history entry, so pausing neither adds an
        // undo step nor marks the document as modified.
        paused_rates_ = take_rates(*nodes_);
        _refresh_scene(EditKind::Rates);
        emit changed(DocumentChange{false, {}, {}, EditKind::Rates});
    }
    return paused_rates_->size();
}

void SceneDocument::resume_rates() {
    if (!paused_rates_) return;
    give_back_rates(*nodes_, *paused_rates_);
    paused_rates_.reset();
    _refresh_scene(EditKind::Rates);
    emit changed(DocumentChange{false, {}, {}, EditKind::Rates});
}

// ---------------------------------------------------------------------------------------------
// Undo and redo
// ---------------------------------------------------------------------------------------------

bool SceneDocument::can_undo() const {
    // An open gesture can be undone although the history does not hold it yet, because undo
    // records it first.
    return open_edit_.has_value() || history_.can_undo();
}

bool SceneDocument::can_redo() const {
    // While a gesture is open there is nothing to redo: redo would first record the gesture as a
    // new entry.
    return !open_edit_ && history_.can_redo();
}

QString SceneDocument::undo_text() const {
    const std::string label = open_edit_ ? open_edit_->label.toStdString() : history_.undo_label();
    return can_undo() ? "Undo " + QString::fromStdString(label) : QString("Undo");
}

QString SceneDocument::redo_text() const {
    return can_redo() ? "Redo " + QString::fromStdString(history_.redo_label()) : QString("Redo");
}

bool SceneDocument::undo() {
    // Closing the gesture makes it the newest entry, so an undo in the middle of a drag takes back
    // the whole drag.
    end_gesture();
    // The current selection is handed over only if the newest entry was recorded with no undo,
    // redo or new scene since.
    const SceneChange* change =
        history_.undo(*nodes_, last_entry_fresh_ ? std::optional(selection_ids()) : std::nullopt);
    last_entry_fresh_ = false;
    if (change == nullptr) return false;
    _apply_history_step(*change, change->selection_before);
    return true;
}

bool SceneDocument::redo() {
    end_gesture();
    const SceneChange* change = history_.redo(*nodes_);
    last_entry_fresh_ = false;
    if (change == nullptr) return false;
    _apply_history_step(*change, change->selection_after);
    return true;
}

// Undo and redo may touch any field, so the scene recomputes as for a placement edit.
void SceneDocument::_apply_history_step(const SceneChange& change,
                                        const std::vector<std::int64_t>& select) {
    scene_->invalidate();
    // The kind stays unset, which observers read as a change that may have touched any field:
    // _follow_collapsed and MapLegend both act on it.
    DocumentChange announced;
    if (change.changes_structure()) {
        announced.structure = true;
    } else {
        for (const ChangeStep& step : change.steps)
            if (const auto* edits = std::get_if<FieldEdits>(&step)) {
                const std::vector<std::int64_t> ids = ids_at_rows(*nodes_, edits->rows());
                announced.ids.insert(announced.ids.end(), ids.begin(), ids.end());
            }
    }
    announced.moved_files = change.written_files;
    _announce(announced);
    // Selecting comes after the announcement, so observers have already taken in the restored
    // nodes when the selection names them.
    if (selection_ != nullptr) selection_->select(select, SelectMode::Replace);
    emit historyChanged();
}

// ---------------------------------------------------------------------------------------------
// Animation
// ---------------------------------------------------------------------------------------------

void SceneDocument::set_animated(std::optional<std::vector<std::int64_t>> bound,
                                 std::optional<std::vector<std::int64_t>> moved) {
    animated_bound_ = bound.value_or(std::vector<std::int64_t>{});
    animated_roots_.clear();
    // Without bound ids there is no animation, so the moved ids are ignored and both sets end up
    // empty.
    if (!animated_bound_.empty() && moved) animated_roots_.insert(moved->begin(), moved->end());
    _update_animated();
}

void SceneDocument::_update_animated() {
    AnimatedNodes next{.revision = animated_.revision};
    if (!animated_bound_.empty()) {
        // Moving a node also moves what hangs below it, and whatever moves must be redrawn. With 5
        // bound and moved, and 6 below it, both sets include 6.
        next.moved = descendants_of(*nodes_, animated_roots_);
        next.drawn.insert(animated_bound_.begin(), animated_bound_.end());
        next.drawn.insert(next.moved.begin(), next.moved.end());
    }
    // Equal sets keep their revision, so the cached rows stay valid and views are not told to
    // start over.
    if (next.drawn == animated_.drawn && next.moved == animated_.moved) return;
    ++next.revision;
    animated_ = std::move(next);
    emit animatedChanged();
}

void SceneDocument::notify_frame() {
    emit frameWritten();
}

void SceneDocument::_announce(const DocumentChange& change) {
    // A changed tree can put other nodes below the animated roots, so the sets are brought up to
    // date before observers hear of the change.
    if ((change.structure || !change.appended.empty()) && !animated_bound_.empty())
        _update_animated();
    _follow_collapsed(change);
    emit changed(change);
}

// ---------------------------------------------------------------------------------------------
// Collapsed subtrees
// ---------------------------------------------------------------------------------------------

void SceneDocument::_follow_collapsed(const DocumentChange& change) {
    // Collapsed marks depend on how records hang together. A Text or Look edit cannot alter that
    // and returns early, while an unset kind has to be taken as one that might.
    const bool moves_records = change.structure || !change.appended.empty() || !change.kind ||
                               *change.kind == EditKind::Placement;
    if (!moves_records) return;
    if (collapsed_.empty() && change.kind && !change.structure) {
        // With nothing collapsed a mark can only arrive on records: copies appended from a
        // collapsed scene. Placement edits bring none, so the scene is not walked for them.
        for (const NodePtr& node : change.appended) node->under_collapsed = false;
        return;
    }
    // The refresh may find every mark as it was; comparing revisions keeps collapsedChanged for
    // real differences.
    const std::uint64_t before = collapsed_.revision();
    collapsed_.refresh(*nodes_);
    if (collapsed_.revision() == before) return;
    // Structural and placement changes have invalidated the scene already.
    emit collapsedChanged();
}

void SceneDocument::_collapsed_changed() {
    // Collapsing hides nodes without moving them, so the scene is touched rather than invalidated.
    scene_->touch();
    emit collapsedChanged();
}

std::size_t SceneDocument::collapse(std::span<const std::int64_t> ids) {
    const std::size_t count = collapsed_.collapse(*nodes_, ids);
    if (count > 0) _collapsed_changed();
    return count;
}

std::size_t SceneDocument::expand(std::span<const std::int64_t> ids) {
    const std::size_t count = collapsed_.expand(*nodes_, ids);
    if (count > 0) _collapsed_changed();
    return count;
}

std::size_t SceneDocument::expand_all() {
    const std::size_t count = collapsed_.expand_all(*nodes_);
    if (count > 0) _collapsed_changed();
    return count;
}

void SceneDocument::collapse_to_depth(std::int64_t depth) {
    collapsed_.collapse_to_depth(*nodes_, depth);
    // Announced on each call, whether or not a mark changed, since no count is at hand here as in
    // collapse and expand.
    _collapsed_changed();
}

bool SceneDocument::collapse_if_large() {
    if (nodes_->size() < COLLAPSE_ON_OPEN_NODES) return false;
    collapse_to_depth(COLLAPSE_ON_OPEN_DEPTH);
    // Even a scene large enough to be collapsed gives false when nothing ended up hidden, so true
    // means that some nodes are out of view.
    return collapsed_.hidden_count() > 0;
}

bool SceneDocument::is_modified() const {
    return open_edit_.has_value() || !history_.is_clean();
}

void SceneDocument::mark_saved() {
    // The gesture has to be in the history before the clean mark is set; recorded afterwards, it
    // would make the document just saved count as modified again.
    end_gesture();
    history_.mark_clean();
    emit historyChanged();
}

}  // namespace solvane
