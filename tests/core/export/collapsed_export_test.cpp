// A 3D export holds what the view draws: a collapsed subtree is left out, Show Hidden or not.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "core/export/scene_export.h"
#include "core/mapping/collapsed_subtrees.h"
#include "export_scenes.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

// The file is parsed as JSON, so callers pass a .gltf path. Nodes without a name are skipped, and
// the outcome is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::set<std::string> exported_names(Scene& scene, const std::filesystem::path& file,
                                     const ExportInputs& inputs) {
    EXPECT_EQ(export_scene(scene, file, inputs), ExportOutcome::Written);
    std::set<std::string> names;
    const nlohmann::json doc = nlohmann::json::parse(test::read_file(file));
    for (const nlohmann::json& node : doc["nodes"])
        if (node.contains("name")) names.insert(node["name"]);
    return names;
}

TEST(CollapsedExport, ACollapsedSubtreeIsLeftOutWhateverShowHiddenSays) {
    test::TempDir dir;
    NodeList nodes = test::solid_nodes();  // 11 hangs below 10
    CollapsedSubtrees collapsed;
    ASSERT_EQ(collapsed.collapse(nodes, std::vector<std::int64_t>{10}), 1u);
    Scene scene = test::scene_of(std::move(nodes));
    // Both rounds write the same file, so the second reads what its own export put over the first.
    // Glyph 10 is the collapsed node itself and stays; its child 11 goes.
    for (const bool show_hidden : {false, true}) {
        SCOPED_TRACE(show_hidden);
        ExportInputs inputs = test::solid_inputs();
        inputs.show_hidden = show_hidden;
        const std::set<std::string> names = exported_names(scene, dir / "collapsed.gltf", inputs);
        EXPECT_TRUE(names.contains("10"));
        EXPECT_FALSE(names.contains("11"));
        EXPECT_TRUE(names.contains("2"));
    }
    // Collapsing came before the scene was built; expanding edits the nodes the scene already
    // holds, so touch follows before the next export.
    collapsed.expand_all(scene.nodes());
    scene.touch();
    EXPECT_TRUE(exported_names(scene, dir / "expanded.gltf", test::solid_inputs()).contains("11"));
}

}  // namespace
}  // namespace solvane
