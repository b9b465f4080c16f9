#pragma once

#include <QByteArray>
#include <functional>
#include <string>

class QNetworkAccessManager;

namespace solvane {

// A blocking HTTP GET for a worker thread: the basemap User-Agent, TLS verification as Qt does
// it, at most FETCH_TIMEOUT_S seconds for the whole answer (a server that trickles bytes forever
// is cut off), and any status other than 2xx as a failure. `cancelled` is polled a few times a
// second and aborts the request. Throws std::runtime_error with the reason. The manager belongs
// to the calling thread; one manager for all the tiles of a build keeps its connections open.
[[nodiscard]] QByteArray http_get(QNetworkAccessManager& manager, const std::string& url,
                                  const std::function<bool()>& cancelled = {});

}  // namespace solvane
