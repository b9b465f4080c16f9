// The real executable, run as a user would.
#include <gtest/gtest.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

#include "support/hostile_files.h"
#include "support/solvane_process.h"
#include "support/temp_dir.h"
#include "support/video_probe.h"

namespace solvane {
namespace {

using ProcessResult = test::SolvaneResult;
using test::Display;
using test::have_display;

// No display guard is needed here, because Display::None takes the display away from the child
// process. Standard error must be exactly empty, so a single log line written during start-up
// would fail the test.
TEST(Cli, VersionWithoutAnyDisplay) {
    const ProcessResult result = test::run_solvane({"--version"}, Display::None);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "Solvane 2026.8.6\n");
    EXPECT_EQ(result.err, "");
}

TEST(Cli, HelpWithoutAnyDisplay) {
    // Both spellings go through the same checks; the trace names the one that failed.
    for (const char* flag : {"-h", "--help"}) {
        SCOPED_TRACE(flag);
        const ProcessResult result = test::run_solvane({flag}, Display::None);
        EXPECT_EQ(result.exit_code, 0);
        // Only the beginning of the usage line is compared, so switches listed after --check can
        // change without touching this test.
        EXPECT_TRUE(result.out.starts_with("usage: solvane [-h] [--version] [--demo] [--check]"));
        // Each text is looked up as a substring, so the order of the help lines is not checked,
        // but the spaces that align the columns are part of the match. The last two literals have
        // no comma between them and join into one line.
        for (
            const char* text :
            {"Solvane - 3D node-graph visualizer for Ortavo/Hollin-style CSV scenes.",
             "  csv                  node CSV to open on launch",
             "  --demo               launch with a small built-in scene instead of an empty window",
             "  --check              print an environment/OpenGL report and exit (no window)",
             "  --screenshot PATH    render the start scene (csv or --demo) to a PNG file and exit",
             "  --size WIDTHxHEIGHT  size of the --screenshot image (default 1280x800)",
             "  --map-color SPEC     colour the nodes by a column: COLUMN[:OPTION]..., options",
             "  --map-size SPEC      size the nodes by a column (also size=MIN..MAX)",
             "  --map-shape SPEC     shape the nodes by a column's categories",
             "  SOLVANE_GL_DEBUG     when not empty, check for OpenGL errors after each drawing "
             "pass"}) {
            EXPECT_NE(result.out.find(text), std::string::npos) << text;
        }
    }
}

// macOS can pass an argument of this form to an application started from the Finder. It has to be
// dropped before the parser treats it as an unknown switch, as it does with --bogus below, and the
// switch after it must still take effect.
TEST(Cli, ProcessSerialNumberIsNotAUsageError) {
    const ProcessResult result = test::run_solvane({"-psn_0_12345", "--version"}, Display::None);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "Solvane 2026.8.6\n");
}

