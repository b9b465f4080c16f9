/*
 * These tests check how table values reach scene nodes frame by frame. A node names its channel in
 * an extra column, the channel map ties that channel to pairs of track and field name, and the
 * track table holds one row of values per frame. Loading joins the three into bindings, applying a
 * frame writes one row into the shared nodes, and resetting puts back the values they had at load.
 * The engine must be loaded before frames are applied, and because the nodes are shared, the tests
 * read the results from their own pointers.
 */
#include "core/channels/channel_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "core/base/error.h"
#include "core/records/color_palette.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// The colour and the z scale get values of their own, so a test can tell a field that was left
// alone from one that was written with a default.
NodePtr node_on(std::int64_t id, ExtraValue channel, const char* column = "ch_input_id") {
    auto node = std::make_shared<Node>();
    node->id = id;
    node->type = NODE_TYPE_GLYPH;
    node->scale_z = 1.0;
    node->color_r = 10;
    node->color_g = 20;
    node->color_b = 30;
    node->color_a = 40;
    node->extras.set(column, std::move(channel));
    return node;
}

// A tracks table whose rows are frames and whose columns are the given track ids in order.
TrackTable table(std::vector<std::int64_t> ids, std::vector<std::vector<double>> rows) {
    TrackTable tracks;
    tracks.frames = rows.size();
    tracks.tracks = ids.size();
    // Each track id is mapped to the position of its column, since the ids need not start at 1 or
    // be consecutive.
    for (std::size_t c = 0; c < ids.size(); ++c) tracks.columns[ids[c]] = c;
    // The rows are laid end to end, so each must hold one value per track id, or later frames
    // would be read from shifted cells.
    for (const auto& row : rows) tracks.values.insert(tracks.values.end(), row.begin(), row.end());
    return tracks;
}

TEST(ChannelEngine, ChannelOfANode) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, ExtraValue>> extras;
        std::int64_t expected;
    };
    // Two column names are known, and ch_input_id is asked first whatever the order of the extras.
    // The first one present decides: if it holds 0 or unreadable text, the second is not tried.
    // Anything that gives no 64-bit integer becomes 0, which means no channel, while a real such
    // as 2.9 is cut to 2 and not rounded.
    const Case cases[] = {
        {"plain column", {{"ch_input_id", 3}}, 3},
        {"second column", {{"np_ch_in_id", 4}}, 4},
        {"column with a trailing space", {{"ch_input_id ", 6}}, 6},
        {"first column decides even at 0", {{"np_ch_in_id", 5}, {"ch_input_id", 0}}, 0},
        {"unreadable first column", {{"ch_input_id", "loud"}, {"np_ch_in_id", 5}}, 0},
        {"real truncates", {{"ch_input_id", 2.9}}, 2},
        {"text number", {{"ch_input_id", "7"}}, 7},
        {"not a number", {{"ch_input_id", NaN}}, 0},
        {"infinite", {{"ch_input_id", INF}}, 0},
        {"beyond 64 bits", {{"ch_input_id", 1e300}}, 0},
        {"no column", {{"other", 3}}, 0},
    };
    NodeList nodes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = std::make_shared<Node>();
        for (const auto& [key, value] : c.extras) node->extras.set(key, value);
        EXPECT_EQ(channel_id_of(*node), c.expected);
        nodes.push_back(node);
    }
    // The nodes that resolved to 0 are left out of the set.
    EXPECT_EQ(channel_ids_for_nodes(nodes), (std::set<std::int64_t>{2, 3, 4, 6, 7}));
}

