// Basemaps built from a tile server on 127.0.0.1: stitching and reprojection pixel by pixel, the
// attribution stamp, the tile cache, bad answers and cancelling a server that never finishes.
#include "gl/basemap/basemap_builder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <cmath>
#include <cstdlib>

#include "gl/basemap/http_fetch.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/tile_server.h"

namespace solvane {
namespace {

using test::TileServer;

class BasemapBuilderTest : public ::testing::Test {
  protected:
    void SetUp() override { setenv(TILE_URL_VARIABLE, server.url_template().c_str(), 1); }
    void TearDown() override { unsetenv(TILE_URL_VARIABLE); }

    std::filesystem::path build(const BasemapPlan& plan, const BasemapCancelled& cancelled = {}) {
        return build_basemap(
            plan, output, [&](const std::string& url) { return http_get(network, url, cancelled); },
            dir / "cache", {}, cancelled);
    }
    QImage built() const { return QImage(QString::fromStdString(output.string())); }
    std::filesystem::path cached(const BasemapPlan& plan, int x, int y) const {
        return tile_cache_path(dir / "cache", *plan.provider, server.url_template(), plan.zoom, x,
                               y);
    }

    test::TempDir dir;
    TileServer server;
    QNetworkAccessManager network;
    std::filesystem::path output = dir / "media" / "zz_basemap_grid7.png";
};

// The world row a map pixel came from, as the server's tiles encode it.
int world_row(const QColor& c) {
    return c.red() + 256 * c.green();
}

TEST_F(BasemapBuilderTest, RowsLandWhereTheirLatitudesAreAndTheAttributionSitsBottomRight) {
    const BasemapPlan plan = plan_basemap({0, 10, 0, 10});
    ASSERT_EQ(plan.zoom, 7);
    int reported = 0;
    build_basemap(
        plan, output, [&](const std::string& url) { return http_get(network, url); }, dir / "cache",
        [&](int done, int total) {
            EXPECT_EQ(done, reported + 1);
            EXPECT_EQ(total, 20);
            reported = done;
        });
    EXPECT_EQ(reported, 20);
    EXPECT_EQ(server.requests(), 20);
    const QImage map = built();
    ASSERT_EQ(map.size(), QSize(910, 910));

    // Output row k has latitude 10 - 10k/909; its pixels come from that latitude's Mercator row.
    const double world = 128.0 * 256.0;
    for (int k : {0, 100, 454, 800, 909}) {
        const double lat = 10.0 - 10.0 * k / 909.0;
        EXPECT_NEAR(world_row(map.pixelColor(10, k)), mercator_y(lat) * world, 1.0) << k;
    }
    // Longitude is linear: the first column is the window's west edge, in tile column 64.
    EXPECT_EQ(map.pixelColor(0, 300).blue(), 64);
    EXPECT_EQ(map.pixelColor(909, 300).blue(), 67);

    // The strip is flush with the bottom-right corner: darkened there, untouched above it.
    // Tile column 67 (blue) under black at alpha 140 keeps 115/255 of its value.
    EXPECT_NEAR(map.pixelColor(909, 909).blue(), 67 * 115 / 255.0, 3);
    EXPECT_NEAR(world_row(map.pixelColor(909, 860)), mercator_y(10.0 - 10.0 * 860 / 909.0) * world,
                1.0);
    int white = 0;
    for (int y = 880; y < 910; ++y)
        for (int x = 600; x < 910; ++x) {
            const QColor c = map.pixelColor(x, y);
            white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    EXPECT_GT(white, 20);
}

TEST_F(BasemapBuilderTest, ASecondBuildOfTheSameRegionMakesNoRequest) {
    const BasemapPlan plan = plan_basemap({0, 10, 0, 10});
    build(plan);
    EXPECT_EQ(server.requests(), 20);
    std::filesystem::remove(output);
    build(plan);
    EXPECT_EQ(server.requests(), 20);
    EXPECT_FALSE(built().isNull());

    // A damaged cache file is fetched once more.
    dir.write(cached(plan, 64, 60), "not a png");
    build(plan);
    EXPECT_EQ(server.requests(), 21);
}

TEST_F(BasemapBuilderTest, AnAnswerThatIsNotAnImageFailsAndIsNotCached) {
    const BasemapPlan plan = plan_basemap({0, 10, 0, 10});
    server.answer("7/65/61", TileServer::Answer::Html);
    try {
        build(plan);
        ADD_FAILURE() << "built";
    } catch (const BasemapError& e) {
        EXPECT_NE(std::string(e.what()).find("Tile 7/65/61 is not a readable image"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(cached(plan, 65, 61)));
    // Tiles before the failure stay cached: the retry fetches only the rest.
    EXPECT_TRUE(std::filesystem::exists(cached(plan, 64, 60)));
    const int before = server.requests();
    server.reset();
    build(plan);
    EXPECT_EQ(server.requests() - before, 20 - (before - 1));
    EXPECT_FALSE(built().isNull());
}

// A disk that fills up part-way keeps the previous map and leaves no half-written tile.
TEST_F(BasemapBuilderTest, WritesThatRunOutOfSpaceKeepThePreviousFiles) {
    const BasemapPlan plan = plan_basemap({0, 10, 0, 10});
    build(plan);
    ASSERT_GT(std::filesystem::file_size(output), 4096u);
    test::expect_failed_write_keeps_file(output, 4096, [&] { build(plan); });
    EXPECT_EQ(server.requests(), 20) << "every tile came from the cache";

    // A tile missing from the cache is fetched again and cannot be written: nothing is left.
    const std::filesystem::path tile = cached(plan, 64, 60);
    std::filesystem::remove(tile);
    test::expect_failed_write_keeps_file(tile, 16, [&] { build(plan); });
    EXPECT_EQ(server.requests(), 21);
}

TEST_F(BasemapBuilderTest, FailuresNameTheUrl) {
    server.answer_all(TileServer::Answer::Tile);
    setenv(TILE_URL_VARIABLE, "http://127.0.0.1:1/{z}/{x}/{y}.png", 1);
    try {
        build(plan_basemap({0, 1, 0, 1}));
        ADD_FAILURE() << "built";
    } catch (const BasemapError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Tile fetch failed (http://127.0.0.1:1/"))
            << e.what();
    }
}

// A redirect could lead anywhere (another host, plain http): it is a failed tile with its status.
TEST_F(BasemapBuilderTest, ARedirectIsAFailedTileAndIsNotFollowed) {
    server.answer_all(TileServer::Answer::Redirect);
    try {
        build(plan_basemap({0, 1, 0, 1}));
        ADD_FAILURE() << "built";
    } catch (const BasemapError& e) {
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with("Tile fetch failed (http://127.0.0.1:")) << message;
        EXPECT_TRUE(message.ends_with("): HTTP status 302")) << message;
    }
    EXPECT_EQ(server.requests(), 1) << "the redirect's target was never asked";
    EXPECT_FALSE(std::filesystem::exists(output));
}

// Qt connects to the host after an '@': such a template never makes a request.
TEST_F(BasemapBuilderTest, UserInfoInTheTileUrlIsRefusedBeforeAnyRequest) {
    const std::string port =
        server.url_template().substr(17, server.url_template().find('/', 17) - 17);
    for (const std::string& url :
         std::vector<std::string>{"http://localhost:1@127.0.0.1:" + port + "/{z}/{x}/{y}.png",
                                  "http://127.0.0.1:" + port + "@example.invalid/{z}/{x}/{y}.png",
                                  "https://user:secret@mirror.example/{z}/{x}/{y}.png"}) {
        SCOPED_TRACE(url);
        setenv(TILE_URL_VARIABLE, url.c_str(), 1);
        EXPECT_THROW(build(plan_basemap({0, 1, 0, 1})), BasemapError);
    }
    EXPECT_EQ(server.requests(), 0);
    // Qt's own reading refuses what the text rule could miss.
    EXPECT_THROW(check_tile_url_as_requested("http://localhost:1@example.invalid/{z}/{x}/{y}.png"),
                 BasemapError);
    EXPECT_THROW(check_tile_url_as_requested("http://example.invalid/{z}/{x}/{y}.png"),
                 BasemapError);
    EXPECT_NO_THROW(check_tile_url_as_requested("http://[::1]:8/{z}/{x}/{y}.png"));
    EXPECT_NO_THROW(check_tile_url_as_requested("https://mirror.example/{z}/{x}/{y}.png"));
}

// A mirror's tiles are cached apart from another host's for the same provider and place.
TEST_F(BasemapBuilderTest, TheCacheIsKeptPerHost) {
    const BasemapPlan plan = plan_basemap({0, 1, 0, 1});
    build(plan);
    const int first = server.requests();
    ASSERT_GT(first, 0);
    TileServer mirror;
    setenv(TILE_URL_VARIABLE, mirror.url_template().c_str(), 1);
    build(plan);
    EXPECT_EQ(mirror.requests(), first) << "the other host's cached tiles were not used";
    EXPECT_EQ(server.requests(), first);
    EXPECT_TRUE(std::filesystem::exists(cached(plan, plan.tx_min, plan.ty_min)));
    EXPECT_TRUE(std::filesystem::exists(tile_cache_path(dir / "cache", *plan.provider,
                                                        mirror.url_template(), plan.zoom,
                                                        plan.tx_min, plan.ty_min)));
}

TEST_F(BasemapBuilderTest, CancellingATrickleReturnsSoonAndWritesNothing) {
    server.answer_all(TileServer::Answer::Trickle);
    QElapsedTimer clock;
    clock.start();
    const auto cancelled = [&] { return clock.elapsed() > 500; };
    EXPECT_THROW(build(plan_basemap({0, 10, 0, 10}), cancelled), BasemapError);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(dir / "cache" / "osm"));
}

}  // namespace
}  // namespace solvane
