// Images of the view at sizes of their own: tiles that meet without a seam, a transparent
// background, the command line's camera against the window's, and failures that leave nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gl/view/viewport.h"
#include "gl/window/export_commands.h"
#include "gl/window/main_window.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"
#include "support/solvane_process.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

// How two images of one size differ inside an area: the pixels whose colour or alpha differ,
// and the largest difference of a channel.
struct Difference {
    // The count shows how widespread a difference is and the largest step, from 0 to 255, how
    // strong. The tests bound them separately, since a faint difference in many pixels and a
    // strong one in few have different causes.
    long pixels = 0;
    int largest = 0;
};

// Both images are brought to one format first, so that only colour and alpha count, not how they
// are stored. The area is taken from the first image and not clipped, so the callers compare
// images of equal size.
Difference difference(const QImage& a, const QImage& b, QRect area = {}) {
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    if (area.isNull()) area = x.rect();
    Difference result;
    // QRect's bottom and right are the last row and column inside it, hence the inclusive bounds:
    // a band at x 596 of width 8 covers columns 596 to 603.
    for (int row = area.top(); row <= area.bottom(); ++row)
        for (int column = area.left(); column <= area.right(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            if (p == q) continue;
            ++result.pixels;
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q),
                                qAlpha(p) - qAlpha(q)})
                result.largest = std::max(result.largest, std::abs(d));
        }
    return result;
}

long differing_pixels(const QImage& a, const QImage& b) {
    return difference(a, b).pixels;
}

class ImageExportTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(open(write_scene("scene_node.csv", still_scene())));
        // The view has a size of its own, unlike the images compared below, so a picture that took
        // its size from the view would show up.
        window.viewport()->resize(400, 300);
    }
    // A failed render is reported here and gives a null image, because ASSERT cannot be used in a
    // function that returns a value. The caller's size checks then stop the test where they are
    // made.
    QImage render(const ImageRequest& request) {
        const std::optional<QImage> image = window.viewport()->render_image(request);
        EXPECT_TRUE(image.has_value());
        return image.value_or(QImage());
    }
    bool export_to(const path& file, const ImageRequest& request) {
        return window.units().exports->_export_image_path(QString::fromStdString(file.string()),
                                                          request);
    }
};

