/*
 * Exports small built scenes to real files in temporary folders and checks both the results and
 * what is left behind when an export fails. The parameterised tests run the same steps for glb,
 * gltf, obj, stl and ply: a write that fails part way, a locked folder, a missing folder, a cancel
 * at several points, and the progress reports. The remaining tests cover the choice of format from
 * the file name, the replacing of an earlier file, and that export_scene gives the same bytes as
 * collect_export_model followed by write_export.
 */
#include "core/export/scene_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "export_scenes.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

using test::TempDir;
using ::testing::ElementsAre;
namespace fs = std::filesystem;

TEST(SceneFormat, FollowsTheExtensionInAnyCase) {
    const struct {
        const char* file;
        // The last extension decides, so a.glb.txt has no format, and a bare glb has no extension
        // to go by.
        std::optional<SceneFormat> format;
    } cases[] = {
        {"a.glb", SceneFormat::Glb}, {"a.GLTF", SceneFormat::Gltf}, {"a.Obj", SceneFormat::Obj},
        {"a.stl", SceneFormat::Stl}, {"a.ply", SceneFormat::Ply},   {"a.fbx", std::nullopt},
        {"glb", std::nullopt},       {"a.glb.txt", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(scene_format_for(c.file), c.format);
    }
}

TEST(SceneExport, AnUnknownExtensionIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    Scene scene = test::scene_of(test::solid_nodes());
    const fs::path file = dir / "scene.fbx";
    try {
        (void)export_scene(scene, file, test::solid_inputs());
        FAIL() << "an unknown format was exported";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot export '" + file.string() +
                      "': the format of '.fbx' is not known; use one of .glb .gltf .obj .stl .ply");
    }
    // The refusal must come before a temporary or partial file is created, so the folder stays
    // empty.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

struct Target {
    const char* name;
    const char* file;
};
class SceneExportFault : public ::testing::TestWithParam<Target> {};

// The last argument turns the parameter's name into the test's suffix, so a failure reads as glb
// or obj instead of an index.
INSTANTIATE_TEST_SUITE_P(Formats, SceneExportFault,
                         ::testing::Values(Target{"glb", "scene.glb"}, Target{"gltf", "scene.gltf"},
                                           Target{"obj", "scene.obj"}, Target{"stl", "scene.stl"},
                                           Target{"ply", "scene.ply"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SceneExportFault, AFullDiskKeepsTheEarlierFileAndLeavesNoOther) {
    TempDir dir;
    Scene scene = test::scene_of(test::rich_nodes());
    // The earlier text is put in place first, so that there is something to lose if the export
    // wrote straight over its target.
    const fs::path file = dir.write(GetParam().file, "the earlier export");
    test::expect_failed_write_keeps_file(
        file, 2048, [&] { (void)export_scene(scene, file, test::rich_inputs()); });
}

TEST_P(SceneExportFault, AFolderThatIsNotWritableFailsNamingTheFile) {
    TempDir dir;
    fs::create_directory(dir / "locked");
    Scene scene = test::scene_of(test::solid_nodes());
    const fs::path file = dir / "locked" / GetParam().file;
    // Declared after dir, so it is destroyed before the temporary folder is.
    const test::ReadOnlyFolder read_only(dir / "locked");
    // Permission bits do not hold back root, for one, so the failure under test could not happen
    // there.
    if (read_only.writable()) GTEST_SKIP() << "cannot make a folder read-only here";
    try {
        (void)export_scene(scene, file, test::solid_inputs());
        FAIL() << "an export into a read-only folder succeeded";
    } catch (const Error& e) {
        const std::string message = e.what();
        // The match stops at "/scene" because the file named need not carry the requested
        // extension: an obj export may fail first on scene.mtl.
        EXPECT_TRUE(message.starts_with("Cannot write '" + (dir / "locked").string() + "/scene"))
            << message;
        EXPECT_THAT(message, ::testing::AnyOf(::testing::EndsWith("Permission denied"),
                                              ::testing::EndsWith("Operation not permitted")));
    }
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
}

TEST_P(SceneExportFault, AMissingFolderFailsNamingTheFile) {
    TempDir dir;
    Scene scene = test::scene_of(test::solid_nodes());
    const fs::path file = dir / "missing" / GetParam().file;
    try {
        (void)export_scene(scene, file, test::solid_inputs());
        FAIL() << "an export into a missing folder succeeded";
    } catch (const Error& e) {
        // For obj the material file is the first that cannot be opened, so the message names
        // scene.mtl and not the scene.obj that was asked for.
        EXPECT_EQ(std::string(e.what()), "Cannot write '" +
                                             (fs::path(GetParam().file).extension() == ".obj"
                                                  ? (dir / "missing" / "scene.mtl").string()
                                                  : file.string()) +
                                             "': No such file or directory");
    }
    // The export must not create the missing folder on its own.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_P(SceneExportFault, CancelLeavesNothingWhereverItComes) {
    NodeList nodes = {test::make_node(1, 0, {}, NODE_TYPE_WORLD)};
    // Lays the glyphs on a grid 100 wide with a spacing of 3: i = 250 lands at x 150, y 6, with
    // red 150. Ids start at 10 to stay clear of the world node's id 1. The large count gives the
    // export enough work to be stopped part way.
    for (int i = 0; i < 20000; ++i)
        nodes.push_back(test::glyph(10 + i, 0, {i % 100 * 3.0, i / 100 * 3.0, 0}, GEO_CUBE,
                                    {i % 7 * 30, 90, 90, 255}));
    Scene scene = test::scene_of(std::move(nodes));
    // A stop at 0.0 refuses the very first report, since no progress is below 0. The later values
    // let the export run on and stop it with part of the work done.
    for (double stop_at : {0.0, 0.2, 0.5, 0.9}) {
        SCOPED_TRACE(stop_at);
        TempDir dir;
        const fs::path file = dir / GetParam().file;
        std::vector<double> seen;
        const ExportOutcome outcome = export_scene(scene, file, {}, [&](double done) {
            seen.push_back(done);
            return done < stop_at;
        });
        EXPECT_EQ(outcome, ExportOutcome::Cancelled);
        EXPECT_TRUE(fs::is_empty(dir.path()));
        ASSERT_FALSE(seen.empty());
        // The report that was refused had reached stop_at, so a lower last value would mean that
        // progress fell back after it.
        EXPECT_GE(seen.back(), stop_at);
    }
}

TEST_P(SceneExportFault, ProgressRisesToTheEndOfAWrittenFile) {
    TempDir dir;
    NodeList nodes = {test::make_node(1, 0, {}, NODE_TYPE_WORLD)};
    for (int i = 0; i < 10000; ++i)
        nodes.push_back(test::glyph(10 + i, 0, {i * 3.0, 0, 0}, GEO_TETRA));
    Scene scene = test::scene_of(std::move(nodes));
    std::vector<double> seen;
    const fs::path file = dir / GetParam().file;
    ASSERT_EQ(export_scene(scene, file, {},
                           [&](double done) {
                               seen.push_back(done);
                               return true;
                           }),
              ExportOutcome::Written);
    EXPECT_TRUE(fs::exists(file));
    // Fewer reports would show no step between start and end. This also makes sure that front and
    // back below have something to read.
    ASSERT_GE(seen.size(), 3u);
    // Equal neighbours pass, so a report may repeat a value but must not go back.
    EXPECT_TRUE(std::ranges::is_sorted(seen));
    EXPECT_GE(seen.front(), 0.0);
    EXPECT_EQ(seen.back(), 1.0);
}

TEST(SceneExport, AModelCollectedBeforehandWritesTheSameFile) {
    TempDir dir;
    Scene scene = test::scene_of(test::rich_nodes());
    const ExportInputs inputs = test::rich_inputs();
    // Both ways write the same file name in separate folders. An obj refers to its material file
    // by name, so different names would make the bytes differ for no real reason.
    fs::create_directories(dir / "whole");
    fs::create_directories(dir / "split");
    for (const char* name : {"a.glb", "a.obj", "a.ply"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(export_scene(scene, dir / "whole" / name, inputs), ExportOutcome::Written);
        const auto model = collect_export_model(scene, inputs);
        // An empty model must end the test before it is dereferenced below.
        ASSERT_TRUE(model);
        ASSERT_EQ(write_export(*model, dir / "split" / name, inputs.textures),
                  ExportOutcome::Written);
        EXPECT_EQ(test::read_file(dir / "split" / name), test::read_file(dir / "whole" / name));
        // This folder does not exist, yet the outcome is Cancelled and not an error: the first
        // progress report must be answered before a missing folder can make the write fail.
        EXPECT_EQ(write_export(*model, dir / "cancelled" / name, inputs.textures,
                               [](double) { return false; }),
                  ExportOutcome::Cancelled);
    }
    EXPECT_FALSE(fs::exists(dir / "cancelled"));
}

TEST(SceneExport, AnEarlierFileIsReplacedWhole) {
    TempDir dir;
    // The old content is a long run of one letter, so a new file laid over it without cutting off
    // the rest would still contain xxxx.
    const fs::path file = dir.write("scene.stl", std::string(100000, 'x'));
    Scene scene = test::scene_of(test::solid_nodes());
    ASSERT_EQ(export_scene(scene, file, test::solid_inputs()), ExportOutcome::Written);
    EXPECT_EQ(test::read_file(file).find("xxxx"), std::string::npos);
    // Also shows that no temporary file stays beside the finished one.
    EXPECT_THAT(test::file_names_in(dir.path()), ElementsAre("scene.stl"));
}

}  // namespace
}  // namespace solvane
