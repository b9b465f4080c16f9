/*
 * Exercises RatingsStore on real CSV files in temporary folders, comparing the bytes on disk as
 * well as the rows that load returns as maps from column name to text. The stores are const and
 * the tests load again after writing, so what counts is the content of the file. The tests move
 * from creating and appending, through ranking and re-rating, to failures that must leave the
 * previous content in place.
 */
#include "hyperglyph_lab/ratings_store.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

// Seventeen columns, so a row holding nothing but its id ends in 16 commas. Lines written by the
// store end in CRLF.
const std::string HEADER =
    "design_id,created_at,node_csv,tag_csv,recipe_json,branch_levels,requested_max_nodes,"
    "actual_node_count,seed,generation_mode,parent_design_id,geometry_family,palette_scheme,"
    "translucent,rating,categories,notes\r\n";

// Returning "no error" makes an action that fails to throw show up as a mismatch against the
// expected message. Exceptions of types other than Error pass through and fail the test by
// themselves.
std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

// The "-" stands for a cell that ratings_cell does not find, which keeps it apart from a cell that
// is present but empty.
std::vector<std::string> column(const std::vector<RatingsRow>& rows, const std::string& name) {
    std::vector<std::string> values;
    for (const RatingsRow& row : rows) values.push_back(ratings_cell(row, name).value_or("-"));
    return values;
}

std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

// Opening creates the missing parent folders along with the file. A file already there is left as
// it is, even with fewer columns and bare LF line ends.
TEST(RatingsStore, OpeningCreatesTheHeaderAloneAndKeepsAnExistingFile) {
    test::TempDir dir;
    const fs::path path = dir / "deep/er/ratings.csv";
    const RatingsStore store(path);
    EXPECT_EQ(test::read_file(path), HEADER);
    EXPECT_TRUE(store.load().empty());

    const fs::path kept = dir.write("kept.csv", "design_id,rating\nx,9\n");
    const RatingsStore existing(kept);
    EXPECT_EQ(test::read_file(kept), "design_id,rating\nx,9\n");
    EXPECT_EQ(existing.load(), (std::vector<RatingsRow>{{{"design_id", "x"}, {"rating", "9"}}}));
}

TEST(RatingsStore, AppendWritesMissingColumnsEmptyAndQuotesWhatNeedsIt) {
    test::TempDir dir;
    const RatingsStore store(dir / "ratings.csv");
    const RatingsRow row = {{"design_id", "a_hl_node20260806141503"},
                            {"seed", "12"},
                            {"notes", "bright, \"loud\"\nsecond line"}};
    store.append(row);
    store.append({{"design_id", "b"}});
    // seed is the 9th column, so 8 commas stand before the 12 and 8 more lead to notes, the 17th.
    // The note is quoted for its comma, quotes and line break; inner quotes are doubled, and its
    // own line break stays a plain LF while the row ends in CRLF.
    EXPECT_EQ(
        test::read_file(dir / "ratings.csv"),
        HEADER +
            "a_hl_node20260806141503,,,,,,,,12,,,,,,,,\"bright, \"\"loud\"\"\nsecond line\"\r\n" +
            "b,,,,,,,,,,,,,,,,\r\n");
    const std::vector<RatingsRow> rows = store.load();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("notes"), "bright, \"loud\"\nsecond line");
    EXPECT_EQ(rows[0].at("seed"), "12");
    // A column left out of the appended row comes back as an empty cell, not as a missing key, so
    // at() does not throw.
    EXPECT_EQ(rows[1].at("rating"), "");
    EXPECT_EQ(rows[0].size(), 17u);
}

TEST(RatingsStore, AppendKeepsWhatAUserDidToTheFile) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // The store follows the file it finds: it ends an unfinished last line before adding its own,
    // keeps the file's column order and leaves unknown columns empty, and writes the full header
    // again if the file is empty. Existing LF line ends are not converted.
    const std::vector<Case> cases = {
        {"last line break missing", "design_id,rating\nx,9", "design_id,rating\nx,9\r\ny,\r\n"},
        {"an added column", "design_id,mood,rating\r\nx,calm,9\r\n",
         "design_id,mood,rating\r\nx,calm,9\r\ny,,\r\n"},
        {"emptied", "", HEADER + "y,,,,,,,,,,,,,,,,\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir.write("ratings.csv", c.before);
        RatingsStore(path).append({{"design_id", "y"}, {"rating", ""}});
        EXPECT_EQ(test::read_file(path), c.after);
    }
    // A header without a column the row holds gains it; earlier rows keep their values.
    const fs::path path = dir.write("narrow.csv", "design_id,rating\r\nx,9\r\n");
    // The new column goes at the end of the header, so x is padded to "x,9," while y, which has no
    // rating, becomes "y,,5".
    RatingsStore(path).append({{"design_id", "y"}, {"seed", "5"}});
    EXPECT_EQ(test::read_file(path), "design_id,rating,seed\r\nx,9,\r\ny,,5\r\n");
}