TEST(ChannelEngine, DrivesBoundFieldsOfEveryNodeOnTheChannel) {
    // Tracks 1 and 2 drive both nodes on channel 1, and track 3 drives the node on channel 2. The
    // node with id 4 is on channel 0 and must stay untouched.
    const ChannelMap map = {{1, {{1, "scale_z"}, {2, "color_index"}}}, {2, {{3, "translate_z"}}}};
    const NodeList nodes = {node_on(3, 1), node_on(2, 2), node_on(1, 1), node_on(4, 0)};
    ChannelEngine engine;
    engine.load(map, table({1, 2, 3}, {{2.0, 1, 7.5}, {3.0, 2, 8.5}}), nodes);

    EXPECT_TRUE(engine.has_bindings());
    EXPECT_EQ(engine.frame_count(), 2u);
    // The nodes were listed as 3, 2, 1, 4, so this also shows that ids come back sorted, and once
    // each although channel 1 binds two fields.
    EXPECT_EQ(engine.bound_node_ids(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(engine.transform_bound_node_ids(), (std::vector<std::int64_t>{1, 2, 3}));

    // Frame 1 is the second row: scale 3.0, colour index 2 and a z translation of 8.5.
    engine.apply_frame(1);
    for (const NodePtr& node : {nodes[0], nodes[2]}) {  // ids 3 and 1, both on channel 1
        EXPECT_EQ(node->scale_z, 3.0);
        EXPECT_EQ(node->color_index, 2);
        EXPECT_EQ((Rgb{int(node->color_r), int(node->color_g), int(node->color_b)}),
                  (Rgb{255, 0, 0}));   // palette 0, index 2
        EXPECT_EQ(node->color_a, 40);  // never touched by the palette
        EXPECT_EQ(node->translate_z, 0.0);
    }
    EXPECT_EQ(nodes[1]->translate_z, 8.5);
    EXPECT_EQ(nodes[1]->scale_z, 1.0);
    EXPECT_EQ(nodes[3]->scale_z, 1.0);
}

TEST(ChannelEngine, IntegerFieldsRoundAndClamp) {
    struct Case {
        const char* attribute;
        double value;
        // A pointer to a member lets one loop read a different field for each case.
        std::int64_t Node::*field;
        std::int64_t expected;
    };
    // Values are rounded first and clamped afterwards, with halves going to the even neighbour:
    // 0.5 gives 0 and 3.5 gives 4. For hide, 2.5 rounds to 2 and is then limited to 1; for topo,
    // 17.6 rounds to 18 and is limited to 17. The result for 1e300 is 2^63 - 1024, the largest
    // double that still fits into 64 signed bits.
    const Case cases[] = {
        {"color_r", 300.4, &Node::color_r, 255},
        {"color_g", -3.0, &Node::color_g, 0},
        {"hide", 2.5, &Node::hide, 1},
        {"hide", 0.5, &Node::hide, 0},
        {"topo", 17.6, &Node::topo, 17},
        {"geometry", 28.5, &Node::geometry, 28},
        {"palette_id", 99.0, &Node::palette_id, 25},
        {"render_mode", 3.5, &Node::render_mode, 4},
        {"tag_font_size", 2.0, &Node::tag_font_size, 6},
        {"tag_font_size", 99.0, &Node::tag_font_size, 36},
        {"texture_id", -3.0, &Node::texture_id, 0},
        {"mesh_id", 1e300, &Node::mesh_id, 9223372036854774784},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.attribute << " " << c.value);
        const NodeList nodes = {node_on(1, 1)};
        ChannelEngine engine;
        engine.load({{1, {{1, c.attribute}}}}, table({1}, {{c.value}}), nodes);
        engine.apply_frame(0);
        EXPECT_EQ((*nodes[0]).*c.field, c.expected);
        // A node counts as transform-bound exactly when the attribute it is bound to is marked as
        // cascading.
        EXPECT_TRUE(engine.transform_bound_node_ids().empty() ==
                    !find_channel_attribute(c.attribute)->cascades);
    }
}

TEST(ChannelEngine, FramesOutsideTheTableAreClamped) {
    const NodeList nodes = {node_on(1, 1)};
    ChannelEngine engine;
    // Three rows mean valid frames 0 to 2, so -5 reads the first row and 3 reads the last. The
    // smallest 64-bit number is included because careless arithmetic or a cast to unsigned would
    // turn it into a large frame.
    engine.load({{1, {{1, "fog_start"}}}}, table({1}, {{-10.0}, {0.0}, {10.0}}), nodes);
    struct Case {
        std::int64_t frame;
        double expected;
    };
    for (const Case& c : {Case{-5, -10.0}, Case{1, 0.0}, Case{3, 10.0},
                          Case{std::numeric_limits<std::int64_t>::min(), -10.0}}) {
        SCOPED_TRACE(c.frame);
        engine.apply_frame(c.frame);
        EXPECT_EQ(nodes[0]->fog_start, c.expected);
    }
}

TEST(ChannelEngine, GapsInTheTableLeaveFieldsUnchanged) {
    const NodeList nodes = {node_on(1, 1)};
    ChannelEngine engine;
    engine.load({{1, {{1, "translate_x"}, {2, "color_r"}, {3, "hide"}}}},
                table({1, 2, 3}, {{1.0, 100, 1}, {NaN, INF, -INF}}), nodes);
    // Frame 0 has to run first: it gives the fields values that differ from those at load, so the
    // next frame shows that a gap keeps the last value played and does not restore the original.
    // Infinities count as gaps just as NaN does.
    engine.apply_frame(0);
    engine.apply_frame(1);
    EXPECT_EQ(nodes[0]->translate_x, 1.0);
    EXPECT_EQ(nodes[0]->color_r, 100);
    EXPECT_EQ(nodes[0]->hide, 1);
}

TEST(ChannelEngine, UnknownAttributesAndMissingTracksBindNothing) {
    const NodeList nodes = {node_on(1, 1), node_on(2, 3)};
    ChannelEngine engine;
    // Three ways to bind nothing: a misspelt name, a track that is not in the table, and a name in
    // the wrong case. Only track 2 to color_b remains. Node 2 has no other binding, so it is
    // missing from the bound ids altogether.
    engine.load({{1, {{1, "colour_r"}, {9, "scale_x"}, {2, "color_b"}}}, {3, {{1, "Hide"}}}},
                table({1, 2}, {{5, 6}}), nodes);
    EXPECT_EQ(engine.bound_node_ids(), (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(engine.transform_bound_node_ids().empty());
    engine.apply_frame(0);
    EXPECT_EQ(nodes[0]->color_b, 6);
    EXPECT_EQ(nodes[0]->color_r, 10);
    EXPECT_EQ(nodes[0]->scale_x, 0.0);

    ChannelEngine empty;
    // With no frames there is no last row to clamp to, so applying a frame has to stop before it
    // looks for one.
    empty.load({}, TrackTable{}, nodes);
    EXPECT_FALSE(empty.has_bindings());
    EXPECT_EQ(empty.frame_count(), 0u);
    empty.apply_frame(0);  // nothing to do
}

TEST(ChannelEngine, PaletteWinsOverDirectColourAndResetRestoresAll) {
    const NodeList nodes = {node_on(1, 1)};
    Node& node = *nodes[0];
    node.palette_id = 4;
    node.translate_y = -2.0;
    ChannelEngine engine;
    // Palette and direct colour compete here. In frame 0 the index 64 must be looked up in palette
    // 10, set by the same row, and not in the palette 4 from load, although palette_id is bound
    // after color_index. The lookup therefore has to wait until all fields of the frame are
    // written.
    engine.load({{1, {{1, "color_r"}, {2, "color_index"}, {3, "palette_id"}, {4, "translate_y"}}}},
                table({1, 2, 3, 4}, {{0, 64, 10, 5.0}, {200, 127, 10, 6.0}}), nodes);
    const Node at_load = node;

    engine.apply_frame(0);
    EXPECT_EQ(node.palette_id, 10);
    EXPECT_EQ((Rgb{int(node.color_r), int(node.color_g), int(node.color_b)}),
              resolve_palette_color(10, 64));
    // Red is written directly as 200, but the palette colour replaces it with 255.
    engine.apply_frame(1);
    EXPECT_EQ((Rgb{int(node.color_r), int(node.color_g), int(node.color_b)}), (Rgb{255, 255, 0}));
    EXPECT_EQ(node.translate_y, 6.0);

    // The whole node is compared. Green and blue have no binding of their own but were changed
    // through the palette, so they must be restored along with the bound fields.
    engine.reset();
    EXPECT_EQ(node, at_load);
}

TEST(ChannelEngine, BindingsKeepRemovedNodesAlive) {
    NodeList nodes = {node_on(1, 1), node_on(2, 1)};
    // A weak pointer watches the node without keeping it alive, so whether it has expired shows if
    // the engine still holds it.
    const std::weak_ptr<Node> removed = nodes[1];
    ChannelEngine engine;
    engine.load({{1, {{1, "scale_x"}}}}, table({1}, {{4.0}}), nodes);
    nodes.erase(nodes.begin() + 1);  // deleted from the scene while playing

    ASSERT_FALSE(removed.expired());
    engine.apply_frame(0);
    EXPECT_EQ(removed.lock()->scale_x, 4.0);
    EXPECT_EQ(nodes[0]->scale_x, 4.0);
    // The reset must reach the node that left the list too; otherwise bringing it back would bring
    // back the animated value.
    engine.reset();
    EXPECT_EQ(removed.lock()->scale_x, 0.0);

    engine.load({}, TrackTable{}, nodes);  // a reload lets go of the old records
    EXPECT_TRUE(removed.expired());
}

TEST(ChannelEngine, ReloadReplacesEarlierState) {
    const NodeList nodes = {node_on(1, 1), node_on(2, 2)};
    ChannelEngine engine;
    engine.load({{1, {{1, "scale_x"}}}}, table({1}, {{4.0}}), nodes);
    // The second load binds another channel and has three rows instead of one. Nothing of the
    // first may remain: playing frame 0 leaves the x scale of the first node at 0.
    engine.load({{2, {{1, "hide"}}}}, table({1}, {{1}, {0}, {1}}), nodes);
    EXPECT_EQ(engine.bound_node_ids(), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(engine.frame_count(), 3u);
    engine.apply_frame(0);
    EXPECT_EQ(nodes[0]->scale_x, 0.0);
    EXPECT_EQ(nodes[1]->hide, 1);
}

TEST(ChannelEngine, RefusesMapsThatWouldExhaustMemory) {
    NodeList nodes;
    // 2000 nodes times 5001 bindings make 10,002,000. With 5000 bindings it would be exactly
    // 10,000,000, which the message still allows.
    for (int i = 1; i <= 2000; ++i) nodes.push_back(node_on(i, 1));
    ChannelMapEntry channel{1, {}};
    for (int i = 0; i < 5001; ++i) channel.bindings.push_back({1, "scale_x"});
    ChannelEngine engine;
    // A valid load comes first, so that there is earlier state that the failed one could leave
    // behind.
    engine.load({{1, {{1, "hide"}}}}, table({1}, {{1}}), nodes);
    try {
        engine.load({channel}, table({1}, {{1}}), nodes);  // 10,002,000 bindings
        FAIL() << "expected an error";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "The channel files bind more than 10000000 node fields; fewer channel rows "
                     "or nodes per channel are needed.");
    }
    EXPECT_FALSE(engine.has_bindings());  // the earlier state is gone, not half replaced
}

// Each test gets an empty directory. It is cleared before use as well as after, since a run that
// was cut short may have left files there.
class ChannelFilesEndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / "solvane_channel_engine_test";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const char* name, const char* contents) const {
        // Binary mode keeps the line ends exactly as the test spells them on every platform.
        std::ofstream(dir_ / name, std::ios::binary) << contents;
    }
    fs::path dir_;
};

TEST_F(ChannelFilesEndToEnd, PlaysTheFilesBesideAScene) {
    write("scene_node.csv", "id\r\n1\r\n");
    write("hl_ch-map.csv",
          "channel_id,track_id,attribute\r\n1,1,scale_z\r\n1,2,color_index\r\n2,3,translate_z\r\n");
    // The last cell of frame 1 is empty, which loads as a gap in track 3.
    write("hl_ch-tracks.csv", "frame,ch1,ch2,ch3\r\n0,1.0,0,5\r\n1,2.0,1,\r\n2,3.0,2,7\r\n");
    const ChannelFiles files = find_channel_files(dir_ / "scene_node.csv");
    ASSERT_TRUE(files.map && files.tracks);

    // The second node names its channel through the other column name, so both are covered from
    // file to field.
    const NodeList nodes = {node_on(1, 1), node_on(2, 2, "np_ch_in_id")};
    ChannelEngine engine;
    engine.load(load_ch_map(*files.map), load_ch_tracks(*files.tracks), nodes);
    EXPECT_EQ(engine.frame_count(), 3u);
    // Frame 0 sets the translation to 5, the value that has to survive the gap in frame 1.
    engine.apply_frame(0);
    engine.apply_frame(1);
    EXPECT_EQ(nodes[0]->scale_z, 2.0);
    EXPECT_EQ(nodes[0]->color_g, 255);      // palette 0, index 1: green
    EXPECT_EQ(nodes[1]->translate_z, 5.0);  // frame 1 has a gap
    engine.apply_frame(2);
    EXPECT_EQ(nodes[1]->translate_z, 7.0);
}

}  // namespace
}  // namespace solvane
