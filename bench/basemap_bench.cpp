// Basemaps: building a 60-tile map from the tile cache (stitching, reprojection, attribution and
// the PNG write), with no network.

#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string>

#include "bench_app.h"
#include "core/base/random.h"
#include "gl/basemap/basemap_builder.h"

namespace solvane::bench {
namespace {

constexpr int ZOOM = 7;
constexpr int COLUMNS = 10, ROWS = 6;  // 60 tiles, the most a plan asks for
constexpr int FIRST_X = 64, FIRST_Y = 58;

double tile_lon(int x) {
    return x / std::ldexp(1.0, ZOOM) * 360.0 - 180.0;
}
double tile_lat(int y) {
    return std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * y / std::ldexp(1.0, ZOOM)))) *
           180.0 / std::numbers::pi;
}

// The plan of exactly those tiles, at the zoom's own resolution.
BasemapPlan sixty_tile_plan() {
    BasemapPlan plan;
    plan.provider = &find_provider("osm");
    plan.zoom = ZOOM;
    plan.tx_min = FIRST_X;
    plan.tx_max = FIRST_X + COLUMNS - 1;
    plan.ty_min = FIRST_Y;
    plan.ty_max = FIRST_Y + ROWS - 1;
    plan.bbox = {tile_lon(plan.tx_min), tile_lon(plan.tx_max + 1), tile_lat(plan.ty_max + 1),
                 tile_lat(plan.ty_min)};
    plan.out_w = COLUMNS * TILE_SIZE;
    plan.out_h = static_cast<int>(std::lround(plan.out_w * (plan.bbox.lat_max - plan.bbox.lat_min) /
                                              (plan.bbox.lon_max - plan.bbox.lon_min)));
    return plan;
}

// A cache holding the plan's tiles as noisy PNGs, as map tiles compress; made once per process.
std::filesystem::path filled_cache(const BasemapPlan& plan) {
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / "solvane-bench-tile-cache";
    // Entries are kept per host since the cache was keyed by host; an older cache lacks them.
    if (std::filesystem::exists(cache / "done-by-host")) return cache;
    const std::string url_template = configured_tile_url_template(*plan.provider);
    Random random(42);
    for (int y = plan.ty_min; y <= plan.ty_max; ++y)
        for (int x = plan.tx_min; x <= plan.tx_max; ++x) {
            QImage tile(TILE_SIZE, TILE_SIZE, QImage::Format_RGB888);
            for (int row = 0; row < TILE_SIZE; ++row)
                for (int col = 0; col < TILE_SIZE; ++col)
                    tile.setPixel(col, row,
                                  qRgb((col + x) % 256, (row + y) % 256,
                                       static_cast<int>(random.uniform_int(0, 31)) + 160));
            const auto path = tile_cache_path(cache, *plan.provider, url_template, plan.zoom, x, y);
            std::filesystem::create_directories(path.parent_path());
            tile.save(QString::fromStdString(path.string()), "PNG");
        }
    std::filesystem::create_directories(cache / "done-by-host");
    return cache;
}

void BM_build_basemap_60_tiles(benchmark::State& state) {
    ensure_application();  // the attribution's font
    const BasemapPlan plan = sixty_tile_plan();
    const std::filesystem::path cache = filled_cache(plan);
    const std::filesystem::path output =
        std::filesystem::temp_directory_path() / "solvane-bench-basemap.png";
    const TileFetch no_network = [](const std::string& url) -> QByteArray {
        throw std::runtime_error("not cached: " + url);
    };
    for (auto _ : state) build_basemap(plan, output, no_network, cache);
    state.counters["tiles"] = plan.tile_count();
    state.counters["out_px"] = static_cast<double>(plan.out_w) * plan.out_h;
}
BENCHMARK(BM_build_basemap_60_tiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
