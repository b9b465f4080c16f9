// File > Import Data… through the real window: the dialog's preview and roles, the imported scene
// replacing or joining the open one, Cancel, and a bad file's message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

#include "gl/dialogs/import_data_dialog.h"
#include "gl/window/edit_commands.h"
#include "gl/window/import_data_command.h"
#include "support/window_fixture.h"

namespace solvane::test {
namespace {

// Row 1 has an empty parent and becomes the root. The other three rows name an earlier row each,
// which gives the 4 nodes and 3 edges of the status text. The rows left and right share a parent,
// so the layout has siblings to separate.
const std::string TABLE =
    "id,parent,name,score\n"
    "1,,root,10\n"
    "2,1,left,20\n"
    "3,1,right,30\n"
    "4,2,leaf,40\n";

// A triangle: a tree over three nodes holds two edges, so the third is left over for a Link. Only
// node a has a weight, so the import also has to cope with nodes that lack an attribute.
const std::string GRAPHML = R"(<?xml version="1.0" encoding="UTF-8"?>
<graphml xmlns="http://graphml.graphdrawing.org/xmlns">
  <key id="d0" for="node" attr.name="label" attr.type="string"/>
  <key id="d1" for="node" attr.name="weight" attr.type="double"/>
  <graph id="G" edgedefault="undirected">
    <node id="a"><data key="d0">Alpha</data><data key="d1">1.5</data></node>
    <node id="b"><data key="d0">Beta</data></node>
    <node id="c"><data key="d0">Gamma</data></node>
    <edge source="a" target="b"/>
    <edge source="b" target="c"/>
    <edge source="c" target="a"/>
  </graph>
</graphml>
)";

// Imports run in two ways here. _import_data() passes its dialog to the test's callback, which
// fills it in and presses a button; _run_import() takes finished options and needs no dialog. Both
// are done when they return, so the tests read the document and the status straight afterwards.
class ImportDataTest : public WindowTest {
  protected:
    // The tests ask for type 5, the glyphs, and type 7, the links. The World row has neither type
    // and stays out of both counts.
    std::size_t count_of_type(std::int64_t type) const {
        const NodeList& nodes = *window.document().shared_nodes();
        return static_cast<std::size_t>(std::count_if(
            nodes.begin(), nodes.end(), [type](const NodePtr& n) { return n->type == type; }));
    }
    // Node text by the input's key (`source_id`).
    std::map<std::string, const Node*> by_text() const {
        // Nodes without text, such as the World row, are skipped. Of two nodes with the same text
        // only the later one would remain, so the inputs use distinct names. The document owns the
        // nodes; the map just points at them.
        std::map<std::string, const Node*> found;
        for (const NodePtr& node : *window.document().shared_nodes())
            if (!node->text.empty()) found[node->text] = node.get();
        return found;
    }
    ImportDataCommand& command() const { return *window.units().import_data; }
    // A missing button is recorded with ADD_FAILURE and returned as null, since gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    static QPushButton* import_button(ImportDataDialog& dialog) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == "Import") return button;
        ADD_FAILURE() << "no Import button";
        return nullptr;
    }
};

