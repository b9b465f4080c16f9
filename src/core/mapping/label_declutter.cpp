/*
 * Chooses which labels to paint by going through them in order of priority and keeping each one
 * that still has room. declutter_labels sorts candidate indices, then tests each unpinned box
 * against the boxes already kept. BoxGrid makes that test cheap: it is sized once from all
 * candidates, and each kept box is entered in the cells it covers, so a new box meets only its
 * neighbours. The grid stores indices, so the same candidates must be passed to it throughout.
 */
#include "core/mapping/label_declutter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace solvane {

namespace {

// In 64 bits: a box far off screen must not overflow its far edge.
bool overlap(const ScreenRect& a, const ScreenRect& b) {
    const auto x = [](const ScreenRect& r) { return std::int64_t{r.x}; };
    const auto y = [](const ScreenRect& r) { return std::int64_t{r.y}; };
    return x(a) < x(b) + b.width && x(b) < x(a) + a.width && y(a) < y(b) + b.height &&
           y(b) < y(a) + a.height;
}

// Kept boxes by the grid cells they cover. Cells are sized so that the grid over all boxes has
// at most GRID_MAX cells a side, however far off screen some boxes are.
class BoxGrid {
  public:
    static constexpr std::int64_t GRID_MAX = 128;

    explicit BoxGrid(std::span<const LabelCandidate> candidates) {
        // Without candidates the cell list stays empty, so for_cells must not be called on such a
        // grid.
        if (candidates.empty()) return;
        std::int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
        std::int64_t typical = 0;
        for (const LabelCandidate& c : candidates) {
            x0 = std::min<std::int64_t>(x0, c.rect.x);
            y0 = std::min<std::int64_t>(y0, c.rect.y);
            // A box without width or height counts as one pixel, so it still covers a cell; pinned
            // labels can be kept with such a box.
            x1 = std::max<std::int64_t>(x1, std::int64_t{c.rect.x} + std::max(c.rect.width, 1));
            y1 = std::max<std::int64_t>(y1, std::int64_t{c.rect.y} + std::max(c.rect.height, 1));
            // This ends up as the greatest height among the candidates, not an average.
            typical = std::max<std::int64_t>(typical, std::max(c.rect.height, 1));
        }
        origin_x_ = x0;
        origin_y_ = y0;
        // About a label's height, so most boxes cover a few cells.
        cell_ = std::max<std::int64_t>(
            {typical * 2, (x1 - x0) / GRID_MAX + 1, (y1 - y0) / GRID_MAX + 1});
        // For boxes spanning 12800 pixels across and 10 high, the cell is max(20, 12800 / 128 + 1)
        // = 101 pixels or more, which gives at most 12800 / 101 + 1 = 127 columns.
        columns_ = (x1 - x0) / cell_ + 1;
        rows_ = (y1 - y0) / cell_ + 1;
        cells_.resize(static_cast<std::size_t>(columns_ * rows_));
    }

    template <class Fn>
    void for_cells(const ScreenRect& r, Fn&& fn) const {
        const auto [cx0, cy0] = cell_of(r.x, r.y);
        // The last pixel inside the box, not its far edge, so a box that ends exactly on a cell
        // border does not spill into the next cell.
        const auto [cx1, cy1] = cell_of(std::int64_t{r.x} + std::max(r.width, 1) - 1,
                                        std::int64_t{r.y} + std::max(r.height, 1) - 1);
        for (std::int64_t cy = cy0; cy <= cy1; ++cy)
            for (std::int64_t cx = cx0; cx <= cx1; ++cx)
                fn(static_cast<std::size_t>(cy * columns_ + cx));
    }

    bool overlaps_kept(const ScreenRect& r, std::span<const LabelCandidate> candidates) const {
        bool hit = false;
        for_cells(r, [&](std::size_t cell) {
            if (hit) return;
            // Two boxes that overlap share a pixel and so a cell, which is why looking at the
            // cells of r misses no kept box. One that shares several cells may be tested more than
            // once.
            for (const std::uint32_t k : cells_[cell])
                if (overlap(r, candidates[k].rect)) {
                    hit = true;
                    return;
                }
        });
        return hit;
    }

    void keep(std::size_t index, const ScreenRect& r) {
        for_cells(r, [&](std::size_t cell) {
            cells_[cell].push_back(static_cast<std::uint32_t>(index));
        });
    }

  private:
    [[nodiscard]] std::pair<std::int64_t, std::int64_t> cell_of(std::int64_t x,
                                                                std::int64_t y) const {
        return {std::clamp<std::int64_t>((x - origin_x_) / cell_, 0, columns_ - 1),
                std::clamp<std::int64_t>((y - origin_y_) / cell_, 0, rows_ - 1)};
    }

    std::int64_t origin_x_ = 0, origin_y_ = 0, cell_ = 1, columns_ = 1, rows_ = 1;
    std::vector<std::vector<std::uint32_t>> cells_;
};

}  // namespace

std::vector<std::size_t> declutter_labels(std::span<const LabelCandidate> candidates,
                                          std::size_t cap) {
    // A not-a-number size would break the ordering: it counts as the smallest.
    const auto size_of = [](const LabelCandidate& c) {
        return std::isnan(c.screen_size) ? -1.0 : c.screen_size;
    };
    std::vector<std::size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const LabelCandidate& p = candidates[a];
        const LabelCandidate& q = candidates[b];
        // The loop below stops at the cap, which is right only because no pinned label can follow
        // an unpinned one.
        if (p.pinned != q.pinned) return p.pinned;
        if (p.selected != q.selected) return p.selected;
        return size_of(p) > size_of(q);
    });

    BoxGrid grid(candidates);
    std::vector<std::size_t> kept;
    std::size_t unpinned = 0;
    for (const std::size_t i : order) {
        const LabelCandidate& c = candidates[i];
        if (!c.pinned) {
            if (unpinned >= cap) break;  // pinned ones all come first
            // Skipped before the cap is charged, so a label with nothing to paint takes no other
            // label's place.
            if (c.rect.width <= 0 || c.rect.height <= 0) continue;
            if (grid.overlaps_kept(c.rect, candidates)) continue;
            ++unpinned;
        }
        kept.push_back(i);
        // Pinned boxes are entered as well, so later labels give way to them although they do not
        // count towards the cap.
        grid.keep(i, c.rect);
    }
    return kept;
}

}  // namespace solvane