// The rasteriser rounds a primitive's window position with the tile's offset, so a shaded
// surface may differ by a unit of a channel; smoothed lines (the grid) may cover a pixel more or
// less. Neither may gather at the seams. Mesa's software rasteriser works out positions and colours
// in single precision from window coordinates, which a tile's offset changes, so even a tile
// drawn with the whole picture's projection and an offset viewport differs from the untiled picture
// in a few pixels in 10,000 (at 12,000 x 9,000 with 4096-pixel tiles: 7,973 of 108 million, 13 of
// them within four pixels of a seam). Tiles with a frustum of their own (past the driver's largest
// viewport) are held to this for surfaces only: smoothed lines clipped to a small frustum are
// rasterised from other end points and differ all along their length.
TEST_F(ImageExportTest, TilesMeetWithoutASeam) {
    // The tile is the longest side a tile may have, in pixels. The frustum flag asks for tiles
    // with a projection of their own.
    struct Case {
        const char* name;
        bool grid;
        int tile;
        bool frustum = false;
        int width = 1200, height = 900;
    };
    // At 1200 × 900, tiles of 600 give columns of 600 and 600 and rows of 600 and 300. Tiles of
    // 500 give columns of 500, 500 and 200 and rows of 500 and 400. The last case gives three by
    // three, ending in a column of 3808 and a row of 808.
    for (const Case& c :
         {Case{"glyphs, four tiles", false, 600}, Case{"glyphs, uneven tiles", false, 500},
          Case{"glyphs, frustum tiles", false, 600, true},
          Case{"grid and axes, four tiles", true, 600},
          Case{"grid and axes, uneven tiles", true, 500},
          Case{"glyphs, 12000 x 9000 in 4096-pixel tiles", false, 4096, false, 12000, 9000}}) {
        SCOPED_TRACE(c.name);
        const int width = c.width, height = c.height;
        ImageRequest whole{.width = width, .height = height, .grid_and_axes = c.grid};
        // A tile as long as the longer side makes the picture a single tile, which is the
        // reference for the tiled one.
        whole.max_tile = std::max(width, height);
        ImageRequest tiled = whole;
        tiled.max_tile = c.tile;
        tiled.frustum_tiles = c.frustum;
        const QImage one = render(whole);
        const QImage many = render(tiled);
        ASSERT_EQ(one.size(), QSize(width, height));
        ASSERT_EQ(many.size(), QSize(width, height));
        const Difference all = difference(one, many);
        const long pixels = static_cast<long>(width) * height;
        if (!c.grid) {
            // Surfaces are bounded in strength as well as in number: at 1200 × 900, fewer than
            // 1,080 pixels may differ, each by one unit of a channel at most.
            EXPECT_LE(all.largest, 1);
            EXPECT_LT(all.pixels, pixels / 1000);
        } else {
            // With the grid only the number is bounded, since a smoothed line that covers another
            // pixel can change it by far more than one unit.
            EXPECT_LT(all.pixels, pixels / 1000);
        }
        // Bands four pixels either side of every seam.
        std::vector<QRect> seams;
        // Seams lie at whole multiples of the tile inside the picture: for a width of 1200, tiles
        // of 600 give only x = 600 and tiles of 500 give 500 and 1000. The picture's outer edge is
        // no seam.
        for (int x = c.tile; x < width; x += c.tile) seams.emplace_back(x - 4, 0, 8, height);
        for (int y = c.tile; y < height; y += c.tile) seams.emplace_back(0, y - 4, width, 8);
        for (const QRect& band : seams) {
            const Difference d = difference(one, many, band);
            // A band of 8 × 900 pixels may hold fewer than 36 differing ones. Without this limit,
            // several hundred along one seam would still pass the limit for the whole picture.
            EXPECT_LT(d.pixels, band.width() * band.height() / 200)
                << band.x() << "," << band.y() << ": " << d.pixels << " pixels";
            if (!c.grid) {
                EXPECT_LE(d.largest, 1);
            }
        }
        // The picture is not empty: the glyphs are in it.
        const QColor background = one.pixelColor(0, 0);
        // Two blank pictures would agree perfectly, so the reference must show something. Every
        // third pixel each way is enough, with the corner taken as the background colour.
        long drawn = 0;
        for (int y = 0; y < one.height(); y += 3)
            for (int x = 0; x < one.width(); x += 3)
                if (one.pixelColor(x, y) != background) ++drawn;
        EXPECT_GT(drawn, 100);
    }
}

TEST_F(ImageExportTest, TransparentBackgroundKeepsGlyphsOpaque) {
    // Without grid and axes, whatever differs from the background belongs to a glyph.
    ImageRequest request{.width = 640, .height = 480, .grid_and_axes = false};
    const QImage opaque = render(request);
    request.transparent = true;
    const QImage clear = render(request);
    ASSERT_EQ(clear.size(), opaque.size());
    // The corner stands for the background, which holds only while the scene leaves that corner
    // empty.
    const QRgb background = opaque.pixel(0, 0);
    long empty = 0, empty_clear = 0, glyph = 0, glyph_opaque = 0;
    for (int y = 0; y < clear.height(); ++y)
        for (int x = 0; x < clear.width(); ++x) {
            const int alpha = qAlpha(clear.pixel(x, y));
            // The opaque picture decides what each pixel is, and the transparent one is judged by
            // its alpha there. Both use the same camera and size, so the pixels correspond.
            if (opaque.pixel(x, y) == background) {
                ++empty;
                if (alpha == 0) ++empty_clear;
            } else {
                ++glyph;
                if (alpha == 255) ++glyph_opaque;
            }
        }
    // More than half the picture must be background. This also catches a corner pixel that was not
    // background after all, which would turn the sorting round.
    EXPECT_GT(empty, 640 * 480 / 2);
    EXPECT_EQ(empty_clear, empty) << "the background is wholly transparent";
    EXPECT_GT(glyph, 500);
    // Only the smoothed edges of lines may blend with the background.
    EXPECT_GE(glyph_opaque, glyph * 98 / 100) << glyph_opaque << " of " << glyph;
}

