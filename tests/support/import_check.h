#pragma once

// Checks that a scene made by an importer holds exactly what its input held: one glyph per
// vertex with its label and attributes, and every edge either as a parent relation or as a Link.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/data/import_graph.h"
#include "core/records/node.h"
#include "core/spatial/scene.h"
#include "core/spatial/world_transforms.h"

namespace solvane::test {

// A value as it compares across a save: numbers by value (an integer column may come back as
// reals), text as text, missing and not-a-number alike.
inline std::string comparable(const std::optional<ExtraValue>& value) {
    if (!value || value->is_missing()) return "";
    if (const std::optional<double> number = value->as_number()) {
        if (std::isnan(*number)) return "";
        char text[40];
        const auto end = std::to_chars(text, text + sizeof text, *number).ptr;
        return std::string(text, end);
    }
    return value->text();
}

inline std::int64_t child_id_of(const Node& link) {
    const std::optional<ExtraValue> value = link.extras.find("child_id");
    return value ? value->as_id().value_or(0) : 0;
}

struct SceneCounts {
    std::size_t glyphs = 0, tree_edges = 0, links = 0;
};

inline SceneCounts count_scene(const NodeList& nodes) {
    SceneCounts counts;
    for (const NodePtr& node : nodes) {
        if (node->type == NODE_TYPE_GLYPH) {
            ++counts.glyphs;
            if (node->parent_id != 0) ++counts.tree_edges;
        }
        if (node->type == NODE_TYPE_LINK) ++counts.links;
    }
    return counts;
}

// `graph` is the input as its reader gives it (read again, before any scene was made of it).
inline void expect_scene_holds_graph(const ImportGraph& graph, const NodeList& nodes) {
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes.front()->type, NODE_TYPE_WORLD);
    const SceneCounts counts = count_scene(nodes);
    EXPECT_EQ(counts.glyphs, graph.vertices.size());
    EXPECT_EQ(counts.tree_edges + counts.links, graph.edges.size());

    std::unordered_map<std::int64_t, const Node*> by_id;
    std::unordered_map<std::string, const Node*> by_key;
    for (const NodePtr& node : nodes) {
        by_id[node->id] = node.get();
        if (node->type != NODE_TYPE_GLYPH) continue;
        const std::string key = comparable(node->extras.find("source_id"));
        EXPECT_TRUE(by_key.emplace(key, node.get()).second) << "source_id " << key << " twice";
    }
    for (const ImportVertex& vertex : graph.vertices) {
        const std::string key = comparable(ExtraValue(vertex.key));
        const auto found = by_key.find(key);
        ASSERT_NE(found, by_key.end()) << "no node for " << vertex.key;
        const Node& node = *found->second;
        EXPECT_EQ(node.text, vertex.label.value_or("")) << vertex.key;
        for (const ImportAttribute& attribute : vertex.attributes)
            EXPECT_EQ(comparable(node.extras.find(scene_column_of_attribute(attribute.key.name()))),
                      comparable(attribute.value))
                << vertex.key << " " << attribute.key.name();
        if (node.parent_id != 0) {
            const auto parent = by_id.find(node.parent_id);
            ASSERT_NE(parent, by_id.end());
            EXPECT_EQ(node.branch_level, parent->second->branch_level + 1);
        } else {
            EXPECT_EQ(node.branch_level, 0);
        }
    }
    // Every input edge, as a pair of keys, once for each time it occurs.
    const auto pair_of = [&](const std::string& a, const std::string& b, bool oriented) {
        return oriented || a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    };
    std::map<std::pair<std::string, std::string>, int> edges;
    for (const ImportEdge& edge : graph.edges)
        ++edges[pair_of(comparable(ExtraValue(graph.vertices[edge.source].key)),
                        comparable(ExtraValue(graph.vertices[edge.target].key)), graph.hierarchy)];
    std::map<std::pair<std::string, std::string>, int> kept;
    const auto key_of_id = [&](std::int64_t id) {
        const auto found = by_id.find(id);
        return found == by_id.end() ? std::string("?")
                                    : comparable(found->second->extras.find("source_id"));
    };
    for (const NodePtr& node : nodes) {
        if (node->type == NODE_TYPE_GLYPH && node->parent_id != 0)
            ++kept[pair_of(key_of_id(node->parent_id), key_of_id(node->id), graph.hierarchy)];
        if (node->type == NODE_TYPE_LINK)
            ++kept[pair_of(key_of_id(node->parent_id), key_of_id(child_id_of(*node)),
                           graph.directed || graph.hierarchy)];
    }
    // A Link keeps its edge's direction; the forest may have used an edge either way round.
    if (!graph.hierarchy) {
        std::map<std::pair<std::string, std::string>, int> unoriented;
        for (const auto& [pair, count] : kept)
            unoriented[pair_of(pair.first, pair.second, false)] += count;
        kept = std::move(unoriented);
    }
    EXPECT_EQ(kept, edges);
}

// Siblings' glyphs do not meet, as the view draws them: the distance between any two sibling
// centres exceeds the sum of their radii (a unit shape has radius about 1 and is drawn
// base_scale times its world basis).
inline void expect_siblings_apart(const NodeList& nodes) {
    const SceneTransforms transforms = compute_world_transforms(nodes, DEFAULT_BASE_SCALE);
    std::unordered_map<std::int64_t, std::vector<std::size_t>> siblings;
    for (std::size_t row = 0; row < nodes.size(); ++row)
        if (nodes[row]->type == NODE_TYPE_GLYPH) siblings[nodes[row]->parent_id].push_back(row);
    const auto radius = [&](std::size_t row) {
        const Mat3& basis = transforms.world_basis[row];
        return DEFAULT_BASE_SCALE *
               std::max({basis.col(0).norm(), basis.col(1).norm(), basis.col(2).norm()});
    };
    std::size_t pairs = 0, overlapping = 0;
    for (const auto& [parent, rows] : siblings)
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = i + 1; j < rows.size(); ++j) {
                ++pairs;
                const double distance =
                    (transforms.world_pos[rows[i]] - transforms.world_pos[rows[j]]).norm();
                if (distance <= radius(rows[i]) + radius(rows[j])) {
                    if (overlapping++ < 3)
                        ADD_FAILURE() << "nodes " << nodes[rows[i]]->id << " and "
                                      << nodes[rows[j]]->id << " meet: " << distance
                                      << " <= " << radius(rows[i]) << " + " << radius(rows[j]);
                }
            }
    EXPECT_EQ(overlapping, 0u) << "of " << pairs << " sibling pairs";
}

}  // namespace solvane::test
