/*
 * Makes a map picture from a plan: each tile is taken from the cache or fetched, copied into one
 * large canvas, and the canvas is then resampled row by row into the final map. The attribution is
 * stamped on last, and the result is written in one step. Failures raised as Error while writing
 * come out as BasemapError, and cancellation uses that type too. Cancelling is checked before each
 * tile, before resampling and before writing, so a cancelled build leaves the output alone, though
 * tiles already fetched stay in the cache.
 */
#include "gl/basemap/basemap_builder.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <system_error>

#include "core/base/error.h"
#include "core/files/csv_writer.h"
#include "core/files/regular_file.h"
#include "gl/basemap/http_fetch.h"
#include "gl/common/save_file.h"

namespace solvane {

namespace {

// A tile is a few hundred kilobytes at most; a larger file in the cache is no tile of ours.
constexpr FileBudget CACHED_TILE_BUDGET{"a cached map tile", std::uint64_t{16} << 20};
constexpr int STAMP_PADDING = 4;
constexpr int STAMP_MIN_PIXELS = 11;
constexpr int STAMP_HEIGHT_DIVISOR = 90;
// Alpha runs from 0 to 255, so the strip is about 55 percent opaque and the text about 90 percent.
constexpr int STAMP_STRIP_ALPHA = 140;
constexpr int STAMP_TEXT_ALPHA = 230;
// Light compression: the default level spends a second on a 4-megapixel map to save a few
// percent of its size.
constexpr int PNG_FAST_QUALITY = 80;

// Bytes that are no picture give a null image rather than an exception, so callers must test
// isNull().
QImage decode(const QByteArray& bytes) {
    QImage image;
    image.loadFromData(bytes);
    return image;
}

// Creates the target's folder, then writes the file whole through a temporary beside it, so that
// a reader never sees half a file and a failure leaves the previous one.
void write_whole(const std::filesystem::path& target, const std::function<void()>& write) {
    // The temporary file is the callback's business; this function only prepares the folder and
    // converts errors. An exception that is not an Error passes through unchanged.
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec)
        throw BasemapError("Cannot create folder " + target.parent_path().string() + ": " +
                           ec.message());
    try {
        write();
    } catch (const Error& e) {
        throw BasemapError(e.what());
    }
}

// An empty function means the build cannot be cancelled.
void check_cancelled(const BasemapCancelled& cancelled) {
    if (cancelled && cancelled()) throw BasemapError("Cancelled.");
}

}  // namespace

