/*
 * Turns GraphML and GEXF text into an ImportGraph in a single forward pass, without building a
 * document tree. XmlGraphStream hands each parser one start or end element at a time and turns
 * every refusal into an Error with the place in the file. Attribute declarations are gathered in
 * maps from id to name, type and default, and later values look themselves up there, so a
 * declaration takes effect only for what follows it. Two indices, vertex and edge, say which
 * element is open and so where a value belongs. Defaults are written when a node or edge begins,
 * and explicit values then overwrite them.
 */
#include "data_import/xml_graph_reader.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <limits>
#include <optional>
#include <unordered_map>

#include "core/base/error.h"
#include "core/files/csv_tokenizer.h"

namespace solvane {

namespace {

// Marks that no node or no edge is open. No vector can grow to this size, so it cannot clash with
// a real index.
constexpr std::size_t NO_INDEX = std::numeric_limits<std::size_t>::max();

enum class ValueType { Integer, Real, Boolean, Text };

// One table serves the type words of both formats. The comparison is case-sensitive, and a missing
// type arrives here as an empty string, so it counts as Text like any unknown word.
ValueType value_type(QStringView type) {
    if (type == u"int" || type == u"long" || type == u"integer") return ValueType::Integer;
    if (type == u"float" || type == u"double") return ValueType::Real;
    if (type == u"boolean") return ValueType::Boolean;
    return ValueType::Text;
}

// A typed value as the file spells it; text that does not read as its type stays text, so that
// nothing the file holds is lost.
ExtraValue typed_value(const QString& text, ValueType type) {
    const std::string spelled = text.toStdString();
    switch (type) {
        case ValueType::Integer:
        case ValueType::Real: {
            // The text decides the number's kind as much as the declaration does: a whole number
            // declared Real is widened, 3 becoming 3.0, but a fraction declared Integer is kept as
            // a real rather than cut down.
            const CellValue value = read_cell(spelled);
            if (value.kind == CellValue::Kind::Integer)
                return type == ValueType::Real ? ExtraValue(double(value.integer))
                                               : ExtraValue(value.integer);
            if (value.kind == CellValue::Kind::Real) return value.real;
            break;
        }
        case ValueType::Boolean: {
            // Booleans are stored as the integers 1 and 0. Trimming and lower case apply only to
            // the test, so " TRUE " gives 1, while a word such as "Yes" goes on to the return
            // below with its spelling untouched.
            const QString lowered = text.trimmed().toLower();
            if (lowered == u"true" || lowered == u"1") return std::int64_t{1};
            if (lowered == u"false" || lowered == u"0") return std::int64_t{0};
            break;
        }
        case ValueType::Text:
            break;
    }
    return spelled;
}

// The XML stream with this project's refusals and messages.
class XmlGraphStream {
  public:
    // The bytes are wrapped, not copied, and the file name is held by reference, so both arguments
    // must outlive the stream.
    XmlGraphStream(std::string_view text, const std::string& file_name)
        : bytes_(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()))),
          reader_(bytes_),
          file_name_(file_name) {
        reader_.setEntityExpansionLimit(0);
    }