TEST_F(ImportDataTest, TableThroughTheDialogShowsItsRowsAndOpensAsTheScene) {
    const path table = dir.write("people.csv", TABLE);
    ASSERT_TRUE(open(write_scene()));
    // The callback fills these in and the checks follow after it. Their starting values would fail
    // those checks, so a callback that never ran cannot pass.
    int preview_rows = -1;
    QStringList preview_header;
    bool enabled = false;
    command()._import_data([&](ImportDataDialog& dialog) {
        dialog.set_input(QString::fromStdString(table.string()));
        const QTableWidget* preview = dialog.preview();
        preview_rows = preview->rowCount();
        for (int c = 0; c < preview->columnCount(); ++c)
            preview_header << preview->horizontalHeaderItem(c)->text();
        // Nothing in the callback sets the roles: the dialog has matched the columns id, parent
        // and name to them by itself.
        const ImportOptions options = dialog.options();
        EXPECT_EQ(options.roles.id, "id");
        EXPECT_EQ(options.roles.parent, "parent");
        EXPECT_EQ(options.roles.label, "name");
        // Read before the click, so that it tells whether setting the input was enough to enable
        // the button.
        enabled = import_button(dialog)->isEnabled();
        import_button(dialog)->click();
    });
    EXPECT_TRUE(enabled);
    EXPECT_EQ(preview_rows, 4);
    EXPECT_EQ(preview_header, (QStringList{"id", "parent", "name", "score"}));

    // The World row and one glyph per row, the old scene gone and no file behind the new one.
    EXPECT_EQ(window.document().shared_nodes()->size(), 5u);
    EXPECT_EQ(count_of_type(5), 4u);
    EXPECT_FALSE(window.document().file().path.has_value());
    EXPECT_EQ(window.document().file().source, "people.csv");
    EXPECT_NE(widget<QLabel>("File: people.csv"), nullptr);
    // rfind() with position 0 can match only at the very start, so this checks a prefix and leaves
    // open what follows the file name.
    EXPECT_EQ(status().rfind("Imported 4 nodes, 3 edges (table) from people.csv", 0), 0u)
        << status();
    const auto nodes = by_text();
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes.at("leaf")->parent_id, nodes.at("left")->id);
    EXPECT_EQ(nodes.at("left")->parent_id, nodes.at("root")->id);
    // Laid out: siblings apart.
    const Node& left = *nodes.at("left");
    const Node& right = *nodes.at("right");
    // The tuples differ as soon as one coordinate does, so the test does not depend on the
    // direction in which siblings are spread.
    EXPECT_NE(std::tie(left.translate_x, left.translate_y, left.translate_z),
              std::tie(right.translate_x, right.translate_y, right.translate_z));
}

TEST_F(ImportDataTest, AForcedFormatWithoutLayoutLeavesEveryNodeAtItsParentsCentre) {
    // A Newick tree under a name that says nothing of its format.
    const path tree = dir.write("clade.txt", "((ape:1,bat:2)mammals:0.5,cod:3)life;\n");
    int preview_rows = -1;
    command()._import_data([&](ImportDataDialog& dialog) {
        dialog.set_input(QString::fromStdString(tree.string()));
        dialog.set_format(ImportFormat::Newick);
        dialog.set_layout_choice(ImportLayout::None);
        // Read after the format is forced, so the five rows come from the Newick reading, one for
        // each node of the tree.
        preview_rows = dialog.preview()->rowCount();
        EXPECT_EQ(dialog.problem(), QString());
        import_button(dialog)->click();
    });
    EXPECT_EQ(preview_rows, 5);
    EXPECT_EQ(count_of_type(5), 5u);
    // The World row is checked along with the five glyphs.
    for (const NodePtr& node : *window.document().shared_nodes()) {
        SCOPED_TRACE(node->text);
        EXPECT_EQ(std::tie(node->translate_x, node->translate_y, node->translate_z),
                  std::make_tuple(0.0, 0.0, 0.0));
    }
    const auto nodes = by_text();
    ASSERT_EQ(nodes.count("ape"), 1u);
    EXPECT_EQ(nodes.at("ape")->parent_id, nodes.at("mammals")->id);
    EXPECT_EQ(status().rfind("Imported 5 nodes, 4 edges (newick) from clade.txt", 0), 0u)
        << status();
}

// Only the input is set and no dialog is used, so the format has to be found from the file itself.
TEST_F(ImportDataTest, GraphMlBecomesATreeWithALinkForTheEdgeLeftOver) {
    const path graph = dir.write("triangle.graphml", GRAPHML);
    ImportOptions options;
    options.input = graph;
    ASSERT_TRUE(command()._run_import(options, false));
    EXPECT_EQ(count_of_type(5), 3u);
    EXPECT_EQ(count_of_type(7), 1u);  // three edges: two in the tree, one Link
    const auto nodes = by_text();
    // A map holds a key at most once, so the sum is 3 only if every label is present.
    EXPECT_EQ(nodes.count("Alpha") + nodes.count("Beta") + nodes.count("Gamma"), 3u);
    EXPECT_EQ(status().rfind("Imported 3 nodes, 3 edges (graphml) from triangle.graphml", 0), 0u)
        << status();
}