QImage tile_image(const Provider& provider, const std::string& url_template, int z, int x, int y,
                  const TileFetch& fetch, const std::filesystem::path& cache_dir) {
    const std::filesystem::path cached =
        tile_cache_path(cache_dir, provider, url_template, z, x, y);
    // With an error code nothing is thrown: a cache entry that cannot be examined counts as
    // absent, and a failed removal is ignored, so a bad cache leads to a fetch rather than a
    // failure.
    std::error_code ec;
    if (std::filesystem::exists(cached, ec)) {
        try {
            const std::string bytes = read_regular_file(cached, CACHED_TILE_BUDGET);
            QImage image = decode(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
            if (!image.isNull()) return image;
        } catch (const Error&) {
        }
        // Damaged: fetched once more below.
        std::filesystem::remove(cached, ec);
    }
    const std::string url = tile_url(url_template, z, x, y);
    QByteArray bytes;
    try {
        bytes = fetch(url);
    } catch (const std::exception& e) {
        throw BasemapError("Tile fetch failed (" + url + "): " + e.what());
    }
    // Decoding comes before the cache write, so an error page sent in place of a picture stops
    // here and is not stored.
    QImage image = decode(bytes);
    if (image.isNull())
        throw BasemapError("Tile " + std::to_string(z) + "/" + std::to_string(x) + "/" +
                           std::to_string(y) +
                           " is not a readable image: the server's answer is not a picture");
    write_whole(cached, [&] {
        write_file_atomically(
            cached, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
    return image;
}

void stamp_attribution(QImage& image, const QString& text) {
    QFont font;
    // The text grows with the picture but stays legible on small ones: a height of 2160 gives 24
    // pixels, while 900 would give 10 and is raised to 11.
    font.setPixelSize(std::max(STAMP_MIN_PIXELS, image.height() / STAMP_HEIGHT_DIVISOR));
    const QRect box = QFontMetrics(font).boundingRect(text);
    const int strip_w = box.width() + 2 * STAMP_PADDING;
    const int strip_h = box.height() + 2 * STAMP_PADDING;
    const QRect strip(image.width() - strip_w, image.height() - strip_h, strip_w, strip_h);
    QPainter painter(&image);
    painter.fillRect(strip, QColor(0, 0, 0, STAMP_STRIP_ALPHA));
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, STAMP_TEXT_ALPHA));
    // The text's box, measured from its origin, sits the padding inside the strip.
    painter.drawText(strip.left() + STAMP_PADDING - box.left(),
                     strip.top() + STAMP_PADDING - box.top(), text);
}

std::filesystem::path build_basemap(const BasemapPlan& plan, const std::filesystem::path& output,
                                    const TileFetch& fetch, const std::filesystem::path& cache_dir,
                                    const BasemapProgress& progress,
                                    const BasemapCancelled& cancelled) {
    const Provider& provider = *plan.provider;
    const std::string url_template = configured_tile_url_template(provider);
    // Checked once, before any tile is looked up, so an unacceptable address fails even when the
    // whole map is in the cache.
    check_tile_url_as_requested(url_template);
    // Both ends of the range are included: tx from 3 to 5 is three columns.
    const int columns = plan.tx_max - plan.tx_min + 1, rows = plan.ty_max - plan.ty_min + 1;
    QImage canvas(columns * TILE_SIZE, rows * TILE_SIZE, QImage::Format_RGB888);
    canvas.fill(Qt::black);
    int done = 0;
    for (int ty = plan.ty_min; ty <= plan.ty_max; ++ty) {
        for (int tx = plan.tx_min; tx <= plan.tx_max; ++tx) {
            check_cancelled(cancelled);
            QImage tile = tile_image(provider, url_template, plan.zoom, tx, ty, fetch, cache_dir)
                              .convertToFormat(QImage::Format_RGB888);
            if (tile.size() != QSize(TILE_SIZE, TILE_SIZE))
                tile = tile.scaled(TILE_SIZE, TILE_SIZE, Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation);
            // Tile numbers are made relative to the plan's first tile. With tx_min 3, tile 4
            // starts one TILE_SIZE from the left edge.
            const int left = (tx - plan.tx_min) * TILE_SIZE, top = (ty - plan.ty_min) * TILE_SIZE;
            for (int line = 0; line < TILE_SIZE; ++line)
                std::memcpy(canvas.scanLine(top + line) + left * 3, tile.constScanLine(line),
                            TILE_SIZE * 3);
            ++done;
            if (progress) progress(done, plan.tile_count());
        }
    }

    check_cancelled(cancelled);
    const PlateCarreeSampling sampling =
        plate_carree_sampling(plan, canvas.width(), canvas.height());
    QImage map(sampling.width, plan.out_h, QImage::Format_RGB888);
    // Each output row is a copy of one canvas row, with no blending: if source_rows[k] is 700, row
    // k is canvas row 700. Columns are only cropped, starting at sampling.left. The sampling must
    // hold out_h rows, all inside the canvas, because the copy checks no bounds.
    for (int k = 0; k < plan.out_h; ++k)
        std::memcpy(map.scanLine(k),
                    canvas.constScanLine(sampling.source_rows[static_cast<std::size_t>(k)]) +
                        sampling.left * 3,
                    static_cast<std::size_t>(sampling.width) * 3);
    // Stamped after resampling, so the text is neither distorted nor cropped away. The length is
    // passed along, so the text needs no terminating zero.
    stamp_attribution(map, QString::fromUtf8(provider.attribution.data(),
                                             static_cast<int>(provider.attribution.size())));

    // The last chance to cancel; once writing starts it runs to its end.
    check_cancelled(cancelled);
    write_whole(output, [&] { save_image_file(map, output, "PNG", PNG_FAST_QUALITY); });
    return output;
}

}  // namespace solvane
