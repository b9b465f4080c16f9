// Tables as users export them, through the roles their header suggests and on to a scene.
#include <cstddef>
#include <cstdint>

#include "core/base/error.h"
#include "core/data/text_table.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    const auto path = fuzz::write_input("table.csv", std::span(data, size));
    SOLVANE_FUZZ_READER({
        const TextTable table = read_text_table(path);
        ImportGraph graph = table_to_graph(table, suggest_table_roles(table.header), "table.csv");
        (void)graph_to_nodes(graph, {});
    });
    return 0;
}
