/*
 * Exercises the extra values attached to a record, from a single typed value up to the whole
 * key-value set. A set can read one row of a shared table while keeping its own additions,
 * replacements and erasures on top. The tests build sets over a small two-row table, change them,
 * and check that neither the table nor other records see the change.
 */
#include "core/records/extras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace solvane {
namespace {

TEST(ExtraValue, KindsStayApartAndIdsAreChecked) {
    EXPECT_NE(ExtraValue(1), ExtraValue(1.0));
    EXPECT_NE(ExtraValue(), ExtraValue(std::nan("")));
    // NaN equals NaN here, unlike plain doubles, so a record holding one still equals its copy.
    EXPECT_EQ(ExtraValue(std::nan("")), ExtraValue(std::nan("")));
    // Reals truncate toward zero: -7.9 gives -7, where rounding down would give -8.
    EXPECT_EQ(ExtraValue(7.9).as_id(), 7);
    EXPECT_EQ(ExtraValue(-7.9).as_id(), -7);
    EXPECT_EQ(ExtraValue("12").as_id(), 12);
    EXPECT_FALSE(ExtraValue(std::nan("")).as_id());
    // 1e300 does not fit in 64 bits, so there is no id rather than a wrapped one.
    EXPECT_FALSE(ExtraValue(1e300).as_id());
    EXPECT_FALSE(ExtraValue(std::numeric_limits<double>::infinity()).as_id());
    EXPECT_FALSE(ExtraValue("abc").as_id());
    EXPECT_FALSE(ExtraValue().as_id());
}

// The ordered map makes comparisons independent of iteration order. A repeated key would keep its
// first value and go unnoticed here.
std::map<std::string, ExtraValue> entries(const Extras& extras) {
    std::map<std::string, ExtraValue> out;
    for (const auto& [key, value] : extras) out.emplace(key.name(), value);
    return out;
}

// Two rows sharing one table: "same" is constant, "own" differs per row.
std::shared_ptr<ExtrasTable> two_row_table() {
    auto table = std::make_shared<ExtrasTable>();
    // A single cell serves both rows; the column below has one cell per row.
    table->columns.push_back({ExtraKey("same"), ExtrasTable::Cells<ExtraValue>{ExtraValue(5)}});
    table->columns.push_back(
        {ExtraKey("own"), ExtrasTable::Cells<ExtraValue>{ExtraValue(1.5), ExtraValue("b")}});
    // Runs once both columns are in place and before a record reads the table.
    table->index_columns();
    return table;
}

TEST(Extras, RowsOfASharedTable) {
    const auto table = two_row_table();
    const Extras first(table, 0), second(table, 1);
    EXPECT_EQ(*first.find("same"), ExtraValue(5));
    EXPECT_EQ(*second.find("same"), ExtraValue(5));
    EXPECT_EQ(*first.find("own"), ExtraValue(1.5));
    EXPECT_EQ(*second.find("own"), ExtraValue("b"));
    EXPECT_FALSE(first.find("none"));
    EXPECT_EQ(second.size(), 2u);
    EXPECT_EQ(entries(second), (std::map<std::string, ExtraValue>{{"same", ExtraValue(5)},
                                                                  {"own", ExtraValue("b")}}));
}

TEST(Extras, ChangesStayWithTheirRecord) {
    const auto table = two_row_table();
    Extras edited(table, 0);
    const Extras untouched(table, 0);
    // Covers three kinds of change: replacing a table value, adding a key the table lacks, and
    // writing through the pointer from find. The last needs a cell of the record's own, or the
    // write would show up in the other record.
    edited.set("same", 6);
    edited.set("added", "x");
    *edited.find(ExtraKey("own")) = ExtraValue(2.5);
    EXPECT_EQ(*edited.find("same"), ExtraValue(6));
    EXPECT_EQ(*edited.find("own"), ExtraValue(2.5));
    EXPECT_EQ(*untouched.find("same"), ExtraValue(5)) << "the shared table is never written";
    EXPECT_EQ(*untouched.find("own"), ExtraValue(1.5));
    EXPECT_EQ(entries(edited),
              (std::map<std::string, ExtraValue>{
                  {"same", ExtraValue(6)}, {"own", ExtraValue(2.5)}, {"added", ExtraValue("x")}}));
}

TEST(Extras, CopiesOwnTheirChanges) {
    Extras original(two_row_table(), 0);
    original.set("own", 3);
    Extras copy = original;
    copy.set("own", 4);
    copy.set("added", 1);
    EXPECT_EQ(*original.find("own"), ExtraValue(3));
    EXPECT_FALSE(original.contains("added"));

    original = copy;
    EXPECT_EQ(original, copy);
    // Changes the source after the assignment; the target must still read 1.
    copy.set("added", 2);
    EXPECT_EQ(*original.find("added"), ExtraValue(1));
    const Extras moved = std::move(copy);
    EXPECT_EQ(*moved.find("added"), ExtraValue(2));
    EXPECT_EQ(*moved.find("same"), ExtraValue(5)) << "the table comes along";
}

TEST(Extras, ErasingHidesTableValues) {
    Extras extras(two_row_table(), 1);
    EXPECT_TRUE(extras.erase("same"));
    EXPECT_FALSE(extras.erase("same"));
    EXPECT_FALSE(extras.contains("same"));
    // The row has two keys and one is hidden, leaving 1.
    EXPECT_EQ(extras.size(), 1u);
    // Setting an erased key brings it back with the new value, not the table's 5.
    extras.set("same", 9);
    EXPECT_EQ(*extras.find("same"), ExtraValue(9));
    EXPECT_EQ(extras.find(ExtraKey("none")), nullptr) << "nothing to change";
    extras.set("loose", 1);
    EXPECT_TRUE(extras.erase("loose"));
    EXPECT_FALSE(extras.contains("loose"));
    // Counts "same", set again, and "own", still read from the table.
    EXPECT_EQ(extras.size(), 2u);
}

TEST(Extras, EqualityIgnoresOrderAndStorage) {
    Extras a, b;
    a.set("x", 1);
    a.set("y", "t");
    b.set("y", "t");
    b.set("x", 1);
    EXPECT_EQ(a, b);
    b.set("x", 2);
    EXPECT_NE(a, b);
    EXPECT_TRUE(b.erase("x"));
    EXPECT_FALSE(b.erase("x"));
    EXPECT_NE(a, b);

    Extras plain;
    plain.set("own", 1.5);
    plain.set("same", 5);
    EXPECT_EQ(Extras(two_row_table(), 0), plain)
        << "a table row equals the same values held directly";
    EXPECT_NE(Extras(two_row_table(), 1), plain);
}

}  // namespace
}  // namespace solvane
