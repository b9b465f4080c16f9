#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace solvane {

// The columns of a ratings file, in file order.
inline constexpr std::array<std::string_view, 17> RATINGS_FIELDS = {"design_id",
                                                                    "created_at",
                                                                    "node_csv",
                                                                    "tag_csv",
                                                                    "recipe_json",
                                                                    "branch_levels",
                                                                    "requested_max_nodes",
                                                                    "actual_node_count",
                                                                    "seed",
                                                                    "generation_mode",
                                                                    "parent_design_id",
                                                                    "geometry_family",
                                                                    "palette_scheme",
                                                                    "translucent",
                                                                    "rating",
                                                                    "categories",
                                                                    "notes"};

// One row of a ratings file: column name to cell text. A column the row is too short to reach is
// absent; an empty cell is an empty text.
using RatingsRow = std::map<std::string, std::string, std::less<>>;

// The cell of `column`, or nothing when the row lacks it.
[[nodiscard]] std::optional<std::string> ratings_cell(const RatingsRow& row,
                                                      std::string_view column);

// A rating as the file writes it: the shortest text that reads back as the same number, whole
// numbers with ".0" (9.5, 7.0).
[[nodiscard]] std::string rating_text(double rating);

// The ratings file of generated designs ("ratings.csv"): CSV, CRLF rows, one header row. Every
// write keeps the file's own column order and any column a user added by hand.
class RatingsStore {
  public:
    // Creates the file with the header row alone, and its folders, when it does not exist.
    explicit RatingsStore(std::filesystem::path path);

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    // Every row in file order. Fails with an Error naming the file when it cannot be read or is
    // malformed.
    [[nodiscard]] std::vector<RatingsRow> load() const;

    // Adds one row at the end; columns missing from the row are written empty.
    void append(const RatingsRow& row) const;

    // Rows whose rating reads as a number of at least `min_rating` and that name a recipe file,
    // highest rating first (equal ratings in file order), at most `limit`.
    [[nodiscard]] std::vector<RatingsRow> top_designs(double min_rating = 7.0,
                                                      std::size_t limit = 10) const;

    // Sets what is given on the first row of `design_id` and rewrites the whole file atomically.
    // Fails with "No design_id '{design_id}' in {path}", leaving the file as it was, when no row
    // has that id.
    void set_rating(std::string_view design_id, std::optional<double> rating,
                    std::optional<std::string> categories = std::nullopt,
                    std::optional<std::string> notes = std::nullopt) const;

  private:
    struct Contents {
        std::vector<std::string> header;
        std::vector<RatingsRow> rows;
    };
    [[nodiscard]] Contents read() const;
    void rewrite(const std::vector<std::string>& header, const std::vector<RatingsRow>& rows) const;

    std::filesystem::path path_;
};

}  // namespace solvane
