/*
 * Checks a tile address template and performs one blocking HTTP GET. The request is asynchronous
 * underneath: a local event loop runs until the reply finishes, while two timers can abort it, one
 * for the overall deadline and one that polls for cancellation. Whatever ended the loop is then
 * sorted into an exception or the body.
 */
#include "gl/basemap/http_fetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <stdexcept>

#include "core/import/basemap_plan.h"

namespace solvane {

namespace {

constexpr int CANCEL_POLL_MS = 100;

}  // namespace

// The template is filled in with tile 0/0/0 first, since strict parsing needs a real address and
// not placeholders.
void check_tile_url_as_requested(const std::string& url_template) {
    const QUrl url(QString::fromStdString(tile_url(url_template, 0, 0, 0)), QUrl::StrictMode);
    const QString host = url.host(QUrl::FullyDecoded);
    const bool loopback = host == "127.0.0.1" || host == "localhost" || host == "::1";
    const bool allowed = url.isValid() && url.userInfo().isEmpty() && !host.isEmpty() &&
                         (url.scheme() == "https" || (url.scheme() == "http" && loopback));
    if (!allowed)
        throw BasemapError(std::string(TILE_URL_VARIABLE) +
                           " must use https (or http to a loopback address) and hold no user "
                           "info: " +
                           url_template);
}

QByteArray http_get(QNetworkAccessManager& manager, const std::string& url,
                    const std::function<bool()>& cancelled) {
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString::fromUtf8(USER_AGENT.data(), static_cast<int>(USER_AGENT.size())));
    request.setTransferTimeout(FETCH_TIMEOUT_S * 1000);
    // Redirects are not followed, so a 3xx answer ends as an HTTP status error below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    bool timed_out = false, was_cancelled = false;
    // The transfer timeout above restarts whenever data arrives; this one bounds the whole
    // request, so a slow trickle ends too.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        reply->abort();
    });
    deadline.start(FETCH_TIMEOUT_S * 1000);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelled && cancelled()) {
            was_cancelled = true;
            reply->abort();
        }
    });
    poll.start(CANCEL_POLL_MS);
    // A reply that has already finished will not signal again, and the loop would have nothing to
    // end it.
    if (!reply->isFinished()) loop.exec();

    // The flags come first because an abort also shows up as a reply error, which would hide the
    // reason.
    if (was_cancelled) throw std::runtime_error("Cancelled.");
    if (timed_out)
        throw std::runtime_error("no complete answer within " + std::to_string(FETCH_TIMEOUT_S) +
                                 " seconds");
    // Zero means no HTTP status arrived, as when the connection fails; the reply's own error then
    // explains it.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status >= 300))
        throw std::runtime_error("HTTP status " + std::to_string(status));
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error(reply->errorString().toStdString());
    return reply->readAll();
}

}  // namespace solvane