TEST(Cli, UsageErrorsExitWithTwoBeforeAnythingElse) {
    // The error field holds only the text after "solvane: error: ", without the final newline; the
    // check below adds both.
    struct Case {
        QStringList args;
        std::string error;
    };
    // A second positional argument is the one reported, not the first. A value may follow its
    // switch as a separate argument or after an equals sign, and an empty value after the sign
    // counts as no value at all. In "0x10" the width reads as 0, which is below the lower limit of
    // 1, so it must not pass as a hexadecimal number.
    const std::vector<Case> cases{
        {{"--bogus"}, "unrecognized arguments: --bogus"},
        {{"a.csv", "b.csv"}, "unrecognized arguments: b.csv"},
        {{"--screenshot"}, "argument --screenshot: expected one argument"},
        {{"--size", "640x480"}, "argument --size: needs --screenshot"},
        {{"--screenshot", "x.png", "--size", "640"},
         "argument --size: expected WIDTHxHEIGHT with sides from 1 to 16384, got '640'"},
        {{"--screenshot", "x.png", "--size=0x10"},
         "argument --size: expected WIDTHxHEIGHT with sides from 1 to 16384, got '0x10'"},
        {{"--map-color"}, "argument --map-color: expected one argument"},
        {{"--map-shape="}, "argument --map-shape: expected one argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProcessResult result = test::run_solvane(c.args, Display::None);
        EXPECT_EQ(result.exit_code, 2);
        // The usage text belongs on standard error in this case, unlike with --help, so that a
        // script reading standard output gets nothing.
        EXPECT_EQ(result.out, "");
        // Only the two ends of the message are compared, which leaves the usage text between them
        // free to grow.
        EXPECT_TRUE(result.err.starts_with("usage: solvane "));
        EXPECT_TRUE(result.err.ends_with("solvane: error: " + c.error + "\n")) << result.err;
    }
}

// Checks the six lines that open the report whether or not a context could be made. A failed
// ASSERT leaves only this helper and not the calling test, so each caller must assert its own line
// count before it indexes further lines.
void expect_report_head(const std::vector<std::string>& lines) {
    ASSERT_GE(lines.size(), 6u);
    // Labels are padded to 18 characters so that the values line up; "Solvane" is 7 characters and
    // takes 11 spaces.
    EXPECT_EQ(lines[0], "Solvane           2026.8.6");
    EXPECT_TRUE(lines[1].starts_with("C++ runtime       "));
    EXPECT_NE(lines[1].find("solvane)"), std::string::npos);
    EXPECT_TRUE(lines[2].starts_with("Platform          "));
    EXPECT_TRUE(lines[3].starts_with("Machine           "));
    EXPECT_TRUE(lines[4].starts_with("Qt                6."));
    EXPECT_TRUE(lines[5].starts_with("GLU               "));
}

TEST(Cli, CheckReportsAUsableContextUnderADisplay) {
    // GTEST_SKIP returns from the test, so nothing below runs without a display and the result
    // shows as skipped, not failed.
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // --check wins over --demo and a start file: only the report is printed.
    const ProcessResult result = test::run_solvane({"--check", "--demo", "missing-scene.csv"});
    // The start file does not exist, and naming such a file normally ends with exit code 2, so 0
    // shows that it was never looked up. The report is printed on failure because it says what
    // went wrong.
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = test::lines_of(result.out);
    expect_report_head(lines);
    // Six head lines, five about OpenGL, one blank and the verdict make 13. This has to be an
    // ASSERT, since the lines up to index 12 are read next.
    ASSERT_EQ(lines.size(), 13u) << result.out;
    EXPECT_TRUE(lines[6].starts_with("GL vendor         "));
    EXPECT_TRUE(lines[7].starts_with("GL renderer       "));
    EXPECT_TRUE(lines[8].starts_with("GL version        "));
    EXPECT_TRUE(lines[9].starts_with("GLSL version      "));
    // Fixed-function calls were removed from the core profile, so a core context would be useless
    // to the renderer even if it were created.
    EXPECT_TRUE(lines[10].starts_with("Context profile   CompatibilityProfile ")) << lines[10];
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[12], "OpenGL context OK - Solvane's fixed-function renderer should work here.");
}

TEST(Cli, CheckWithoutAnyDisplayFailsCleanly) {
    const ProcessResult result = test::run_solvane({"--check"}, Display::None);
    // Exit code 1 stands for an environment that cannot draw, while 2 is kept for bad arguments.
    // The report still goes to standard output, so it can be read after a failure.
    EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
    const std::vector<std::string> lines = test::lines_of(result.out);
    expect_report_head(lines);
    // Six head lines, the display, the failed context, a blank line and two lines of advice make
    // 11.
    ASSERT_EQ(lines.size(), 11u) << result.out;
    EXPECT_EQ(lines[6], "Display           NONE: neither DISPLAY nor WAYLAND_DISPLAY is set");
    EXPECT_EQ(lines[7], "OpenGL            FAILED to create a context");
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "Solvane needs a working OpenGL 2.1-era (fixed-function) context.");
    EXPECT_EQ(lines[10],
              "No display is available: run it on a desktop, or under xvfb-run as scripts/run "
              "does.");
}

