// The export switches of the command line, run as the real executable: usage errors first, then
// what a headless export and an image with its own camera and background write.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/gltf_validator.h"
#include "support/solvane_process.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

using ProcessResult = test::SolvaneResult;
using test::Display;
using test::have_display;
using test::q;

TEST(ExportCli, UsageErrorsExitWithTwo) {
    struct Case {
        QStringList args;
        std::string error;
    };
    // Several values sit right at a limit: a camera distance of 0 is refused because it must be
    // above 0, view 0 because views count from 1, and 16385 because it is one past the largest
    // side. The six-part camera has the right number of fields but a last one that is not a
    // number.
    const std::vector<Case> cases{
        {{"--screenshot", "x.png", "--camera", "10,20"},
         "argument --camera: expected AZ,EL,DIST or AZ,EL,DIST,TX,TY,TZ numbers with a distance "
         "above 0, got '10,20'"},
        {{"--screenshot", "x.png", "--camera=10,20,0"},
         "argument --camera: expected AZ,EL,DIST or AZ,EL,DIST,TX,TY,TZ numbers with a distance "
         "above 0, got '10,20,0'"},
        {{"--screenshot", "x.png", "--camera", "1,2,3,4,5,x"},
         "argument --camera: expected AZ,EL,DIST or AZ,EL,DIST,TX,TY,TZ numbers with a distance "
         "above 0, got '1,2,3,4,5,x'"},
        {{"--camera", "1,2,3"}, "argument --camera: needs --screenshot"},
        {{"--no-grid"}, "argument --no-grid: needs --screenshot"},
        {{"--transparent"}, "argument --transparent: needs --screenshot"},
        {{"--screenshot", "x.png", "--view", "0"},
         "argument --view: expected a view number from 1, got '0'"},
        {{"--screenshot", "x.png", "--view", "2", "--camera", "1,2,3"},
         "argument --view: not allowed with argument --camera"},
        {{"--screenshot", "x.png", "--scale-text", "-1"},
         "argument --scale-text: expected a number above 0, got '-1'"},
        {{"--screenshot", "x.png", "--dpi", "lots"},
         "argument --dpi: expected a number above 0, got 'lots'"},
        {{"--screenshot", "x.png", "--size", "16385x100"},
         "argument --size: expected WIDTHxHEIGHT with sides from 1 to 16384, got '16385x100'"},
        {{"--demo", "--export", "scene.fbx"},
         "argument --export: expected a file ending in .glb .gltf .obj .stl .ply, got "
         "'scene.fbx'"},
        {{"--export", "scene.glb"}, "argument --export: needs a scene to export (csv or --demo)"},
        {{"--demo", "--export", "scene.glb", "--screenshot", "x.png"},
         "argument --export: not allowed with argument --screenshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Running without a display shows that arguments are judged before one is needed;
        // otherwise the exit code would be 1.
        const ProcessResult result = test::run_solvane(c.args, Display::None);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_TRUE(result.err.ends_with("solvane: error: " + c.error + "\n")) << result.err;
    }
}

TEST(ExportCli, HeadlessExportPassesTheValidator) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    for (const char* name : {"demo.glb", "demo.gltf", "demo.obj", "demo.stl", "demo.ply"}) {
        SCOPED_TRACE(name);
        const ProcessResult result = test::run_solvane({"--demo", "--export", q(dir / name)});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        // The limit only rules out empty or stub files; it does not check the content.
        EXPECT_GT(fs::file_size(dir / name), 1000u);
    }
    // The glTF files get a loop of their own so that a missing validator skips the test only after
    // all five formats have been exported and measured.
    for (const char* name : {"demo.glb", "demo.gltf"}) {
        SCOPED_TRACE(name);
        const auto report = test::validate_gltf(dir / name);
        if (!report) GTEST_SKIP() << "node or the gltf-validator package is missing";
        // On failure the whole validator report is printed, as the count alone would not say which
        // rule was broken.
        EXPECT_EQ((*report)["errors"], 0) << report->dump(2);
        EXPECT_EQ((*report)["warnings"], 0) << report->dump(2);
    }
}

TEST(ExportCli, ExportIntoAMissingFolderExitsWithOneAndLeavesNothing) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    // The folder is deliberately not created: the export must fail and not make it.
    const fs::path target = dir / "missing" / "scene.glb";
    const ProcessResult result = test::run_solvane({"--demo", "--export", q(target)});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("solvane: ")) << result.err;
    EXPECT_NE(result.err.find(target.string()), std::string::npos) << result.err;
    // Checking the folder covers the file as well, since the file could not exist without it.
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(ExportCli, ScreenshotSwitchesShapeTheImage) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    const fs::path plain = dir / "plain.png", clear = dir / "clear.png";
    ASSERT_EQ(
        test::run_solvane({"--demo", "--screenshot", q(plain), "--size", "640x400"}).exit_code, 0);
    const ProcessResult result =
        test::run_solvane({"--demo", "--screenshot", q(clear), "--size", "640x400", "--transparent",
                           "--no-grid", "--dpi", "300"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const QImage a(q(plain)), b(q(clear));
    ASSERT_EQ(b.size(), QSize(640, 400));
    // Pixel 2, 2 lies in a corner, away from the sphere, so it shows the background: opaque by
    // default and fully clear with --transparent.
    EXPECT_EQ(qAlpha(a.pixel(2, 2)), 255);
    EXPECT_EQ(qAlpha(b.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(b.pixel(320, 200)), 255) << "the demo's sphere fills the middle";
    // PNG stores its resolution in dots per metre. 300 dots an inch divided by 0.0254 is 11811.02,
    // stored as 11811; the default of 96 gives 3779.53, which rounds to 3780.
    EXPECT_EQ(b.dotsPerMeterX(), 11811);
    EXPECT_EQ(a.dotsPerMeterX(), 3780) << "96 dots an inch unless asked";
}

TEST(ExportCli, SavedViewsAndTheirLimit) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    const fs::path main_view = dir / "main.png", other = dir / "other.png";
    ASSERT_EQ(test::run_solvane(
                  {"--demo", "--screenshot", q(main_view), "--size", "320x200", "--view", "1"})
                  .exit_code,
              0);
    ASSERT_EQ(
        test::run_solvane({"--demo", "--screenshot", q(other), "--size", "320x200", "--view", "2"})
            .exit_code,
        0);
    // Two images that both failed to load would compare equal, so this also fails when neither
    // file can be read.
    EXPECT_NE(QImage(q(main_view)), QImage(q(other)));
    const ProcessResult result =
        test::run_solvane({"--demo", "--screenshot", q(dir / "never.png"), "--view", "99"});
    // 99 is a valid view number to the parser, which knows only the lower limit. The upper one
    // depends on the loaded scene, so the exit code is 1.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("solvane: --view 99: the scene has ")) << result.err;
    // The number of views is left out of the comparison, so adding a view to the demo does not
    // break the test.
    EXPECT_NE(result.err.find(" saved view(s)"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir / "never.png"));
}

}  // namespace
}  // namespace solvane
