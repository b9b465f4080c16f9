// The export switches of the command line, run as the real executable: usage errors first, then
// what a headless export and an image with its own camera and background write.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

struct ProcessResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

ProcessResult run(const QStringList& args, bool display = true) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display) {
        env.insert("QT_QPA_PLATFORM", "xcb");
    } else {
        env.remove("DISPLAY");
    }
    process.setProcessEnvironment(env);
    process.start(SOLVANE_EXECUTABLE, args);
    EXPECT_TRUE(process.waitForFinished(120000));
    ProcessResult result;
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

bool have_display() {
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

const fs::path TOOLS = fs::path(SOLVANE_TEST_DATA).parent_path() / "tools";

// The glTF validator's counts for a file, or nothing when node or the package is missing.
std::optional<nlohmann::json> validate(const fs::path& file) {
    if (std::system("node --version > /dev/null 2>&1") != 0) return std::nullopt;
    if (!fs::exists(TOOLS / "node_modules" / "gltf-validator")) return std::nullopt;
    const std::string command =
        "node '" + (TOOLS / "validate_gltf.js").string() + "' '" + file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << out;
    return nlohmann::json::parse(out);
}

TEST(ExportCli, UsageErrorsExitWithTwo) {
    struct Case {
        QStringList args;
        std::string error;
    };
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
        const ProcessResult result = run(c.args, false);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_TRUE(result.err.ends_with("solvane: error: " + c.error + "\n")) << result.err;
    }
}

TEST(ExportCli, HeadlessExportPassesTheValidator) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    for (const char* name : {"demo.glb", "demo.gltf", "demo.obj", "demo.stl", "demo.ply"}) {
        SCOPED_TRACE(name);
        const ProcessResult result = run({"--demo", "--export", q(dir / name)});
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_GT(fs::file_size(dir / name), 1000u);
    }
    for (const char* name : {"demo.glb", "demo.gltf"}) {
        SCOPED_TRACE(name);
        const auto report = validate(dir / name);
        if (!report) GTEST_SKIP() << "node or the gltf-validator package is missing";
        EXPECT_EQ((*report)["errors"], 0) << report->dump(2);
        EXPECT_EQ((*report)["warnings"], 0) << report->dump(2);
    }
}

TEST(ExportCli, ExportIntoAMissingFolderExitsWithOneAndLeavesNothing) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    const fs::path target = dir / "missing" / "scene.glb";
    const ProcessResult result = run({"--demo", "--export", q(target)});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("solvane: ")) << result.err;
    EXPECT_NE(result.err.find(target.string()), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(ExportCli, ScreenshotSwitchesShapeTheImage) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    const fs::path plain = dir / "plain.png", clear = dir / "clear.png";
    ASSERT_EQ(run({"--demo", "--screenshot", q(plain), "--size", "640x400"}).exit_code, 0);
    const ProcessResult result = run({"--demo", "--screenshot", q(clear), "--size", "640x400",
                                      "--transparent", "--no-grid", "--dpi", "300"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const QImage a(q(plain)), b(q(clear));
    ASSERT_EQ(b.size(), QSize(640, 400));
    EXPECT_EQ(qAlpha(a.pixel(2, 2)), 255);
    EXPECT_EQ(qAlpha(b.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(b.pixel(320, 200)), 255) << "the demo's sphere fills the middle";
    EXPECT_EQ(b.dotsPerMeterX(), 11811);
    EXPECT_EQ(a.dotsPerMeterX(), 3780) << "96 dots an inch unless asked";
}

TEST(ExportCli, SavedViewsAndTheirLimit) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    const fs::path main_view = dir / "main.png", other = dir / "other.png";
    ASSERT_EQ(
        run({"--demo", "--screenshot", q(main_view), "--size", "320x200", "--view", "1"}).exit_code,
        0);
    ASSERT_EQ(
        run({"--demo", "--screenshot", q(other), "--size", "320x200", "--view", "2"}).exit_code, 0);
    EXPECT_NE(QImage(q(main_view)), QImage(q(other)));
    const ProcessResult result =
        run({"--demo", "--screenshot", q(dir / "never.png"), "--view", "99"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("solvane: --view 99: the scene has ")) << result.err;
    EXPECT_NE(result.err.find(" saved view(s)"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir / "never.png"));
}

}  // namespace
}  // namespace solvane