TEST(Cli, MissingStartFileExitsWithTwo) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    // The expected message contains the expanded home folder. No shell stands between the test and
    // the program, so the tilde arrives as typed and the program has to expand it itself.
    const std::string home = qEnvironmentVariable("HOME").toStdString();
    struct Case {
        QString arg;
        std::string error;
    };
    // The path must be judged by its type before it is read. Opening a named pipe for reading
    // blocks until a writer appears, and a device like /dev/zero never reaches its end, so either
    // would hang the run instead of giving an error.
    const std::vector<Case> cases{
        {QString::fromStdString((dir / "missing_node.csv").string()),
         "no such file: " + (dir / "missing_node.csv").string()},
        {QString::fromStdString(dir.path().string()),
         dir.path().string() + " is a folder, not a node CSV file"},
        {"~/solvane-surely-missing/scene.csv",
         "no such file: " + home + "/solvane-surely-missing/scene.csv"},
        {QString::fromStdString(test::make_fifo(dir / "pipe_node.csv").string()),
         (dir / "pipe_node.csv").string() + ": it is a named pipe, not a file"},
        {QString::fromStdString(test::link_to_zero(dir / "zero_node.csv").string()),
         (dir / "zero_node.csv").string() + ": it is a character device, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // With --screenshot the process ends by itself. Without it, a start file that got past the
        // check could leave a window open and the run would not return.
        const ProcessResult result = test::run_solvane(
            {c.arg, "--screenshot", QString::fromStdString((dir / "x.png").string())});
        // A path that is not a usable file counts as a bad argument and gives 2; a file that is
        // found but cannot be parsed gives 1, as a later test shows.
        EXPECT_EQ(result.exit_code, 2);
        // The comparison is exact, so no usage text may come before the message, and the prefix
        // has no "error:" as parser errors do.
        EXPECT_EQ(result.err, "solvane: " + c.error + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
    }
}

// Pixels of a hue: a lit surface keeps its colour's proportions roughly, whatever its shade.
int count_pixels(const QImage& image, bool (*matches)(const QColor&)) {
    // The predicate is a plain function pointer, so only lambdas without captures can be passed
    // in. An image that failed to load has no rows and counts as 0.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (matches(image.pixelColor(x, y))) ++count;
    return count;
}

TEST(Cli, DemoScreenshotShowsTheSphereAndTheTori) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    const std::filesystem::path png = dir / "out.png";
    const ProcessResult result =
        test::run_solvane({"--demo", "--screenshot", QString::fromStdString(png.string())});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    // No --size is given, so this also checks the documented default, and it places the centre of
    // the image at 640, 400 for the pixel read below.
    EXPECT_EQ(image.size(), QSize(1280, 800));
    // The large dark-blue sphere fills the middle of the framed view.
    const QColor centre = image.pixelColor(640, 400);
    EXPECT_GT(centre.blue(), centre.red()) << centre.name().toStdString();
    EXPECT_GT(centre.blue(), centre.green()) << centre.name().toStdString();
    // Red, yellow and green tori around its equator.
    const int red = count_pixels(image, [](const QColor& c) {
        // Ratios are compared instead of exact values because shading darkens all channels
        // together. For example, 120, 50, 40 counts, since 120 is above both 100 and 80, but 120,
        // 60, 40 does not, since 120 is not above 120.
        return c.red() > 80 && c.red() > 2 * c.green() && c.red() > 2 * c.blue();
    });
    const int yellow = count_pixels(image, [](const QColor& c) {
        // Yellow needs red and green both bright and blue under half of green: 150, 140, 60 counts
        // because 120 is below 140.
        return c.red() > 100 && c.green() > 100 && c.blue() * 2 < c.green();
    });
    const int green = count_pixels(image, [](const QColor& c) {
        // Green must exceed one and a half times red, which keeps yellow surfaces out: 150, 140,
        // 60 fails because 140 is not above 225.
        return c.green() > 80 && c.green() > c.red() * 3 / 2 && c.green() > 2 * c.blue();
    });
    // The image has 1,024,000 pixels, so 50 only proves that each colour is present and says
    // nothing about the size of a torus.
    EXPECT_GT(red, 50);
    EXPECT_GT(yellow, 50);
    EXPECT_GT(green, 50);
}

TEST(Cli, ScreenshotSizeAndDemoOverridingTheArgument) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    const std::filesystem::path png = dir / "small.png";
    // The test creates no other.csv, so an exit code of 0 also shows that the overridden argument
    // is not checked for existence.
    const ProcessResult result =
        test::run_solvane({"--demo", "other.csv", "--screenshot",
                           QString::fromStdString(png.string()), "--size", "320x200"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The first line is ours; Qt may log after it.
    EXPECT_TRUE(result.err.starts_with("--demo overrides the CSV argument\n")) << result.err;
    EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(320, 200));
}

