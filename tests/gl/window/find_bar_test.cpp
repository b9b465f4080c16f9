// The Find bar: Ctrl+F, F3 and Shift+F3 free of other commands; matches over labels, tag links and
// text columns; Next and Previous selecting and framing each match in scene order, wrapping, with
// the count shown; the index rebuilt after the records change.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>

#include "core/editing/node_editing.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/edit_commands.h"
#include "gl/window/find_bar.h"
#include "support/bulk_scene.h"

namespace solvane {
namespace {

using namespace test;

// The bulk scene with a `note` column that only glyph 3 fills in.
std::string scene_with_note() {
    const std::string scene = bulk_scene();
    std::string out;
    std::size_t start = 0;
    for (std::size_t row = 0; start < scene.size(); ++row) {
        const std::size_t end = scene.find('\n', start);
        out += scene.substr(start, end - start) +
               (row == 0 ? ",note" : (row == 3 ? ",the ALPHAbet" : ",")) + "\n";
        start = end + 1;
    }
    return out;
}

class FindBarTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window.show();
        ASSERT_TRUE(open(write_scene("find.csv", scene_with_note())));
        const std::map<std::int64_t, std::string> tags = {
            {2, "Alpha Centauri"}, {4, "alpha grid"}, {7, "beta"}};
        for (const auto& [id, text] : tags)
            window.document().edit(
                {find_node(window.document().nodes(), id)}, [&](Node& n) { n.text = text; },
                EditKind::Text, "Tag");
    }
    FindBar& bar() const { return *window.units().find_bar; }
    QString count() const { return bar().count_label()->text(); }
    void step(const char* command, std::int64_t selected, const char* shown) {
        SCOPED_TRACE(std::string(command) + " to " + std::to_string(selected));
        action(command)->trigger();
        EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{selected}));
        EXPECT_EQ(count(), shown);
    }
};

TEST_F(FindBarTest, KeysAreItsOwn) {
    const struct {
        const char* action;
        const char* keys;
    } keys[] = {{"&Find…", "Ctrl+F"}, {"Find &Next", "F3"}, {"Find &Previous", "Shift+F3"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.keys);
        const QKeySequence sequence(k.keys);
        EXPECT_EQ(action(k.action)->shortcut(), sequence);
        int taken = 0;
        for (const QAction* a : window.findChildren<QAction*>())
            if (a->shortcuts().contains(sequence)) ++taken;
        for (const QShortcut* s : window.findChildren<QShortcut*>())
            if (s->key() == sequence) ++taken;
        EXPECT_EQ(taken, 1);
    }
    // The view has no binding of its own on these keys either.
    EXPECT_EQ(Viewport::key_binding_for(Qt::Key_F, Qt::ControlModifier), nullptr);
    EXPECT_EQ(Viewport::key_binding_for(Qt::Key_F3, Qt::NoModifier), nullptr);
    EXPECT_EQ(Viewport::key_binding_for(Qt::Key_F3, Qt::ShiftModifier), nullptr);

    window.viewport()->setFocus();
    action("&Find…")->trigger();
    EXPECT_EQ(window.focusWidget(), bar().field());  // the focus once the window is active
}

TEST_F(FindBarTest, NextAndPreviousSelectFrameAndCount) {
    bar().field()->setText("ALPHA");
    EXPECT_EQ(count(), "3 matches");  // a label twice and the note column once
    step("Find &Next", 2, "1 of 3");
    EXPECT_EQ(window.viewport()->camera_goal().target, (Point3{0, 0, 0}));
    step("Find &Next", 3, "2 of 3");
    step("Find &Next", 4, "3 of 3");
    EXPECT_EQ(window.viewport()->camera_goal().target, (Point3{-5, 0, 0}));
    step("Find &Next", 2, "1 of 3");  // wraps
    step("Find &Previous", 4, "3 of 3");
    step("Find &Previous", 3, "2 of 3");

    // From a node that is no match, Next goes on from its place in the scene.
    window.selection().select_one(7);
    step("Find &Previous", 4, "3 of 3");

    // Return in the field is Next.
    bar().field()->setText("centauri");
    bar().field()->setFocus();
    QTest::keyClick(bar().field(), Qt::Key_Return);
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(count(), "1 of 1");
}

TEST_F(FindBarTest, NoMatchSaysSo) {
    window.selection().select_one(7);
    bar().field()->setText("gamma");
    EXPECT_EQ(count(), "No matches");
    action("Find &Next")->trigger();
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{7}));
    EXPECT_EQ(status(), "No node matches \"gamma\".");
}

TEST_F(FindBarTest, SearchesTheRecordsAsTheyAreNow) {
    bar().field()->setText("beta");
    EXPECT_EQ(count(), "1 matches");
    ASSERT_TRUE(bar().index_built());
    window.document().edit(
        {find_node(window.document().nodes(), 4)}, [](Node& n) { n.translate_x += 1; },
        EditKind::Pose, "Move");
    EXPECT_TRUE(bar().index_built());  // moving nodes changes no text
    window.document().edit(
        {find_node(window.document().nodes(), 4)}, [](Node& n) { n.text = "Beta Pictoris"; },
        EditKind::Text, "Tag");
    EXPECT_FALSE(bar().index_built());  // dropped, built again on the next search
    step("Find &Next", 4, "1 of 2");
    step("Find &Next", 7, "2 of 2");
    window.units().edits->_undo();
    bar().field()->setText("beta ");
    bar().field()->setText("beta");
    EXPECT_EQ(count(), "1 matches");
}

}  // namespace
}  // namespace solvane
