/*
 * Turns JSON text into an ImportGraph, either from objects nested through `children` or from a
 * `nodes` array with its links. Control runs from read_json_graph to parse_json_graph, which
 * checks the nesting, parses the whole text into a document and hands its root to node_link_graph
 * or tree_graph. Both share the helpers that make keys, labels and attributes, so an id is spelt
 * alike wherever it appears. Positions in the text are known just until the parse is over; later
 * errors name the entry instead.
 */
#include "core/data/json_graph.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/base/error.h"
#include "core/files/csv_tokenizer.h"

namespace solvane {

namespace {

using nlohmann::json;

// Lines count from 1, and a newline belongs to the line it ends: in "a\nb", offset 2 gives 1 + 1 =
// 2. The clamp keeps an offset past the end within the text.
std::size_t line_at(std::string_view text, std::size_t byte) {
    byte = std::min(byte, text.size());
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + byte, '\n'));
}

// Measures nesting without building anything, so that a hostile file never reaches the parser's
// recursion (and the document's destructor) at depth.
void check_nesting(std::string_view text, const std::string& file_name) {
    // Both kinds of bracket share one count and need not match here: a mismatch is left to the
    // parser.
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // The character after a backslash is jumped over, so that an escaped quote does not
            // end the string and let its brackets count.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The count rises before the test, so the 10,000th open bracket passes and the
            // 10,001st throws.
            if (++depth > MAX_JSON_NESTING)
                throw Error(file_name + " line " + std::to_string(line_at(text, i)) +
                            ": values are nested more than " + std::to_string(MAX_JSON_NESTING) +
                            " levels deep");
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A surplus closing bracket leaves the count at 0; taking 1 from an unsigned 0 would
            // wrap to a huge depth.
            --depth;
        }
    }
}

// "[json.exception.parse_error.101] parse error at line 1, column 2: cause" -> "cause"
std::string cause_of(const json::exception& error) {
    std::string why = error.what();
    const std::size_t bracket = why.find("] ");
    if (bracket != std::string::npos) why.erase(0, bracket + 2);
    // The parser's own position goes, as the caller puts a line number in front. The search stops
    // at the first ": ", so colons inside the cause stay.
    if (why.starts_with("parse error")) {
        const std::size_t colon = why.find(": ");
        if (colon != std::string::npos) why.erase(0, colon + 2);
    }
    return why;
}

// Null becomes an empty value, which attributes_of leaves out; booleans become 1 or 0; arrays and
// objects become compact JSON text, so [1, 2] is kept as "[1,2]".
ExtraValue scalar_value(const json& value) {
    switch (value.type()) {
        case json::value_t::number_integer:
            return value.get<std::int64_t>();
        case json::value_t::number_unsigned: {
            const auto u = value.get<std::uint64_t>();
            // The parser gives integers without a minus sign this type, so a plain 5 passes here
            // too and becomes signed. Above INT64_MAX a double is used, which may round:
            // 18446744073709551615 becomes 18446744073709551616.
            if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
            return static_cast<double>(u);
        }
        case json::value_t::number_float:
            return value.get<double>();
        case json::value_t::string:
            return value.get<std::string>();
        case json::value_t::boolean:
            return std::int64_t{value.get<bool>() ? 1 : 0};
        case json::value_t::null:
            return {};
        default:
            return value.dump();
    }
}

