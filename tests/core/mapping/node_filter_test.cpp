/*
 * Checks the choosing of nodes by a column's value and the hiding of the others. filter_nodes
 * applies one operator to one column and returns the matching ids in row order, plus one flag per
 * row of the list. show_only_matching turns that result into an edit of the hide field, and
 * nothing changes until apply_change runs. Since the flags go by row, the edit must be made for a
 * list with the same rows as the one filtered.
 */
#include "core/mapping/node_filter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "mapping_test_scene.h"

namespace solvane {
namespace {

using test::none;
using test::num;
using test::scene_with;
using test::txt;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Ids 1..6: bytes 5, 10, 20, missing, 10.5, 0.
NodeList sized() {
    // With the World node at row 0 and ids counted from 1, each glyph's id equals its row. 10.5 is
    // stored as a floating-point value and the whole numbers as integers, so the comparisons run
    // over both.
    NodeList nodes = scene_with("bytes", {num(5), num(10), num(20), none(), num(10.5), num(0)});
    const char* names[] = {"Report.PDF", "notes.txt", "photo.jpg", "ÉTÉ.txt", "a+b.txt", ""};
    for (std::size_t i = 0; i < 6; ++i) nodes[1 + i]->extras.set("name", names[i]);
    nodes[1]->text = "Alpha";
    nodes[2]->text = "beta";
    return nodes;
}

TEST(FilterNodes, EveryOperatorOnNumbersAndText) {
    const NodeList nodes = sized();
    struct Case {
        ColumnRef column;
        FilterOp op;
        std::string value, second;
        std::vector<std::int64_t> ids;
    };
    // Node 4 has no bytes: it fails the ordered comparisons but passes NotEqual. Between includes
    // both ends, so 10 to 20 keeps 10, 20 and 10.5. On text, "a" to "p" keeps "notes.txt" and
    // "a+b.txt" but not "photo.jpg", which sorts after the bare "p". Contains on numbers looks at
    // the digits, so "0" is found in 10, 20, 10.5 and 0. Case is ignored unless the filter says
    // otherwise, which is how ".TXT" finds three names.
    const Case cases[] = {
        {extra_column("bytes"), FilterOp::Equal, "10", "", {2}},
        {extra_column("bytes"), FilterOp::NotEqual, "10", "", {1, 3, 4, 5, 6}},  // missing is ≠
        {extra_column("bytes"), FilterOp::Less, "10", "", {1, 6}},
        {extra_column("bytes"), FilterOp::LessEqual, "10", "", {1, 2, 6}},
        {extra_column("bytes"), FilterOp::Greater, "10", "", {3, 5}},
        {extra_column("bytes"), FilterOp::GreaterEqual, "1e1", "", {2, 3, 5}},
        {extra_column("bytes"), FilterOp::Between, "10", "20", {2, 3, 5}},
        {extra_column("bytes"), FilterOp::Between, "20", "10", {2, 3, 5}},   // either order
        {extra_column("bytes"), FilterOp::Contains, "0", "", {2, 3, 5, 6}},  // as written
        {extra_column("name"), FilterOp::Equal, "notes.txt", "", {2}},
        {extra_column("name"), FilterOp::Less, "b", "", {1, 5}},  // bytes: capitals first, É after
        {extra_column("name"), FilterOp::Between, "a", "p", {2, 5}},
        {extra_column("name"), FilterOp::Contains, ".TXT", "", {2, 4, 5}},
        {extra_column("name"), FilterOp::Contains, "été", "", {4}},  // folded beyond ASCII
        {extra_column("name"), FilterOp::Contains, "+", "", {5}},
        {extra_column("name"), FilterOp::Matches, R"(^\w+\.(jpg|pdf)$)", "", {1, 3}},
        {extra_column("name"), FilterOp::Matches, "^$", "", {}},  // empty cells never match
        {field_column("text"), FilterOp::Contains, "A", "", {1, 2}},
        {field_column("text"), FilterOp::NotEqual, "beta", "", {1, 3, 4, 5, 6}},
        {field_column("geometry"), FilterOp::Equal, "0", "", {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.name + " " + std::string(FILTER_OP_LABELS[static_cast<int>(c.op)]) +
                     " " + c.value);
        const FilterResult result = filter_nodes(
            nodes, {.column = c.column, .op = c.op, .value = c.value, .second_value = c.second});
        EXPECT_THAT(result.ids, ElementsAreArray(c.ids));
        // The flags cover the World row too, so they can be indexed by row without an offset.
        EXPECT_EQ(result.matches.size(), nodes.size());
        EXPECT_EQ(result.matches[0], 0);  // never the World row
    }
}

TEST(FilterNodes, CaseCanMatter) {
    const NodeList nodes = sized();
    NodeFilter filter{.column = extra_column("name"), .op = FilterOp::Contains, .value = "PDF"};
    // "PDF" is written in capitals only in "Report.PDF", so the lower-case value finds nothing
    // until case is ignored again, this time through a pattern.
    filter.ignore_case = false;
    EXPECT_THAT(filter_nodes(nodes, filter).ids, ElementsAre(1));
    filter.value = "pdf";
    EXPECT_THAT(filter_nodes(nodes, filter).ids, ElementsAre());
    filter.op = FilterOp::Matches;
    filter.ignore_case = true;
    EXPECT_THAT(filter_nodes(nodes, filter).ids, ElementsAre(1));
}

TEST(FilterNodes, BadValuesAndPatternsAreRefused) {
    const NodeList nodes = sized();
    // Positions in a pattern count from 1: "(ab" has three characters, so the missing parenthesis
    // is reported at 4, just past the end. A column that no node has is an error, whereas a single
    // missing cell is just not a match.
    const struct {
        NodeFilter filter;
        const char* message;
    } cases[] = {
        {{.column = extra_column("name"), .op = FilterOp::Matches, .value = "(ab"},
         "Invalid pattern \"(ab\": missing closing parenthesis at character 4."},
        {{.column = extra_column("bytes"), .op = FilterOp::Less, .value = "big"},
         "\"big\" is not a number; \"bytes\" holds numbers."},
        {{.column = extra_column("bytes"), .op = FilterOp::Between, .value = "1"},
         "\"between\" needs two values for \"bytes\"."},
        {{.column = extra_column("size"), .op = FilterOp::Equal, .value = "1"},
         "No node has a column \"size\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            (void)filter_nodes(nodes, c.filter);
            ADD_FAILURE() << "filtered";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(FilterNodes, APatternThatBacktracksWithoutEndOnALongLabelIsNoMatch) {
    // The nested repeats can split the run of a's in a huge number of ways, and none succeeds
    // because an "x" cannot follow the end of the text. The search has to give up, and the filter
    // must then return normally without the node.
    NodeList nodes = scene_with("name", {txt(std::string(100000, 'a') + "!")});
    const FilterResult result = filter_nodes(
        nodes, {.column = extra_column("name"), .op = FilterOp::Matches, .value = "(a+)+$x"});
    EXPECT_THAT(result.ids, ElementsAre());
}

TEST(ShowOnlyMatching, HidesTheRestAndTouchesNothingElse) {
    NodeList nodes = sized();
    nodes[3]->hide = 1;  // 3 does not match and is already hidden: stays out of the edit
    nodes[2]->hide = 5;  // 2 matches and is hidden: shown, its flag restored by undo
    // A grid is not a glyph, so it neither matches nor gets hidden.
    nodes.push_back(test::make_node(60, 0, Vec3::Zero(), NODE_TYPE_GRID));
    // The list holds pointers, so a plain copy would share the nodes and change along with them.
    const NodeList before = clone_nodes(nodes);
    const FilterResult matching = filter_nodes(nodes, {.column = extra_column("bytes"),
                                                       .op = FilterOp::Between,
                                                       .value = "5",
                                                       .second_value = "10"});
    ASSERT_THAT(matching.ids, ElementsAre(1, 2));

    const VisibilityEdit edit = show_only_matching(nodes, matching);
    EXPECT_THAT(edit.hidden, ElementsAre(4, 5, 6));
    EXPECT_THAT(edit.shown, ElementsAre(2));
    // Hidden and shown nodes share one edit, with the rows in ascending order. Row 3 is absent
    // because its flag would not change.
    EXPECT_THAT(edit.edits.rows(), ElementsAre(2, 4, 5, 6));
    const SceneChange change{.label = "Show Only Matching", .steps = {edit.edits}};
    apply_change(nodes, change);
    // By row: the World row, the two matches, the four glyphs that do not match, and the grid.
    const std::int64_t hidden_after[] = {0, 0, 0, 1, 1, 1, 1, 0};
    for (std::size_t row = 0; row < nodes.size(); ++row)
        EXPECT_EQ(nodes[row]->hide, hidden_after[row]) << row;
    revert_change(nodes, change);
    // Whole nodes are compared, so node 2 must get back its 5 and not just some non-zero flag.
    for (std::size_t row = 0; row < nodes.size(); ++row) EXPECT_EQ(*nodes[row], *before[row]);

    // With false as the last argument, a match that is hidden stays hidden, so node 2 drops out of
    // the edit.
    const VisibilityEdit keep = show_only_matching(before, matching, false);
    EXPECT_THAT(keep.shown, ElementsAre());
    EXPECT_THAT(keep.edits.rows(), ElementsAre(4, 5, 6));
}

}  // namespace
}  // namespace solvane
