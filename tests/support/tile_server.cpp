/*
 * Answers HTTP tile requests inside the event loop: each new connection is wired to _serve, which
 * parses the request, looks up the answer set for that tile and writes it to the socket. The
 * answer settings and the request count are shared by all connections. Every reply but the
 * trickled one closes its connection.
 */
#include "support/tile_server.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

namespace solvane::test {

namespace {

constexpr int TILE = 256;
constexpr int TRICKLE_MS = 200;

}  // namespace

TileServer::TileServer() {
    // Port 0 lets the system pick a free port, so servers can run side by side; url_template asks
    // the socket which port it got.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

std::string TileServer::url_template() const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/{z}/{x}/{y}.png";
}

QByteArray TileServer::tile_png(int /*z*/, int x, int y) {
    QImage tile(TILE, TILE, QImage::Format_RGB888);
    for (int row = 0; row < TILE; ++row) {
        // Tile y = 5, row 10 gives 5 × 256 + 10 = 1290, stored as red 10 and green 5.
        const int world_row = y * TILE + row;
        for (int col = 0; col < TILE; ++col)
            tile.setPixelColor(col, row, QColor(world_row % 256, world_row / 256 % 256, x % 256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return bytes;
}

void TileServer::_serve(QTcpSocket* socket) {
    const QByteArray request = socket->readAll();
    if (!request.contains("\r\n\r\n")) return;  // the headers are not all here yet
    // Unmatched paths count too, and a redirect that the client follows counts twice.
    ++requests_;
    static const QRegularExpression path(R"(^GET /(\d+)/(\d+)/(\d+)\.png )");
    const QRegularExpressionMatch match = path.match(QString::fromLatin1(request));
    if (!match.hasMatch()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const QString zxy = match.captured(1) + "/" + match.captured(2) + "/" + match.captured(3);
    const Answer how = special_.value(zxy, all_);
    // The followed request comes back to this same server, now with localhost as its host, and
    // falls through to the tile; without the host test it would be redirected forever.
    if (how == Answer::Redirect && !request.contains("\r\nHost: localhost")) {
        socket->write("HTTP/1.1 302 Found\r\nLocation: http://localhost:" +
                      QByteArray::number(server_.serverPort()) + "/" + zxy.toLatin1() +
                      ".png\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    if (how == Answer::Trickle) {
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000\r\n\r\n");
        // One byte each 200 ms against 100000 promised would take over five hours, while data
        // keeps arriving. The timer belongs to the socket and ends with it.
        auto* drip = new QTimer(socket);
        connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x", 1); });
        drip->start(TRICKLE_MS);
        return;
    }
    const QByteArray body = how == Answer::Html
                                ? QByteArray("<html><body>Rate limited</body></html>")
                                : tile_png(match.captured(1).toInt(), match.captured(2).toInt(),
                                           match.captured(3).toInt());
    // The HTML answer also has status 200, so only its type and body tell it from a tile.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " +
                  QByteArray(how == Answer::Html ? "text/html" : "image/png") +
                  "\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

}  // namespace solvane::test
