/*
 * Keeps a CSV table of designs on disk and answers queries over it. Nothing is cached between
 * calls: each operation goes back to the file, so edits made by hand in between are picked up.
 * Reads split the text into a header and rows keyed by column name; writes go the other way, with
 * the header deciding which cells come out and in what order. Changes either add one line in place
 * or rebuild the text and replace the file atomically, and a column must be merged into the header
 * before a row using it is written.
 */
#include "hyperglyph_lab/ratings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/base/error.h"
#include "core/base/numeric.h"
#include "core/base/path_text.h"
#include "core/files/csv_tokenizer.h"
#include "core/files/csv_writer.h"
#include "core/files/file_budgets.h"

namespace solvane {

namespace {

std::vector<std::string> standard_header() {
    return {RATINGS_FIELDS.begin(), RATINGS_FIELDS.end()};
}

// The file's own columns first, then any of `wanted` it lacks, so no value is ever dropped.
std::vector<std::string> merged_header(std::vector<std::string> header,
                                       const std::vector<std::string>& wanted) {
    // Names match exactly, and the search covers names just added, so a repeat in `wanted` is
    // added once: a,b merged with b,c,c gives a,b,c.
    for (const std::string& name : wanted)
        if (std::find(header.begin(), header.end(), name) == header.end()) header.push_back(name);
    return header;
}

// Adds `text` at the end of the file, or leaves the file as it was: a row cut short by a full disk
// is taken back, since the next append would otherwise continue it and corrupt both rows.
void append_whole(const std::filesystem::path& path, std::string_view text) {
    const auto fail = [&](int error) {
        throw Error("Cannot append to the ratings file '" + path_to_utf8(path) +
                    "': " + std::strerror(error));
    };
    // A pipe put in the file's place since it was read must not make the write wait.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) fail(errno);
    struct stat info {};
    // The size taken here, before anything is written, is the length a failed append is cut back
    // to.
    const bool sized = ::fstat(fd, &info) == 0;
    if (sized && !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw Error("Cannot append to the ratings file '" + path_to_utf8(path) +
                    "': it is not a regular file");
    }
    // When fstat failed, this error skips both the loop and the fsync, so nothing is written to a
    // file whose old length is unknown.
    int error = sized ? 0 : errno;
    // A write may take only part of the text, so each pass resumes after the bytes already taken.
    for (std::size_t done = 0; error == 0 && done < text.size();) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno; treating it as EIO ends the loop instead of
        // spinning.
        if (written <= 0)
            error = written < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(written);
    }
    // Forces the data to disk while a late write error can still be reported and the row taken
    // back.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // The first error is the one reported; one from close counts only when nothing failed before
    // it.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        // The saved error is reported rather than errno, which truncate may have changed by then.
        if (sized) (void)::truncate(path.c_str(), info.st_size);
        fail(error);
    }
}

std::vector<std::string> keys_of(const RatingsRow& row) {
    std::vector<std::string> keys;
    for (const auto& [name, value] : row) keys.push_back(name);
    return keys;
}

// The header drives the output: a column the row lacks becomes an empty cell, so every line has
// the header's width, while a name missing from the header is left out without notice. Callers
// merge the header first for that reason.
void append_csv_row(std::string& out, const std::vector<std::string>& header,
                    const RatingsRow& row) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (i > 0) out.push_back(',');
        if (auto it = row.find(header[i]); it != row.end()) append_csv_cell(out, it->second);
    }
    out.append("\r\n");
}

void append_csv_header(std::string& out, const std::vector<std::string>& header) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (i > 0) out.push_back(',');
        append_csv_cell(out, header[i]);
    }
    out.append("\r\n");
}

// An absent or blank cell means unrated, which differs from a rating of 0. A cell of " 8.5 " is
// parsed as "8.5".
std::optional<double> rating_of(const RatingsRow& row) {
    const std::optional<std::string> cell = ratings_cell(row, "rating");
    if (!cell) return std::nullopt;
    // Ratings are typed by hand, often with a stray blank.
    const std::size_t first = cell->find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const std::size_t last = cell->find_last_not_of(" \t");
    return parse_real(std::string_view(*cell).substr(first, last - first + 1));
}

}  // namespace

std::optional<std::string> ratings_cell(const RatingsRow& row, std::string_view column) {
    if (auto it = row.find(column); it != row.end()) return it->second;
    return std::nullopt;
}

std::string rating_text(double rating) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rating);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // A 7 comes out of to_chars as "7" and becomes "7.0"; 9.5 has its point and 1e+30 its
    // exponent, so both stay as they are, as do infinities and NaN.
    if (std::isfinite(rating) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// A file already there is not opened or checked here, so a malformed one shows up only at the
// first read.
RatingsStore::RatingsStore(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) return;
    if (path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path(), ec);
        if (ec) {
            throw Error("Cannot create the folder of the ratings file '" + path_to_utf8(path_) +
                        "': " + ec.message());
        }
    }
    std::string header;
    append_csv_header(header, standard_header());
    write_file_atomically(path_, header);
}

