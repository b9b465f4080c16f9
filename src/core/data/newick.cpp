/*
 * Reads Newick text into a hierarchy in one pass, character by character, with a stack of open
 * brackets in place of recursion. An inner vertex is made when its bracket opens, so parents come
 * before their children, and its label and length are attached after the bracket closes. The
 * position moves together with the line count, so that errors can point at a line and column.
 * Several trees in one text end up as several roots of the same graph.
 */
#include "core/data/newick.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <vector>

#include "core/base/error.h"
#include "core/files/csv_tokenizer.h"

namespace solvane {

namespace {

// These characters, and blanks, end a plain label or a length. Each has its own branch in parse(),
// so none of them can start a label.
constexpr std::string_view STRUCTURE = "(),:;[";
constexpr std::size_t NO_VERTEX = std::numeric_limits<std::size_t>::max();

// Keeps a view of the text and a reference to the file name, so both must outlive it. One object
// serves one parse() call, which moves the graph out.
class NewickParser {
  public:
    NewickParser(std::string_view text, const std::string& file_name)
        : text_(text), file_name_(file_name), length_key_("branch_length") {}

    // In "(A,B:2)C;" the '(' makes vertex 0, A makes vertex 1 and B vertex 2, both under 0; ":2"
    // goes to B, and ')' brings vertex 0 back so that C labels it.
    ImportGraph parse() {
        graph_.hierarchy = true;
        bool expect_node = true;  // at the start of a subtree: a leaf may come
        bool has_content = false;
        // NO_VERTEX exactly while `expect_node` is true: every branch that changes one sets the
        // other to match. That is why read_length gets a real vertex.
        std::size_t last = NO_VERTEX;  // the vertex a label or length now belongs to
        while (skip_blank()) {
            const char c = text_[pos_];
            if (c == '[') {
                skip_comment();
                continue;
            }
            has_content = true;
            if (c == '(') {
                // Tested before the push, so 100,000 open brackets fit and the next one fails.
                if (open_.size() == MAX_NEWICK_NESTING)
                    fail("brackets are nested more than " + std::to_string(MAX_NEWICK_NESTING) +
                         " deep");
                // Made before the push, so that its parent is the enclosing bracket and not
                // itself.
                const std::size_t v = make_vertex();
                open_.push_back({v, line_, column()});
                last = NO_VERTEX;
                expect_node = true;
                advance();
            } else if (c == ',') {
                if (open_.empty()) fail("a comma outside brackets");
                // A place left empty is still a leaf: "(,)" gives the bracket's vertex and two
                // unlabelled children, one made here and one at the ')'.
                if (expect_node) (void)make_vertex();
                last = NO_VERTEX;
                expect_node = true;
                advance();
            } else if (c == ')') {
                if (open_.empty()) fail("a ')' closes no '('");
                if (expect_node) (void)make_vertex();
                last = open_.back().vertex;
                open_.pop_back();
                expect_node = false;
                advance();
            } else if (c == ':') {
                // A length with no label before it, as in "(:1,:2)", belongs to a new unlabelled
                // leaf.
                if (expect_node) {
                    last = make_vertex();
                    expect_node = false;
                }
                advance();
                read_length(last);
            } else if (c == ';') {
                // No vertex is made for an empty place here, so a lone ';' adds nothing.
                end_tree();
                expect_node = true;
                has_content = false;
                last = NO_VERTEX;
                advance();
            } else {
                // A vertex takes one label: "(A B)" fails at B, and a label with blanks has to be
                // quoted.
                if (!expect_node && (last == NO_VERTEX || graph_.vertices[last].label))
                    fail("a label where a ',', ')' or ';' should be");
                std::string label = read_label();
                if (expect_node) {
                    last = make_vertex();
                    expect_node = false;
                }
                graph_.vertices[last].label = std::move(label);
            }
        }
        // The last tree may lack its ';', but its brackets must still be closed.
        if (has_content) end_tree();
        if (graph_.vertices.empty()) throw Error(file_name_ + " holds no tree");
        return std::move(graph_);
    }

  private:
    struct Open {
        std::size_t vertex, line, column;
    };

    [[noreturn]] void fail(const std::string& why) const { fail_at(line_, column(), why); }
    [[noreturn]] void fail_at(std::size_t line, std::size_t column, const std::string& why) const {
        throw Error(file_name_ + " line " + std::to_string(line) + ", column " +
                    std::to_string(column) + ": " + why);
    }