    // The next start or end element; false at the end of the document.
    bool next() {
        // Text between elements, comments and the XML declaration are skipped here. A parse error
        // also makes atEnd() true, so the loop ends the same way for broken and for finished
        // input, and only the check after it tells them apart.
        while (!reader_.atEnd()) {
            const QXmlStreamReader::TokenType token = reader_.readNext();
            if (token == QXmlStreamReader::DTD)
                fail(
                    "a document type declaration is refused (its entities could expand "
                    "without bound)");
            if (token == QXmlStreamReader::EntityReference)
                fail("the entity reference &" + reader_.name().toString().toStdString() +
                     "; is refused");
            if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::EndElement)
                return true;
        }
        if (reader_.hasError()) fail(reader_.errorString().toStdString());
        return false;
    }

    // The name compared is the local one, without a namespace prefix, so a prefixed element
    // matches as well.
    [[nodiscard]] bool is_start(QStringView name) const {
        return reader_.isStartElement() && reader_.name() == name;
    }
    [[nodiscard]] bool is_end(QStringView name) const {
        return reader_.isEndElement() && reader_.name() == name;
    }
    // A missing attribute and an empty one both give an empty string; has_attribute tells them
    // apart. Attributes belong to the start element, so they must be read before text() or next()
    // moves the stream on.
    [[nodiscard]] QString attribute(QStringView name) const {
        return reader_.attributes().value(name.toString()).toString();
    }
    [[nodiscard]] bool has_attribute(QStringView name) const {
        return reader_.attributes().hasAttribute(name.toString());
    }
    // The text of the current element, up to its end.
    [[nodiscard]] QString text() {
        // Markup inside the value is flattened into its text instead of being an error. The stream
        // is left on the element's own end tag, so the caller's following next() never reports
        // that end.
        const QString value = reader_.readElementText(QXmlStreamReader::IncludeChildElements);
        if (reader_.hasError()) fail(reader_.errorString().toStdString());
        return value;
    }

    // The position is where the reader stands now, not where the element began, so a check should
    // run before the stream moves on.
    [[noreturn]] void fail(const std::string& why) const {
        throw Error(file_name_ + " line " + std::to_string(reader_.lineNumber()) + ", column " +
                    std::to_string(reader_.columnNumber()) + ": " + why);
    }

    // Only presence is tested: an attribute written as an empty string passes.
    [[nodiscard]] QString required(QStringView name) const {
        if (!has_attribute(name))
            fail("<" + reader_.name().toString().toStdString() + "> has no " +
                 name.toString().toStdString() + " attribute");
        return attribute(name);
    }

  private:
    // Declared before reader_ because members are initialised in this order and the reader is
    // built from these bytes.
    QByteArray bytes_;
    QXmlStreamReader reader_;
    const std::string& file_name_;
};

// Replaces the value of a key already in the list and keeps its position, so a key occurs once and
// the last write wins. This is what lets explicit values override the defaults.
void set_attribute(ImportAttributes& attributes, const ExtraKey& key, ExtraValue value) {
    for (ImportAttribute& attribute : attributes)
        if (attribute.key == key) {
            attribute.value = std::move(value);
            return;
        }
    attributes.push_back({key, std::move(value)});
}

// What a value's key refers to. With id "d0" and name "color", a value for "d0" is stored under
// "color". An empty fallback string is a real default; only nullopt means there is none.
struct Declared {
    ExtraKey name;
    ValueType type;
    std::optional<QString> fallback;
};

using DeclaredKeys = std::unordered_map<QString, Declared>;

// Every declared attribute that has a default, on a node or edge that has just begun.
void set_defaults(ImportAttributes& attributes, const DeclaredKeys& keys) {
    for (const auto& [id, declared] : keys)
        if (declared.fallback)
            set_attribute(attributes, declared.name,
                          typed_value(*declared.fallback, declared.type));
}

// The node the current element begins, by its "id"; a second element with the same id fails.
std::size_t begin_vertex(XmlGraphStream& xml, ImportGraph& graph, const DeclaredKeys& keys) {
    const std::string key = xml.required(u"id").toStdString();
    const std::size_t before = graph.vertices.size();
    // A new node is appended, so its index equals the count taken before. Any other index means
    // the graph already held this key.
    const std::size_t vertex = graph.add_vertex(key);
    if (vertex != before) xml.fail("node " + quote_for_message(key) + " is declared twice");
    set_defaults(graph.vertices[vertex].attributes, keys);
    return vertex;
}

// Returns a copy because the view is only good while the local FileText lives.
std::string file_text(const std::filesystem::path& path) {
    const FileText text(path);
    return std::string(text.view());
}

}  // namespace

