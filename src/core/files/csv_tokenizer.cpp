#include "core/files/csv_tokenizer.h"

#include <unistd.h>
#include <algorithm>
#include <cmath>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/base/block_storage.h"
#include "core/base/error.h"
#include "core/base/numeric.h"
#include "core/base/parallel.h"
#include "core/files/regular_file.h"

namespace solvane {

namespace {

// Pieces a large file is read in, on several cores at once: copying from the page cache is a
// good part of opening a large scene.
constexpr std::size_t READ_PIECE_BYTES = std::size_t{8} << 20;

// What reading gave: how many bytes, and the error that stopped it early, if any.
struct ReadResult {
    std::size_t bytes = 0;
    int error = 0;
};

// Reads until `bytes` are in or the file ends, at `offset`.
ReadResult read_fully(int fd, char* buffer, std::size_t bytes, off_t offset) {
    ReadResult result;
    while (result.bytes < bytes) {
        char* into = buffer + result.bytes;
        const std::size_t wanted = bytes - result.bytes;
        const ssize_t n = ::pread(fd, into, wanted, offset + static_cast<off_t>(result.bytes));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = errno;
            break;
        }
        result.bytes += static_cast<std::size_t>(n);
    }
    return result;
}

}  // namespace

FileText::FileText(const std::filesystem::path& path, std::optional<FileBudget> budget) {
    const RegularFile file(path, budget);
    // A file grown since it was opened is cut at its size then; one whose size the system does
    // not know (a /proc file) is read up to the margin.
    capacity_ = file.size() > 0 ? static_cast<std::size_t>(file.size()) : FILE_GROWTH_MARGIN;
    data_ = static_cast<char*>(allocate_huge(capacity_));
    const std::size_t pieces = (capacity_ + READ_PIECE_BYTES - 1) / READ_PIECE_BYTES;
    std::vector<ReadResult> results(pieces);
    parallel_each(pieces, [&](std::size_t i) {
        const std::size_t offset = i * READ_PIECE_BYTES;
        results[i] =
            read_fully(file.descriptor(), data_ + offset,
                       std::min(READ_PIECE_BYTES, capacity_ - offset), static_cast<off_t>(offset));
    });
    // A file cut short meanwhile reads as what it still holds.
    for (const ReadResult& piece : results) {
        if (piece.error != 0) {
            free_huge(data_, capacity_);
            throw Error("Cannot read '" + path.string() + "': " + std::strerror(piece.error));
        }
        size_ += piece.bytes;
        if (piece.bytes < READ_PIECE_BYTES) break;
    }
}

FileText::~FileText() {
    if (capacity_ > 0) free_huge(data_, capacity_);
}

CsvTokenizer::CsvTokenizer(std::string_view text, std::string file_name)
    : CsvTokenizer(text, std::move(file_name), 0, text.size(), 1) {}