// The required columns of the scenes written here; each test adds its own after them.
constexpr const char* SCENE_COLUMNS =
    "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,rotate_y,"
    "rotate_z,hide,topo,geometry,color_r,color_g,color_b,color_a,scale_x,scale_y,scale_z,";

// SCENE_COLUMNS ends with a comma after its twenty columns, so a header needs at least one more
// name and each row needs a value for it. Here the 21st value is texture_id 1, and the folder's
// single image is the one it has to select.
TEST(Cli, ScreenshotShowsTheTexturesOfTheScenesMediaFolder) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    // One white cube wearing the red image of the media folder beside the scene.
    const auto csv =
        dir.write("scene_node.csv", std::string(SCENE_COLUMNS) + "texture_id\n" +
                                        "1,5,0,0,0,0,0,0,0,0,0,0,1,255,255,255,255,10,10,10,1\n");
    // The folder must exist before the save, because QImage does not create missing folders, and
    // both must be in place before the program starts.
    std::filesystem::create_directories(dir / "media");
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString((dir / "media/a.png").string())));
    const std::filesystem::path png = dir / "out.png";
    const ProcessResult result =
        test::run_solvane({QString::fromStdString(csv.string()), "--screenshot",
                           QString::fromStdString(png.string()), "--size", "320x200"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const QColor centre = QImage(QString::fromStdString(png.string())).pixelColor(160, 100);
    // White lit without a texture would have green and blue as strong as red, so the two upper
    // limits detect a missing texture, while the lower limit on red rules out a black or empty
    // centre.
    EXPECT_GT(centre.red(), 60) << centre.name().toStdString();
    EXPECT_LT(centre.green(), 30) << centre.name().toStdString();
    EXPECT_LT(centre.blue(), 30) << centre.name().toStdString();
}

TEST(Cli, ScreenshotShowsPinnedTagLabels) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    // A World row with green tag text, and a small point pinned with its tag at the centre.
    const auto csv = dir.write(
        "scene_node.csv", std::string(SCENE_COLUMNS) +
                              "show_text,tag_color_r,tag_color_g,tag_color_b,ratio\n" +
                              "1,0,0,0,0,0,0,0,0,0,0,0,0,20,20,31,255,1,1,1,0,0,255,0,0.1\n"
                              "2,5,0,0,0,0,0,0,0,0,0,0,22,255,0,0,255,1,1,1,1,255,255,200,0.01\n");
    // This file is not named on the command line; the program has to find it beside the scene
    // through the shared "scene" prefix. Its record_id of 2 ties the title to the second node,
    // whose show_text is 1.
    dir.write("scene_tag.csv", "id,table_id,record_id,title\n1,0,2,HHHHHH\n");
    const std::filesystem::path png = dir / "out.png";
    const ProcessResult result =
        test::run_solvane({QString::fromStdString(csv.string()), "--screenshot",
                           QString::fromStdString(png.string()), "--size", "320x200"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const QImage image(QString::fromStdString(png.string()));
    // Counts text pixels in rows 60 to 109, from x0 up to but not including x1. The node's own tag
    // colour of 255, 255, 200 fails the limit on red, so the count can only come from text drawn
    // in the World row's 0, 255, 0.
    const auto green_in = [&](int x0, int x1) {
        int count = 0;
        for (int y = 60; y < 110; ++y)
            for (int x = x0; x < x1; ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.green() > 150 && c.red() < 90 && c.blue() < 90;
            }
        return count;
    };
    // The node sits at x 160 and its label must extend to the right of it. Columns 150 to 159
    // belong to neither range, so pixels just left of the centre do not matter.
    EXPECT_GT(green_in(160, 300), 20);
    EXPECT_EQ(green_in(0, 150), 0);
}

// A black World row and two glyphs far behind the camera, with a `kind` column.
std::filesystem::path write_kind_scene(const test::TempDir& dir) {
    // The World row leaves its kind empty, so only leaf and folder are named categories. Because
    // neither glyph is in view, category colours found in an image must come from the legend and
    // not from a node.
    return dir.write("kinds_node.csv",
                     std::string(SCENE_COLUMNS) +
                         "kind\n"
                         "1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,255,1,1,1,\n"
                         "2,5,0,0,-500,0,0,0,0,0,0,0,22,255,255,255,255,1,1,1,leaf\n"
                         "3,5,0,0,-500,0,0,0,0,0,0,0,22,255,255,255,255,1,1,1,folder\n");
}

TEST(Cli, ScreenshotWithAMappingShowsItsLegend) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    const auto csv = write_kind_scene(dir);
    // Okabe-Ito's orange and sky blue, the first two category colours, in the top right corner.
    const auto swatch_pixels = [](const QImage& image, QColor colour) {
        // The match is exact, so blended edge pixels do not count. At 480 by 300 the area searched
        // is columns 240 to 479 and rows 0 to 99.
        int count = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = image.width() / 2; x < image.width(); ++x)
                count += image.pixelColor(x, y) == colour;
        return count;
    };
    const QColor orange(230, 159, 0), sky(86, 180, 233);
    // The unmapped run is the control: without it, the same colours appearing for some other
    // reason would go unnoticed.
    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped);
        const std::filesystem::path png = dir / (mapped ? "mapped.png" : "plain.png");
        QStringList args = {QString::fromStdString(csv.string()), "--screenshot",
                            QString::fromStdString(png.string()), "--size", "480x300"};
        if (mapped)
            args << "--map-color"
                 << "kind";
        const ProcessResult result = test::run_solvane(args);
        ASSERT_EQ(result.exit_code, 0) << result.err;
        const QImage image(QString::fromStdString(png.string()));
        // Asserted first because the search reads fixed rows down to 99 without checking that they
        // exist.
        ASSERT_EQ(image.size(), QSize(480, 300));
        if (mapped) {
            // A solid square of 10 by 10 pixels is enough to pass.
            EXPECT_GE(swatch_pixels(image, orange), 100);
            EXPECT_GE(swatch_pixels(image, sky), 100);
        } else {
            EXPECT_EQ(swatch_pixels(image, orange), 0);
            EXPECT_EQ(swatch_pixels(image, sky), 0);
        }
    }
}

