/*
 * Checks that a node CSV file read in several pieces gives the same nodes, or the same error
 * message, as when it is read in one. The cut tests call guess_row_cuts directly on text in
 * memory. The load tests build a file, by hand, through NodeText or with the synthetic scene
 * writer, put it in a temporary directory and load it with one piece as the reference. They then
 * load it again with other piece counts and compare, where a guessed cut may fall inside a quoted
 * cell and must not show in the result.
 */
#include "core/files/csv_row_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/files/csv_reader.h"
#include "core/records/synthetic_scene.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

using test::TempDir;

// Holds 20 columns and no line end, so each test can append its own extra columns. A row must
// supply cells in this order, with the extra ones after topo.
constexpr std::string_view HEADER =
    "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,rotate_y,rotate_z,"
    "scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,geometry,hide,topo";

// A node file built row by row, remembering where each row starts so a test can tell whether a
// cut fell inside a quoted cell.
struct NodeText {
    std::string text;
    // Offsets into text in ascending order, which the binary search for wrong cuts relies on. The
    // first entry is also the end of the header, so it serves as the begin argument of
    // guess_row_cuts.
    std::vector<std::size_t> row_starts;

    void add_row(const std::string& row, std::string_view line_end = "\n") {
        // Taken before the row is appended, while the size of text is still the offset of the
        // row's first character.
        row_starts.push_back(text.size());
        text += row;
        text += line_end;
    }
};

// Rows with a text cell and an extra column. `quoted_lines` line breaks go into every text cell,
// so that most of the file's line feeds are inside quotes; `line_end` ends every row.
NodeText node_text(std::size_t rows, std::size_t quoted_lines, std::string_view line_end) {
    NodeText file;
    file.text = std::string(HEADER) + ",text,weight" + std::string(line_end);
    // For 60 rows the weight is whole in rows 1 to 19, real in rows 20 to 29 and text from row 30
    // on. An early piece therefore sees nothing but numbers in a column that the whole file makes
    // text, and the pieces have to agree on its type.
    for (std::size_t i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        std::string text = "\"node " + n;
        for (std::size_t line = 0; line < quoted_lines; ++line)
            text += std::string(line_end) + "line " + std::to_string(line) + ",\"\"with\"\" commas";
        text += "\"";
        // The extra column is whole, then real, then text as the file goes on.
        const std::string weight = i < rows / 3 ? n : i < rows / 2 ? n + ".25" : "w" + n;
        file.add_row(n + ",5,0,0," + n + ".5,-" + n +
                         ".125,0.000001,10,20,30,1,1,1,255,128,0,255,3,0,2," + text + "," + weight,
                     line_end);
        // Added straight to text, so a blank line gets no entry in row_starts.
        if (i % 7 == 0) file.text += line_end;  // a blank line now and then
    }
    return file;
}

void expect_same_nodes(const NodeList& expected, const NodeList& actual) {
    // Stops here on unequal sizes, because the loop indexes both lists by the expected size. A
    // fatal assertion leaves just this helper, so a caller's loop still goes on to its next piece
    // count.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        ASSERT_TRUE(*expected[i] == *actual[i]);
        // Equality takes 0 and -0 as one; the parse must give the very same bits.
        for (double Node::*field : {&Node::translate_x, &Node::translate_y, &Node::translate_z})
            EXPECT_EQ(std::bit_cast<std::uint64_t>((*expected[i]).*field),
                      std::bit_cast<std::uint64_t>((*actual[i]).*field));
    }
}

// Loads the file in one piece and in 2 to `max_pieces` pieces: every result must be the same.
void expect_same_in_pieces(const std::filesystem::path& path, std::size_t max_pieces) {
    // The one-piece result is a reference, not a proof of correct parsing. Tests that care about
    // the contents check a size or a cell themselves.
    const NodeList whole = load_node_csv(path, 1);
    for (std::size_t pieces = 2; pieces <= max_pieces; ++pieces) {
        SCOPED_TRACE(std::to_string(pieces) + " pieces");
        expect_same_nodes(whole, load_node_csv(path, pieces));
    }
}

std::string error_of(const std::function<void()>& load) {
    try {
        load();
    } catch (const Error& error) {
        return error.what();
    }
    // Returned when the load succeeds, so a missing error shows up as a readable mismatch of
    // messages. Exceptions other than Error pass through and fail the test.
    return "no error";
}

TEST(GuessRowCuts, CutsFollowLineFeedsAndCoverTheText) {
    const std::string text = "head\naaaa\nbbbb\ncccc\ndddd\neeee";
    const std::vector<std::size_t> cuts = guess_row_cuts(text, 5, 4);
    // Asks for at least begin and end, not for five cuts: the piece count is not treated as a
    // promise of that many pieces.
    ASSERT_GE(cuts.size(), 2u);
    EXPECT_EQ(cuts.front(), 5u);
    EXPECT_EQ(cuts.back(), text.size());
    EXPECT_TRUE(std::is_sorted(cuts.begin(), cuts.end()));
    // Sorted and without equal neighbours means strictly ascending, so no piece is empty.
    EXPECT_EQ(std::adjacent_find(cuts.begin(), cuts.end()), cuts.end());
    // Skips the first and last cuts, which are the given begin and the text's end. The inner ones
    // can be 10, 15, 20 or 25 here, each just past a line feed.
    for (std::size_t i = 1; i + 1 < cuts.size(); ++i) EXPECT_EQ(text[cuts[i] - 1], '\n');
}

