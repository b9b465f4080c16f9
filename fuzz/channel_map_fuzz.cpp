/*
 * Feeds arbitrary bytes to the channel map reader through a file; a parsed map and a
 * solvane::Error both pass.
 */
#include <cstddef>
#include <cstdint>

#include "core/base/error.h"
#include "core/channels/channel_loader.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    const auto path = fuzz::write_input("hl_ch-map.csv", std::span(data, size));
    SOLVANE_FUZZ_READER((void)load_ch_map(path));
    return 0;
}
