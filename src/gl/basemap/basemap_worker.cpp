/*
 * Runs build_basemap on a separate thread and reports through signals: progress after each tile,
 * then done with the written path or failed with a message. The atomic flag set by cancel() is
 * shared by the builder's checks, the running request and the progress callback.
 */
#include "gl/basemap/basemap_worker.h"

#include <QNetworkAccessManager>
#include <exception>
#include <utility>

#include "gl/basemap/basemap_builder.h"
#include "gl/basemap/http_fetch.h"

namespace solvane {

BasemapWorker::BasemapWorker(const BasemapPlan& plan, std::filesystem::path output,
                             std::filesystem::path cache_dir, QObject* parent)
    : QThread(parent), plan_(plan), output_(std::move(output)), cache_dir_(std::move(cache_dir)) {}

void BasemapWorker::run() {
    const auto cancelled = [this] { return cancelled_.load(); };
    // Made on this thread, for all the build's requests.
    QNetworkAccessManager network;
    // An exception must not escape run(), since no caller on this thread would catch it; both
    // handlers turn it into the failed signal.
    try {
        const std::filesystem::path written = build_basemap(
            plan_, output_,
            [&](const std::string& url) { return http_get(network, url, cancelled); }, cache_dir_,
            [&](int done_tiles, int total) {
                if (cancelled()) throw BasemapError("Cancelled.");
                emit progress(done_tiles, total);
            },
            cancelled);
        emit done(QString::fromStdString(written.string()));
    } catch (const BasemapError& e) {
        emit failed(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        emit failed(QString("Unexpected error: %1").arg(QString::fromUtf8(e.what())));
    }
}

}  // namespace solvane
