#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/regular_file.h"

namespace solvane {

// A whole file's bytes in memory. A regular file is read in one go into memory backed by huge
// pages: a scene of hundreds of megabytes then costs a few hundred page faults instead of tens of
// thousands, which on these machines is most of what mapping it would cost. Anything but a
// regular file, or one larger than `budget`, is refused (see RegularFile). Fails with an Error
// naming the file.
class FileText {
  public:
    explicit FileText(const std::filesystem::path& path,
                      std::optional<FileBudget> budget = std::nullopt);
    ~FileText();
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    [[nodiscard]] std::string_view view() const { return {data_, size_}; }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;  // of data_
};

// Splits CSV text into rows of cells in one forward pass. Cells are views into the text, or into
// the tokenizer's own storage for quoted cells whose doubled quotes had to be undone; they stay
// valid until the next call to `next_row`.
class CsvTokenizer {
  public:
    // `file_name` only labels error messages. A leading byte-order mark is skipped.
    CsvTokenizer(std::string_view text, std::string file_name);
    // Reads only the rows that start in [begin, limit), counting lines from `first_line`. A row
    // that starts before `limit` is read whole even when a quoted cell carries it past.
    CsvTokenizer(std::string_view text, std::string file_name, std::size_t begin, std::size_t limit,
                 std::size_t first_line);

    // Fills `cells` with the next non-blank row; false at the end of the text.
    bool next_row(std::vector<std::string_view>& cells);

    // The 1-based line on which the last row returned starts.
    [[nodiscard]] std::size_t row_line() const { return row_line_; }
    [[nodiscard]] const std::string& file_name() const { return file_name_; }
    // Where the next row (or blank line) starts, and the line it is on.
    [[nodiscard]] std::size_t position() const { return pos_; }
    [[nodiscard]] std::size_t line() const { return line_; }
    // Where the last row may start.
    [[nodiscard]] std::size_t limit() const { return limit_; }

  private:
    bool split_simple_row(std::vector<std::string_view>& cells);
    std::string_view read_quoted();
    std::string_view read_plain();
    // The first `c` at or after the current position (npos when there is none),
    // remembered in `found` until the position passes it.
    std::size_t next_of(char c, std::size_t& found) const;

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t limit_ = 0;
    std::size_t line_ = 1;
    std::size_t row_line_ = 0;
    std::string file_name_;
    // Most files hold no quotes and no carriage returns, or few: each is looked for once, not
    // once per row.
    std::size_t next_quote_;
    std::size_t next_return_;
    std::deque<std::string> unescaped_;  // a deque never moves its strings
    std::size_t unescaped_used_ = 0;
};

// What a cell reads as. Integer syntax that does not fit 64 bits reads as a real.
struct CellValue {
    enum class Kind : std::uint8_t { Empty, Integer, Real, Text };
    Kind kind = Kind::Empty;
    std::int64_t integer = 0;
    double real = 0.0;
};

// Empty and "nan" (any case) cells are Empty; numbers are Integer or Real; anything else is Text.
[[nodiscard]] CellValue read_cell(std::string_view cell);

// A cell quoted for an error message, shortened when long.
[[nodiscard]] std::string quote_for_message(std::string_view cell);

}  // namespace solvane
