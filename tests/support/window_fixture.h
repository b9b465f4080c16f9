#pragma once
// The real window in a private folder, and what its tests read back from it.

#include <gtest/gtest.h>

#include <QAction>
#include <QStatusBar>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "core/spatial/scene.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/window/file_commands.h"
#include "gl/window/main_window.h"
#include "support/temp_dir.h"

namespace solvane::test {

using std::filesystem::path;

constexpr const char* HEADER =
    "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,scale_x,scale_y,scale_z,"
    "color_r,color_g,color_b,color_a,geometry,topo,translate_rate_x,rotate_rate_z,rotate_x,rotate_"
    "y,"
    "rotate_z,hide\n";

// A World row and three glyphs; glyph 3 spins.
const std::string SCENE = std::string(HEADER) +
                          "1,0,0,0,0,0,0,1,1,1,20,20,30,255,3,0,0,0,0,0,0,0\n"
                          "2,5,0,0,0,0,0,1,1,1,255,0,0,255,3,0,0,0,0,0,0,0\n"
                          "3,5,2,1,5,0,0,1,1,1,0,255,0,255,7,0,0,12.5,0,0,0,0\n"
                          "4,5,0,0,-5,0,0,1,1,1,0,0,255,255,1,0,0.5,0,0,0,0,0\n";

// The scene above without its rates, for a window that is shown: shown, it animates rates, and
// rate animation is not an edit.
inline std::string still_scene() {
    std::string scene = SCENE;
    for (const std::string rate : {",12.5,", ",0.5,"})
        scene.replace(scene.find(rate), rate.size(), ",0,");
    return scene;
}

// The scene with one more column: `glyph_value` on glyph 2's row, 0 on the others.
inline std::string with_column(const std::string& scene, const std::string& name,
                               const std::string& glyph_value) {
    std::string out;
    std::size_t start = 0;
    for (int row = 0; start < scene.size(); ++row) {
        const std::size_t end = scene.find('\n', start);
        out += scene.substr(start, end - start) +
               (row == 0                             ? "," + name
                : scene.compare(start, 2, "2,") == 0 ? "," + glyph_value
                                                     : ",0") +
               "\n";
        start = end + 1;
    }
    return out;
}

// A real window in a temporary folder, with the small scene above to open.
class WindowTest : public ::testing::Test {
  protected:
    // "scene_node.csv" is written the way the application writes scenes, with its tag file,
    // so that it reads back equal after a save; other names get the text as it stands.
    path write_scene(const std::string& name = "scene_node.csv", const std::string& csv = SCENE) {
        if (name != "scene_node.csv") return dir.write(name, csv);
        std::filesystem::create_directories(dir / "seed");
        const NodeList nodes = load_node_csv(dir.write("seed/seed.csv", csv));
        nodes[1]->text = "red one";
        save_node_csv(nodes, dir / name);
        save_tag_csv(nodes, dir / "scene_tag.csv");
        return dir / name;
    }
    bool open(const path& file) {
        return window.units().files->_load_csv_path(QString::fromStdString(file.string()));
    }
    bool merge(const path& file) {
        return window.units().files->_merge_csv_path(QString::fromStdString(file.string()));
    }
    std::string status() const { return window.statusBar()->currentMessage().toStdString(); }
    QAction* action(const QString& text) const {
        for (QAction* a : window.findChildren<QAction*>())
            if (a->text() == text) return a;
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }
    template <class Widget>
    Widget* widget(const QString& text) const {
        for (Widget* w : window.findChildren<Widget*>())
            if (w->text() == text) return w;
        ADD_FAILURE() << "no widget " << text.toStdString();
        return nullptr;
    }
    std::set<path> files() const {
        std::set<path> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.is_regular_file()) found.insert(entry.path().filename());
        return found;
    }
    // In ascending id order; the window keeps them in the table's display order.
    std::vector<std::int64_t> selected_ids() const {
        std::vector<std::int64_t> ids;
        for (const NodePtr& node : window.selection().nodes()) ids.push_back(node->id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Moves a file's modification time by `seconds` from what it is now.
    void shift_mtime(const path& file, int seconds) {
        std::filesystem::last_write_time(
            file, std::filesystem::last_write_time(file) + std::chrono::seconds(seconds));
    }

    TempDir dir;
    // Answers the window's colour dialogs; a test sets it before it opens one.
    CommandContext::ColorPicker pick_color = [](const QColor&, const QString&, bool) {
        ADD_FAILURE() << "a colour dialog opened that the test does not answer";
        return QColor();
    };
    // Quick saves and the media folder go to "app" in the private folder.
    MainWindow window{WindowSettings{
        .app_dir = dir / "app",
        .pick_color = [this](const QColor& initial, const QString& title, bool with_alpha) {
            return pick_color(initial, title, with_alpha);
        }}};
};

}  // namespace solvane::test
