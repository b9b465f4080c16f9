// A tag file beside a fixed, valid node file without text: only the tag reader sees the input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/base/error.h"
#include "core/files/csv_reader.h"
#include "fuzz_input.h"

namespace {

// Node 1 is the root, with nodes 2 and 3 as its children. The last row has id 3 but record_id 7,
// so the two columns are not interchangeable.
constexpr std::string_view NODES =
    "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,rotate_y,"
    "rotate_z,scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,geometry,hide,topo,"
    "record_id\n"
    "1,5,0,0,0,0,0,0,0,0,1,1,1,20,20,31,255,3,0,0,1\n"
    "2,5,1,1,1,0,0,0,0,0,1,1,1,90,120,160,255,20,0,0,2\n"
    "3,5,1,1,0,1,0,0,0,0,1,1,1,90,120,160,255,7,0,0,7\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    // This empties the folder, so the node file has to be written again for each input.
    fuzz::clear_scratch();
    const auto node_path = fuzz::write_input(
        "scene_node.csv",
        std::span(reinterpret_cast<const std::uint8_t*>(NODES.data()), NODES.size()));
    (void)fuzz::write_input("scene_tag.csv", std::span(data, size));
    // Only the node path is passed; the tag file is found beside it.
    SOLVANE_FUZZ_READER((void)load_node_csv(node_path));
    return 0;
}
