// A dropped zip archive: validation, extraction and the routing of what it held. The router
// turns every failure into a message, so here even solvane::Error is a fault.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "core/import/drop_router.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    fuzz::clear_scratch();
    const std::filesystem::path zip = fuzz::write_input("dropped.zip", std::span(data, size));
    const DropPlan plan = resolve_drop(std::span(&zip, 1));
    std::error_code ec;
    for (const auto& dir : plan.temp_dirs) std::filesystem::remove_all(dir, ec);
    return 0;
}
