#pragma once

#include <memory>
#include <string_view>

namespace solvane {

// A compiled regular expression (Perl syntax, UTF-8) for "matches" filters. Matching takes
// time linear in practice and bounded memory: a pattern that would backtrack without end stops
// at the library's match limit and counts as no match, rather than hanging or overflowing the
// stack on a long label.
class TextPattern {
  public:
    // Fails with an Error quoting the pattern and saying what is wrong and where.
    TextPattern(std::string_view pattern, bool ignore_case);
    ~TextPattern();
    TextPattern(TextPattern&&) noexcept;
    TextPattern& operator=(TextPattern&&) noexcept;

    // Whether the pattern matches anywhere in `text`. One thread at a time: the match state is
    // kept between calls.
    [[nodiscard]] bool search(std::string_view text) const;

  private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace solvane