ImportGraph parse_graphml(std::string_view text, const std::string& file_name) {
    XmlGraphStream xml(text, file_name);
    ImportGraph graph;
    DeclaredKeys node_keys, edge_keys;
    std::size_t vertex = NO_INDEX;  // the node or edge being read, if any
    std::size_t edge = NO_INDEX;
    bool seen_root = false;
    while (xml.next()) {
        if (!seen_root) {
            // The check looks at the first element only, so a wrong kind of file fails at once
            // instead of giving an empty graph.
            if (!xml.is_start(u"graphml")) xml.fail("the document is not GraphML");
            seen_root = true;
            continue;
        }
        if (xml.is_start(u"key")) {
            const QString id = xml.required(u"id");
            const QString domain = xml.attribute(u"for");
            const QString name = xml.has_attribute(u"attr.name") ? xml.attribute(u"attr.name") : id;
            Declared declared{ExtraKey(name.toStdString()), value_type(xml.attribute(u"attr.type")),
                              std::nullopt};
            // Reads on to the end of the declaration, which is why the attributes of <key> are
            // taken first. An empty element also yields an end, so a key without a default stops
            // here straight away.
            while (xml.next() && !xml.is_end(u"key"))
                if (xml.is_start(u"default")) declared.fallback = xml.text();
            // A key for "all", or with no domain, goes into both maps. One for another domain goes
            // into neither, so a value that names it is treated as undeclared.
            if (domain == u"node" || domain == u"all" || domain.isEmpty())
                node_keys.insert_or_assign(id, declared);
            if (domain == u"edge" || domain == u"all" || domain.isEmpty())
                edge_keys.insert_or_assign(id, declared);
        } else if (xml.is_start(u"graph")) {
            if (xml.attribute(u"edgedefault") == u"undirected") graph.directed = false;
        } else if (xml.is_start(u"node")) {
            vertex = begin_vertex(xml, graph, node_keys);
        } else if (xml.is_end(u"node")) {
            vertex = NO_INDEX;
        } else if (xml.is_start(u"edge")) {
            const std::string source = xml.required(u"source").toStdString();
            const std::string target = xml.required(u"target").toStdString();
            // The graph has one direction flag for all its edges, and this can only clear it.
            // Starting from true, edges marked true, false, true leave it true, then false, then
            // false.
            if (xml.has_attribute(u"directed"))
                graph.directed = xml.attribute(u"directed") != u"false" && graph.directed;
            graph.add_edge(source, target);
            // An index rather than a reference, since a later edge may make the vector move its
            // elements.
            edge = graph.edges.size() - 1;
            set_defaults(graph.edges[edge].attributes, edge_keys);
        } else if (xml.is_end(u"edge")) {
            edge = NO_INDEX;
        } else if (xml.is_start(u"data")) {
            const QString key = xml.required(u"key");
            const bool for_edge = edge != NO_INDEX;
            // Neither a node nor an edge is open, so there is nothing to attach the value to; its
            // text is read only to get past it.
            if (!for_edge && vertex == NO_INDEX) {
                (void)xml.text();  // data of the graph itself
                continue;
            }
            const auto& keys = for_edge ? edge_keys : node_keys;
            const auto declared = keys.find(key);
            const QString value = xml.text();
            // An undeclared key is no error: the key itself serves as the name and the value stays
            // text.
            const ExtraKey name =
                declared != keys.end() ? declared->second.name : ExtraKey(key.toStdString());
            const ValueType type = declared != keys.end() ? declared->second.type : ValueType::Text;
            // The first of the two names to arrive becomes the label, as plain text whatever its
            // declared type. A second one finds the label taken and is stored as an ordinary
            // attribute, so neither is lost.
            if (!for_edge && (name.name() == "label" || name.name() == "name") &&
                !graph.vertices[vertex].label) {
                graph.vertices[vertex].label = value.toStdString();
                continue;
            }
            ImportAttributes& attributes =
                for_edge ? graph.edges[edge].attributes : graph.vertices[vertex].attributes;
            set_attribute(attributes, name, typed_value(value, type));
        }
    }
    if (!seen_root) throw Error(file_name + " is empty");
    return graph;
}

// Both temporaries live until the parser returns, as the stream that refers to them needs.
// Messages carry the file's name without its folder.
ImportGraph read_graphml(const std::filesystem::path& path) {
    return parse_graphml(file_text(path), path.filename().string());
}