    // Counted in bytes from 1, so a character of several bytes moves the column by as many.
    [[nodiscard]] std::size_t column() const { return pos_ - line_start_ + 1; }

    // Newlines must be passed through here, or the line and column of later errors would be off.
    void advance() {
        if (text_[pos_] == '\n') {
            ++line_;
            line_start_ = pos_ + 1;
        }
        ++pos_;
    }

    // Skips blanks; false at the end of the text.
    bool skip_blank() {
        // The cast is needed because std::isspace is undefined for negative values, which bytes
        // above 127 can be as plain char.
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            advance();
        return pos_ < text_.size();
    }

    void skip_comment() {
        // Kept from the start, so that an unclosed comment is reported where it opens. Comments do
        // not nest: the first ']' ends one.
        const std::size_t line = line_, col = column();
        while (pos_ < text_.size() && text_[pos_] != ']') advance();
        if (pos_ >= text_.size()) fail_at(line, col, "a '[' comment is never closed");
        advance();
    }

    void end_tree() {
        if (!open_.empty()) {
            // Reports the outermost bracket still open, the oldest on the stack.
            const Open& first = open_.front();
            fail_at(first.line, first.column,
                    "this '(' is never closed (" + std::to_string(open_.size()) +
                        " bracket(s) open at the end of the tree)");
        }
    }

    std::size_t make_vertex() {
        // The key is the index plus 1 and runs on across trees, so it is new each time. Outside
        // brackets no edge is added and the vertex is a root.
        const std::size_t v = graph_.add_vertex(std::to_string(graph_.vertices.size() + 1));
        if (!open_.empty()) graph_.edges.push_back({open_.back().vertex, v, {}});
        return v;
    }

    std::string read_label() {
        std::string label;
        if (text_[pos_] == '\'') {
            const std::size_t line = line_, col = column();
            advance();
            while (true) {
                if (pos_ >= text_.size()) fail_at(line, col, "a quoted label is never closed");
                if (text_[pos_] == '\'') {
                    advance();
                    // Two quotes in a row stand for one, so 'it''s' reads as it's; a single one
                    // ends the label. Blanks and structure characters inside quotes are plain
                    // text.
                    if (pos_ < text_.size() && text_[pos_] == '\'') {
                        label.push_back('\'');
                        advance();
                        continue;
                    }
                    return label;
                }
                label.push_back(text_[pos_]);
                advance();
            }
        }
        // parse() calls this on a character that is neither blank nor structure, so at least one
        // is taken and its loop moves on.
        while (pos_ < text_.size() && STRUCTURE.find(text_[pos_]) == std::string_view::npos &&
               !std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            label.push_back(text_[pos_]);
            advance();
        }
        return label;
    }

    void read_length(std::size_t vertex) {
        (void)skip_blank();
        // Moving pos_ without advance() is fine in this scan, as it stops at blanks and so crosses
        // no newline.
        const std::size_t start = pos_;
        while (pos_ < text_.size() && STRUCTURE.find(text_[pos_]) == std::string_view::npos &&
               !std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        const std::string_view word = text_.substr(start, pos_ - start);
        const CellValue value = read_cell(word);
        if (value.kind != CellValue::Kind::Integer && value.kind != CellValue::Kind::Real) {
            // Back to the start of the word, so that the error's column points at it.
            pos_ = start;
            fail("the branch length " + quote_for_message(word) + " is not a number");
        }
        // Whole numbers are stored as doubles too, which gives `branch_length` one type
        // throughout.
        const double length =
            value.kind == CellValue::Kind::Integer ? double(value.integer) : value.real;
        graph_.vertices[vertex].attributes.push_back({length_key_, length});
    }

    std::string_view text_;
    const std::string& file_name_;
    ExtraKey length_key_;
    ImportGraph graph_;
    std::vector<Open> open_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
};

}  // namespace

ImportGraph parse_newick(std::string_view text, const std::string& file_name) {
    return NewickParser(text, file_name).parse();
}

ImportGraph read_newick(const std::filesystem::path& path) {
    const FileText text(path);
    return parse_newick(text.view(), path.filename().string());
}

}  // namespace solvane
