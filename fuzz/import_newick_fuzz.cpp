// Newick trees, on to a scene.
#include <cstddef>
#include <cstdint>

#include "core/base/error.h"
#include "core/data/newick.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    const auto path = fuzz::write_input("tree.nwk", std::span(data, size));
    // Parsing and conversion share one guard: an Error from either is a normal outcome, and the
    // resulting nodes are discarded without a look at their content.
    SOLVANE_FUZZ_READER({
        ImportGraph graph = read_newick(path);
        (void)graph_to_nodes(graph, {});
    });
    return 0;
}
