#pragma once

// Building a basemap image: tiles from the on-disk cache or the network, stitched, resampled to
// plate carrée over the plan's window, stamped with the provider's attribution and written as a
// PNG. No widgets: it runs on a worker thread and in tests.

#include <QByteArray>
#include <QImage>
#include <filesystem>
#include <functional>
#include <string>

#include "core/import/basemap_plan.h"

namespace solvane {

// The bytes at a URL; throws on any failure.
using TileFetch = std::function<QByteArray(const std::string& url)>;
// Tiles done of the total, after each tile; it may throw to stop the build.
using BasemapProgress = std::function<void(int done, int total)>;
// Polled between steps: when it answers true the build stops with "Cancelled." and writes
// nothing.
using BasemapCancelled = std::function<bool()>;

// One tile, decoded. A cached tile that decodes is used as it is; otherwise the tile is fetched
// from the template's URL, and its bytes are cached as received (through a temporary file and a
// rename) only when they decode, so a bad answer is never kept. Fails with "Tile fetch failed
// ({url}): ..." or "Tile {z}/{x}/{y} is not a readable image: ...".
[[nodiscard]] QImage tile_image(const Provider& provider, const std::string& url_template, int z,
                                int x, int y, const TileFetch& fetch,
                                const std::filesystem::path& cache_dir);

// Paints the attribution into the bottom-right corner: white text on a translucent black strip.
void stamp_attribution(QImage& image, const QString& text);

// Builds the plan's map into `output` (created with its folder, replaced only once whole) and
// returns it. Tiles come through `fetch` from the provider's host, or the one configured in
// place of it.
std::filesystem::path build_basemap(const BasemapPlan& plan, const std::filesystem::path& output,
                                    const TileFetch& fetch, const std::filesystem::path& cache_dir,
                                    const BasemapProgress& progress = {},
                                    const BasemapCancelled& cancelled = {});

}  // namespace solvane
