/*
 * Limits the memory that a set of decoded images may take. decoded_media_budget() yields the limit
 * in bytes, plan_image_decoding() turns it and the image sizes into a size or an omission for each
 * image, and media_budget_note() words the plan's two counts for the user.
 */
#include "core/files/media_budget.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "core/files/regular_file.h"

namespace solvane {

std::uint64_t decoded_media_budget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    // sysconf() returns -1 for a value it cannot tell; the fixed cap then applies alone.
    if (pages <= 0 || page_size <= 0) return MEDIA_DECODE_CAP;
    const std::uint64_t quarter =
        static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size) / 4;
    return std::min(MEDIA_DECODE_CAP, quarter);
}

// A negative side counts as 0 instead of wrapping to a huge unsigned number.
std::uint64_t decoded_bytes(ImageSize size) {
    return static_cast<std::uint64_t>(std::max(size.width, 0)) *
           static_cast<std::uint64_t>(std::max(size.height, 0)) * DECODED_BYTES_PER_PIXEL;
}

ImageDecodePlan plan_image_decoding(std::span<const ImageSize> sizes, std::uint64_t budget) {
    ImageDecodePlan plan;
    plan.sizes.reserve(sizes.size());
    // Bytes grow with both sides, hence the square root below: a total of four times the budget
    // gives a factor of 0.5.
    double total = 0.0;
    for (const ImageSize& size : sizes) total += static_cast<double>(decoded_bytes(size));
    // One factor for every side keeps the textures' relative detail.
    const double factor =
        total > static_cast<double>(budget) ? std::sqrt(static_cast<double>(budget) / total) : 1.0;
    std::uint64_t used = 0;
    for (const ImageSize& size : sizes) {
        ImageSize planned = size;
        if (factor < 1.0 && decoded_bytes(size) > 0) {
            const auto scaled = [&](int side) {
                // At a factor of 0.25 a side of 1000 becomes 250, 40 is raised to 16, and 10 stays
                // 10.
                return std::min(
                    side, std::max(MEDIA_MIN_SIDE, static_cast<int>(std::floor(side * factor))));
            };
            planned = {scaled(size.width), scaled(size.height)};
        }
        const std::uint64_t bytes = decoded_bytes(planned);
        // Sides raised to the minimum can still exceed the budget. The loop goes on, as a later,
        // smaller image may fit.
        if (used + bytes > budget) {
            plan.sizes.emplace_back(std::nullopt);
            ++plan.left_out;
            continue;
        }
        used += bytes;
        if (planned != size) ++plan.downscaled;
        plan.sizes.emplace_back(planned);
    }
    return plan;
}

std::string media_budget_note(std::size_t downscaled, std::size_t left_out, std::uint64_t budget) {
    if (downscaled == 0 && left_out == 0) return {};
    std::string note;
    if (downscaled > 0) note = std::to_string(downscaled) + " texture(s) downscaled";
    if (left_out > 0)
        note += (note.empty() ? "" : ", ") + std::to_string(left_out) + " left untextured";
    return note + ": decoded images are held within " + byte_size_text(budget);
}

}  // namespace solvane