TEST_F(ImageExportTest, GridAndAxesCanBeLeftOut) {
    // Both are switched on in the view, so their absence from the second picture can only come
    // from the request.
    window.viewport()->set_display(DisplayToggle::Grid, true);
    window.viewport()->set_display(DisplayToggle::Axes, true);
    ImageRequest request{.width = 640, .height = 480, .transparent = true};
    const QImage with_grid = render(request);
    request.grid_and_axes = false;
    const QImage without = render(request);
    // On a transparent background an alpha above zero means that something was drawn there, so no
    // background colour has to be known.
    auto covered = [](const QImage& image) {
        long count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) != 0) ++count;
        return count;
    };
    EXPECT_GT(covered(with_grid), covered(without) + 1000);
    EXPECT_TRUE(window.viewport()->settings().show_grid) << "the view keeps its own settings";
}

TEST_F(ImageExportTest, TheRequestedCameraIsTheViewsCameraForTheSameNumbers) {
    const CameraRig before = window.viewport()->view_camera().live();
    ImageRequest request{.width = 320, .height = 240};
    request.camera = CameraRig{30.0, 20.0, 40.0, {1.0, 2.0, 0.5}};
    const QImage asked = render(request);
    // Checked before the view's camera is moved on purpose below.
    EXPECT_EQ(window.viewport()->view_camera().live(), before) << "the view's camera is left alone";
    window.viewport()->view_camera().set(30.0, 20.0, 40.0, Point3{1.0, 2.0, 0.5});
    // A request without a camera uses the view's, so the same numbers by either way must give the
    // same picture to the last pixel.
    EXPECT_EQ(differing_pixels(asked, render(ImageRequest{.width = 320, .height = 240})), 0);
    // The counterpart: moving the camera must change more than 1,000 pixels, or the equality above
    // would prove nothing.
    EXPECT_GT(differing_pixels(asked,
                               [&] {
                                   window.viewport()->view_camera().set(80.0);
                                   return render(ImageRequest{.width = 320, .height = 240});
                               }()),
              1000);
}

