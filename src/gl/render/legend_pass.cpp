/*
 * Turns legends into boxes of rectangles and texts, then paints those boxes over the frame.
 * LegendPass::paint shrinks the painter's font, hands it to layout with the device's size, and
 * walks the resulting boxes beside the legends they came from, matched by index. The placing is
 * done by box_layout, which moves a cursor down the panel and measures with font metrics alone, so
 * a layout can be had without a painter. The last layout painted stays in last_ until the next
 * paint.
 */
#include "gl/render/legend_pass.h"

#include <GL/gl.h>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/editing/attribute_cycle.h"
#include "core/mapping/columns.h"
#include "core/mapping/legend.h"

namespace solvane {

namespace {

constexpr int MARGIN = 12;  // from the view's edges and between legends
constexpr int PADDING = 8;  // inside a panel
constexpr int WIDTH = 220;  // of a panel
constexpr int BAR_HEIGHT = 14;
constexpr int TICK_LENGTH = 4;
constexpr int SWATCH = 12;
constexpr int MAX_CIRCLE = 26;  // the largest size in the key
// One row more than this still shows in full, since the line that counts the rest would take the
// same space.
constexpr std::size_t MAX_SWATCH_ROWS = 24;
// The alpha of 200 out of 255 lets the scene show faintly through the panel.
constexpr QColor PANEL_COLOUR(20, 20, 24, 200);
constexpr QColor TEXT_COLOUR(235, 235, 235);

QColor qcolour(Rgb rgb) {
    return {rgb.r, rgb.g, rgb.b};
}

// A colour legend shows the bare column name; the other two say what the column drives. Shape is
// handled after the switch, so a value is returned on every path.
QString title_of(const Legend& legend) {
    const QString column = QString::fromStdString(legend.title);
    switch (legend.target) {
        case MapTarget::Colour:
            return column;
        case MapTarget::Size:
            return QString("Size: %1").arg(column);
        case MapTarget::Shape:
            break;
    }
    return QString("Shape: %1").arg(column);
}

// Built from the inside out: the label, or the number of folded values for the catch-all swatch;
// then the shape's name in front for a shape legend; then the count. A catch-all of 7 values with
// a count of 31 reads "other (7 values)  (31)".
QString swatch_text(const Legend& legend, const LegendSwatch& swatch) {
    QString text = QString::fromStdString(swatch.label);
    if (swatch.other && legend.other_categories > 0)
        text = QString("other (%1 values)").arg(legend.other_categories);
    if (legend.target == MapTarget::Shape)
        text = QString("%1: %2").arg(QString::fromStdString(geometry_display_name(swatch.geometry)),
                                     text);
    return QString("%1  (%2)").arg(text).arg(swatch.count);
}

// Lays one legend out from `top`, `left`; the frame's height follows what it holds.
LegendBoxLayout box_layout(const Legend& legend, int left, int top, const QFontMetrics& metrics) {
    LegendBoxLayout box;
    const int line = metrics.height();
    const int inner = WIDTH - 2 * PADDING;
    const int x = left + PADDING;
    int y = top + PADDING;
    // Reads the cursor y by reference but does not move it: the caller advances y itself by the
    // row height it passed plus a gap. The text is centred vertically in the row and cut with an
    // ellipsis at the panel's right padding.
    const auto text_row = [&](int at_x, const QString& text, int row_height) {
        const int baseline = y + (row_height - line) / 2 + metrics.ascent();
        box.texts.push_back(
            {QPoint(at_x, baseline),
             metrics.elidedText(text, Qt::ElideRight, left + WIDTH - PADDING - at_x)});
    };
    text_row(x, title_of(legend), line);
    y += line + 4;

    if (!legend.stops.empty()) {
        box.bar = QRect(x, y, inner, BAR_HEIGHT);
        y += BAR_HEIGHT;
        // Labels that would run into one another are left out (their ticks stay), the end
        // labels last of all: the limits matter most.
        std::vector<LegendBoxLayout::Text> labels;
        std::vector<int> lefts, rights;
        for (const LegendTick& tick : legend.ticks) {
            // Positions outside 0..1 land on the bar's ends. The scale is inner - 1 so that 1.0
            // falls on the last pixel column: with inner = 204, 0.5 gives lround(101.5) = 102 and
            // 1.0 gives 203.
            const int at = x + static_cast<int>(
                                   std::lround(std::clamp(tick.position, 0.0, 1.0) * (inner - 1)));
            box.tick_x.push_back(at);
            const QString label = QString::fromStdString(tick.label);
            const int width = metrics.horizontalAdvance(label);
            // Centred under its tick, then pushed inwards near the ends: a 30 pixel label for the
            // tick at x + 203 would start at x + 188 and starts at x + 174 instead.
            const int label_left = std::clamp(at - width / 2, x, x + inner - width);
            labels.push_back({QPoint(label_left, y + TICK_LENGTH + metrics.ascent()), label});
            lefts.push_back(label_left);
            rights.push_back(label_left + width);
        }
        std::vector<char> kept(labels.size(), 1);
        // Takes `a` to be the left one of the two, so ticks must come in increasing position. A
        // gap of four pixels or less counts as a clash.
        const auto clash = [&](std::size_t a, std::size_t b) { return lefts[b] <= rights[a] + 4; };
        if (labels.size() >= 2) {
            int last = static_cast<int>(labels.size()) - 1;
            int before = 0;
            // An inner label must clear both the last one kept before it and the final one. A
            // dropped label does not become `before`, so the next is measured against what is
            // really shown. The first label is never dropped, and the final one only when it runs
            // into the first.
            for (int i = 1; i < last; ++i) {
                if (clash(static_cast<std::size_t>(before), static_cast<std::size_t>(i)) ||
                    clash(static_cast<std::size_t>(i), static_cast<std::size_t>(last)))
                    kept[static_cast<std::size_t>(i)] = 0;
                else
                    before = i;
            }
            if (clash(0, static_cast<std::size_t>(last))) kept[static_cast<std::size_t>(last)] = 0;
        }
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (kept[i] != 0) box.texts.push_back(std::move(labels[i]));
        y += TICK_LENGTH + line + 2;
    }
    // A long category list would run off the view: the rest is counted on one line, and
    // "other" always shows, being last.
    const std::size_t listed =
        legend.swatches.size() > MAX_SWATCH_ROWS + 1 ? MAX_SWATCH_ROWS : legend.swatches.size();
    // With 30 swatches `listed` is 24: rows 0 to 23 are drawn, and at i = 24 the count line says 5
    // more when the last swatch is "other" (30 - 24 - 1) and 6 when it is not. i then jumps to 28
    // or 29, so the loop's own increment lands on "other" or ends the loop. With 25 or fewer,
    // `listed` is the size and the branch is not taken.
    for (std::size_t i = 0; i < legend.swatches.size(); ++i) {
        const LegendSwatch& swatch = legend.swatches[i];
        const int row = std::max(line, SWATCH);
        if (i == listed && i + 1 < legend.swatches.size()) {
            const std::size_t more =
                legend.swatches.size() - listed - (legend.swatches.back().other ? 1 : 0);
            text_row(x, QString("… %1 more").arg(more), row);
            y += row + 2;
            i = legend.swatches.back().other ? legend.swatches.size() - 2
                                             : legend.swatches.size() - 1;
            continue;
        }
        if (legend.target == MapTarget::Colour) {
            box.swatches.push_back(
                {QRect(x, y + (row - SWATCH) / 2, SWATCH, SWATCH), qcolour(swatch.colour)});
            text_row(x + SWATCH + 6, swatch_text(legend, swatch), row);
        } else {
            text_row(x, swatch_text(legend, swatch), row);
        }
        y += row + 2;
    }
    if (!legend.sizes.empty()) {
        // The largest size gets the full MAX_CIRCLE and the others scale in proportion: next to a
        // largest of 8, a size of 2 gives lround(6.5) = 7 pixels. Three pixels is the floor, so
        // that tiny sizes still show, and with no positive size the circles are drawn at full
        // width.
        const double largest = std::max_element(legend.sizes.begin(), legend.sizes.end(),
                                                [](const LegendSize& a, const LegendSize& b) {
                                                    return a.size < b.size;
                                                })
                                   ->size;
        for (const LegendSize& size : legend.sizes) {
            const int diameter = std::max(
                3, static_cast<int>(
                       std::lround(largest > 0.0 ? MAX_CIRCLE * size.size / largest : MAX_CIRCLE)));
            const int row = std::max(line, diameter);
            // Centred in a column MAX_CIRCLE wide, so that the labels start at the same x whatever
            // the diameter.
            box.circles.push_back(QRect(x + (MAX_CIRCLE - diameter) / 2, y + (row - diameter) / 2,
                                        diameter, diameter));
            text_row(x + MAX_CIRCLE + 8, QString::fromStdString(size.label), row);
            y += row + 2;
        }
    }
    // Missing values take the last row of the panel. The text is indented only for a colour
    // legend, which has a swatch to put before it; a shape legend names the shape instead.
    if (legend.missing > 0) {
        const int row = std::max(line, SWATCH);
        int text_x = x;
        if (legend.target == MapTarget::Colour) {
            box.swatches.push_back(
                {QRect(x, y + (row - SWATCH) / 2, SWATCH, SWATCH), qcolour(legend.missing_colour)});
            text_x += SWATCH + 6;
        }
        QString text = QString("missing  (%1)").arg(legend.missing);
        if (legend.target == MapTarget::Shape)
            text = QString("%1: %2").arg(
                QString::fromStdString(geometry_display_name(legend.missing_shape)), text);
        text_row(text_x, text, row);
        y += row + 2;
    }
    // The height is known only now that the cursor has passed the last row.
    box.frame = QRect(left, top, WIDTH, y - top + PADDING);
    return box;
}

}  // namespace

QFont LegendPass::font(const QFont& base) {
    QFont font = base;
    font.setPointSize(9);
    return font;
}

// Boxes come out in the order of the legends, one for each, which paint relies on to pair them by
// index. A view narrower than a panel and its margin pins the boxes to the left edge.
LegendLayout LegendPass::layout(QSize view, std::span<const Legend> legends, const QFont& font) {
    LegendLayout layout;
    const QFontMetrics metrics(font);
    const int left = std::max(0, view.width() - MARGIN - WIDTH);
    int top = MARGIN;
    for (const Legend& legend : legends) {
        layout.boxes.push_back(box_layout(legend, left, top, metrics));
        // QRect::bottom() is the last pixel row inside the rectangle, so the 1 steps past it
        // before the margin is added.
        top = layout.boxes.back().frame.bottom() + 1 + MARGIN;
    }
    return layout;
}

// Stops are not blended. On a tie the earlier one wins, as min_element keeps the first minimum:
// stops at 0 and 1 give the first one's colour at 0.5. Without stops the result is an invalid
// colour.
QColor legend_bar_colour(const Legend& legend, double fraction) {
    if (legend.stops.empty()) return {};
    const auto nearest = std::min_element(
        legend.stops.begin(), legend.stops.end(), [&](const LegendStop& a, const LegendStop& b) {
            return std::abs(a.position - fraction) < std::abs(b.position - fraction);
        });
    return qcolour(nearest->colour);
}

void LegendPass::paint(QPaintDevice& device, std::span<const Legend> legends) {
    // Cleared before the early return, so that a paint without legends does not leave
    // last_layout() describing panels that were not drawn.
    last_ = {};
    if (legends.empty()) return;
    // The scene passes leave face culling and depth tests on, and the painter's quads of a
    // flipped framebuffer face away: without this only the text would show.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    QPainter painter(&device);
    const QFont small = font(painter.font());
    painter.setFont(small);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSize view(device.width(), device.height());
    last_ = layout(view, legends, small);
    for (std::size_t i = 0; i < last_.boxes.size(); ++i) {
        const LegendBoxLayout& box = last_.boxes[i];
        const Legend& legend = legends[i];
        painter.fillRect(box.frame, PANEL_COLOUR);
        // A legend without stops leaves the bar a null rectangle, which counts as empty. Dividing
        // by width - 1 makes the first column ask for fraction 0 and the last for exactly 1.
        if (!box.bar.isEmpty()) {
            const int width = box.bar.width();
            for (int column = 0; column < width; ++column) {
                const double at = width > 1 ? column / double(width - 1) : 0.0;
                painter.fillRect(QRect(box.bar.left() + column, box.bar.top(), 1, box.bar.height()),
                                 legend_bar_colour(legend, at));
            }
            painter.setPen(TEXT_COLOUR);
            for (const int x : box.tick_x)
                painter.drawLine(x, box.bar.bottom() + 1, x, box.bar.bottom() + TICK_LENGTH);
        }
        for (const LegendBoxLayout::Swatch& swatch : box.swatches)
            painter.fillRect(swatch.rect, swatch.colour);
        // Smoothing is on for the circles alone and goes off again because the next box starts
        // with rectangles and tick lines, which sit on whole pixels.
        if (!box.circles.empty()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(TEXT_COLOUR);
            for (const QRect& circle : box.circles) painter.drawEllipse(circle);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setBrush(Qt::NoBrush);
        }
        // Set again, since the circles leave the painter without a pen and the text would not
        // appear.
        painter.setPen(TEXT_COLOUR);
        for (const LegendBoxLayout::Text& text : box.texts)
            painter.drawText(text.baseline, text.text);
    }
}

}  // namespace solvane
