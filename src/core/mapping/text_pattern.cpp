/*
 * Compiles a PCRE2 pattern once and tests it against many texts. The constructor either throws or
 * leaves both the code and a match block that search() reuses on each call.
 */
#include "core/mapping/text_pattern.h"

// Must come before pcre2.h, where it selects the 8-bit functions behind the unsuffixed names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>

#include "core/base/error.h"

namespace solvane {

struct TextPattern::Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_data* match = nullptr;
    // Also runs when the constructor throws on a bad pattern; both free functions accept null.
    ~Compiled() {
        pcre2_match_data_free(match);
        pcre2_code_free(code);
    }
};

TextPattern::TextPattern(std::string_view pattern, bool ignore_case)
    : compiled_(std::make_unique<Compiled>()) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // Invalid UTF-8 in a searched text does not make the match fail with an error; the pattern
    // itself must be valid.
    const std::uint32_t options =
        PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (ignore_case ? PCRE2_CASELESS : 0u);
    compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                    options, &error, &offset, nullptr);
    if (compiled_->code == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw Error("Invalid pattern \"" + std::string(pattern) +
                    "\": " + reinterpret_cast<const char*>(message) + " at character " +
                    std::to_string(offset + 1) + ".");
    }
    // Compiled to machine code where the platform allows; the interpreter gives the same answers.
    (void)pcre2_jit_compile(compiled_->code, PCRE2_JIT_COMPLETE);
    compiled_->match = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
}

// Defaulted here because unique_ptr needs the complete Compiled type to delete it.
TextPattern::~TextPattern() = default;
TextPattern::TextPattern(TextPattern&&) noexcept = default;
TextPattern& TextPattern::operator=(TextPattern&&) noexcept = default;

// No match and errors such as a reached match limit are both negative. A moved-from pattern must
// not be searched.
bool TextPattern::search(std::string_view text) const {
    return pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                       0, compiled_->match, nullptr) >= 0;
}

}  // namespace solvane