TEST_F(ImportDataTest, ShiftOnImportMergesIntoTheOpenScene) {
    const path table = dir.write("people.csv", TABLE);
    ASSERT_TRUE(open(write_scene()));
    // A copy taken before the import, to show afterwards that the merge left the scene's own file
    // in place.
    const path scene = *window.document().file().path;
    command()._import_data([&](ImportDataDialog& dialog) {
        dialog.set_input(QString::fromStdString(table.string()));
        // QPushButton::click() cannot carry a modifier key, so the Shift has to come with a
        // simulated mouse click.
        QTest::mouseClick(import_button(dialog), Qt::LeftButton, Qt::ShiftModifier);
    });
    // The four glyphs join the scene's four rows; its World row is not brought in.
    EXPECT_EQ(window.document().shared_nodes()->size(), 8u);
    EXPECT_EQ(window.document().file().path, scene);
    EXPECT_EQ(selected_ids().size(), 4u);
    EXPECT_EQ(status(), "Merged 4 node(s) imported from people.csv — 8 nodes total");
    // One undo removes all four nodes together.
    window.units().edits->_undo();
    EXPECT_EQ(window.document().shared_nodes()->size(), 4u);
}

TEST_F(ImportDataTest, CancelKeepsTheOpenScene) {
    // Large enough that the import is still running when Cancel is pressed.
    std::string big = "id,parent\n";
    // Row n hangs below row n / 2, which makes a binary tree: 2 and 3 are below 1, 4 and 5 below
    // 2. Row 1 has an empty parent and is the root.
    for (int row = 1; row <= 200'000; ++row)
        big += std::to_string(row) + "," + (row == 1 ? "" : std::to_string(row / 2)) + "\n";
    const path table = dir.write("big.csv", big);
    ASSERT_TRUE(open(write_scene()));
    const path scene = *window.document().file().path;

    // Without a delay the progress dialog can appear at once; with one, the import might end
    // before there was anything to cancel.
    command().set_progress_delay(std::chrono::milliseconds(0));
    bool cancelled = false;
    QTimer press;
    press.setInterval(5);
    // _run_import() does not return until the import ends, so the cancel must come from a timer
    // that fires while it waits. Every 5 ms this looks for a visible progress dialog among the
    // top-level windows, and the flag makes it press just once.
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(top);
                progress != nullptr && progress->isVisible() && !cancelled) {
                cancelled = true;
                progress->cancel();
            }
    });
    press.start();
    ImportOptions options;
    options.input = table;
    EXPECT_FALSE(command()._run_import(options, false));
    // Tells a real cancel from an import that failed by itself, which would return false as well.
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(window.document().shared_nodes()->size(), 4u);
    EXPECT_EQ(window.document().file().path, scene);
    EXPECT_EQ(status(), "Import of big.csv cancelled; the scene is unchanged.");
}

TEST_F(ImportDataTest, BadFilesSayWhyInTheDialogAndTheStatusBar) {
    // The quote opened in the file's third line has no partner, so the field runs on to the end of
    // the file. The message names the line where the field began.
    const path bad = dir.write("broken.csv", "id,name\n1,a\n2,\"b\n3,c\n");
    ASSERT_TRUE(open(write_scene()));
    QString problem;
    bool enabled = true;
    command()._import_data([&](ImportDataDialog& dialog) {
        dialog.set_input(QString::fromStdString(bad.string()));
        problem = dialog.problem();
        enabled = import_button(dialog)->isEnabled();
        // The Import button is disabled for this file, so the callback closes the dialog by
        // rejecting it.
        dialog.reject();
    });
    const std::string message = "broken.csv line 3: a quoted field is never closed";
    EXPECT_EQ(problem.toStdString(), message);
    EXPECT_FALSE(enabled);

    struct Case {
        const char* name;
        path input;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"unterminated quote", bad, "Import failed: " + message},
        {"missing file", dir / "gone.csv",
         "Import failed: Cannot read '" + (dir / "gone.csv").string() + "': it does not exist"},
    };
    // Run without the dialog, the same problem has to reach the status bar, and after each failure
    // the open scene must still have its four nodes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportOptions options;
        options.input = c.input;
        EXPECT_FALSE(command()._run_import(options, false));
        EXPECT_EQ(status(), c.message);
        EXPECT_EQ(window.document().shared_nodes()->size(), 4u);
    }
}

}  // namespace
}  // namespace solvane::test
