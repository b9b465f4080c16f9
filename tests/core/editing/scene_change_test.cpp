/*
 * Checks that a recorded change to a node list can be undone and redone exactly, down to the
 * identity and order of the records and the bits of their reals. A random test chains gestures,
 * then walks back and forth through them against stored states. The tables after it pin down what
 * an EditRecorder keeps, how structural steps count rows, which steps are refused and what memory
 * a change reports. Field edits are already in the list when finish describes them, while
 * structural steps are built first and then applied.
 */
#include "core/editing/scene_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "core/base/random.h"
#include "core/editing/node_editing.h"
#include "core/editing/scene_merge.h"
#include "core/files/csv_reader.h"
#include "core/records/node_columns.h"
#include "support/test_nodes.h"

namespace solvane {
namespace {

using test::make_node;

// A quiet not-a-number whose low bits set it apart from std::nan(""), so only a comparison of bits
// can tell the two from each other.
const double PAYLOAD_NAN = std::bit_cast<double>(std::uint64_t{0x7ff8'0000'0000'0123});
// Too long to fit inside the string object, so the memory tests can see whether outside storage is
// counted.
const std::string LONG_TEXT(1000, 'x');

NodeList load_synthetic() {
    return load_node_csv(std::filesystem::path(SOLVANE_TEST_DATA) / "synthetic_node.csv");
}

// Ids 1..count.
NodeList numbered(std::int64_t count) {
    NodeList nodes;
    for (std::int64_t id = 1; id <= count; ++id) nodes.push_back(make_node(id, 0));
    return nodes;
}

std::vector<std::int64_t> ids_of(const NodeList& nodes) {
    std::vector<std::int64_t> ids;
    for (const NodePtr& node : nodes) ids.push_back(node->id);
    return ids;
}

// Turns a field name into its position in node_fields(), the number that edit columns store as
// `field`. The subtraction is valid only when find_node_field points into that same table, so the
// name must be a known one.
std::size_t field_index(std::string_view name) {
    return static_cast<std::size_t>(find_node_field(name) - node_fields().data());
}

// As integers, a not-a-number equals itself and -0.0 differs from 0.0, neither of which holds for
// doubles. Number columns keep their values in this signed 64-bit form too.
std::int64_t bits(double value) {
    return std::bit_cast<std::int64_t>(value);
}

// Node's == takes 0.0 for -0.0 and any not-a-number for another; undo must restore the bits.
// Precondition: a == b, so that b holds every extra of a with the same kind.
bool same_real_bits(const Node& a, const Node& b) {
    for (const NodeField& field : node_fields())
        if (field.kind == NodeField::Kind::Real && bits(a.*field.real) != bits(b.*field.real))
            return false;
    // The precondition is what makes it valid to dereference the result of find and call real() on
    // it without a check.
    return std::all_of(a.extras.begin(), a.extras.end(), [&b](const Extras::Entry& entry) {
        return !entry.value.is_real() ||
               bits(entry.value.real()) == bits(b.extras.find(entry.key.name())->real());
    });
}

::testing::AssertionResult same_records(const NodeList& actual, const NodeList& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << actual.size() << " records instead of " << expected.size();
    // The == test comes first because same_real_bits relies on it: on unequal records the lookup
    // of an extra could find nothing. The first differing row ends the comparison.
    for (std::size_t row = 0; row < actual.size(); ++row)
        if (!(*actual[row] == *expected[row]) || !same_real_bits(*actual[row], *expected[row]))
            return ::testing::AssertionFailure()
                   << "row " << row << " (id " << actual[row]->id << ") differs";
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------
// Random gestures over the synthetic scene
// ---------------------------------------------------------------------------------------------

std::size_t random_row(Random& rng, std::size_t count) {
    // The upper bound is itself a possible result, hence count - 1. The count must be at least 1,
    // since 0 would ask for a number between 0 and -1.
    return static_cast<std::size_t>(rng.uniform_int(0, static_cast<std::int64_t>(count) - 1));
}

// Four draws in ten give one of the values that == cannot judge: two kinds of not-a-number and
// both zeros.
double random_real(Random& rng) {
    const std::array<double, 4> special = {std::nan(""), PAYLOAD_NAN, -0.0, 0.0};
    return rng.uniform01() < 0.4 ? rng.choice<double>(special) : rng.uniform_real(-1e3, 1e3);
}

// Short texts stay inside the string object, long ones do not; both must come back.
std::string random_text(Random& rng) {
    return std::string(static_cast<std::size_t>(rng.uniform_int(0, 40)),
                       static_cast<char>('a' + rng.uniform_int(0, 25)));
}

ExtraValue random_extra(Random& rng) {
    switch (rng.uniform_int(0, 2)) {
        case 0:
            return rng.uniform_int(-3, 3);
        case 1:
            return random_real(rng);
        default:
            return random_text(rng);
    }
}

// Makes one random edit: 60 times in 100 to a node field, 25 times setting an extra and 15 times
// erasing one. It can leave the record as it was, for instance by erasing an extra that is not
// there, and the recorder has to cope with that.
void edit_record(Random& rng, Node& node) {
    const std::array<std::string_view, 4> extra_keys = {"facet", "child_id", "trigger_lo_x",
                                                        "weight"};
    const double kind = rng.uniform01();
    if (kind < 0.6) {
        const NodeField& field = rng.choice<NodeField>(node_fields());
        if (field.kind == NodeField::Kind::Integer)
            node.*field.integer = rng.uniform_int(-5, 5);
        else if (field.kind == NodeField::Kind::Real)
            node.*field.real = random_real(rng);
        else
            node.*field.text = random_text(rng);
    } else if (kind < 0.85) {
        node.extras.set(rng.choice<std::string_view>(extra_keys), random_extra(rng));
    } else {
        node.extras.erase(rng.choice<std::string_view>(extra_keys));
    }
}

// Makes 1 to 30 edits on random rows and returns them as one step. The list has already changed on
// return, so the caller must not apply the step again.
FieldEdits edit_fields(Random& rng, NodeList& nodes) {
    EditRecorder recorder;
    for (std::int64_t i = rng.uniform_int(1, 30); i > 0; --i) {
        const std::size_t row = random_row(rng, nodes.size());
        // Both ways of recording, mixed on the same rows.
        if (rng.uniform01() < 0.5) {
            recorder.edit(nodes, row, [&rng](Node& node) { edit_record(rng, node); });
        } else {
            // This has to come ahead of the change, because it takes the snapshot that finish
            // later compares the record with.
            recorder.before(nodes, row);
            edit_record(rng, *nodes[row]);
        }
    }
    // The after values are read from the list here, so this must follow the last edit.
    return recorder.finish(nodes);
}

// Builds a removal without touching the list; random_gesture applies it.
Removal remove_rows(Random& rng, const NodeList& nodes) {
    std::vector<std::size_t> rows;
    if (rng.uniform01() < 0.5) {
        const auto subtree = descendants_of(nodes, {nodes[random_row(rng, nodes.size())]->id});
        for (std::size_t row = 0; row < nodes.size(); ++row)
            if (subtree.contains(nodes[row]->id)) rows.push_back(row);
    } else {
        // These draws may repeat a row and come in any order; removal_step accepts both.
        for (std::int64_t i = rng.uniform_int(1, 12); i > 0; --i)
            rows.push_back(random_row(rng, nodes.size()));
    }
    return removal_step(nodes, std::move(rows));
}

// Builds an insertion of one to five new records without touching the list. Its rows are positions
// in the finished list, not in the current one.
Insertion insert_rows(Random& rng, const NodeList& nodes) {
    const auto count = static_cast<std::size_t>(rng.uniform_int(1, 5));
    Insertion insertion;
    while (insertion.rows.size() < count) {
        // The finished list has nodes.size() + count rows, so a row may lie past the present end:
        // adding 3 records to 4 allows rows 0 to 6. A repeated row is drawn again, since two
        // records cannot share one place.
        const std::size_t row = random_row(rng, nodes.size() + count);
        if (std::find(insertion.rows.begin(), insertion.rows.end(), row) == insertion.rows.end())
            insertion.rows.push_back(row);
    }
    std::sort(insertion.rows.begin(), insertion.rows.end());
    for (std::size_t i = 0; i < count; ++i) {
        // The list does not grow inside this loop, so next_node_id sees the same records in every
        // pass; adding i is what keeps the new ids distinct.
        NodePtr node = make_node(next_node_id(nodes, 0, 5) + static_cast<std::int64_t>(i), 0);
        node->text = random_text(rng);
        insertion.nodes.push_back(std::move(node));
    }
    return insertion;
}

Insertion merge_rows(Random& rng, const NodeList& nodes, const NodeList& incoming) {
    const std::size_t first = random_row(rng, incoming.size());
    // Clips the slice at the end of the input: with 100 incoming records and first at 80, last is
    // min(100, 120) = 100 and 20 records are taken.
    const std::size_t last = std::min(incoming.size(), first + 40);
    const NodeList slice(incoming.begin() + static_cast<std::ptrdiff_t>(first),
                         incoming.begin() + static_cast<std::ptrdiff_t>(last));
    return append_step(nodes, merge_nodes(nodes, slice).nodes);
}

// One gesture of one to three steps, made on `nodes` as it is recorded.
SceneChange random_gesture(Random& rng, NodeList& nodes, const NodeList& incoming) {
    SceneChange change;
    for (std::int64_t i = rng.uniform_int(1, 3); i > 0; --i) {
        const double kind = rng.uniform01();
        if (kind < 0.45) {
            // edit_fields has already changed the list, so this step is only stored; the continue
            // keeps it away from the apply_change below.
            change.steps.emplace_back(edit_fields(rng, nodes));
            continue;
        }
        ChangeStep step;
        // A list of 60 rows or fewer is not cut further; a draw between 0.45 and 0.7 then falls
        // through to an insertion.
        if (kind < 0.7 && nodes.size() > 60)
            step = remove_rows(rng, nodes);
        else if (kind < 0.85)
            step = insert_rows(rng, nodes);
        else
            step = merge_rows(rng, nodes, incoming);
        // Applied at once, because the rows of the next step must count from the list that this
        // one leaves behind.
        apply_change(nodes, SceneChange{.steps = {step}});
        change.steps.push_back(std::move(step));
    }
    return change;
}

TEST(SceneChange, RandomGesturesRevertAndReapplyExactly) {
    const NodeList incoming = load_synthetic();
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        Random rng(seed);
        NodeList nodes = load_synthetic();
        // The list after each gesture: its records (identities and order) and deep copies.
        struct State {
            NodeList records;
            NodeList copies;
        };
        // states[0] is the list before any gesture and states[i + 1] the list after gesture i, so
        // undoing gesture i must lead to states[i]. The copies are needed because `records` shares
        // its nodes with the live list, where later edits change them.
        std::vector<State> states{{nodes, clone_nodes(nodes)}};
        std::vector<SceneChange> gestures;
        for (int i = 0; i < 12; ++i) {
            gestures.push_back(random_gesture(rng, nodes, incoming));
            states.push_back({nodes, clone_nodes(nodes)});
        }
        // Stops the test if the gestures left everything as it was, since the undo checks would
        // then prove nothing.
        ASSERT_FALSE(same_records(states.front().copies, states.back().copies));

        // The index is unsigned, so the condition compares before it decrements: with 12 gestures
        // i runs from 11 down to 0, and the loop ends when the comparison finds 0.
        for (std::size_t i = gestures.size(); i-- > 0;) {
            revert_change(nodes, gestures[i]);
            ASSERT_EQ(nodes, states[i].records) << "undo of gesture " << i;
            ASSERT_TRUE(same_records(nodes, states[i].copies)) << "undo of gesture " << i;
        }
        for (std::size_t i = 0; i < gestures.size(); ++i) {
            apply_change(nodes, gestures[i]);
            ASSERT_EQ(nodes, states[i + 1].records) << "redo of gesture " << i;
            ASSERT_TRUE(same_records(nodes, states[i + 1].copies)) << "redo of gesture " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Recording field edits
// ---------------------------------------------------------------------------------------------

TEST(EditRecorder, OneColumnPerChangedFieldWithRowsAscending) {
    NodeList nodes = numbered(6);
    EditRecorder recorder;
    // Rows are handed over out of order, yet the columns below must list them ascending.
    for (std::size_t row : {4, 1, 3, 5}) recorder.before(nodes, row);
    nodes[4]->translate_x = 7.0;
    nodes[1]->translate_x = 8.0;
    nodes[3]->text = LONG_TEXT;
    nodes[1]->extras.set("weight", 2);
    recorder.before(nodes, 4);  // seen again: the first snapshot stays
    nodes[4]->translate_x = 9.0;
    const FieldEdits edits = recorder.finish(nodes);
    EXPECT_TRUE(recorder.empty()) << "ready for the next gesture";

    ASSERT_EQ(edits.numbers.size(), 1u);
    const FieldEdits::NumberColumn& x = edits.numbers[0];
    EXPECT_EQ(x.field, field_index("translate_x"));
    EXPECT_EQ(x.rows, (std::vector<std::uint32_t>{1, 4}));
    // Row 4 went from 0.0 to 7.0 and, after the second before(), to 9.0; the column keeps 0.0 and
    // 9.0, and 7.0 appears nowhere.
    EXPECT_EQ(x.before, (std::vector<std::int64_t>{bits(0.0), bits(0.0)}));
    EXPECT_EQ(x.after, (std::vector<std::int64_t>{bits(8.0), bits(9.0)}));

    ASSERT_EQ(edits.texts.size(), 1u);
    EXPECT_EQ(edits.texts[0].field, field_index("text"));
    EXPECT_EQ(edits.texts[0].rows, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(edits.texts[0].before, (std::vector<std::string>{""}));
    EXPECT_EQ(edits.texts[0].after, (std::vector<std::string>{LONG_TEXT}));

    // Extras are recorded as the whole set of a row, not key by key.
    EXPECT_EQ(edits.extras.rows, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(edits.extras.before, (std::vector<Extras>{Extras()}));
    EXPECT_EQ(edits.extras.after, (std::vector<Extras>{nodes[1]->extras}));

    EXPECT_EQ(edits.rows(), (std::vector<std::size_t>{1, 3, 4})) << "row 5 did not change";
    EXPECT_EQ(edits.fields(),
              (std::vector<std::size_t>{field_index("translate_x"), field_index("text")}));
}

// A gesture edits the same rows again and again (a drag, one inspector box); what it records is
// each changed field's value before its first edit and after its last.
TEST(EditRecorder, EditsOfAGestureKeepEachFieldsFirstValue) {
    using Edit = std::function<void(Node&)>;
    struct Case {
        const char* name;
        std::vector<Edit> edits;  // run in turn on rows 0 and 2 of three records
        std::vector<std::size_t> fields;
        std::vector<std::int64_t> before, after;  // translate_x bits, when it is recorded
    };
    const Edit x_one = [](Node& node) { node.translate_x = 1.0; };
    const Edit x_two = [](Node& node) { node.translate_x = 2.0; };
    const Edit x_zero = [](Node& node) { node.translate_x = 0.0; };
    const Edit y_three = [](Node& node) { node.translate_y = 3.0; };
    // Returning to the first value has to cancel the edit, because what counts is the first value
    // against the last: x_one then x_zero goes from 0.0 to 1.0 to 0.0 and yields no column.
    const Case cases[] = {
        {"one edit", {x_one}, {field_index("translate_x")}, {bits(0.0)}, {bits(1.0)}},
        {"the same field twice",
         {x_one, x_two},
         {field_index("translate_x")},
         {bits(0.0)},
         {bits(2.0)}},
        {"a field changed and changed back", {x_one, x_zero}, {}, {}, {}},
        {"a second field later",
         {x_one, y_three, x_two},
         {field_index("translate_x"), field_index("translate_y")},
         {bits(0.0)},
         {bits(2.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeList nodes = numbered(3);
        EditRecorder recorder;
        for (const Edit& edit : c.edits)
            for (std::size_t row : {0, 2}) recorder.edit(nodes, row, edit);
        EXPECT_FALSE(recorder.empty()) << "the first values are held until finish";
        const FieldEdits edits = recorder.finish(nodes);
        EXPECT_TRUE(recorder.empty());
        EXPECT_EQ(edits.fields(), c.fields);
        if (c.fields.empty()) {
            EXPECT_TRUE(edits.empty());
            continue;
        }
        EXPECT_EQ(edits.rows(), (std::vector<std::size_t>{0, 2}));
        const FieldEdits::NumberColumn& x = edits.numbers.front();
        EXPECT_EQ(x.rows, (std::vector<std::uint32_t>{0, 2}));
        EXPECT_EQ(x.before, (std::vector<std::int64_t>{c.before[0], c.before[0]}));
        EXPECT_EQ(x.after, (std::vector<std::int64_t>{c.after[0], c.after[0]}));
        const SceneChange change{.steps = {edits}};
        revert_change(nodes, change);
        EXPECT_TRUE(same_records(nodes, numbered(3))) << "undo gives back the records";
    }
}

// Texts and extras keep their first values too, and a row of before() stays with its snapshot.
TEST(EditRecorder, TextsExtrasAndSnapshotsKeepTheirFirstValues) {
    NodeList nodes = numbered(2);
    nodes[0]->text = "first";
    EditRecorder recorder;
    recorder.edit(nodes, 0, [](Node& node) {
        node.text = LONG_TEXT;
        node.extras.set("weight", 1);
    });
    // Overwrites both values once more; LONG_TEXT and weight 1 are intermediate and must appear in
    // neither before nor after.
    recorder.edit(nodes, 0, [](Node& node) {
        node.text = "last";
        node.extras.set("weight", 2);
    });
    // Row 1 mixes both ways of recording: a snapshot, a direct change to 5.0, then edit() to 6.0.
    // The earlier snapshot must win, so before is 0.0 and not the 5.0 that edit() finds.
    recorder.before(nodes, 1);
    nodes[1]->rotate_z = 5.0;
    recorder.edit(nodes, 1, [](Node& node) { node.rotate_z = 6.0; });
    const FieldEdits edits = recorder.finish(nodes);

    ASSERT_EQ(edits.texts.size(), 1u);
    EXPECT_EQ(edits.texts[0].rows, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(edits.texts[0].before, (std::vector<std::string>{"first"}));
    EXPECT_EQ(edits.texts[0].after, (std::vector<std::string>{"last"}));
    EXPECT_EQ(edits.extras.rows, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(edits.extras.before, (std::vector<Extras>{Extras()}));
    EXPECT_EQ(edits.extras.after, (std::vector<Extras>{nodes[0]->extras}));
    ASSERT_EQ(edits.numbers.size(), 1u);
    EXPECT_EQ(edits.numbers[0].field, field_index("rotate_z"));
    EXPECT_EQ(edits.numbers[0].rows, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(edits.numbers[0].before, (std::vector<std::int64_t>{bits(0.0)}));
    EXPECT_EQ(edits.numbers[0].after, (std::vector<std::int64_t>{bits(6.0)}));
}

TEST(EditRecorder, RealsCompareByTheirBits) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        double before, after;
        bool recorded;
    };
    // With ==, an unchanged not-a-number would look changed and the step from 0.0 to -0.0 would go
    // unnoticed.
    const Case cases[] = {
        {"an unchanged number", 1.5, 1.5, false},
        {"an unchanged not-a-number", nan, nan, false},
        {"zero to negative zero", 0.0, -0.0, true},
        {"one not-a-number to another", nan, PAYLOAD_NAN, true},
        {"a number to not-a-number", 2.0, nan, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool in_extras : {false, true}) {
            SCOPED_TRACE(in_extras ? "an extra" : "a field");
            auto set = [in_extras](Node& node, double value) {
                if (in_extras)
                    node.extras.set("weight", value);
                else
                    node.rotate_y = value;
            };
            auto get = [in_extras](const Node& node) {
                return bits(in_extras ? node.extras.find("weight")->real() : node.rotate_y);
            };
            NodeList nodes = numbered(1);
            set(*nodes[0], c.before);
            EditRecorder recorder;
            recorder.before(nodes, 0);
            set(*nodes[0], c.after);
            const SceneChange change{.steps = {recorder.finish(nodes)}};
            // Where nothing is recorded, the revert and apply below change nothing and their
            // checks still hold, as both values have the same bits.
            EXPECT_EQ(change.empty(), !c.recorded);
            revert_change(nodes, change);
            EXPECT_EQ(get(*nodes[0]), bits(c.before));
            apply_change(nodes, change);
            EXPECT_EQ(get(*nodes[0]), bits(c.after));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Structural steps
// ---------------------------------------------------------------------------------------------

TEST(SceneChange, RemovalsTakeRowsOutAndPutTheSameRecordsBack) {
    struct Case {
        const char* name;
        // Rows count from 0 and ids from 1: rows {4, 1, 4} take out ids 5 and 2 once each and
        // leave {1, 3, 4, 6}.
        std::vector<std::size_t> rows;
        std::vector<std::int64_t> left;
    };
    const Case cases[] = {
        {"the first row", {0}, {2, 3, 4, 5, 6}},
        {"the last row", {5}, {1, 2, 3, 4, 5}},
        {"scattered rows, out of order and repeated", {4, 1, 4}, {1, 3, 4, 6}},
        {"a run", {1, 2, 3}, {1, 5, 6}},
        {"every row", {0, 1, 2, 3, 4, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeList nodes = numbered(6);
        // Copies the list but not the records, so the comparison after the undo asks for the very
        // same records, not equal ones.
        const NodeList original = nodes;
        const SceneChange change{.steps = {removal_step(nodes, c.rows)}};
        apply_change(nodes, change);
        EXPECT_EQ(ids_of(nodes), c.left);
        revert_change(nodes, change);
        EXPECT_EQ(nodes, original);
    }
}

TEST(SceneChange, InsertionsPutRecordsAtTheirFinalRows) {
    struct Case {
        const char* name;
        // Rows in the finished list. For {0, 2, 6} on four records the result has seven rows: 11,
        // 12 and 13 take rows 0, 2 and 6, and ids 1 to 4 fill rows 1, 3, 4 and 5 in order.
        std::vector<std::size_t> rows;
        std::vector<std::int64_t> after;
    };
    const Case cases[] = {
        {"at the front", {0}, {11, 1, 2, 3, 4}},
        {"at the end", {4}, {1, 2, 3, 4, 11}},
        {"between and around", {0, 2, 6}, {11, 1, 12, 2, 3, 4, 13}},
        {"a run in the middle", {2, 3}, {1, 2, 11, 12, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeList nodes = numbered(4);
        const NodeList original = nodes;
        Insertion insertion{.rows = c.rows, .nodes = {}};
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            insertion.nodes.push_back(make_node(11 + static_cast<std::int64_t>(i), 0));
        const SceneChange change{.steps = {insertion}};
        apply_change(nodes, change);
        EXPECT_EQ(ids_of(nodes), c.after);
        EXPECT_EQ(nodes[c.rows.back()], insertion.nodes.back()) << "the very records go in";
        revert_change(nodes, change);
        EXPECT_EQ(nodes, original);
    }
}

TEST(SceneChange, AppendStepIsBuiltBeforeTheAppend) {
    NodeList nodes = numbered(3);
    const NodeList added{make_node(8, 0), make_node(9, 0)};
    // The rows come from the size of the list as it stands: with three records the new ones get 3
    // and 4. Built after the append, they would start too far back.
    const Insertion step = append_step(nodes, added);
    EXPECT_EQ(step.rows, (std::vector<std::size_t>{3, 4}));
    apply_change(nodes, SceneChange{.steps = {step}});
    EXPECT_EQ(ids_of(nodes), (std::vector<std::int64_t>{1, 2, 3, 8, 9}));
    EXPECT_EQ(nodes[3], added[0]);
}

TEST(SceneChange, StepsThatDoNotFitTheListFailAndLeaveItAsItWas) {
    const NodePtr spare = make_node(99, 0);
    struct Case {
        const char* name;
        ChangeStep step;
    };
    // The list has rows 0 to 5. One insertion makes seven, so row 6 would still fit and 7 is the
    // first that does not. The field edit names row 2, which exists, before row 6, which does not,
    // so a step that wrote as it went could leave row 2 changed.
    const Case cases[] = {
        {"removal past the end", Removal{{6}, {spare}}},
        {"removal rows not ascending", Removal{{3, 1}, {spare, spare}}},
        {"insertion past the end", Insertion{{7}, {spare}}},
        {"insertion with fewer records than rows", Insertion{{0, 1}, {spare}}},
        {"field edit past the end",
         FieldEdits{.numbers = {{.field = 0, .rows = {2, 6}, .before = {3, 7}, .after = {0, 0}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeList nodes = numbered(6);
        const NodeList original = nodes;
        const NodeList copies = clone_nodes(nodes);
        // Written as try and catch rather than EXPECT_THROW so that the text of the message is
        // checked too.
        try {
            apply_change(nodes, SceneChange{.steps = {c.step}});
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(),
                         "Cannot undo or redo this change: the node list is not in the state it "
                         "expects.");
        }
        EXPECT_EQ(nodes, original);
        EXPECT_TRUE(same_records(nodes, copies));
    }
}

TEST(RemovalStep, RowsPastTheEndFail) {
    // Row 1 exists and row 3 is just past the end of three records. The bad row is refused while
    // the step is built, before anything is applied.
    EXPECT_THROW(static_cast<void>(removal_step(numbered(3), {1, 3})), Error);
}

TEST(SceneChange, EmptinessAndStructure) {
    const NodePtr node = make_node(1, 0);
    const FieldEdits one_edit{.numbers = {{.field = 0, .rows = {0}, .before = {1}, .after = {2}}}};
    struct Case {
        const char* name;
        std::vector<ChangeStep> steps;
        bool empty;
        bool structural;
    };
    // A change is empty when no step holds anything, not only when it has no steps, and structural
    // when a non-empty step inserts or removes. The last case puts the removal second, so looking
    // at the first step alone would not do.
    const Case cases[] = {
        {"no steps", {}, true, false},
        {"empty steps of every kind", {FieldEdits{}, Insertion{}, Removal{}}, true, false},
        {"a field edit", {one_edit}, false, false},
        {"an insertion", {Insertion{{0}, {node}}}, false, true},
        {"a removal after an empty edit", {FieldEdits{}, Removal{{0}, {node}}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneChange change{.steps = c.steps};
        EXPECT_EQ(change.empty(), c.empty);
        EXPECT_EQ(change.changes_structure(), c.structural);
    }
}

// ---------------------------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------------------------

TEST(SceneChange, AOneFieldEditOfManyRecordsCostsAtMost64BytesEach) {
    // A row of a number column needs a 4-byte row index and two 8-byte values, 20 bytes in all;
    // the limit of 64 leaves room for spare capacity in the vectors.
    constexpr std::size_t count = 50'000;
    NodeList nodes = allocate_nodes(count);
    EditRecorder recorder;
    for (std::size_t row = 0; row < count; ++row) {
        recorder.before(nodes, row);
        nodes[row]->translate_x += 1.0;
    }
    const SceneChange change{.label = "Move", .steps = {recorder.finish(nodes)}};
    EXPECT_LE(change.memory_bytes() / count, 64u);
}

TEST(SceneChange, MemoryCountsTheRecordsAndTextsItHolds) {
    constexpr std::size_t count = 100;
    NodeList nodes = numbered(count);
    for (const NodePtr& node : nodes) node->text = LONG_TEXT;
    // Filled in by hand and never applied. Before and after are the same text, which a recorder
    // would leave out, but here only the stored size matters.
    FieldEdits retitle{
        .texts = {{.field = field_index("text"), .rows = {}, .before = {}, .after = {}}}};
    for (std::size_t row = 0; row < count; ++row) {
        retitle.texts[0].rows.push_back(static_cast<std::uint32_t>(row));
        retitle.texts[0].before.push_back(LONG_TEXT);
        retitle.texts[0].after.push_back(LONG_TEXT);
    }
    struct Case {
        const char* name;
        ChangeStep step;
        // A lower bound on what the step adds: the retitle case gives 2 * 100 * 1000 = 200,000
        // bytes of text alone.
        std::size_t at_least;
    };
    const Case cases[] = {
        {"removed records at full size", removal_step(nodes, {0, 1, 2}),
         3 * (sizeof(Node) + LONG_TEXT.size())},
        {"both texts of each edited row", retitle, 2 * count * LONG_TEXT.size()},
    };
    const std::size_t bare = SceneChange{}.memory_bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GE(SceneChange{.steps = {c.step}}.memory_bytes(), bare + c.at_least);
    }
}

}  // namespace
}  // namespace solvane
