/*
 * Feeds arbitrary bytes to the glyph recipe reader as a JSON file; a solvane::Error is a normal
 * outcome.
 */
#include <cstddef>
#include <cstdint>

#include "core/base/error.h"
#include "core/glyphs/glyph_recipe.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    const auto path = fuzz::write_input("recipe.json", std::span(data, size));
    SOLVANE_FUZZ_READER((void)load_recipe(path));
    return 0;
}