ImportGraph parse_gexf(std::string_view text, const std::string& file_name) {
    XmlGraphStream xml(text, file_name);
    ImportGraph graph;
    DeclaredKeys node_keys, edge_keys;
    // The map that the open <attributes> block fills, or null outside one. Nodes and edges have
    // separate maps, so the same id, say "0", can be declared once for each.
    DeclaredKeys* declaring = nullptr;
    std::size_t vertex = NO_INDEX;  // the node or edge being read, if any
    std::size_t edge = NO_INDEX;
    bool seen_root = false;
    const ExtraKey weight_key("weight"), label_key("label");
    while (xml.next()) {
        if (!seen_root) {
            if (!xml.is_start(u"gexf")) xml.fail("the document is not GEXF");
            seen_root = true;
            continue;
        }
        if (xml.is_start(u"graph")) {
            if (xml.attribute(u"defaultedgetype") == u"undirected") graph.directed = false;
        } else if (xml.is_start(u"attributes")) {
            // Any class other than "edge", a missing one included, declares node attributes.
            declaring = xml.attribute(u"class") == u"edge" ? &edge_keys : &node_keys;
        } else if (xml.is_end(u"attributes")) {
            declaring = nullptr;
        } else if (xml.is_start(u"attribute") && declaring) {
            const QString id = xml.required(u"id");
            const QString title = xml.has_attribute(u"title") ? xml.attribute(u"title") : id;
            Declared declared{ExtraKey(title.toStdString()), value_type(xml.attribute(u"type")),
                              std::nullopt};
            auto& keys = *declaring;
            while (xml.next() && !xml.is_end(u"attribute"))
                if (xml.is_start(u"default")) declared.fallback = xml.text();
            keys.insert_or_assign(id, declared);
        } else if (xml.is_start(u"node")) {
            vertex = begin_vertex(xml, graph, node_keys);
            if (xml.has_attribute(u"label"))
                graph.vertices[vertex].label = xml.attribute(u"label").toStdString();
        } else if (xml.is_end(u"node")) {
            vertex = NO_INDEX;
        } else if (xml.is_start(u"edge")) {
            const std::string source = xml.required(u"source").toStdString();
            const std::string target = xml.required(u"target").toStdString();
            graph.add_edge(source, target);
            edge = graph.edges.size() - 1;
            ImportAttributes& attributes = graph.edges[edge].attributes;
            // The order sets the precedence: defaults first, then the edge's own weight and label,
            // then its <attvalue> elements. With a declared "weight" defaulting to 1, an edge with
            // weight="2.5" ends up with 2.5 unless an <attvalue> of that name follows.
            set_defaults(attributes, edge_keys);
            if (xml.has_attribute(u"weight"))
                set_attribute(attributes, weight_key,
                              typed_value(xml.attribute(u"weight"), ValueType::Real));
            if (xml.has_attribute(u"label"))
                set_attribute(attributes, label_key, xml.attribute(u"label").toStdString());
        } else if (xml.is_end(u"edge")) {
            edge = NO_INDEX;
        } else if (xml.is_start(u"attvalue")) {
            const bool for_edge = edge != NO_INDEX;
            if (!for_edge && vertex == NO_INDEX) continue;
            // "for" is preferred and "id" accepted in its place; with neither, the message names
            // "id".
            const QString key =
                xml.has_attribute(u"for") ? xml.attribute(u"for") : xml.required(u"id");
            const auto& keys = for_edge ? edge_keys : node_keys;
            const auto declared = keys.find(key);
            const ExtraKey name =
                declared != keys.end() ? declared->second.name : ExtraKey(key.toStdString());
            const ValueType type = declared != keys.end() ? declared->second.type : ValueType::Text;
            ImportAttributes& attributes =
                for_edge ? graph.edges[edge].attributes : graph.vertices[vertex].attributes;
            set_attribute(attributes, name, typed_value(xml.required(u"value"), type));
        }
    }
    if (!seen_root) throw Error(file_name + " is empty");
    return graph;
}

ImportGraph read_gexf(const std::filesystem::path& path) {
    return parse_gexf(file_text(path), path.filename().string());
}

}  // namespace solvane