// A string gives its bare text and anything else its JSON text, so the id 7 and the id "7" are the
// same key and a link may use either form.
std::string key_text(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

// The members of an object other than those in `skip`, as attributes.
ImportAttributes attributes_of(const json& object, std::initializer_list<std::string_view> skip) {
    ImportAttributes attributes;
    // nlohmann::json holds members sorted by name, so attributes come in that order rather than
    // the file's.
    for (const auto& [name, value] : object.items()) {
        if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
        ExtraValue extra = scalar_value(value);
        if (!extra.is_missing()) attributes.push_back({ExtraKey(name), std::move(extra)});
    }
    return attributes;
}

// `name` wins over `label`, and a null counts as absent, so {"name": null, "label": "x"} is
// labelled x.
std::optional<std::string> label_of(const json& object) {
    for (const char* name : {"name", "label"}) {
        const auto it = object.find(name);
        if (it != object.end() && !it->is_null()) return key_text(*it);
    }
    return std::nullopt;
}

// Walks the tree depth first with its own stack instead of recursion. A child is pushed after its
// parent has a vertex, so the parent index in Pending is valid when the child is popped, and
// vertices come out in document order. The object pointers lead into `root`, which must stay
// unchanged during the walk.
ImportGraph tree_graph(const json& root, const std::string& file_name) {
    ImportGraph graph;
    graph.hierarchy = true;
    struct Pending {
        const json* object;
        std::optional<std::size_t> parent;
        std::string place;
    };
    std::vector<Pending> stack{{&root, std::nullopt, "the top object"}};
    std::size_t made = 0;
    while (!stack.empty()) {
        Pending item = std::move(stack.back());
        stack.pop_back();
        const json& object = *item.object;
        if (!object.is_object()) throw Error(file_name + ": " + item.place + " is not an object");
        const auto id = object.find("id");
        // The counter moves for objects without an id alone: the first of them is "#1", the next
        // "#2", whatever lies between.
        const std::string key = id != object.end() ? key_text(*id) : "#" + std::to_string(++made);
        const std::size_t before = graph.vertices.size();
        const std::size_t v = graph.add_vertex(key);
        // add_vertex gives a new key the next free index, which equals the old count; any other
        // index means the key was taken.
        if (v != before)
            throw Error(file_name + ": " + item.place + " repeats id " + quote_for_message(key));
        graph.vertices[v].label = label_of(object);
        graph.vertices[v].attributes = attributes_of(object, {"id", "name", "label", "children"});
        if (item.parent) graph.edges.push_back({*item.parent, v, {}});
        const auto children = object.find("children");
        // Missing or null `children` make a leaf; any other value that is not an array is an
        // error.
        if (children == object.end() || children->is_null()) continue;
        if (!children->is_array())
            throw Error(file_name + ": the children of " + item.place + " are not an array");
        // Reversed onto the stack, so that siblings keep their order.
        for (std::size_t i = children->size(); i-- > 0;)
            stack.push_back({&(*children)[i], v,
                             "child " + std::to_string(i) + " of node " + quote_for_message(key)});
    }
    return graph;
}

// Reads all nodes before the links, so that a link end that finds no vertex truly names no node.
ImportGraph node_link_graph(const json& root, const std::string& file_name) {
    ImportGraph graph;
    const auto directed = root.find("directed");
    // Just a boolean false makes the graph undirected; a missing member or one of another type
    // leaves it directed.
    graph.directed = directed == root.end() || !directed->is_boolean() || directed->get<bool>();
    const json& nodes = root.at("nodes");
    if (!nodes.is_array()) throw Error(file_name + ": \"nodes\" is not an array");
    // Stays true while no node has an id. Keys are then the positions "0", "1", ..., so a link end
    // of 2 becomes the key "2" and finds nodes[2].
    bool by_index = !nodes.empty();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const json& node = nodes[i];
        const std::string place = "nodes[" + std::to_string(i) + "]";
        if (!node.is_object()) throw Error(file_name + ": " + place + " is not an object");
        const auto id = node.find("id");
        if (id != node.end()) by_index = false;
        const std::string key = id != node.end() ? key_text(*id) : std::to_string(i);
        const std::size_t before = graph.vertices.size();
        const std::size_t v = graph.add_vertex(key);
        if (v != before)
            throw Error(file_name + ": " + place + " repeats id " + quote_for_message(key));
        graph.vertices[v].label = label_of(node);
        graph.vertices[v].attributes = attributes_of(node, {"id", "name", "label"});
    }
    // With both arrays present, `links` is read and `edges` is not.
    const char* links_name = root.contains("links") ? "links" : "edges";
    const auto links = root.find(links_name);
    if (links == root.end()) return graph;
    if (!links->is_array())
        throw Error(file_name + ": \"" + std::string(links_name) + "\" is not an array");
    for (std::size_t i = 0; i < links->size(); ++i) {
        const json& link = (*links)[i];
        const std::string place = std::string(links_name) + "[" + std::to_string(i) + "]";
        if (!link.is_object()) throw Error(file_name + ": " + place + " is not an object");
        const auto end_of = [&](const char* name) {
            const auto it = link.find(name);
            if (it == link.end() || it->is_null())
                throw Error(file_name + ": " + place + " has no " + name);
            // d3 replaces ends by their node objects once it has run: take their ids back.
            if (it->is_object() && it->contains("id")) return key_text(it->at("id"));
            // Where positions are the keys, even the string "2" is refused. The range is not
            // checked here: an integer that matches no node gets a vertex from add_edge and is
            // counted as a missing endpoint.
            if (by_index && !it->is_number_integer() && !it->is_number_unsigned())
                throw Error(file_name + ": " + place + " names its " + name +
                            " by something other than a node index");
            return key_text(*it);
        };
        ImportEdge& edge = graph.add_edge(end_of("source"), end_of("target"));
        // Filled before the next add_edge, which may move the edges and leave this reference
        // dangling.
        edge.attributes = attributes_of(link, {"source", "target"});
    }
    return graph;
}

}  // namespace

ImportGraph parse_json_graph(std::string_view text, const std::string& file_name) {
    // Has to come before json::parse, whose work the depth limit bounds.
    check_nesting(text, file_name);
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& error) {
        // parse_error derives from json::exception, so its handler must stand first for the line
        // number to be used.
        throw Error(file_name + " line " + std::to_string(line_at(text, error.byte)) + ": " +
                    cause_of(error));
    } catch (const json::exception& error) {
        // A number too large for a double, for one, is refused without a position.
        throw Error(file_name + ": " + cause_of(error));
    }
    if (!root.is_object())
        throw Error(file_name + ": the top value is not an object with \"children\" or \"nodes\"");
    try {
        // `nodes` decides, even beside `children`. An object with neither is read as a tree of one
        // vertex.
        if (root.contains("nodes")) return node_link_graph(root, file_name);
        return tree_graph(root, file_name);
    } catch (const json::exception& error) {
        throw Error(file_name + ": " + cause_of(error));
    }
}

ImportGraph read_json_graph(const std::filesystem::path& path) {
    // Must live until the parse returns, as the parser works on a view of it. Messages carry the
    // file name without its folders.
    const FileText text(path);
    return parse_json_graph(text.view(), path.filename().string());
}

}  // namespace solvane
