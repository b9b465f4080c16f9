// A node file and, after the first NUL byte, its companion tag file.
#include <cstddef>
#include <cstdint>

#include "core/base/error.h"
#include "core/files/csv_reader.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    fuzz::clear_scratch();
    const fuzz::SplitInput input = fuzz::split_at_nul(data, size);
    const auto node_path = fuzz::write_input("scene_node.csv", input.first);
    if (input.has_second) (void)fuzz::write_input("scene_tag.csv", input.second);
    SOLVANE_FUZZ_READER((void)load_node_csv(node_path));
    return 0;
}