TEST(GuessRowCuts, TextWithoutLineFeedsStaysWhole) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t begin;
    };
    // When nothing follows begin, the expected cuts are two equal offsets, such as 5 and 5 for the
    // bare header. In the last case the line feed at offset 8 would give a cut at 9, which is
    // already the end and must not appear twice.
    const Case cases[] = {
        {"one long row", std::string(1000, 'x'), 0},
        {"empty", "", 0},
        {"nothing after the header", "head\n", 5},
        {"a final line feed only", "head\nrow\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guess_row_cuts(c.text, c.begin, 8),
                  (std::vector<std::size_t>{c.begin, c.text.size()}));
    }
}

TEST(LoadNodeCsvInPieces, SameAsOnePieceWhateverTheLineEnds) {
    struct Case {
        const char* name;
        std::size_t quoted_lines;
        std::string_view line_end;
        bool final_line_end;
    };
    const Case cases[] = {
        {"plain rows", 0, "\n", true},
        {"CRLF rows", 0, "\r\n", true},
        {"quoted line breaks", 3, "\n", true},
        {"quoted CRLF line breaks", 3, "\r\n", true},
        {"last row without a line end", 2, "\n", false},
        {"CRLF, last row without a line end", 2, "\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Row 60 is not a multiple of 7, so the text ends with one line end and no blank line. The
        // loop below strips it whole, both characters for CRLF.
        NodeText file = node_text(60, c.quoted_lines, c.line_end);
        if (!c.final_line_end)
            while (file.text.ends_with('\n') || file.text.ends_with('\r')) file.text.pop_back();
        TempDir dir;
        const auto path = dir.write("scene.csv", file.text);
        // Guards the reference itself: quoted line breaks and blank lines must not change the
        // count of 60 rows.
        EXPECT_EQ(load_node_csv(path, 1).size(), 60u);
        expect_same_in_pieces(path, 16);
    }
}

TEST(LoadNodeCsvInPieces, CutsInsideQuotedCellsAreFoundAndMended) {
    // Nearly every line feed is inside a quoted cell, so most guessed cuts are wrong.
    const NodeText file = node_text(40, 12, "\n");
    // Each row has 12 line feeds inside quotes and one at its end. The assertion on this count
    // keeps the test from passing without having met wrong guesses.
    std::size_t wrong_cuts = 0;
    for (std::size_t pieces = 2; pieces <= 24; ++pieces) {
        const auto cuts = guess_row_cuts(file.text, file.row_starts.front(), pieces);
        for (std::size_t cut : cuts)
            if (cut < file.text.size() &&
                !std::binary_search(file.row_starts.begin(), file.row_starts.end(), cut))
                ++wrong_cuts;
    }
    ASSERT_GT(wrong_cuts, 20u);
    TempDir dir;
    expect_same_in_pieces(dir.write("scene.csv", file.text), 24);
}

TEST(LoadNodeCsvInPieces, QuotedLinesThatLookLikeRowsStayInTheirCell) {
    // The last row's text cell holds lines that read as rows on their own (their closing quote
    // lands in the extra column, which takes text): a piece cut inside it reads without error,
    // and only its start betrays it.
    NodeText file;
    file.text = std::string(HEADER) + ",text,weight\n";
    const std::string row_tail = ",5,0,0,1.5,2,3,10,20,30,1,1,1,255,128,0,255,3,0,2,";
    for (int i = 1; i <= 30; ++i) file.add_row(std::to_string(i) + row_tail + "t,1");
    std::string inner;
    for (int i = 0; i < 200; ++i)
        inner += (i ? "\n" : "") + std::to_string(9000 + i) + row_tail + "inner,7";
    // Row 31 ends after its text cell and leaves out weight. Each inner line has the full 22
    // cells, so cell counts cannot tell it from a real row.
    file.add_row("31" + row_tail + "\"" + inner + "\"");
    const std::size_t last_row = file.row_starts.back();
    bool cut_inside = false;
    for (std::size_t pieces = 2; pieces <= 8; ++pieces)
        for (std::size_t cut : guess_row_cuts(file.text, file.row_starts.front(), pieces))
            cut_inside = cut_inside || (cut > last_row && cut < file.text.size());
    ASSERT_TRUE(cut_inside);
    TempDir dir;
    const auto path = dir.write("scene.csv", file.text);
    const NodeList whole = load_node_csv(path, 1);
    ASSERT_EQ(whole.size(), 31u);
    EXPECT_EQ(whole.back()->text, inner);
    expect_same_in_pieces(path, 8);
}

TEST(LoadNodeCsvInPieces, ErrorsAreTheFirstInFileOrder) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> spoil;
        std::string message;
    };
    // Replaces the whole of the row that starts with "id," (its first cell).
    auto replace_row = [](std::string& text, const std::string& id, const std::string& row) {
        // The leading line feed keeps an id such as 50 from matching inside 250. The row's own
        // line feed is not replaced, so the lines after it keep their numbers.
        const std::size_t start = text.find("\n" + id + ",") + 1;
        text.replace(start, text.find('\n', start) - start, row);
    };
    const std::string good_tail = ",1,1,1,255,128,0,255,3,0,2,\"t\",1";
    const Case cases[] = {
        {"a bad number late in the file",
         [&](std::string& t) { replace_row(t, "250", "250,5,0,0,abc,0,0,0,0,0" + good_tail); },
         "scene.csv line 251, column translate_x: \"abc\" is not a number"},
        {"two bad rows: the earlier one",
         [&](std::string& t) {
             replace_row(t, "280", "280,5,0,0,0,0,0,0,0,0,1,1,1,255,128,0,x,3,0,2,\"t\",1");
             replace_row(t, "120", "120,5,0,0,0,0,0,0,0,0,1,1,1,,128,0,255,3,0,2,\"t\",1");
         },
         "scene.csv line 121, column color_r: the cell is empty but the column holds whole "
         "numbers"},
        {"a row too wide",
         [&](std::string& t) { replace_row(t, "299", "299,5,0,0,0,0,0,0,0,0" + good_tail + ",9"); },
         "scene.csv line 300: the row has 23 cells but the header has 22"},
        {"a quoted cell never closed",
         [&](std::string& t) {
             // Row 300 is the last, so the open quote runs to the end of the file.
             replace_row(t, "300", "300,5,0,0,0,0,0,0,0,0,1,1,1,255,1,0,255,3,0,2,\"open,1");
         },
         "scene.csv line 301: a quoted field is never closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeText file = node_text(300, 0, "\n");
        // No blank lines, so that a row's line is its id plus one.
        std::string text;
        // Drops the first of two neighbouring line feeds, which removes the blank line and keeps
        // the row's own end.
        for (std::size_t i = 0; i < file.text.size(); ++i)
            if (!(file.text[i] == '\n' && i + 1 < file.text.size() && file.text[i + 1] == '\n'))
                text += file.text[i];
        c.spoil(text);
        TempDir dir;
        const auto path = dir.write("scene.csv", text);
        EXPECT_EQ(error_of([&] { (void)load_node_csv(path, 1); }), c.message);
        for (std::size_t pieces : {2u, 3u, 5u, 8u})
            EXPECT_EQ(error_of([&] { (void)load_node_csv(path, pieces); }), c.message)
                << pieces << " pieces";
    }
}

