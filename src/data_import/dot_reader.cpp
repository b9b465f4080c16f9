#include "data_import/dot_reader.h"

#include <graphviz/cgraph.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/base/error.h"
#include "core/files/csv_tokenizer.h"

// cgraph's scanner keeps what it read past the end of the first graph for the next read: the
// rest of this text, or a second graph of it, would come first in the next file's graph. Its own
// error path empties that buffer with this exported function, which the public header omits.
extern "C" void aglexbad(void);

namespace solvane {

namespace {

// cgraph keeps its parser and error state in globals: one graph is read at a time.
std::mutex& cgraph_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& collected_errors() {
    static std::string errors;
    return errors;
}

int collect_error(char* message) {
    collected_errors() += message;
    return 0;
}

// "syntax error in line 3 near 'x'" -> "line 3: syntax error near 'x'"
std::string error_message(const std::string& file_name, std::string cause) {
    while (!cause.empty() && (cause.back() == '\n' || cause.back() == ' ')) cause.pop_back();
    if (cause.starts_with("Error: ")) cause.erase(0, 7);
    if (cause.starts_with(file_name + ": ")) cause.erase(0, file_name.size() + 2);
    const std::size_t at = cause.find(" in line ");
    if (at == std::string::npos)
        return file_name + ": " + (cause.empty() ? "not a DOT graph" : cause);
    std::size_t end = at + 9;
    while (end < cause.size() && std::isdigit(static_cast<unsigned char>(cause[end]))) ++end;
    const std::string line = cause.substr(at + 9, end - at - 9);
    return file_name + " line " + line + ": " + cause.substr(0, at) + cause.substr(end);
}

void read_attributes(Agraph_t* graph, int kind, void* object, ImportAttributes& attributes,
                     std::optional<std::string>* label) {
    for (Agsym_t* sym = agnxtattr(graph, kind, nullptr); sym; sym = agnxtattr(graph, kind, sym)) {
        const char* value = agxget(object, sym);
        if (value == nullptr || *value == '\0') continue;
        if (label && std::strcmp(sym->name, "label") == 0) {
            if (std::strcmp(value, "\\N") != 0) *label = value;
            continue;
        }
        const std::string text = value;
        const CellValue cell = read_cell(text);
        ExtraValue typed = cell.kind == CellValue::Kind::Integer ? ExtraValue(cell.integer)
                           : cell.kind == CellValue::Kind::Real  ? ExtraValue(cell.real)
                                                                 : ExtraValue(text);
        attributes.push_back({ExtraKey(sym->name), std::move(typed)});
    }
}

}  // namespace

ImportGraph parse_dot(std::string_view text, const std::string& file_name) {
    const std::lock_guard lock(cgraph_mutex());
    collected_errors().clear();
    const agusererrf previous_handler = agseterrf(collect_error);
    const agerrlevel_t previous_level = agseterr(AGERR);
    agreseterrors();
    const std::string terminated(text);  // cgraph reads a C string
    // Its line count carries over from the graph read before unless it is reset.
    std::string name = file_name;
    agsetfile(name.data());
    Agraph_t* raw = agmemread(terminated.c_str());
    aglexbad();
    (void)agseterrf(previous_handler);
    (void)agseterr(previous_level);
    const std::unique_ptr<Agraph_t, int (*)(Agraph_t*)> graph(raw, agclose);
    if (!graph || agerrors() > 0) {
        std::string cause = collected_errors();
        if (cause.empty()) {
            // A copy of the message, the caller's to free.
            if (char* last = aglasterr()) {
                cause = last;
                std::free(last);
            }
        }
        throw Error(error_message(file_name, cause));
    }
    ImportGraph result;
    result.directed = agisdirected(graph.get()) != 0;
    result.reserve(static_cast<std::size_t>(agnnodes(graph.get())),
                   static_cast<std::size_t>(agnedges(graph.get())));
    for (Agnode_t* n = agfstnode(graph.get()); n; n = agnxtnode(graph.get(), n)) {
        const std::size_t v = result.add_vertex(agnameof(n));
        read_attributes(graph.get(), AGNODE, n, result.vertices[v].attributes,
                        &result.vertices[v].label);
    }
    for (Agnode_t* n = agfstnode(graph.get()); n; n = agnxtnode(graph.get(), n)) {
        for (Agedge_t* e = agfstout(graph.get(), n); e; e = agnxtout(graph.get(), e)) {
            ImportEdge& edge = result.add_edge(agnameof(agtail(e)), agnameof(aghead(e)), false);
            read_attributes(graph.get(), AGEDGE, e, edge.attributes, nullptr);
        }
    }
    return result;
}

ImportGraph read_dot(const std::filesystem::path& path) {
    const FileText text(path);
    return parse_dot(text.view(), path.filename().string());
}

}  // namespace solvane
