/*
 * Tests how text labels for scene nodes are chosen, placed and styled. Most tests build a small
 * scene, run collect_tags to pick the rows a filter lets through, and then check the collected
 * rows, positions and colours or pass them to project_tags, which turns them into pixel positions
 * inside a viewport. Nodes are shared between a test and its scene, so some tests change a node
 * after the scene is built and collect again. The last tests cover font size, uniform colour and
 * the shortening of long text.
 */
#include "core/spatial/tag_labels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/spatial/scene.h"
#include "support/test_nodes.h"

namespace solvane {
namespace {

using test::make_node;

// Pinning is stored in show_text: 1 asks for the label whatever the tag switch says, 0 leaves it
// to the filter.
NodePtr tagged(std::int64_t id, const std::string& text, Vec3 at = Vec3::Zero(),
               bool pinned = false) {
    NodePtr node = make_node(id, 0, at);
    node->text = text;
    node->show_text = pinned ? 1 : 0;
    return node;
}

// Collected rows are indices into scene.nodes(), not ids. Translating them lets the tests state
// expectations as ids: in the five-node scene below, id 5 sits in row 4.
std::vector<std::int64_t> ids_of(const Scene& scene, const TagCollection& tags) {
    std::vector<std::int64_t> ids;
    for (std::size_t row : tags.rows) ids.push_back(scene.nodes()[row]->id);
    return ids;
}

std::vector<std::int64_t> ids_of(const Scene& scene, const std::vector<TagLabel>& labels) {
    std::vector<std::int64_t> ids;
    for (const TagLabel& label : labels) ids.push_back(scene.nodes()[label.row]->id);
    return ids;
}

TagCollection collect(Scene& scene, std::span<const std::size_t> link_rows,
                      const TagFilter& filter) {
    TagCollection tags;
    collect_tags(scene, link_rows, filter, tags);
    return tags;
}

// The list is moved into shared ownership, but it holds pointers to the nodes. A caller that kept
// a NodePtr can still change what the scene sees.
Scene scene_of(NodeList nodes) {
    return Scene(std::make_shared<NodeList>(std::move(nodes)));
}

TEST(TagLabels, WhoWantsALabel) {
    const std::unordered_set<std::int64_t> selected{1};
    struct Case {
        const char* name;
        std::int64_t id;
        std::string text;
        bool pinned, show_tags, selected_only, expected;
    };
    // The cases fix the order of the rules. Empty text loses even when pinned; a pin then beats
    // both the tag switch and selected-only; an unpinned node needs tags on and, under
    // selected-only, membership of the selected set, which here holds just id 1.
    const Case cases[] = {
        {"pinned shows with tags off", 2, "a", true, false, false, true},
        {"pinned shows unselected while selected-only", 2, "a", true, true, true, true},
        {"empty text never shows, even pinned", 1, "", true, true, false, false},
        {"unpinned needs tags on", 1, "a", false, false, false, false},
        {"unpinned with tags on", 2, "a", false, true, false, true},
        {"selected-only keeps the selected", 1, "a", false, true, true, true},
        {"selected-only drops the others", 2, "a", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node node = *tagged(c.id, c.text, Vec3::Zero(), c.pinned);
        const TagFilter filter{
            .show_tags = c.show_tags, .selected_only = c.selected_only, .selected = &selected};
        EXPECT_EQ(wants_label(node, filter), c.expected);
    }
}

TEST(TagLabels, CollectionSkipsWhatIsNotDrawnAndCountsLikeTheNodeLoop) {
    NodePtr world = make_node(1, 0, Vec3::Zero(), NODE_TYPE_WORLD);
    world->text = "world";
    NodePtr hidden = tagged(3, "hidden");
    hidden->hide = 1;
    NodePtr untagged = make_node(4, 0);
    Scene scene = scene_of({world, tagged(2, "first"), hidden, untagged, tagged(5, "last")});

    TagFilter filter{.show_tags = true};
    EXPECT_EQ(ids_of(scene, collect(scene, {}, filter)), (std::vector<std::int64_t>{2, 5}));
    // Showing hidden nodes brings back id 3, while the world row stays out although it has text.
    filter.show_hidden = true;
    EXPECT_EQ(ids_of(scene, collect(scene, {}, filter)), (std::vector<std::int64_t>{2, 3, 5}));
    // Three counted (2, 3 and the untagged 4): 5 lies past the limit.
    filter.draw_limit = 3;
    // The limit counts nodes, not labels. If it counted labels, id 5 would be the third and would
    // still fit.
    EXPECT_EQ(ids_of(scene, collect(scene, {}, filter)), (std::vector<std::int64_t>{2, 3}));
}

TEST(TagLabels, LinksAreLabelledAtTheirMiddleOrTheirAEnd) {
    NodePtr a = make_node(1, 0, Vec3(1, 1, 0));
    NodePtr b = make_node(2, 0, Vec3(4, 2, 0));
    NodePtr whole = make_node(10, 1, Vec3::Zero(), NODE_TYPE_LINK);
    whole->text = "edge";
    // The link runs from node 1 to node 2, so its label belongs at the middle of (1,1,0) and
    // (4,2,0), which is (2.5, 1.5, 0).
    whole->extras.set("child_id", ExtraValue(std::int64_t{2}));
    NodePtr dangling = make_node(11, 1, Vec3::Zero(), NODE_TYPE_LINK);
    dangling->text = "loose";
    // No node has id 99. With no far end to average with, the label falls back to the A end.
    dangling->extras.set("child_id", ExtraValue(std::int64_t{99}));
    Scene scene = scene_of({a, b, whole, dangling});
    // These are rows in the node list, not the link ids 10 and 11.
    const std::vector<std::size_t> link_rows{2, 3};

    const TagCollection tags = collect(scene, link_rows, {.show_tags = true});
    ASSERT_EQ(ids_of(scene, tags), (std::vector<std::int64_t>{10, 11}));
    // Positions are packed four values to a tag, and the first three are the point. A stride of 3
    // would read the second tag from the wrong place.
    const auto position = [&](std::size_t i) { return Vec3(tags.positions.data() + 4 * i); };
    EXPECT_TRUE(position(0).isApprox(Vec3(2.5, 1.5, 0)));
    // A link sits where its A end is.
    EXPECT_TRUE(position(1).isApprox(*scene.world_pos(11)));
    // Pins the expected point down in plain numbers; the check above compares two computed results
    // with each other.
    EXPECT_TRUE(scene.world_pos(11)->isApprox(Vec3(1, 1, 0)));
}

TEST(TagLabels, ColoursComeFromTheNodesOnlyInNodeColourMode) {
    NodePtr world = make_node(1, 0, Vec3::Zero(), NODE_TYPE_WORLD);
    NodePtr node = tagged(2, "red");
    node->color_r = 300;  // files may hold anything; labels take bytes
    node->color_g = 10;
    node->color_b = 20;
    Scene scene = scene_of({world, node});

    // An empty colour means the tag has none of its own, which is the case until the world row
    // selects node colours. The red value of 300 is then clamped to 255.
    EXPECT_EQ(collect(scene, {}, {.show_tags = true}).colours.front(), std::nullopt);
    world->tag_color_mode = TAG_COLOR_MODE_NODE;
    EXPECT_EQ(collect(scene, {}, {.show_tags = true}).colours.front(), (Rgb{255, 10, 20}));
}

TEST(TagLabels, ProjectionKeepsWhatLiesInsideTheViewVolume) {
    // With an identity matrix the view volume is the cube [-1, 1]³ and w is 1.
    Scene scene = scene_of({tagged(1, "centre", Vec3(0, 0, 0)), tagged(2, "corner", Vec3(-1, 1, 0)),
                            tagged(3, "right", Vec3(0.5, -0.5, 0.9)),
                            tagged(4, "beyond far", Vec3(0, 0, 1.5)),
                            tagged(5, "off side", Vec3(1.2, 0, 0))});
    const TagCollection tags = collect(scene, {}, {.show_tags = true});
    // The viewport is left, top, width and height, and y grows downwards. The centre lands at x =
    // 10 + 0.5 × 200 = 110 and y = 20 + 0.5 × 100 = 70; (0.5, -0.5) lands at 10 + 0.75 × 200 = 160
    // and 20 + 0.75 × 100 = 95. The corner at (-1, 1) shows that points on the boundary are kept.
    const std::vector<TagLabel> labels = project_tags(tags, Mat4::Identity(), {10, 20, 200, 100});

    ASSERT_EQ(ids_of(scene, labels), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(labels[0].x, 110);
    EXPECT_EQ(labels[0].y, 70);
    EXPECT_EQ(labels[1].x, 10);
    EXPECT_EQ(labels[1].y, 20);
    EXPECT_EQ(labels[2].x, 160);
    EXPECT_EQ(labels[2].y, 95);

    // Behind the camera w is negative, whatever x/w and y/w come to.
    Mat4 flip = Mat4::Identity();
    // The node at the origin would still divide to (0, 0, 0), inside the volume, so the sign of w
    // itself has to be tested.
    flip(3, 3) = -1;
    EXPECT_TRUE(project_tags(tags, flip, {0, 0, 200, 100}).empty());
}

TEST(TagLabels, TheCapKeepsTheFirstUnpinnedAndEveryPinned) {
    NodeList nodes;
    for (std::int64_t id = 1; id <= 600; ++id) nodes.push_back(tagged(id, "n"));
    // Ten pinned among the last hundred.
    for (std::int64_t id = 505; id <= 595; id += 10) nodes[id - 1]->show_text = 1;
    // The list of pointers is copied, so the loop further down that clears the pins also reaches
    // this scene.
    Scene scene = scene_of(nodes);
    const TagCollection tags = collect(scene, {}, {.show_tags = true});
    const std::vector<TagLabel> labels = project_tags(tags, Mat4::Identity(), {0, 0, 100, 100});

    // The first 500 unpinned are ids 1 to 500; the pinned ones follow in scene order.
    std::vector<std::int64_t> expected;
    for (std::int64_t id = 1; id <= 500; ++id) expected.push_back(id);
    for (std::int64_t id = 505; id <= 595; id += 10) expected.push_back(id);
    // That makes 510 labels: pinned ones do not use up the cap. Of the 590 unpinned, the last 90
    // are dropped.
    EXPECT_EQ(ids_of(scene, labels), expected);

    // Without pins: the first 500; selected-only: all of them.
    for (const NodePtr& node : nodes) node->show_text = 0;
    const auto plain =
        project_tags(collect(scene, {}, {.show_tags = true}), Mat4::Identity(), {0, 0, 100, 100});
    // Fatal, because the next line reads the last label.
    ASSERT_EQ(plain.size(), TAG_LABEL_CAP);
    EXPECT_EQ(scene.nodes()[plain.back().row]->id, 500);
    std::unordered_set<std::int64_t> all;
    for (std::int64_t id = 1; id <= 600; ++id) all.insert(id);
    // All 600 nodes are selected and none is pinned, so a result above the cap shows that
    // selected-only lifts it.
    const TagFilter selected_only{.show_tags = true, .selected_only = true, .selected = &all};
    EXPECT_EQ(
        project_tags(collect(scene, {}, selected_only), Mat4::Identity(), {0, 0, 100, 100}).size(),
        600u);
}

TEST(TagLabels, FontSizeAndColourFromTheWorldRow) {
    // Without a world row there are no settings to read, so both functions must accept null and
    // return the defaults.
    EXPECT_EQ(tag_font_size(nullptr), TAG_DEFAULT_FONT_SIZE);
    EXPECT_EQ(uniform_tag_colour(nullptr), TAG_DEFAULT_TEXT_RGB);
    Node world{.type = NODE_TYPE_WORLD};
    // Pairs of stored and painted size: values are clamped to 6 to 36, negative ones included, and
    // 14 passes unchanged.
    for (const auto& [stored, painted] : {std::pair{2, 6}, {80, 36}, {14, 14}, {-5, 6}}) {
        world.tag_font_size = stored;
        EXPECT_EQ(tag_font_size(&world), painted) << stored;
    }
    world.tag_color_r = 10;
    world.tag_color_g = 999;
    world.tag_color_b = -3;
    // Each channel is clamped to 0 to 255 separately, so 999 becomes 255 and -3 becomes 0.
    EXPECT_EQ(uniform_tag_colour(&world), (Rgb{10, 255, 0}));
    EXPECT_FALSE(tags_take_node_colours(&world));
    world.tag_color_mode = TAG_COLOR_MODE_NODE;
    EXPECT_TRUE(tags_take_node_colours(&world));
}

TEST(LabelText, ALongTextShowsItsFirstCharactersWhole) {
    const std::string short_text(TAG_LABEL_MAX_CHARS, 'a');
    // A text of exactly the maximum length comes back without an ellipsis.
    EXPECT_EQ(label_text(short_text), short_text);
    EXPECT_EQ(label_text(""), "");
    // 300 two-byte characters fit; the 301st is cut with the rest.
    std::string accents;
    for (std::size_t i = 0; i < TAG_LABEL_MAX_CHARS; ++i) accents += "\u00e9";
    EXPECT_EQ(label_text(accents), accents);
    // The limit counts characters, not bytes: 600 bytes of accents are kept, and the ellipsis
    // replaces what follows.
    EXPECT_EQ(label_text(accents + "\u00e9tail"), accents + "\u2026");
    // A title of megabytes costs its first few hundred bytes.
    const std::string huge(50u << 20, 'x');
    EXPECT_EQ(label_text(huge), std::string(TAG_LABEL_MAX_CHARS, 'x') + "\u2026");
    // A four-byte character is never split.
    std::string emoji = std::string(TAG_LABEL_MAX_CHARS - 1, 'b') + "\U0001F600" + "tail";
    // The emoji is character 300 and starts at byte 300, after 299 single-byte letters. A cut
    // after 300 bytes would keep just the first of its four bytes and leave invalid UTF-8.
    EXPECT_EQ(label_text(emoji),
              std::string(TAG_LABEL_MAX_CHARS - 1, 'b') + "\U0001F600" + "\u2026");
}

}  // namespace
}  // namespace solvane
