/*
 * Checks how the columns of a scene are listed, typed, read and counted, which is the input a
 * mapping works from. Tests build a small scene whose World row is index 0, so the first cell is
 * found at index 1 of what read_column returns. Columns come from three sources, namely record
 * fields, extras and measures derived from the tree, and a ColumnRef carries the source along with
 * the name.
 */
#include "core/mapping/columns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/base/error.h"
#include "mapping_test_scene.h"

namespace solvane {
namespace {

using test::none;
using test::num;
using test::scene_with;
using test::txt;
using ::testing::ElementsAre;

// Throws when the column is not listed, so a test stops with its name instead of reading past the
// end. The result refers into the vector passed in, which has to outlive it.
const ColumnInfo& info_of(const std::vector<ColumnInfo>& columns, const ColumnRef& ref) {
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [&](const ColumnInfo& info) { return info.column == ref; });
    if (it == columns.end()) throw std::runtime_error("no column " + ref.name);
    return *it;
}

TEST(ListColumns, TypesFieldsExtrasAndDerivedColumns) {
    NodeList nodes = scene_with(
        "bytes",
        {num(1),  num(2.5), num(3),  txt("n/a"), num(5),  num(6),  num(7),  num(8),  num(9),
         num(10), num(11),  num(12), num(13),    num(14), num(15), num(16), num(17), num(18),
         num(19), num(20),  num(21), num(22),    num(23), num(24), num(25), num(26), num(27),
         num(28), num(29),  num(30), num(31),    num(32), num(33), num(34), num(35), num(36),
         num(37), num(38),  num(39), num(40),    num(41), num(42), num(43), num(44), num(45),
         num(46), num(47),  num(48), num(49),    num(50), num(51), num(52), num(53), num(54),
         num(55), num(56),  num(57), num(58),    num(59), num(60), num(61), num(62), num(63),
         num(64), num(65),  num(66)});
    // Starts at 1 to leave the World row without extras. The three columns differ in how often
    // values repeat: two kinds make a category, a name unique to each row stays text, and chain
    // cycles through 0 to 3, making it categorical although its cells are numbers.
    for (std::size_t row = 1; row < nodes.size(); ++row) {
        nodes[row]->extras.set("kind", row % 3 == 0 ? "dir" : "file");
        nodes[row]->extras.set("name", "file" + std::to_string(row));
        nodes[row]->extras.set("chain", static_cast<std::int64_t>(row % 4));
    }
    const std::vector<ColumnInfo> columns = list_columns(nodes);
    struct Case {
        ColumnRef column;
        ColumnType type;
        bool numeric;
    };
    const Case cases[] = {
        {field_column("scale_x"), ColumnType::Numeric, true},
        {field_column("geometry"), ColumnType::Categorical, true},
        {field_column("text"), ColumnType::Text, false},
        // One text cell in 66 is a missing value, not a reason to treat numbers as text.
        {extra_column("bytes"), ColumnType::Numeric, true},
        {extra_column("kind"), ColumnType::Categorical, false},
        {extra_column("name"), ColumnType::Text, false},
        {extra_column("chain"), ColumnType::Categorical, true},
        {derived_column(DerivedColumn::SubtreeSize), ColumnType::Numeric, true},
        {derived_column(DerivedColumn::Depth), ColumnType::Categorical, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column.name);
        const ColumnInfo& info = info_of(columns, c.column);
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.numeric, c.numeric);
    }
    // Fields first in record order, then extras as the records first carry them, then derived.
    EXPECT_EQ(columns.front().column, field_column("id"));
    // The 52 record fields fill indexes 0 to 51, so a new field in the list shifts this index and
    // the next. "bytes" comes before "kind" because the scene was built with it.
    EXPECT_EQ(columns[52].column, extra_column("bytes"));
    EXPECT_EQ(columns[53].column, extra_column("kind"));
    EXPECT_EQ(columns.back().column, derived_column(DerivedColumn::SubtreeSize));
}