TEST(LoadNodeCsvInPieces, CompanionTagsAttachAsInOnePiece) {
    std::string nodes = std::string(HEADER) + ",record_id\n";
    std::string tags = "record_id,table_id,title\n";
    for (int i = 1; i <= 200; ++i) {
        const std::string n = std::to_string(i);
        nodes +=
            n + ",5,0,0,0,0,0,0,0,0,1,1,1,255,128,0,255,3,0,2," + std::to_string(1000 + i) + "\n";
        if (i % 3 == 0)
            tags +=
                std::to_string(1000 + i) + ",0,\"<a href=\"\"u" + n + "\"\">tag " + n + "</a>\"\n";
    }
    TempDir dir;
    // The load call names just the node file, so the tags must already lie beside it. Rows are
    // matched through record_id: row 3 has 1003, and its tag cell yields the text tag 3 and the
    // link u3.
    dir.write("s_tag.csv", tags);
    const auto path = dir.write("s_node.csv", nodes);
    const NodeList whole = load_node_csv(path, 1);
    EXPECT_EQ(whole[2]->text, "tag 3");
    EXPECT_EQ(whole[2]->link, "u3");
    expect_same_in_pieces(path, 6);
}

// The synthetic scenes the benchmarks use, at a few sizes.
TEST(LoadNodeCsvInPieces, SyntheticScenesReadTheSame) {
    TempDir dir;
    for (int nodes : {500, 5000, 30000}) {
        SCOPED_TRACE(std::to_string(nodes) + " nodes");
        const auto path = dir / ("scene_" + std::to_string(nodes) + ".csv");
        write_synthetic_scene(path, {.nodes = nodes});
        const NodeList whole = load_node_csv(path, 1);
        EXPECT_EQ(whole.size(), static_cast<std::size_t>(nodes));
        for (std::size_t pieces : {2u, 3u, 8u}) {
            SCOPED_TRACE(std::to_string(pieces) + " pieces");
            expect_same_nodes(whole, load_node_csv(path, pieces));
        }
        // The call without a piece count must agree with the reference as well.
        expect_same_nodes(whole, load_node_csv(path));
    }
}

}  // namespace
}  // namespace solvane