CsvTokenizer::CsvTokenizer(std::string_view text, std::string file_name, std::size_t begin,
                           std::size_t limit, std::size_t first_line)
    : text_(text),
      pos_(begin),
      limit_(std::min(limit, text.size())),
      line_(first_line),
      file_name_(std::move(file_name)),
      next_quote_(text_.find('"', begin)),
      next_return_(text_.find('\r', begin)) {
    if (pos_ == 0 && text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

bool CsvTokenizer::next_row(std::vector<std::string_view>& cells) {
    cells.clear();
    unescaped_used_ = 0;
    // Blank lines are skipped, whatever their line ending.
    while (pos_ < limit_ && (text_[pos_] == '\n' || text_[pos_] == '\r')) {
        if (text_[pos_] == '\n' || pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n') ++line_;
        ++pos_;
    }
    if (pos_ >= limit_) return false;
    row_line_ = line_;
    if (split_simple_row(cells)) return true;
    while (true) {
        cells.push_back(pos_ < text_.size() && text_[pos_] == '"' ? read_quoted() : read_plain());
        if (pos_ >= text_.size()) return true;
        const char c = text_[pos_++];
        if (c == ',') continue;
        // End of row: LF, CRLF or a lone CR.
        if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        ++line_;
        return true;
    }
}

// Most rows have no quotes and end in LF or CRLF: such a row splits with memchr alone, which
// scans many bytes per step.
bool CsvTokenizer::split_simple_row(std::vector<std::string_view>& cells) {
    const char* begin = text_.data() + pos_;
    const char* text_end = text_.data() + text_.size();
    const char* line_end = static_cast<const char*>(std::memchr(begin, '\n', text_end - begin));
    const bool has_newline = line_end != nullptr;
    if (!has_newline) line_end = text_end;
    const char* row_end = line_end > begin && line_end[-1] == '\r' ? line_end - 1 : line_end;
    const auto row_end_at = static_cast<std::size_t>(row_end - text_.data());
    if (next_of('"', next_quote_) < row_end_at || next_of('\r', next_return_) < row_end_at)
        return false;
    // Cells are short, so commas are found eight bytes at a time rather than by a call per cell.
    const char* cell = begin;
    auto split_at = [&](const char* comma) {
        cells.emplace_back(cell, static_cast<std::size_t>(comma - cell));
        cell = comma + 1;
    };
    const char* p = begin;
    for (; row_end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t x = word ^ 0x2C2C2C2C2C2C2C2CULL;  // comma bytes become zero
        // High bit set for each zero byte (and possibly bytes above one, which are checked).
        std::uint64_t zeros = (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL;
        for (; zeros != 0; zeros &= zeros - 1) {
            const char* candidate = p + (__builtin_ctzll(zeros) >> 3);
            if (*candidate == ',') split_at(candidate);
        }
    }
    for (; p < row_end; ++p)
        if (*p == ',') split_at(p);
    cells.emplace_back(cell, static_cast<std::size_t>(row_end - cell));
    pos_ = static_cast<std::size_t>(line_end - text_.data()) + (has_newline ? 1 : 0);
    if (has_newline) ++line_;
    return true;
}

std::size_t CsvTokenizer::next_of(char c, std::size_t& found) const {
    if (found < pos_) {
        const void* at = std::memchr(text_.data() + pos_, c, text_.size() - pos_);
        found = at != nullptr
                    ? static_cast<std::size_t>(static_cast<const char*>(at) - text_.data())
                    : std::string_view::npos;
    }
    return found;
}

std::string_view CsvTokenizer::read_plain() {
    const std::size_t start = pos_;
    const char* p = text_.data() + pos_;
    const char* end = text_.data() + text_.size();
    // Cell ends are rare bytes: one unsigned comparison rejects every byte above '\r' but ','.
    while (p < end) {
        const char c = *p;
        if (static_cast<unsigned char>(c) <= '\r' || c == ',') {
            if (c == ',' || c == '\n' || c == '\r') break;
        }
        ++p;
    }
    pos_ = static_cast<std::size_t>(p - text_.data());
    return text_.substr(start, pos_ - start);
}

std::string_view CsvTokenizer::read_quoted() {
    const std::size_t open_line = line_;
    ++pos_;  // opening quote
    const std::size_t start = pos_;
    std::string* unescaped = nullptr;
    while (true) {
        const std::size_t quote = text_.find('"', pos_);
        if (quote == std::string_view::npos)
            throw Error(file_name_ + " line " + std::to_string(open_line) +
                        ": a quoted field is never closed");
        for (std::size_t i = pos_; i < quote; ++i)
            if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 >= quote || text_[i + 1] != '\n')))
                ++line_;
        if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
            // A doubled quote stands for one: collect the cell in our own storage.
            if (unescaped == nullptr) {
                if (unescaped_used_ == unescaped_.size()) unescaped_.emplace_back();
                unescaped = &unescaped_[unescaped_used_++];
                unescaped->assign(text_.substr(start, quote - start));
            } else {
                unescaped->append(text_.substr(pos_, quote - pos_));
            }
            unescaped->push_back('"');
            pos_ = quote + 2;
            continue;
        }
        std::string_view cell;
        if (unescaped != nullptr) {
            unescaped->append(text_.substr(pos_, quote - pos_));
            cell = *unescaped;
        } else {
            cell = text_.substr(start, quote - start);
        }
        pos_ = quote + 1;
        // Text after the closing quote (a"b"c) is kept, as lenient readers do.
        if (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '\n' &&
            text_[pos_] != '\r') {
            if (unescaped == nullptr) {
                if (unescaped_used_ == unescaped_.size()) unescaped_.emplace_back();
                unescaped = &unescaped_[unescaped_used_++];
                unescaped->assign(cell);
            }
            unescaped->append(read_plain());
            cell = *unescaped;
        }
        return cell;
    }
}

namespace {

bool is_integer_syntax(std::string_view cell) {
    std::size_t i = (cell[0] == '-' || cell[0] == '+') ? 1 : 0;
    if (i == cell.size()) return false;
    for (; i < cell.size(); ++i)
        if (cell[i] < '0' || cell[i] > '9') return false;
    return true;
}

}  // namespace

CellValue read_cell(std::string_view cell) {
    if (cell.empty()) return {};
    if (auto value = parse_plain_integer(cell)) return {CellValue::Kind::Integer, *value, 0.0};
    if (cell.size() > 18 && is_integer_syntax(cell)) {
        if (auto value = parse_int64(cell)) return {CellValue::Kind::Integer, *value, 0.0};
    }
    if (auto value = parse_real(cell)) {
        if (std::isnan(*value)) return {};
        return {CellValue::Kind::Real, 0, *value};
    }
    return {CellValue::Kind::Text, 0, 0.0};
}

std::string quote_for_message(std::string_view cell) {
    constexpr std::size_t limit = 40;
    std::size_t cut = std::min(cell.size(), limit);
    while (cut < cell.size() && cut > 0 && (static_cast<unsigned char>(cell[cut]) & 0xC0) == 0x80)
        --cut;  // never split a UTF-8 sequence
    std::string quoted;
    quoted.reserve(cut + 5);
    quoted.push_back('"');
    quoted.append(cell.substr(0, cut));
    if (cut < cell.size()) quoted.append("...");
    quoted.push_back('"');
    return quoted;
}

}  // namespace solvane
