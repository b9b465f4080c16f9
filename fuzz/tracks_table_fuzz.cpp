/*
 * Feeds arbitrary bytes to the channel tracks reader, then reads each cell within the table's
 * reported size, so that a size larger than the stored data is noticed too.
 */
#include <cstddef>
#include <cstdint>

#include "core/base/error.h"
#include "core/channels/channel_loader.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    const auto path = fuzz::write_input("hl_ch-tracks.csv", std::span(data, size));
    SOLVANE_FUZZ_READER({
        const TrackTable tracks = load_ch_tracks(path);
        for (std::size_t frame = 0; frame < tracks.frames; ++frame)
            for (std::size_t column = 0; column < tracks.tracks; ++column)
                (void)tracks.at(frame, column);
    });
    return 0;
}
