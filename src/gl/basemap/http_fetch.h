#pragma once

#include <QByteArray>
#include <functional>
#include <string>

class QNetworkAccessManager;

namespace solvane {

// Checks a tile URL template as Qt will read its requests: no user info, and https, or http to a
// loopback host exactly as the parsed URL names it. Throws a BasemapError that names
// TILE_URL_VARIABLE otherwise.
void check_tile_url_as_requested(const std::string& url_template);

// A blocking HTTP GET for a worker thread: the basemap User-Agent, TLS verification as Qt does
// it, at most FETCH_TIMEOUT_S seconds for the whole answer (a server that trickles bytes forever
// is cut off), and any status other than 2xx as a failure. Redirects are not followed: a
// redirect could lead to any host or back to plain http, so it fails with its status. `cancelled`
// is polled a few times a second and aborts the request. Throws std::runtime_error with the reason.
// The manager belongs to the calling thread; one manager for all the tiles of a build keeps its
// connections open.
[[nodiscard]] QByteArray http_get(QNetworkAccessManager& manager, const std::string& url,
                                  const std::function<bool()>& cancelled = {});

}  // namespace solvane
