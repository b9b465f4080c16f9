// The audio manifest beside a node file; the node file itself need not exist for the lookup.
#include <cstddef>
#include <cstdint>

#include "core/base/error.h"
#include "core/channels/channel_loader.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    fuzz::clear_scratch();
    (void)fuzz::write_input("scene_hl_audio.txt", std::span(data, size));
    SOLVANE_FUZZ_READER((void)find_audio_file(fuzz::scratch_dir() / "scene_node.csv"));
    return 0;
}
