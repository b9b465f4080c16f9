#include "core/mapping/search_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mapping_test_scene.h"

namespace solvane {
namespace {

using test::none;
using test::num;
using test::scene_with;
using test::txt;
using ::testing::ElementsAre;

// Ids 1..6 with labels, a link and a text column; the World row (100) is first.
NodeList labelled() {
    NodeList nodes = scene_with("path", {txt("/home/Ann/report.pdf"), none(), txt("/tmp/x"),
                                         txt("/srv/REPORTS"), none(), txt("")});
    const char* labels[] = {"Report", "Photo", "", "Ünïcode Résumé", "reporter", "x"};
    for (std::size_t i = 0; i < 6; ++i) nodes[1 + i]->text = labels[i];
    nodes[2]->link = "https://example.org/REPORT";
    nodes[0]->text = "report on the world row";  // never searched
    return nodes;
}

TEST(SearchIndex, FindsLabelsLinksAndTextColumnsIgnoringCase) {
    const NodeList nodes = labelled();
    const SearchIndex index(nodes);
    EXPECT_THAT(index.find("report").ids(), ElementsAre(1, 2, 4, 5));
    EXPECT_THAT(index.find("RÉSUMÉ").ids(), ElementsAre(4));
    EXPECT_THAT(index.find("ünï").ids(), ElementsAre(4));
    EXPECT_THAT(index.find("/tmp").ids(), ElementsAre(3));
    EXPECT_EQ(index.find("report").count(), 4u);
    EXPECT_TRUE(index.find("").empty());
    EXPECT_TRUE(index.find("nowhere").empty());
    // A query never runs from one cell or row into the next.
    EXPECT_TRUE(index.find("reportphoto").empty());
    // The separators themselves are left out of a query.
    EXPECT_EQ(index.find("rep\x1fort\x1e").count(), 4u);
}

TEST(SearchIndex, ChosenColumnsOnly) {
    const NodeList nodes = labelled();
    const ColumnRef columns[] = {field_column("text")};
    const SearchIndex index(nodes, columns);
    EXPECT_THAT(index.find("report").ids(), ElementsAre(1, 5));
}

TEST(SearchMatches, NextAndPreviousStepInSceneOrderAndWrap) {
    const NodeList nodes = labelled();
    const SearchMatches matches = SearchIndex(nodes).find("report");
    struct Case {
        std::optional<std::int64_t> current;
        std::int64_t next, previous;
    };
    const Case cases[] = {
        {std::nullopt, 1, 5},  // nothing current: the first, or the last
        {1, 2, 5},             // from the first back to the last
        {2, 4, 1},
        {5, 1, 4},    // from the last on to the first
        {3, 4, 2},    // a node that is no match steps from its place
        {100, 1, 5},  // the World row comes before every glyph here
        {777, 1, 5},  // an id no node has
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current.value_or(-1));
        EXPECT_EQ(matches.next(c.current), c.next);
        EXPECT_EQ(matches.previous(c.current), c.previous);
    }
    EXPECT_EQ(matches.position_of(4), 3u);
    EXPECT_EQ(matches.position_of(3), std::nullopt);
    EXPECT_EQ(SearchMatches().next(1), std::nullopt);
    EXPECT_EQ(SearchIndex(nodes).find("zzz").previous(1), std::nullopt);
}

TEST(SearchIndex, AMillionLabelsFindEveryMatch) {
    NodeList nodes;
    for (std::int64_t id = 1; id <= 1000000; ++id) {
        nodes.push_back(test::make_node(id, 0));
        nodes.back()->text = "node " + std::to_string(id);
    }
    const SearchIndex index(nodes);
    const SearchMatches nines = index.find("99999");
    // 99999, 199999, ..., 999999 and 999990..999998: every id holding five nines.
    EXPECT_EQ(nines.count(), 19u);
    EXPECT_EQ(nines.next(99999), 199999);
    EXPECT_EQ(nines.next(999999), 99999);
    EXPECT_EQ(index.find("node").count(), 1000000u);
}

}  // namespace
}  // namespace solvane
