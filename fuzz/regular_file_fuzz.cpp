// The checked read every reader goes through, and the budgets that follow it: a file reads back
// byte for byte or is refused for its size, a label keeps whole characters of its text, and a
// media plan never passes its budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/files/media_budget.h"
#include "core/files/regular_file.h"
#include "core/spatial/tag_labels.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    fuzz::clear_scratch();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path path = fuzz::write_input("input.bin", std::span(data, size));

    const std::uint64_t budget = size == 0 ? 0 : data[0] * std::uint64_t{16};
    try {
        const RegularFile file(path, FileBudget{"a fuzz input", budget});
        if (file.size() > budget || file.read_all() != bytes) std::abort();
    } catch (const FileRefused&) {
        if (size <= budget) std::abort();
    }

    const std::string label = label_text(bytes);
    constexpr std::string_view ellipsis = "\u2026";
    const bool cut = label != bytes;
    if (cut && (bytes.size() <= TAG_LABEL_MAX_CHARS || !label.ends_with(ellipsis) ||
                !bytes.starts_with(label.substr(0, label.size() - ellipsis.size()))))
        std::abort();

    std::vector<ImageSize> sizes;
    for (std::size_t at = 0; at + 4 <= size; at += 4)
        sizes.push_back({data[at] << 8 | data[at + 1], data[at + 2] << 8 | data[at + 3]});
    const ImageDecodePlan plan = plan_image_decoding(sizes, budget * 1024);
    std::uint64_t planned = 0;
    for (const auto& planned_size : plan.sizes)
        if (planned_size) planned += decoded_bytes(*planned_size);
    if (plan.sizes.size() != sizes.size() || planned > budget * 1024) std::abort();
    return 0;
}
