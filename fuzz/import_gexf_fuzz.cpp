// GEXF documents, on to a scene.
#include <cstddef>
#include <cstdint>

#include "core/base/error.h"
#include "data_import/xml_graph_reader.h"
#include "fuzz_input.h"

// Zero is returned even for a document the reader refused, so libFuzzer may still keep an input
// that reached new code on the refusal path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    const auto path = fuzz::write_input("graph.gexf", std::span(data, size));
    SOLVANE_FUZZ_READER({
        ImportGraph graph = read_gexf(path);
        (void)graph_to_nodes(graph, {});
    });
    return 0;
}
