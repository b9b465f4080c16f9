// An edit in place finds its targets' rows whatever their order, edits each record once and
// undoes exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gl/document/scene_document.h"

namespace solvane {
namespace {

// Scales are set to one and the translation is left as Node makes it; the checks below expect that
// to be 0.0, both for records outside the edit and after the undo.
NodePtr glyph(std::int64_t id) {
    auto n = std::make_shared<Node>();
    n->id = id;
    n->type = NODE_TYPE_GLYPH;
    n->scale_x = n->scale_y = n->scale_z = 1.0;
    return n;
}

TEST(DocumentEdit, TargetsInAnyOrderAreEditedOnceEachAndUndoneExactly) {
    struct Case {
        const char* name;
        // Zero-based positions in document.nodes(), while `edited` holds ids. The list is built
        // with ids 1 to 20 in order, so row r carries id r + 1.
        std::vector<std::size_t> rows;  // of the targets, in the order given
        bool outsider;                  // a record of no list joins them
        // Expected in list order, not in the order the targets came: rows {2, 0} must announce {1,
        // 3}.
        std::vector<std::int64_t> edited;
    };
    std::vector<std::size_t> first_sixteen(16);
    for (std::size_t i = 0; i < first_sixteen.size(); ++i) first_sixteen[i] = i;
    std::vector<std::size_t> reversed(first_sixteen.rbegin(), first_sixteen.rend());
    std::vector<std::size_t> repeated(first_sixteen.begin(), first_sixteen.begin() + 12);
    // Row 4 is already among rows 0 to 11, so 13 targets name 12 records. Were id 5 edited once
    // per mention, its translate_x would end at 2.0 instead of 1.0.
    repeated.push_back(4);
    std::vector<std::int64_t> ids_1_to_16(16), ids_1_to_12(12);
    for (std::int64_t i = 0; i < 16; ++i) ids_1_to_16[static_cast<std::size_t>(i)] = i + 1;
    for (std::int64_t i = 0; i < 12; ++i) ids_1_to_12[static_cast<std::size_t>(i)] = i + 1;
    const Case cases[] = {
        {"a few", {2, 0}, false, {1, 3}},
        {"many in list order", first_sixteen, false, ids_1_to_16},
        {"many in reverse", reversed, false, ids_1_to_16},
        {"one of them twice", repeated, false, ids_1_to_12},
        {"with a record of no list", repeated, true, ids_1_to_12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneDocument document;
        NodeList list;
        for (std::int64_t id = 1; id <= 20; ++id) list.push_back(glyph(id));
        document.replace(list);
        NodeList targets;
        for (std::size_t row : c.rows) targets.push_back(document.nodes()[row]);
        // Id 99 is never put in the document, so the edit must still succeed and leave it out of
        // the announced ids.
        if (c.outsider) targets.push_back(glyph(99));
        std::vector<std::int64_t> announced;
        // Each change overwrites `announced`, so it has to be compared before undo() has a chance
        // to announce a change of its own.
        QObject::connect(&document, &SceneDocument::changed,
                         [&](const DocumentChange& change) { announced = change.ids; });

        ASSERT_TRUE(document.edit(
            targets, [](Node& n) { n.translate_x += 1.0; }, EditKind::Pose, "Move"));
        EXPECT_EQ(announced, c.edited);
        for (const NodePtr& n : document.nodes()) {
            const bool edited =
                std::find(c.edited.begin(), c.edited.end(), n->id) != c.edited.end();
            EXPECT_EQ(n->translate_x, edited ? 1.0 : 0.0) << "node " << n->id;
        }
        ASSERT_TRUE(document.undo());
        for (const NodePtr& n : document.nodes()) EXPECT_EQ(n->translate_x, 0.0) << n->id;
    }
}

}  // namespace
}  // namespace solvane
