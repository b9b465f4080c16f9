#pragma once

#include <QObject>
#include <filesystem>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QWidget;

namespace solvane {

class CommandContext;
class Selection;
class Viewport;

// The texture folder and the sound of video textures: the Textures menu, the texture row of the
// Display group with its "…" button, the audio-track combo and "Solo Audio to Selection".
class MediaCommands : public QObject {
    Q_OBJECT

  public:
    MediaCommands(Viewport* viewport, Selection& selection, const CommandContext& context,
                  std::filesystem::path app_dir, QObject* parent = nullptr);

    void build_menu(QMenu* textures);
    // The texture row, the audio-track combo and the solo check box, one under the other.
    [[nodiscard]] QWidget* build_controls();

    // Loads the folder as the texture folder and says so unless silent; the total number of
    // textures, or nothing when loading failed (shown in the label and the status bar).
    std::optional<int> _apply_texture_folder(const std::filesystem::path& folder,
                                             bool silent = false);
    void _clear_textures();
    // The "media" folder beside the application, once the view can hold textures; a folder
    // loaded already (with a scene) is kept.
    void _load_default_media();
    void _refresh_audio_combo();
    // The texture row's count, as the view holds it now.
    void _show_texture_count();
    // While "Solo Audio to Selection" is on: only the videos of the selected nodes are heard.
    void _update_selection_audio_solo();

    [[nodiscard]] QLabel* texture_label() const { return texture_label_; }
    [[nodiscard]] QComboBox* audio_combo() const { return audio_combo_; }
    [[nodiscard]] QCheckBox* solo_box() const { return solo_box_; }

  private:
    void _browse_texture_folder();
    void _on_audio_choice(int index);
    void _on_audio_follow_selection_toggled(bool on);
    void _enable_audio_controls();

    Viewport* viewport_;
    Selection& selection_;
    const CommandContext& context_;
    std::filesystem::path app_dir_;
    bool _audio_follow_selection = false;

    QLabel* texture_label_ = nullptr;
    QComboBox* audio_combo_ = nullptr;
    QCheckBox* solo_box_ = nullptr;
};

}  // namespace solvane