RatingsStore::Contents RatingsStore::read() const {
    const FileText file(path_, RATINGS_FILE_BUDGET);
    CsvTokenizer tokens(file.view(), path_to_utf8(path_));
    std::vector<std::string_view> cells;
    Contents contents;
    if (!tokens.next_row(cells)) return contents;  // emptied by hand: no columns, no rows
    contents.header.assign(cells.begin(), cells.end());
    while (tokens.next_row(cells)) {
        RatingsRow row;
        // Cells beyond the header are dropped and missing ones stay absent: under 17 columns, a
        // row of 15 cells gets no entry for the last two.
        const std::size_t width = std::min(cells.size(), contents.header.size());
        // A repeated column name keeps its first cell.
        for (std::size_t i = 0; i < width; ++i) row.emplace(contents.header[i], cells[i]);
        contents.rows.push_back(std::move(row));
    }
    return contents;
}

std::vector<RatingsRow> RatingsStore::load() const {
    return read().rows;
}

void RatingsStore::rewrite(const std::vector<std::string>& header,
                           const std::vector<RatingsRow>& rows) const {
    std::string text;
    append_csv_header(text, header);
    for (const RatingsRow& row : rows) append_csv_row(text, header, row);
    write_file_atomically(path_, text);
}

void RatingsStore::append(const RatingsRow& row) const {
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) {
        rewrite(merged_header(standard_header(), keys_of(row)), {row});
        return;
    }
    // Only the header is read: a file of many rounds is not parsed again for every design.
    std::vector<std::string> header;
    bool ends_open = false;
    {
        const FileText file(path_, RATINGS_FILE_BUDGET);
        CsvTokenizer tokens(file.view(), path_to_utf8(path_));
        std::vector<std::string_view> cells;
        // The header takes copies of the cells, so it stays usable after this block's file text is
        // gone.
        if (tokens.next_row(cells)) header.assign(cells.begin(), cells.end());
        // A file last saved by hand may lack its final line break.
        ends_open = !file.view().empty() && !file.view().ends_with('\n');
    }
    // Merging only ever adds names, so an unchanged size means the file already has every column
    // of the row.
    const std::vector<std::string> wanted = merged_header(header, keys_of(row));
    if (header.empty() || wanted.size() != header.size()) {
        // An emptied file, or one whose header lacks a column of the row: write it whole.
        Contents contents = read();
        contents.rows.push_back(row);
        rewrite(merged_header(header.empty() ? standard_header() : header, keys_of(row)),
                contents.rows);
        return;
    }
    // Without this break the new row would continue the last line. A file ending in a plain line
    // feed counts as closed too.
    std::string line = ends_open ? "\r\n" : "";
    append_csv_row(line, header, row);
    append_whole(path_, line);
}

std::vector<RatingsRow> RatingsStore::top_designs(double min_rating, std::size_t limit) const {
    struct Rated {
        double rating;
        RatingsRow row;
    };
    std::vector<Rated> rated;
    for (RatingsRow& row : load()) {
        const std::optional<double> rating = rating_of(row);
        const std::optional<std::string> recipe = ratings_cell(row, "recipe_json");
        // A NaN rating fails this comparison, which also keeps the sort below on a consistent
        // order.
        if (rating && *rating >= min_rating && recipe && !recipe->empty())
            rated.push_back({*rating, std::move(row)});
    }
    // Ratings 7.5, 9.0, 9.0 in file order come out as second, third, first. Sorting precedes the
    // limit, so the cut drops the lowest.
    std::stable_sort(rated.begin(), rated.end(),
                     [](const Rated& a, const Rated& b) { return a.rating > b.rating; });
    std::vector<RatingsRow> top;
    for (std::size_t i = 0; i < rated.size() && i < limit; ++i)
        top.push_back(std::move(rated[i].row));
    return top;
}

void RatingsStore::set_rating(std::string_view design_id, std::optional<double> rating,
                              std::optional<std::string> categories,
                              std::optional<std::string> notes) const {
    Contents contents = read();
    auto row = std::find_if(contents.rows.begin(), contents.rows.end(), [&](const RatingsRow& r) {
        // A row without the column yields no value and so matches no id, not even an empty one.
        return ratings_cell(r, "design_id") == design_id;
    });
    if (row == contents.rows.end()) {
        throw Error("No design_id '" + std::string(design_id) + "' in " + path_to_utf8(path_));
    }
    // An argument that is absent leaves its cell alone, while an empty text clears it.
    if (rating) (*row)["rating"] = rating_text(*rating);
    if (categories) (*row)["categories"] = std::move(*categories);
    if (notes) (*row)["notes"] = std::move(*notes);
    // Adding the standard columns gives the cells set above a place in the file even when its
    // header lacked them.
    rewrite(merged_header(contents.header, standard_header()), contents.rows);
}

}  // namespace solvane
