#pragma once
// A web-map tile server on 127.0.0.1 for tests, so that no test touches the internet. It lives on
// the thread that makes it and answers while that thread's event loop runs (a blocking fetch on
// the same thread runs one). Tiles are PNGs whose pixels encode where they lie: red and green
// hold the pixel's world row at the tile's zoom (row = red + 256 × green), blue its tile column.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <string>

namespace solvane::test {

class TileServer : public QObject {
    Q_OBJECT

  public:
    // Redirect: a 302 to the same tile on "localhost", which answers with the tile.
    enum class Answer { Tile, Html, Trickle, Redirect };

    TileServer();
    // "http://127.0.0.1:{port}/{z}/{x}/{y}.png"
    [[nodiscard]] std::string url_template() const;
    [[nodiscard]] int requests() const { return requests_; }
    // How the tile at "z/x/y" is answered; every other one is a tile.
    void answer(const QString& zxy, Answer how) { special_[zxy] = how; }
    void answer_all(Answer how) { all_ = how; }
    void reset() {
        special_.clear();
        all_ = Answer::Tile;
    }

    // The tile the server sends for z/x/y.
    [[nodiscard]] static QByteArray tile_png(int z, int x, int y);

  private:
    void _serve(class QTcpSocket* socket);

    QTcpServer server_;
    int requests_ = 0;
    QMap<QString, Answer> special_;
    Answer all_ = Answer::Tile;
};

}  // namespace solvane::test
