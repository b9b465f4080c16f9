#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace solvane {

// The memory a media folder's decoded images may take in all: 1 GiB, or a quarter of the
// machine's memory when that is less. A folder of thousands of small, highly compressed files
// would otherwise decode to many times the machine's memory before anything is drawn.
inline constexpr std::uint64_t MEDIA_DECODE_CAP = std::uint64_t{1} << 30;
// Below this many pixels a side a downscaled texture shows nothing: it is left out instead.
inline constexpr int MEDIA_MIN_SIDE = 16;
inline constexpr std::uint64_t DECODED_BYTES_PER_PIXEL = 4;

[[nodiscard]] std::uint64_t decoded_media_budget();

struct ImageSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

[[nodiscard]] std::uint64_t decoded_bytes(ImageSize size);

// How each image of a folder is decoded: at its own size while the folder fits the budget, else
// every image scaled by one factor so that the folder fits, and those past the budget even so left
// out (nothing). An image whose size is unknown (0 by 0) is planned at its own size and measured
// once decoded (see MediaBudget).
struct ImageDecodePlan {
    std::vector<std::optional<ImageSize>> sizes;
    std::size_t downscaled = 0;
    std::size_t left_out = 0;
};
[[nodiscard]] ImageDecodePlan plan_image_decoding(std::span<const ImageSize> sizes,
                                                  std::uint64_t budget);

// What the budget did, for the status bar ("120 textures downscaled, 3 left untextured: decoded
// images are held within 1 GiB"); empty when it did nothing.
[[nodiscard]] std::string media_budget_note(std::size_t downscaled, std::size_t left_out,
                                            std::uint64_t budget);

}  // namespace solvane
