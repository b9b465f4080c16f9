// A user's own columns (those the record has no field for) through the real window: whatever
// the window does to the scene, Save and Save Selection write them back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "core/editing/node_editing.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/window/edit_commands.h"
#include "gl/window/file_commands.h"
#include "gl/window/selection_save_command.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using test::path;

// The test scene with three columns of the user's: text, whole numbers and a kind with commas.
const std::string OWN_SCENE =
    std::string(test::HEADER).substr(0, std::string(test::HEADER).size() - 1) +
    ",path,bytes,kind\n"
    "1,0,0,0,0,0,0,1,1,1,20,20,30,255,3,0,0,0,0,0,0,0,/,0,root\n"
    "2,5,0,0,0,0,0,1,1,1,255,0,0,255,3,0,0,0,0,0,0,0,/usr/a.txt,1024,\"file, text\"\n"
    "3,5,2,1,5,0,0,1,1,1,0,255,0,255,7,0,0,0,0,0,0,0,/usr/b.bin,-7,binary\n"
    "4,5,0,0,-5,0,0,1,1,1,0,0,255,255,1,0,0,0,0,0,0,0,\"/usr/c,d\",123456789012,\n";

const std::string OTHER_SCENE =
    std::string(test::HEADER).substr(0, std::string(test::HEADER).size() - 1) +
    ",owner,share\n"
    "1,5,0,0,9,0,0,1,1,1,1,2,3,255,3,0,0,0,0,0,0,0,ann,0.25\n";

class OwnColumnsTest : public test::WindowTest {
  protected:
    // Each node's value of one of the user's columns, by id, as the saved file reads back.
    static std::map<std::int64_t, ExtraValue> column(const NodeList& nodes, const char* name) {
        std::map<std::int64_t, ExtraValue> values;
        for (const NodePtr& node : nodes) {
            const std::optional<ExtraValue> value = node->extras.find(name);
            values[node->id] = value ? *value : ExtraValue();
        }
        return values;
    }
};

TEST_F(OwnColumnsTest, EditsUndoMergePasteAndSaveKeepTheUsersColumns) {
    ASSERT_TRUE(open(dir.write("own_node.csv", OWN_SCENE)));
    const NodeList loaded = clone_nodes(*window.document().shared_nodes());

    // An edit and its undo leave them as read.
    window.document().edit(
        {find_node(window.document().nodes(), 3)}, [](Node& n) { n.translate_x = 50; },
        EditKind::Placement, "Move");
    window.units().edits->_undo();
    for (std::size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ((*window.document().shared_nodes())[i]->extras, loaded[i]->extras)
            << loaded[i]->id;

    // A pasted copy carries its original's; a merged file's nodes carry their own file's.
    window.selection().select(std::vector<std::int64_t>{4});
    window.units().edits->_copy_selected();
    window.units().edits->_paste_clipboard();
    ASSERT_EQ(window.document().shared_nodes()->size(), 5u);
    const std::int64_t pasted = window.document().shared_nodes()->back()->id;
    ASSERT_TRUE(merge(dir.write("other_node.csv", OTHER_SCENE)));
    const std::int64_t merged = window.document().shared_nodes()->back()->id;
    ASSERT_NE(merged, pasted);

    ASSERT_TRUE(window.units().files->_save_csv_as_path(
        QString::fromStdString((dir / "saved_node.csv").string())));
    ASSERT_TRUE(window.document().file().path);
    const NodeList back = load_node_csv(*window.document().file().path);
    ASSERT_EQ(back.size(), 6u);

    const auto paths = column(back, "path");
    EXPECT_EQ(paths.at(2), ExtraValue("/usr/a.txt"));
    EXPECT_EQ(paths.at(4), ExtraValue("/usr/c,d"));
    EXPECT_EQ(paths.at(pasted), ExtraValue("/usr/c,d"));
    EXPECT_TRUE(paths.at(merged).is_missing());
    // The merged node has no "bytes": its empty cell makes the column read back as reals.
    const auto bytes = column(back, "bytes");
    EXPECT_EQ(bytes.at(3).as_number(), -7.0);
    EXPECT_EQ(bytes.at(4).as_number(), 123456789012.0);
    EXPECT_EQ(bytes.at(pasted).as_number(), 123456789012.0);
    EXPECT_TRUE(std::isnan(*bytes.at(merged).as_number()));
    const auto kinds = column(back, "kind");
    EXPECT_EQ(kinds.at(2), ExtraValue("file, text"));
    EXPECT_TRUE(kinds.at(4).is_missing());
    EXPECT_EQ(column(back, "owner").at(merged), ExtraValue("ann"));
    EXPECT_TRUE(column(back, "owner").at(2).is_missing());
    EXPECT_EQ(column(back, "share").at(merged), ExtraValue(0.25));

    // Reopened and saved again: byte for byte the same file.
    const path first = *window.document().file().path;
    ASSERT_TRUE(open(first));
    ASSERT_TRUE(window.units().files->_save_csv_as_path(
        QString::fromStdString((dir / "again_node.csv").string())));
    EXPECT_EQ(test::read_file(*window.document().file().path), test::read_file(first));
}

TEST_F(OwnColumnsTest, SaveSelectionWritesTheUsersColumns) {
    ASSERT_TRUE(open(dir.write("own_node.csv", OWN_SCENE)));
    window.selection().select(std::vector<std::int64_t>{3});
    ASSERT_TRUE(window.units().selection_save->_save_selection_to(dir / "part_node.csv",
                                                                  ExportOptions{}, false));
    const NodeList part = load_node_csv(dir / "part_node.csv");
    ASSERT_EQ(part.size(), 2u);  // the World row and glyph 3
    EXPECT_EQ(column(part, "path").at(3), ExtraValue("/usr/b.bin"));
    EXPECT_EQ(column(part, "kind").at(3), ExtraValue("binary"));
    EXPECT_EQ(column(part, "bytes").at(3), ExtraValue(std::int64_t{-7}));
}

}  // namespace
}  // namespace solvane
