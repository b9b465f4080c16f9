#include "core/mapping/text_fold.h"

namespace solvane {

namespace {

// The small letter of a two-byte code point (U+0080..U+07FF), or the code point itself.
char32_t fold_two_byte(char32_t c) {
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x178) return 0xFF;
    // Latin Extended-A pairs capitals with the next code point, on even code points in the
    // first and third runs and on odd ones in the second and fourth.
    const bool even_run = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool odd_run = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((even_run && c % 2 == 0) || (odd_run && c % 2 == 1)) return c + 1;
    return c;
}

}  // namespace

void append_folded(std::string& out, std::string_view text) {
    // Folding never changes a character's length, so the output is written in place.
    const std::size_t start = out.size();
    const std::size_t n = text.size();
    out.resize(start + n);
    char* to = out.data() + start;
    for (std::size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            to[i] = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
            continue;
        }
        const auto next = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : 0u;
        if ((byte & 0xE0) == 0xC0 && (next & 0xC0) == 0x80) {
            const char32_t c = fold_two_byte(((byte & 0x1Fu) << 6) | (next & 0x3Fu));
            to[i] = static_cast<char>(0xC0 | (c >> 6));
            to[i + 1] = static_cast<char>(0x80 | (c & 0x3F));
            ++i;
            continue;
        }
        to[i] = text[i];
    }
}

std::string folded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_folded(out, text);
    return out;
}

}  // namespace solvane