TEST(RatingsStore, TopDesignsAreTheNumericRatingsAtLeastTheMinimumHighestFirst) {
    test::TempDir dir;
    const fs::path path = dir.write("ratings.csv",
                                    "design_id,recipe_json,rating\r\n"
                                    "seven,r1.json,7\r\n"
                                    "nine_half,r2.json,9.5\r\n"
                                    "not_a_number,r3.json,n/a\r\n"
                                    "unrated,r4.json,\r\n"
                                    "eight,r5.json,8\r\n"
                                    "blank_padded,r6.json, 7.5 \r\n"
                                    "low,r7.json,6.9\r\n"
                                    "no_recipe,,10\r\n"
                                    "eight_again,r9.json,8.0\r\n"
                                    "short_row\r\n");
    const RatingsStore store(path);
    // The default minimum admits 7 and leaves out 6.9. Equal ratings keep file order, so eight
    // precedes eight_again. The row without a recipe is dropped despite its 10, as are the empty,
    // non-numeric and missing ratings.
    EXPECT_EQ(
        column(store.top_designs(), "design_id"),
        (std::vector<std::string>{"nine_half", "eight", "eight_again", "blank_padded", "seven"}));
    // The limit cuts after sorting: eight_again is left out although it ties with eight.
    EXPECT_EQ(column(store.top_designs(7.0, 2), "design_id"),
              (std::vector<std::string>{"nine_half", "eight"}));
    EXPECT_EQ(column(store.top_designs(9.0), "design_id"), (std::vector<std::string>{"nine_half"}));
    // Padding is ignored when the number is read, yet the cell itself comes back unchanged as "
    // 7.5 ".
    EXPECT_EQ(column(store.top_designs(6.0, 100), "rating"),
              (std::vector<std::string>{"9.5", "8", "8.0", " 7.5 ", "7", "6.9"}));
    EXPECT_TRUE(store.top_designs(11.0).empty());
}

TEST(RatingsStore, SetRatingChangesTheFirstMatchingRowAndRewritesTheFileWhole) {
    test::TempDir dir;
    const fs::path path = dir / "ratings.csv";
    const RatingsStore store(path);
    store.append({{"design_id", "a"}, {"notes", "keep me"}});
    store.append({{"design_id", "b"}});
    store.append({{"design_id", "a"}, {"notes", "second a"}});

    // nullopt leaves a cell as it was, while a value replaces it. Row b is written twice, first
    // its note and then its rating, so the second call must preserve the note. Of the two rows
    // named a, only the first changes.
    store.set_rating("a", 9.5, "spiky", std::nullopt);
    store.set_rating("b", std::nullopt, std::nullopt, "note, with comma");
    store.set_rating("b", 7, std::nullopt, std::nullopt);
    const std::vector<RatingsRow> rows = store.load();
    EXPECT_EQ(column(rows, "rating"), (std::vector<std::string>{"9.5", "7.0", ""}));
    EXPECT_EQ(column(rows, "categories"), (std::vector<std::string>{"spiky", "", ""}));
    EXPECT_EQ(column(rows, "notes"),
              (std::vector<std::string>{"keep me", "note, with comma", "second a"}));
    EXPECT_TRUE(test::read_file(path).starts_with(HEADER));
    EXPECT_NE(test::read_file(path).find("\"note, with comma\"\r\n"), std::string::npos);
    // The rewrite went through a temporary file renamed over the old one.
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"ratings.csv"});
}

// Both ways of writing, the append of a row and the whole rewrite, keep the previous file when
// the disk fills up part-way.
TEST(RatingsStore, WriteThatRunsOutOfSpaceKeepsThePreviousFile) {
    test::TempDir dir;
    const fs::path path = dir / "ratings.csv";
    const RatingsStore store(path);
    store.append({{"design_id", "a"}, {"notes", "first"}});
    // Far longer than the 16 spare bytes granted below, so neither way of writing can fit.
    const std::string long_note(300, 'n');
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"append",
         [&] {
             store.append({{"design_id", "b"}, {"notes", long_note}});
         }},
        {"rewrite", [&] { store.set_rating("a", 9.0, std::nullopt, long_note); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The size is measured again for each case. As the first failure must leave the file
        // untouched, the rewrite starts from the same single row as the append did.
        test::expect_failed_write_keeps_file(path, fs::file_size(path) + 16, c.write);
        EXPECT_EQ(column(store.load(), "notes"), std::vector<std::string>{"first"});
    }
}

// The message carries the path as the store was given it, and the bytes are compared to show that
// a failed lookup does not rewrite the file.
TEST(RatingsStore, UnknownDesignFailsAndLeavesTheFileAlone) {
    test::TempDir dir;
    const fs::path path = dir / "ratings.csv";
    const RatingsStore store(path);
    store.append({{"design_id", "a"}});
    const std::string before = test::read_file(path);
    EXPECT_EQ(error_of([&] { store.set_rating("zz", 8.0); }),
              "No design_id 'zz' in " + path.string());
    EXPECT_EQ(test::read_file(path), before);
}

TEST(RatingsStore, MalformedFileFailsNamingTheFileAndLine) {
    test::TempDir dir;
    const fs::path path = dir.write("ratings.csv", "design_id,notes\r\na,\"never closed\r\n");
    const RatingsStore store(path);
    EXPECT_EQ(error_of([&] { (void)store.load(); }),
              path.string() + " line 2: a quoted field is never closed");
    EXPECT_EQ(error_of([&] { (void)store.top_designs(); }),
              path.string() + " line 2: a quoted field is never closed");
}

TEST(RatingsStore, RatingTextReadsBackAsTheSameNumber) {
    struct Case {
        double rating;
        const char* text;
    };
    // Whole numbers keep a ".0", fractions use their short form, and 1e21 is written with an
    // exponent.
    for (const Case& c : {Case{9.5, "9.5"}, Case{7.0, "7.0"}, Case{0.1, "0.1"}, Case{-3.0, "-3.0"},
                          Case{1e21, "1e+21"}, Case{8.25, "8.25"}}) {
        EXPECT_EQ(rating_text(c.rating), c.text);
    }
}

}  // namespace
}  // namespace solvane
