/*
 * Loads and clears the viewport's texture folder from a menu, a button or the app's own media
 * folder, and chooses which video textures are heard. The viewport holds the textures and the
 * audio solo, and a load, a clear or a drop ends by refilling the track combo from it. Two sources
 * drive the solo, the combo and the node selection, and _audio_follow_selection decides which one
 * counts. build_controls has to run before textures are loaded or cleared here, since both write
 * to its label.
 */
#include "gl/window/media_commands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <set>
#include <utility>

#include "gl/common/command_context.h"
#include "gl/common/qt_paths.h"
#include "gl/common/text_lines.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"

namespace solvane {

namespace {

// The folder's own name, also for a path given with a trailing separator.
QString folder_name(const std::filesystem::path& folder) {
    // A path such as "a/b/" has an empty filename, so its parent path "a/b" is taken first and
    // gives "b".
    const std::filesystem::path trimmed = folder.has_filename() ? folder : folder.parent_path();
    return to_qstring(trimmed.filename());
}

}  // namespace

MediaCommands::MediaCommands(Viewport* viewport, Selection& selection,
                             const CommandContext& context, std::filesystem::path app_dir,
                             QObject* parent)
    : QObject(parent),
      viewport_(viewport),
      selection_(selection),
      context_(context),
      app_dir_(std::move(app_dir)) {
    connect(viewport_, &Viewport::glInitialized, this,
            context_.guard("default media", [this] { _load_default_media(); }));
    connect(&selection_, &Selection::changed, this,
            context_.guard("audio solo", [this] { _update_selection_audio_solo(); }));
    connect(viewport_, &Viewport::texturesDropped, this, context_.guard("textures", [this] {
        _show_texture_count();
        _refresh_audio_combo();
    }));
}

void MediaCommands::build_menu(QMenu* textures) {
    context_.add_action(
        textures, "Set Texture &Folder…", [this] { _browse_texture_folder(); }, {},
        lines({"Load images from a folder in alphanumeric order.",
               "Texture ID 1 = first file, 2 = second, etc."}));
    context_.add_action(
        textures, "&Clear Textures", [this] { _clear_textures(); }, {},
        "Unload all textures and return to solid-color rendering.");
}

QWidget* MediaCommands::build_controls() {
    auto* controls = new QWidget;
    auto* layout = new QVBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* row = new QHBoxLayout;
    texture_label_ = new QLabel("No textures loaded", controls);
    // It names a folder: markup in the name must show as its characters.
    texture_label_->setTextFormat(Qt::PlainText);
    texture_label_->setWordWrap(true);
    auto* browse = new QPushButton("…", controls);
    browse->setFixedWidth(28);
    browse->setToolTip("Set texture folder (Textures menu)");
    connect(browse, &QPushButton::clicked, this,
            context_.guard("texture folder", [this] { _browse_texture_folder(); }));
    row->addWidget(texture_label_, 1);
    row->addWidget(browse);
    layout->addLayout(row);

    audio_combo_ = new QComboBox(controls);
    audio_combo_->setEnabled(false);
    connect(audio_combo_, &QComboBox::currentIndexChanged, this,
            context_.guard("audio track", [this](int index) { _on_audio_choice(index); }));
    layout->addWidget(audio_combo_);

    solo_box_ = new QCheckBox("Solo Audio to Selection", controls);
    solo_box_->setEnabled(false);
    solo_box_->setToolTip(
        lines({"When checked, only video textures on currently selected nodes play",
               "audio -- select several video-textured nodes to hear all of them at",
               "once, or deselect to mute. Overrides the dropdown above while checked."}));
    connect(solo_box_, &QCheckBox::toggled, this, context_.guard("audio solo", [this](bool on) {
        _on_audio_follow_selection_toggled(on);
    }));
    layout->addWidget(solo_box_);
    _refresh_audio_combo();
    return controls;
}

// ---------------------------------------------------------------------------------------------
// Texture folder
// ---------------------------------------------------------------------------------------------

void MediaCommands::_browse_texture_folder() {
    const auto& current = viewport_->texture_folder();
    const QString start = current ? to_qstring(*current) : QDir::homePath();
    const QString folder =
        QFileDialog::getExistingDirectory(context_.dialog_parent(), "Select Texture Folder", start);
    // A cancelled dialog gives an empty string and leaves the loaded textures as they are.
    if (!folder.isEmpty()) (void)_apply_texture_folder(folder.toStdString());
}

std::optional<int> MediaCommands::_apply_texture_folder(const std::filesystem::path& folder,
                                                        bool silent) {
    std::optional<int> total;
    try {
        total = viewport_->load_texture_folder(folder);
        _show_texture_count();
        const QString note = QString::fromStdString(viewport_->media().budget_note());
        // Silent drops just the success message; the failure text below is shown either way.
        if (!silent)
            context_.show(
                QString("Loaded %1 texture(s) from %2").arg(*total).arg(to_qstring(folder)) +
                (note.isEmpty() ? QString() : " | " + note));
    } catch (const std::exception& e) {
        // A call after the load may be what threw, with the total already set; it is cleared so
        // that a reported failure returns nothing.
        total.reset();
        texture_label_->setText("Texture load failed");
        context_.show(QString("Texture error: %1").arg(QString::fromUtf8(e.what())));
    }
    _refresh_audio_combo();
    return total;
}

void MediaCommands::_show_texture_count() {
    const auto& folder = viewport_->texture_folder();
    if (!folder || texture_label_ == nullptr) return;
    const int total = viewport_->texture_count();
    const QString name = folder_name(*folder);
    // The name is filled in last, so a "%1" inside it stays as text.
    texture_label_->setText(total != 0 ? QString("%1 texture(s) from %2/").arg(total).arg(name)
                                       : QString("0 textures found in %1/").arg(name));
}

void MediaCommands::_clear_textures() {
    viewport_->clear_textures();
    texture_label_->setText("No textures loaded");
    context_.show("Textures cleared.");
    _refresh_audio_combo();
}

void MediaCommands::_load_default_media() {
    if (viewport_->texture_folder()) return;
    const std::filesystem::path media = app_dir_ / "media";
    // With an error code, a folder that is missing or cannot be read gives false instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(media, ec)) return;
    // Tests whether loading succeeded, not the count: a returned 0 still passes and shows "Loaded
    // 0 texture(s)".
    if (_apply_texture_folder(media, true))
        context_.show(
            QString("Loaded %1 texture(s) from app media/ folder").arg(viewport_->texture_count()));
}

// ---------------------------------------------------------------------------------------------
// Audio tracks
// ---------------------------------------------------------------------------------------------

void MediaCommands::_refresh_audio_combo() {
    if (audio_combo_ == nullptr) return;
    {
        // Clearing and refilling moves the index to -1 and then to 0; blocked, neither step
        // reaches _on_audio_choice as if the user had picked it.
        const QSignalBlocker blocked(audio_combo_);
        audio_combo_->clear();
        audio_combo_->addItem("All Audio Tracks");
        for (const AudioTrack& track : viewport_->list_audio_tracks())
            audio_combo_->addItem(QString("Only: %1").arg(QString::fromStdString(track.name)),
                                  QVariant::fromValue<qint64>(track.texture_id));
        audio_combo_->setCurrentIndex(0);
    }
    _enable_audio_controls();
    // The textures may have changed under an unchanged selection, so the solo set is worked out
    // again.
    if (_audio_follow_selection) _update_selection_audio_solo();
}

void MediaCommands::_enable_audio_controls() {
    // The "All Audio Tracks" entry is not a track. With one track the combo holds 2 entries and
    // stays disabled, while the solo box is enabled; with two it holds 3 and is enabled too,
    // unless the selection is being followed.
    const int tracks = audio_combo_->count() - 1;
    audio_combo_->setEnabled(tracks > 1 && !_audio_follow_selection);
    solo_box_->setEnabled(tracks > 0);
}

void MediaCommands::_on_audio_choice(int index) {
    if (_audio_follow_selection || index < 0) return;
    // The "All Audio Tracks" entry was added without data, so its id is invalid and the solo is
    // lifted with nullopt.
    const QVariant id = audio_combo_->itemData(index);
    if (id.isValid())
        viewport_->set_audio_solo(std::set<std::int64_t>{id.value<qint64>()});
    else
        viewport_->set_audio_solo(std::nullopt);
}

void MediaCommands::_on_audio_follow_selection_toggled(bool on) {
    // Set before the calls below, which read it: _on_audio_choice would return early if the flag
    // were still on.
    _audio_follow_selection = on;
    _enable_audio_controls();
    // Switching off goes back to the combo's entry, which was kept while the combo was disabled.
    if (on)
        _update_selection_audio_solo();
    else
        _on_audio_choice(audio_combo_->currentIndex());
}

void MediaCommands::_update_selection_audio_solo() {
    if (!_audio_follow_selection) return;
    // Nodes sharing a texture add its id once: nodes with textures 7, 7 and 0, where 7 is a video,
    // give {7}. With no video selected the empty set is still passed on, which mutes them, whereas
    // nullopt stands for all tracks.
    std::set<std::int64_t> videos;
    for (const NodePtr& node : selection_.nodes())
        if (node->texture_id != 0 && viewport_->is_video_texture(node->texture_id))
            videos.insert(node->texture_id);
    viewport_->set_audio_solo(std::move(videos));
}

}  // namespace solvane
