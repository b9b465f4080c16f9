#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <span>
#include <vector>

class QPaintDevice;

namespace solvane {

// Declared only: the view includes this header, and its many includers need none of the
// mapping headers.
struct Legend;

// Where one legend's parts go on the view, in logical pixels.
struct LegendBoxLayout {
    struct Text {
        QPoint baseline;
        QString text;
    };
    struct Swatch {
        QRect rect;
        QColor colour;
    };
    QRect frame;
    std::vector<Text> texts{};
    // A colour bar: one column of pixels per step, each in the colour of the nearest stop.
    QRect bar{};
    std::vector<int> tick_x{};
    std::vector<Swatch> swatches{};  // category colours and the missing colour
    std::vector<QRect> circles{};    // a size key, small to large
};

struct LegendLayout {
    std::vector<LegendBoxLayout> boxes{};
};

// Legends of the mappings, painted with QPainter over the finished frame like the tag labels:
// stacked in the view's top right corner, each on a dark panel, the column's name on top, then
// a colour bar with ticks, category swatches with their names and counts, or a size key, and
// the number of nodes with a missing value.
class LegendPass {
  public:
    // The legends' places on a view of `view` logical pixels with this font.
    [[nodiscard]] static LegendLayout layout(QSize view, std::span<const Legend> legends,
                                             const QFont& font);
    // Paints the legends over what the device holds and keeps where they went.
    void paint(QPaintDevice& device, std::span<const Legend> legends);
    [[nodiscard]] const LegendLayout& last_layout() const { return last_; }

    // The legend font: small, whatever the widget's own.
    [[nodiscard]] static QFont font(const QFont& base);

  private:
    LegendLayout last_;
};

// The colour a bar shows at `fraction` (0..1) along it: its nearest stop's.
[[nodiscard]] QColor legend_bar_colour(const Legend& legend, double fraction);

}  // namespace solvane