TEST_F(ImageExportTest, TheCommandLineCameraMatchesTheWindows) {
    const path scene = dir / "scene_node.csv";
    const path png = dir / "cli.png";
    // A separate process opens the scene file that SetUp wrote, with the same six camera numbers
    // as the window gets below.
    const test::SolvaneResult result =
        test::run_solvane({test::q(scene), "--screenshot", test::q(png), "--size", "320x240",
                           "--camera", "30,20,40,1,2,0.5"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const QImage cli(QString::fromStdString(png.string()));
    ASSERT_EQ(cli.size(), QSize(320, 240));
    window.viewport()->view_camera().set(30.0, 20.0, 40.0, Point3{1.0, 2.0, 0.5});
    // PNG keeps pixels without loss, so the file can be held to exact equality with the window's
    // picture.
    EXPECT_EQ(differing_pixels(cli, render(ImageRequest{.width = 320, .height = 240})), 0);
}

TEST_F(ImageExportTest, TheFileKeepsSizeAndResolution) {
    const path png = dir / "out.png";
    ASSERT_TRUE(export_to(png, ImageRequest{.width = 900, .height = 500, .dpi = 300.0}));
    EXPECT_EQ(status(), "Exported a 900 × 500 image to out.png");
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_EQ(image.size(), QSize(900, 500));
    // PNG stores dots per metre: 300 / 0.0254 = 11811.02, kept as the whole number 11811.
    EXPECT_EQ(image.dotsPerMeterX(), 11811);  // 300 dots an inch
    EXPECT_EQ(image.dotsPerMeterY(), 11811);
}

TEST_F(ImageExportTest, LabelsGrowWithTheTextScale) {
    window.viewport()->set_display(DisplayToggle::Tags, true);
    // The label's pixels are those that change when tags are switched off for the same request.
    // Tags are switched on again before returning, because the next call starts from that state.
    auto label_pixels = [&](double scale) {
        ImageRequest request{.width = 800, .height = 600, .grid_and_axes = false};
        request.text_scale = scale;
        const QImage with = render(request);
        window.viewport()->set_display(DisplayToggle::Tags, false);
        const QImage without = render(request);
        window.viewport()->set_display(DisplayToggle::Tags, true);
        return differing_pixels(with, without);
    };
    const long small = label_pixels(1.0);
    const long large = label_pixels(3.0);
    EXPECT_GT(small, 20) << "glyph 2 is labelled";
    // Text that grew in one direction only would cover about three times the pixels, so asking for
    // more than four shows growth in both while leaving room below nine.
    EXPECT_GT(large, 4 * small) << "three times the size covers about nine times the pixels";
}

TEST_F(ImageExportTest, CancelStopsAfterTheTileDrawnAndLeavesTheViewAsItWas) {
    Viewport& view = *window.viewport();
    const CameraRig camera = view.view_camera().live();
    const bool grid = view.settings().show_grid;
    // The request asks for the opposite of the view's grid setting and for another camera, so
    // rendering has to depart from both and a missing restore would be seen.
    ImageRequest request{.width = 900, .height = 900, .grid_and_axes = !grid};
    request.camera = CameraRig{10.0, 10.0, 30.0, {0.0, 0.0, 0.0}};
    request.max_tile = 300;  // nine tiles
    std::vector<double> told;
    // The callback gets the share done after each tile, and its answer decides whether to go on:
    // true for the first tile, false for the second.
    const std::optional<QImage> image = view.render_image(request, [&](double done) {
        told.push_back(done);
        return told.size() < 2;
    });
    EXPECT_FALSE(image.has_value());
    ASSERT_EQ(told.size(), 2u) << "nothing is drawn after the cancel";
    EXPECT_DOUBLE_EQ(told[0], 1.0 / 9.0);
    EXPECT_EQ(view.view_camera().live(), camera);
    EXPECT_EQ(view.settings().show_grid, grid);
    // A view left with updates off would stop repainting, so this has to hold after a cancel too.
    EXPECT_TRUE(view.updatesEnabled());

    told.clear();
    // The same request then runs to its end: a cancelled render leaves nothing behind that hinders
    // the next, and the last share told is exactly 1.
    ASSERT_TRUE(view.render_image(request, [&](double done) {
        told.push_back(done);
        return true;
    }));
    ASSERT_EQ(told.size(), 9u);
    EXPECT_DOUBLE_EQ(told.back(), 1.0);
}

TEST_F(ImageExportTest, FailuresSayWhyAndLeaveNothing) {
    // The target gets a folder of its own, so a leftover of any name shows up when the folder is
    // listed at the end.
    std::filesystem::create_directories(dir / "out");
    const path png = dir / "out" / "image.png";
    // One pixel past the limit on one side, with the other side valid, is enough to be refused.
    EXPECT_FALSE(export_to(png, ImageRequest{.width = 16385, .height = 10}));
    EXPECT_EQ(status(),
              "Image export error: The image size 16385 × 10 is out of range: each side must be "
              "from 1 to 16384 pixels.");

    EXPECT_FALSE(export_to(dir / "missing" / "image.png", ImageRequest{.width = 64, .height = 64}));
    EXPECT_TRUE(status().starts_with("Image export error: Cannot write '" +
                                     (dir / "missing" / "image.png").string() + "'"))
        << status();
    // The export reports the missing folder and does not create it.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    std::filesystem::create_directories(dir / "locked");
    {
        const ReadOnlyFolder locked(dir / "locked");
        // Permissions may not bind the user running the test, as with root. The refusal is then
        // not tested, but the folder must be empty either way.
        if (!locked.writable()) {
            EXPECT_FALSE(export_to(dir / "locked" / "image.png", ImageRequest{}));
            EXPECT_TRUE(status().starts_with("Image export error: Cannot write '")) << status();
        }
    }
    EXPECT_TRUE(file_names_in(dir / "locked").empty());

    {
        // The limit of 4096 bytes is smaller than the picture's file, so writing starts and then
        // fails part-way. It applies only inside this block.
        const FileSizeLimit full_disk(4096);
        EXPECT_FALSE(export_to(png, ImageRequest{.width = 800, .height = 600}));
    }
    EXPECT_EQ(status(),
              "Image export error: Cannot write '" + png.string() + "': " + file_too_large_text());
    // Neither the refused size nor the write cut short has left a file, whether under the final
    // name or another.
    EXPECT_TRUE(file_names_in(dir / "out").empty());
}

}  // namespace
}  // namespace solvane