TEST(ReadColumn, ReadsEveryKindOfCellAndDerivedMeasures) {
    // Text that reads as a number is taken as one: "7.5" becomes 7.5 and is not counted in
    // text_cells, which leaves only "x". That fraction also makes whole_numbers false.
    NodeList nodes = scene_with("v", {num(4), txt("7.5"), txt("x"), none(), num(test::NAN_VALUE)});
    nodes[1]->text = "héllo";  // five characters, six bytes
    const ColumnData v = read_column(nodes, extra_column("v"));
    EXPECT_TRUE(std::isnan(v.numbers[0]));  // the World row has no such cell
    EXPECT_EQ(v.numbers[1], 4.0);
    EXPECT_EQ(v.numbers[2], 7.5);
    EXPECT_TRUE(std::isnan(v.numbers[3]));
    EXPECT_TRUE(std::isnan(v.numbers[4]));
    ASSERT_TRUE(v.has_text());
    EXPECT_EQ(v.texts[3], "x");
    EXPECT_EQ(v.text_cells, 1u);
    EXPECT_FALSE(v.whole_numbers);

    const ColumnData length = read_column(nodes, derived_column(DerivedColumn::TagTextLength));
    EXPECT_EQ(length.numbers[1], 5.0);
    EXPECT_EQ(length.numbers[2], 0.0);

    // Moves node 2 under node 1, and the reads below must see the new tree. A subtree includes its
    // own root, hence 2 for one child, and depth starts at 0 for a top node.
    nodes[2]->parent_id = 1;
    EXPECT_EQ(read_column(nodes, derived_column(DerivedColumn::ChildCount)).numbers[1], 1.0);
    EXPECT_EQ(read_column(nodes, derived_column(DerivedColumn::SubtreeSize)).numbers[1], 2.0);
    EXPECT_EQ(read_column(nodes, derived_column(DerivedColumn::Depth)).numbers[2], 1.0);
}

// The wording depends on the source: an unknown field or derived measure does not exist in the
// scene, while an extra is something no node happens to carry.
TEST(ReadColumn, UnknownColumnsAreRefusedByName) {
    const NodeList nodes = scene_with("v", {num(1)});
    const struct {
        ColumnRef column;
        const char* message;
    } cases[] = {
        {field_column("sizes"), "There is no column \"sizes\" in this scene."},
        {extra_column("bytes"), "No node has a column \"bytes\"."},
        {ColumnRef{ColumnSource::Derived, "height"},
         "There is no column \"height\" in this scene."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            (void)read_column(nodes, c.column);
            // Reached only when the read did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(DistinctValues, MostCommonFirstAndCapped) {
    const NodeList nodes =
        scene_with("kind", {txt("b"), txt("a"), txt("b"), txt("c"), txt("a"), txt("b"), none()});
    EXPECT_THAT(distinct_values(nodes, extra_column("kind")),
                ElementsAre(ValueCount{"b", 3}, ValueCount{"a", 2}, ValueCount{"c", 1}));
    // The cap applies after sorting, so it keeps the most common value rather than the first one
    // met.
    EXPECT_THAT(distinct_values(nodes, extra_column("kind"), 1), ElementsAre(ValueCount{"b", 3}));
    // Numbers are counted under their formatted text. 0.5 and 1e6 tie at one and are ordered by
    // value.
    const NodeList numbers = scene_with("n", {num(2), num(0.5), num(2), num(1e6)});
    EXPECT_THAT(distinct_values(numbers, extra_column("n")),
                ElementsAre(ValueCount{"2", 2}, ValueCount{"0.5", 1}, ValueCount{"1000000", 1}));
}

// Being whole is not enough to print as an integer: 1.5e20 is too large and switches to an
// exponent. A third is cut to four digits.
TEST(FormatValue, WholeNumbersAsIntegersOthersShort) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{3, "3"},
                 {-42, "-42"},
                 {0.125, "0.125"},
                 {1.0 / 3.0, "0.3333"},
                 {1.5e20, "1.5e+20"},
                 {test::INF_VALUE, "inf"}};
    for (const auto& c : cases) EXPECT_EQ(format_value(c.value), c.text);
}

}  // namespace
}  // namespace solvane
