// A mapping saved in a scene file is read back and applied: any text in the World row's
// map_color cell must give a mapping or an Error, and applying it to a small scene with numbers,
// text and missing cells must not fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/error.h"
#include "core/mapping/apply_mapping.h"
#include "core/mapping/mapping_store.h"
#include "fuzz_input.h"

namespace {

const solvane::NodeList& scene() {
    using namespace solvane;
    static const NodeList nodes = [] {
        NodeList made = allocate_nodes(8);
        const ExtraValue values[] = {ExtraValue(3),      ExtraValue(-2.5), ExtraValue("n/a"),
                                     ExtraValue(),       ExtraValue(0),    ExtraValue(1e300),
                                     ExtraValue("file"), ExtraValue(7)};
        for (std::size_t row = 0; row < made.size(); ++row) {
            made[row]->id = static_cast<std::int64_t>(row) + 1;
            made[row]->type = row == 0 ? NODE_TYPE_WORLD : NODE_TYPE_GLYPH;
            made[row]->parent_id = row < 2 ? 0 : 2;
            made[row]->text = "label " + std::to_string(row);
            made[row]->extras.set("v", values[row]);
        }
        made[7]->type = NODE_TYPE_LINK;
        return made;
    }();
    return nodes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SOLVANE_FUZZ_READER({
        const MappingSettings settings = parse_mapping_settings(text, "map_color");
        (void)compute_mapping(scene(), settings);
    });
    return 0;
}