TEST(Cli, AMappingThatCannotBeMadeExitsWithOneAndNoImage) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    const auto csv = write_kind_scene(dir);
    struct Case {
        QStringList option;
        std::string message;
    };
    // The scene has no weight column, and kind holds only words. Both switches are well formed, so
    // the parser accepts them and the fault shows only against the loaded columns, which is why
    // the exit code is 1 and not 2. The message separates switch and value by a space even when
    // they were given with an equals sign.
    const Case cases[] = {
        {{"--map-color", "weight"},
         "solvane: --map-color weight: No column \"weight\" to map in \"weight\".\n"},
        {{"--map-size=kind:log"},
         "solvane: --map-size kind:log: \"kind\" holds no numbers to map: map it as "
         "categories.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.join(' ').toStdString());
        const std::filesystem::path png = dir / "never.png";
        const ProcessResult result =
            test::run_solvane(QStringList{QString::fromStdString(csv.string()), "--screenshot",
                                          QString::fromStdString(png.string())}
                              << c.option);
        EXPECT_EQ(result.exit_code, 1);
        // Only the end is compared, so other lines may come before the message on standard error.
        EXPECT_TRUE(result.err.ends_with(c.message)) << result.err;
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

TEST(Cli, ScreenshotOfAnUnreadableSceneExitsWithOne) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    // The row has three values under a header of two columns, and most of the columns the other
    // scenes carry are absent.
    const auto csv = dir.write("broken_node.csv", "id,parent_id\n1,2,3\n");
    const std::filesystem::path png = dir / "never.png";
    const ProcessResult result =
        test::run_solvane({QString::fromStdString(csv.string()), "--screenshot",
                           QString::fromStdString(png.string())});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("solvane: Error: ")) << result.err;
    EXPECT_FALSE(std::filesystem::exists(png));
}

