#include "core/import/basemap_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/test_nodes.h"

namespace solvane {
namespace {

TEST(BasemapPlan, ZoomIsTheFirstWideEnoughThenLoweredUnderTheTileCap) {
    struct Case {
        const char* name;
        BBox bbox;
        int zoom, tiles, out_w, out_h;
    };
    // At zoom 7 the world is 128 tiles of 256 pixels, 32,768 across, so ten degrees take 910. At
    // zoom 2 it is 1024 across, and the height keeps the same pixels per degree: 170.1 / 360 ×
    // 1024 gives 484.
    const Case cases[] = {
        // Zoom 8 is 1820 pixels wide but needs 72 tiles.
        {"ten degrees square", {0, 10, 0, 10}, 7, 20, 910, 910},
        // Zoom 3 reaches 2048 pixels with 64 tiles.
        {"whole world", {-180, 180, -90, 90}, 2, 16, 1024, 484},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BasemapPlan plan = plan_basemap(c.bbox);
        EXPECT_EQ(plan.provider->key, "osm");
        EXPECT_EQ(plan.zoom, c.zoom);
        EXPECT_EQ(plan.tile_count(), c.tiles);
        EXPECT_EQ(plan.out_w, c.out_w);
        EXPECT_EQ(plan.out_h, c.out_h);
    }
    // Both tile ranges include their ends: columns 64 to 67 and rows 60 to 64 give the 4 × 5 = 20
    // tiles above. The equator is the upper edge of row 64, and that row still counts.
    const BasemapPlan ten = plan_basemap({0, 10, 0, 10});
    EXPECT_EQ((std::array{ten.tx_min, ten.tx_max, ten.ty_min, ten.ty_max}),
              (std::array{64, 67, 60, 64}));
}

TEST(BasemapPlan, WindowsArePaddedClampedAndValidated) {
    EXPECT_EQ(plan_basemap({0, 10, 0, 89}).bbox.lat_max, MERCATOR_LAT_LIMIT);
    // Padding is a share of each side, with half a degree for a side of no length: the point grows
    // by 0.5 each way, the 100 by 10 window by 5 and 0.5.
    EXPECT_EQ((BBox{10, 10, 50, 50}.padded(0.05)), (BBox{9.5, 10.5, 49.5, 50.5}));
    EXPECT_EQ((BBox{0, 100, 0, 10}.padded(0.05)), (BBox{-5, 105, -0.5, 10.5}));
    EXPECT_EQ((BBox{-200, 200, -90, 90}.clamped()),
              (BBox{-180, 180, -MERCATOR_LAT_LIMIT, MERCATOR_LAT_LIMIT}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        BBox bbox;
        const char* message;
    };
    // NaN compares false with everything, so it needs a message of its own rather than the one
    // about order. Equal edges are refused like reversed ones.
    for (const Case& c :
         {Case{{nan, 1, 0, 1}, "Bounding box has non-finite values."},
          Case{{5, 5, 0, 1}, "Bounding box max must exceed min on each axis."},
          Case{{0, 1, 2, 1}, "Bounding box max must exceed min on each axis."},
          Case{{170, 190, 0, 1},
               "Longitude window must lie within -180..180 (antimeridian-crossing regions "
               "aren't supported yet)."}}) {
        SCOPED_TRACE(c.message);
        try {
            c.bbox.validate();
            ADD_FAILURE() << "accepted";
        } catch (const BasemapError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_THROW((void)plan_basemap({5, 5, 0, 1}), BasemapError);
    try {
        (void)plan_basemap({0, 1, 0, 1}, "google");
        ADD_FAILURE() << "accepted";
    } catch (const BasemapError& e) {
        EXPECT_EQ(std::string(e.what()), "Unknown basemap provider: 'google'");
    }
}

TEST(BasemapPlan, TheChildrensWindowCoversTheGridsDirectChildrenOnly) {
    NodeList nodes{test::make_node(1, 0, {0, 0, 0}, NODE_TYPE_GRID),
                   test::make_node(2, 1, {10, 50, 0}), test::make_node(3, 2, {90, -60, 0})};
    // Node 2 alone is a point, padded by half a degree each way. Counting its child, node 3, would
    // stretch the window to longitude 90 and latitude -60.
    EXPECT_EQ(bbox_from_nodes(nodes, 1), (BBox{9.5, 10.5, 49.5, 50.5}));
    EXPECT_EQ(bbox_from_nodes(nodes, 3), std::nullopt);
}

TEST(BasemapPlan, TileUrlsAndTheHostOverride) {
    const Provider& esri = find_provider("esri_imagery");
    EXPECT_EQ(tile_url(tile_url_template(esri), 3, 5, 7),
              "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/"
              "3/7/5");
    struct Case {
        const char* url;
        bool accepted;
    };
    for (const Case& c :
         {Case{"https://mirror.example/{z}/{x}/{y}.png", true},
          Case{"http://127.0.0.1:8123/{z}/{x}/{y}", true},
          Case{"http://localhost/{z}/{x}/{y}", true}, Case{"http://[::1]:99/t/{z}/{x}/{y}", true},
          Case{"http://example.com/{z}/{x}/{y}", false},
          Case{"http://127.0.0.1.evil.com/{z}/{x}/{y}", false},
          Case{"file:///tmp/{z}/{x}/{y}", false}, Case{"https://mirror.example/{z}/{x}.png", false},
          Case{"https://mirror.example/{z}/{x}/{y}/{y}", false},
          Case{"http://LocalHost:8/{z}/{x}/{y}", true},
          Case{"http://localhost:1@example.invalid/{z}/{x}/{y}.png", false},
          Case{"http://localhost@example.invalid/{z}/{x}/{y}.png", false},
          Case{"http://127.0.0.1:80@evil.example:80/{z}/{x}/{y}", false},
          Case{"https://user:secret@mirror.example/{z}/{x}/{y}", false},
          Case{"http://localhost\\@example.invalid/{z}/{x}/{y}", false},
          Case{"http://localhost.example.invalid/{z}/{x}/{y}", false},
          Case{"http://[::1].evil/{z}/{x}/{y}", false}, Case{"http:///{z}/{x}/{y}", false}}) {
        SCOPED_TRACE(c.url);
        if (c.accepted)
            EXPECT_EQ(tile_url_template(esri, std::string(c.url)), c.url);
        else
            EXPECT_THROW((void)tile_url_template(esri, std::string(c.url)), BasemapError);
    }
}

TEST(BasemapPlan, CachePathsStayInsideTheCache) {
    const std::filesystem::path cache = "/tmp/cache";
    const std::string osm_url(find_provider("osm").url_template);
    EXPECT_EQ(tile_cache_path(cache, find_provider("osm"), osm_url, 7, 64, 60),
              cache / "osm/tile.openstreetmap.org/7/64/60.png");
    const Provider climbing{"../../etc", "x", "https://x/{z}/{x}/{y}", "x", 1};
    EXPECT_THROW((void)tile_cache_path(cache, climbing, osm_url, 1, 0, 0), BasemapError);
    EXPECT_THROW((void)tile_cache_path(cache, find_provider("osm"), osm_url, 1, -1, 0),
                 BasemapError);
}

TEST(BasemapPlan, TheCacheIsKeyedByHostAndPort) {
    const std::filesystem::path cache = "/tmp/cache";
    const Provider& osm = find_provider("osm");
    const std::pair<const char*, const char*> cases[] = {
        {"https://tile.openstreetmap.org/{z}/{x}/{y}.png", "tile.openstreetmap.org"},
        {"https://Mirror.Example/tiles/{z}/{x}/{y}.png", "mirror.example"},
        {"http://127.0.0.1:8123/{z}/{x}/{y}.png", "127.0.0.1_8123"},
        {"http://[::1]:99/{z}/{x}/{y}", "___1__99"},
        {"https://../{z}/{x}/{y}", "_.."},
    };
    for (const auto& [url, folder] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(tile_cache_host(url), folder);
        EXPECT_EQ(tile_cache_path(cache, osm, url, 7, 64, 60),
                  cache / "osm" / folder / "7/64/60.png");
    }
    EXPECT_NE(tile_cache_path(cache, osm, "https://a.example/{z}/{x}/{y}", 1, 0, 0),
              tile_cache_path(cache, osm, "https://b.example/{z}/{x}/{y}", 1, 0, 0));
}

TEST(BasemapPlan, OutputRowsSampleTheMercatorRowsOfTheirLatitudes) {
    // The whole world at zoom 2: 1024 × 1024 canvas pixels, y = 0 at the top.
    const BasemapPlan plan = plan_basemap({-180, 180, -90, 90});
    const PlateCarreeSampling sampling = plate_carree_sampling(plan, 1024, 1024);
    EXPECT_EQ(sampling.left, 0);
    EXPECT_EQ(sampling.width, 1024);
    ASSERT_EQ(sampling.source_rows.size(), 484u);
    EXPECT_EQ(sampling.source_rows.front(), 0);
    EXPECT_EQ(sampling.source_rows.back(), 1023);
    // Latitude 60° lies at Mercator y 0.2904 (297 of 1024 pixels); the equator at the middle.
    const auto row_of = [&](double lat) {
        // Output rows are evenly spaced in latitude. For 60° k is 71.1, so row 71 should read near
        // canvas row 297. One output row spans about two canvas rows there, which is why rounding
        // k needs a tolerance.
        const double k = (MERCATOR_LAT_LIMIT - lat) / (2 * MERCATOR_LAT_LIMIT) * 483;
        return sampling.source_rows[static_cast<std::size_t>(std::lround(k))];
    };
    EXPECT_NEAR(row_of(60), 297, 2);
    EXPECT_NEAR(row_of(0), 512, 2);
    EXPECT_NEAR(row_of(-60), 1024 - 297, 2);

    EXPECT_EQ(basemap_output_path("/data/scene_node.csv", 12),
              std::filesystem::path("/data/media/zz_basemap_grid12.png"));
}

TEST(BasemapPlan, TheCacheFolderFollowsTheEnvironment) {
    const char* saved = std::getenv("LOCALAPPDATA");
    // The text is copied because a later setenv may invalidate the pointer getenv returned.
    // Afterwards the pointer serves only to tell whether the variable was set.
    const std::string previous = saved != nullptr ? saved : "";
    setenv("LOCALAPPDATA", "/tmp/local", 1);
    EXPECT_EQ(default_cache_dir(), std::filesystem::path("/tmp/local/Solvane/tile_cache"));
    // An empty value counts as unset and leads to the folder under HOME, so the test needs HOME to
    // be set.
    setenv("LOCALAPPDATA", "", 1);
    EXPECT_EQ(default_cache_dir(),
              std::filesystem::path(std::getenv("HOME")) / ".cache/Solvane/tile_cache");
    if (saved != nullptr)
        setenv("LOCALAPPDATA", previous.c_str(), 1);
    else
        unsetenv("LOCALAPPDATA");
}

}  // namespace
}  // namespace solvane
