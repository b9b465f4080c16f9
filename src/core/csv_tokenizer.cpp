/*
 * Loads a file into memory, splits CSV text into rows of string views and classifies single cells
 * as integer, real, text or no value. The tokenizer is a cursor over the caller's text: a next_row
 * call skips blank lines, reads fields up to a line end and stops at the start of what follows.
 * Plain cells view that text directly, so it must outlive them; cells that need rewriting view
 * strings the tokenizer owns and reuses.
 */
#include "core/csv_tokenizer.h"

#include <cmath>
#include <fstream>

#include "core/error.h"
#include "core/numeric.h"

namespace solvane {

std::string read_whole_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // Opening a directory succeeds on some platforms, so it is tested separately; the error_code
    // overload keeps that test from throwing.
    if (!in || std::filesystem::is_directory(path, ec))
        throw Error("Cannot read '" + path.string() + "': no such file or not readable");
    std::string text;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size));
        in.read(text.data(), size);
        // Trims to what was really read, so a short read leaves no padding of zero bytes.
        text.resize(static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw Error("Cannot read '" + path.string() + "': read error");
    return text;
}

CsvTokenizer::CsvTokenizer(std::string_view text, std::string file_name)
    : text_(text), file_name_(std::move(file_name)) {
    // A UTF-8 byte order mark is stepped over, or it would become part of the first cell.
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
}

bool CsvTokenizer::next_row(std::vector<std::string_view>& cells) {
    cells.clear();
    // Hands the strings of the previous row out again, so a caller must finish with or copy its
    // cells before the next call.
    unescaped_used_ = 0;
    // Blank lines are skipped, whatever their line ending.
    while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) {
        // CRLF counts once, on its LF; a CR counts by itself when no LF follows.
        if (text_[pos_] == '\n' || pos_ + 1 >= text_.size() || text_[pos_ + 1] != '\n') ++line_;
        ++pos_;
    }
    if (pos_ >= text_.size()) return false;
    row_line_ = line_;
    while (true) {
        // After a comma that ends the text, this reads an empty cell, so "a," yields two cells.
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

std::string_view CsvTokenizer::read_plain() {
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == ',' || c == '\n' || c == '\r') break;
        ++pos_;
    }
    return text_.substr(start, pos_ - start);
}

std::string_view CsvTokenizer::read_quoted() {
    // The count moves on over line breaks inside the quotes, so the opening line is kept for the
    // error message.
    const std::size_t open_line = line_;
    ++pos_;  // opening quote
    const std::size_t start = pos_;
    std::string* unescaped = nullptr;
    while (true) {
        const std::size_t quote = text_.find('"', pos_);
        if (quote == std::string_view::npos)
            throw Error(file_name_ + " line " + std::to_string(open_line) +
                        ": a quoted field is never closed");
        // Counts breaks in the stretch just searched; a CR directly before the quote counts as a
        // lone one.
        for (std::size_t i = pos_; i < quote; ++i)
            if (text_[i] == '\n' || (text_[i] == '\r' && (i + 1 >= quote || text_[i + 1] != '\n')))
                ++line_;
        if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
            // A doubled quote stands for one: collect the cell in our own storage.
            if (unescaped == nullptr) {
                if (unescaped_used_ == unescaped_.size()) unescaped_.emplace_back();
                unescaped = &unescaped_[unescaped_used_++];
                // For "a""b" this stores a, the quote is added below, and the next pass appends b,
                // giving a"b.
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
            // Takes everything up to the next separator, so "ab"cd becomes abcd.
            unescaped->append(read_plain());
            cell = *unescaped;
        }
        return cell;
    }
}

namespace {

// Reads cell[0] unchecked, so the cell must not be empty; read_cell tests that first. A sign alone
// is not an integer.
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
    if (is_integer_syntax(cell)) {
        // Digits that parse_int64 turns down, such as a number too large, go on to be tried as a
        // real.
        if (auto value = parse_int64(cell)) return {CellValue::Kind::Integer, *value, 0.0};
    }
    if (auto value = parse_real(cell)) {
        // A parsed not-a-number gives the same result as an empty cell.
        if (std::isnan(*value)) return {};
        return {CellValue::Kind::Real, 0, *value};
    }
    return {CellValue::Kind::Text, 0, 0.0};
}

std::string quote_for_message(std::string_view cell) {
    constexpr std::size_t limit = 40;
    if (cell.size() <= limit) return "\"" + std::string(cell) + "\"";
    // Steps back from byte 40 to the start of a character so that none is split. A two-byte
    // character at bytes 39 and 40 moves the cut to 39 and is left out whole.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(cell[cut]) & 0xC0) == 0x80) --cut;  // UTF-8
    return "\"" + std::string(cell.substr(0, cut)) + "...\"";
}

}  // namespace solvane