// Without --screenshot the window stays open on the empty scene; the reason still reaches the
// console, whole. The test closes the window itself once the reason is there.
TEST(Cli, StartFileThatFailsToLoadSaysWhyOnStandardErrorAndKeepsTheWindow) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    const auto csv = dir.write("broken_node.csv", "id,parent_id\n1,2,3\n");
    // The process is driven directly here because run_solvane hands back an exit code and the
    // complete output, which a window that stays open does not provide.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Selects Qt's X11 platform plugin whatever the calling session has set. The environment must
    // be assigned before start, as it has no effect on a process already running.
    env.insert("QT_QPA_PLATFORM", "xcb");
    process.setProcessEnvironment(env);
    process.start(SOLVANE_EXECUTABLE, {QString::fromStdString(csv.string())});
    ASSERT_TRUE(process.waitForStarted(30000));
    std::string err;
    QElapsedTimer waited;
    waited.start();
    // A newline means the whole message has arrived, since a single read may return only part of
    // it. Each round waits up to a second and then collects standard error; the limit of two
    // minutes leaves room for slow machines.
    while (err.find('\n') == std::string::npos && waited.elapsed() < 120000) {
        process.waitForReadyRead(1000);
        err += process.readAllStandardError().toStdString();
    }
    // Sampled before terminate, because afterwards a stopped process would no longer tell whether
    // the window had closed by itself.
    const bool still_open = process.state() == QProcess::Running;
    process.terminate();
    // A process may ignore the polite request to end, so it is killed after 30 seconds and waited
    // for again. The checks come after this, with the window already gone.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(30000);
    }
    EXPECT_TRUE(still_open) << "the window closed by itself";
    EXPECT_TRUE(err.starts_with("solvane: Error: ")) << err;
    EXPECT_NE(err.find(csv.filename().string()), std::string::npos) << err;
}

// A screenshot needs a display too, even though no window is left open. The exact match on
// standard error leaves no room for Qt's own messages about platform plugins.
TEST(Cli, WindowWithoutAnyDisplayExitsWithOneAndSaysWhy) {
    const test::TempDir dir;
    const ProcessResult result = test::run_solvane(
        {"--demo", "--screenshot", QString::fromStdString((dir / "x.png").string())},
        Display::None);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err,
              "solvane: no display to show the window on (DISPLAY is not set); run it under "
              "xvfb-run, as scripts/run does\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
}

TEST(Cli, RecordUsageErrors) {
    struct Case {
        QStringList args;
        std::string error;
    };
    // The cases cover a missing value, switches that need --record, values out of form or range,
    // and a conflict. An orbit of "90" lacks its seconds, and 0 frames per second is just below
    // the lowest rate allowed.
    const std::vector<Case> cases{
        {{"--record"}, "argument --record: expected one argument"},
        {{"--orbit", "90,2"}, "argument --orbit: needs --record"},
        {{"--fps", "10"}, "argument --fps: needs --record"},
        {{"--record", "x.mp4", "--orbit", "90"},
         "argument --orbit: expected DEG,SECONDS with seconds from above 0 to 3600, got '90'"},
        {{"--record", "x.mp4", "--fps", "0"},
         "argument --fps: expected a whole number from 1 to 240, got '0'"},
        {{"--record", "x.mp4", "--screenshot", "x.png"},
         "argument --record: not allowed with --screenshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProcessResult result = test::run_solvane(c.args, Display::None);
        EXPECT_EQ(result.exit_code, 2);
        EXPECT_TRUE(result.err.ends_with("solvane: error: " + c.error + "\n")) << result.err;
    }
}

TEST(Cli, RecordWritesAnOrbitOfTheSceneHeadless) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    const std::filesystem::path video = dir / "orbit.webm";
    const ProcessResult result =
        test::run_solvane({"--demo", "--record", QString::fromStdString(video.string()), "--size",
                           "96x64", "--orbit", "180,1.5", "--fps", "12"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const test::VideoProbe probe = test::probe_video(video);
    // 1.5 seconds at 12 frames per second give 18 frames.
    EXPECT_EQ(probe.frames, 18);
    // One frame lasts about 0.083 seconds, so the tolerance is tighter than a single frame: 17
    // frames would last 1.417 seconds and fail.
    EXPECT_NEAR(probe.duration, 1.5, 0.05);
    EXPECT_EQ(probe.width, 96);
    EXPECT_EQ(probe.height, 64);
}

TEST(Cli, RecordOfASceneWithNothingToRecordFailsAndWritesNothing) {
    if (!have_display()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const test::TempDir dir;
    const std::filesystem::path video = dir / "still.mp4";
    const ProcessResult result =
        test::run_solvane({"--demo", "--record", QString::fromStdString(video.string())});
    // The demo scene has no channel animation and no --orbit is given. That is known only once the
    // scene is loaded, hence 1 instead of the parser's 2.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(
        result.err.ends_with("solvane: Nothing to record: the scene has no channel "
                             "animation and no orbit was asked for\n"))
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(video));
}

}  // namespace
}  // namespace solvane
