/*
 * Steps through evenly spaced targets and moves each on to the next line feed, so long rows give
 * fewer, larger ranges.
 */
#include "core/files/csv_row_pieces.h"

#include <algorithm>
#include <cstring>

namespace solvane {

std::vector<std::size_t> guess_row_cuts(std::string_view text, std::size_t begin,
                                        std::size_t pieces) {
    begin = std::min(begin, text.size());
    const std::size_t length = text.size() - begin;
    // Zero pieces would divide by zero below, and more than `length` would make the step zero.
    pieces = std::clamp<std::size_t>(pieces, 1, std::max<std::size_t>(length, 1));
    std::vector<std::size_t> cuts{begin};
    for (std::size_t i = 1; i < pieces; ++i) {
        // Keeps the bounds ascending: with 100 bytes in 4 pieces, a first cut at 60 moves the
        // second target from 50 to 60.
        const std::size_t target = std::max(begin + length / pieces * i, cuts.back());
        const void* feed = std::memchr(text.data() + target, '\n', text.size() - target);
        if (feed == nullptr) break;
        const std::size_t cut =
            static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) + 1;
        // A cut here would leave an empty last range.
        if (cut >= text.size()) break;
        if (cut > cuts.back()) cuts.push_back(cut);
    }
    cuts.push_back(text.size());
    return cuts;
}

}  // namespace solvane
