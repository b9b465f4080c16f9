#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/parallel.h"
#include "core/files/csv_tokenizer.h"

namespace solvane {

// Splits text[begin, end of text) into at most `pieces` byte ranges of about equal size, each
// cut just after a line feed: the bounds of the ranges, `begin` first and the text's end last. A
// cut is only a guess, since a line feed inside a quoted cell looks the same as one that ends a
// row; read_row_pieces checks every guess.
[[nodiscard]] std::vector<std::size_t> guess_row_cuts(std::string_view text, std::size_t begin,
                                                      std::size_t pieces);

// Reads the rows of text[begin, end of text) in up to `pieces` pieces on the machine's cores, with
// the same result as one reading front to back: `read(tokens, piece)` reads every row `tokens`
// gives into `piece`, and the pieces come back in file order. A piece that did not start where
// the one before it stopped (its cut fell inside a quoted cell), or that failed, is read again
// once its start and first line are known, so an error is the one a single reading raises first.
template <class Piece, class ReadFn>
[[nodiscard]] std::vector<Piece> read_row_pieces(std::string_view text,
                                                 const std::string& file_name, std::size_t begin,
                                                 std::size_t first_line, std::size_t pieces,
                                                 ReadFn&& read) {
    const std::vector<std::size_t> cuts = guess_row_cuts(text, begin, pieces);
    const std::size_t count = cuts.size() - 1;
    std::vector<Piece> results(count);
    std::vector<std::size_t> stops(count);
    std::vector<std::size_t> lines(count);
    auto read_piece = [&](std::size_t i, std::size_t from, std::size_t line) {
        CsvTokenizer tokens(text, file_name, from, cuts[i + 1], line);
        results[i] = Piece();
        read(tokens, results[i]);
        stops[i] = tokens.position();
        lines[i] = tokens.line() - line;
    };
    std::vector<char> failed(count, 0);
    parallel_each(count, [&](std::size_t i) {
        try {
            read_piece(i, cuts[i], first_line);
        } catch (...) {
            failed[i] = 1;
        }
    });
    std::size_t position = begin;
    std::size_t line = first_line;
    for (std::size_t i = 0; i < count; ++i) {
        if (failed[i] != 0 || cuts[i] != position) read_piece(i, position, line);
        position = stops[i];
        line += lines[i];
    }
    return results;
}

}  // namespace solvane
