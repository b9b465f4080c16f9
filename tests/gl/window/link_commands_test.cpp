// Link mode's two-click link creation, and opening node links without ever running a program:
// the desktop's handlers are replaced, so nothing is opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "core/editing/node_editing.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/edit_commands.h"
#include "gl/window/link_commands.h"
#include "support/bulk_scene.h"
#include "support/url_recorder.h"

namespace solvane {
namespace {

using namespace test;

// Runs the real window on the bulk scene, with the file confirmation answered by the fixture and
// opened URLs collected by the recorder, so a test can check both what was asked and what would
// have been opened.
class LinkCommandsTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        window.show();
        scene_file = write_scene("bulk.csv", bulk_scene());
        ASSERT_TRUE(open(scene_file));
        // Stands in for the confirmation question. It reads the answer member at the moment of the
        // call, so a test can change the reply between cases without installing it again.
        window.units().links->_confirm_open_file = [this](const QString& path) {
            asked.push_back(path);
            return answer;
        };
    }
    // Goes through the document's edit call, as a text edit of one node, instead of writing to the
    // node directly.
    void set_link(std::int64_t id, const std::string& link) {
        window.document().edit(
            {find_node(window.document().nodes(), id)}, [&](Node& n) { n.link = link; },
            EditKind::Text, "Link");
    }
    void key(Qt::Key k) {
        window.viewport()->setFocus();
        QTest::keyClick(window.viewport(), k);
    }
    // Tests compare this count with an earlier one, so links already in the bulk scene do not
    // matter.
    std::size_t links_in_scene() const {
        std::size_t count = 0;
        for (const NodePtr& node : window.document().nodes())
            if (node->type == NODE_TYPE_LINK) ++count;
        return count;
    }

    // Its folder is where the local file test puts its targets, since relative links resolve from
    // there.
    path scene_file;
    UrlRecorder urls;
    QStringList asked;
    bool answer = true;
};

// Follows one pending A-end through every way it can end: Escape, a completed pair and a click on
// empty space. The order matters, as each step starts from the mode and pick left by the previous
// one.
TEST_F(LinkCommandsTest, ThreeClicksWithEscapeBetweenMakeOneLink) {
    QPushButton* link = widget<QPushButton>("Link");
    QPushButton* size = widget<QPushButton>("Size");
    window.selection().select_one(2);
    size->click();
    ASSERT_TRUE(size->isChecked());
    link->click();  // arming Link disarms Size
    EXPECT_TRUE(link->isChecked());
    EXPECT_FALSE(size->isChecked());
    // Disarming Size must also clear the viewport's gizmo mode, not just the button's checked
    // state.
    EXPECT_FALSE(window.viewport()->settings().gizmo_mode.has_value());
    EXPECT_EQ(status(), "Link mode: click an A-end node, then a B-end node.");

    const std::size_t before = links_in_scene();
    // Emitting the viewport's signals names the node directly, so the test does not depend on
    // where nodes are drawn.
    emit window.viewport()->nodeClicked(4);
    EXPECT_EQ(status(), "Link: A-end = node 4. Click the B-end node.");
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{4}));
    key(Qt::Key_Escape);
    EXPECT_EQ(status(), "Link: pending pick cancelled.");
    EXPECT_FALSE(window.units().links->pending_a_end().has_value());

    // Escape dropped only the pick and left Link mode armed, so this click sets a fresh A-end. The
    // repeat click on 4 is refused and keeps 4 pending, which prevents a link from a node to
    // itself.
    emit window.viewport()->nodeClicked(4);
    emit window.viewport()->nodeClicked(4);
    EXPECT_EQ(status(),
              "Link: node 4 is already the A-end -- click a different node for the B-end.");
    emit window.viewport()->nodesSelected({3, 7});  // a band selects nothing in Link mode
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{4}));
    emit window.viewport()->nodeClicked(7);
    ASSERT_EQ(links_in_scene(), before + 1);
    // The new link becomes the selection, which is how the test finds it without knowing its id.
    const NodePtr made = window.selection().nodes().at(0);
    EXPECT_EQ(made->type, NODE_TYPE_LINK);
    EXPECT_EQ(made->parent_id, 4);
    EXPECT_EQ(made->branch_level, 1);
    EXPECT_EQ(made->geometry, GEO_LINE);
    // The A-end is stored as the link's parent, while the B-end is kept in the extras under
    // child_id.
    EXPECT_EQ(made->extras.find("child_id")->as_id(), std::optional<std::int64_t>(7));
    EXPECT_EQ(status(), QString("Link created (node %1): 4 -> 7. Click another A-end, or toggle "
                                "Link mode off.")
                            .arg(made->id)
                            .toStdString());
    EXPECT_TRUE(window.units().links->active());  // armed for the next pair

    EXPECT_EQ(window.document().undo_text(), "Undo Create Link");
    window.units().edits->_undo();
    EXPECT_EQ(links_in_scene(), before);

    emit window.viewport()->nodeClicked(2);
    // An empty selection drops the pending pick, unlike the band of 3 and 7 above, which was
    // ignored and left 4 pending.
    emit window.viewport()->nodesSelected({});  // a click on empty space
    EXPECT_EQ(status(), "Link: pending pick cancelled.");
    size->click();  // arming Size leaves Link mode
    EXPECT_FALSE(link->isChecked());
    EXPECT_FALSE(window.units().links->active());
    // With Link mode off, the same signal selects the node again and starts no pick.
    emit window.viewport()->nodeClicked(3);
    EXPECT_EQ(selected_ids(), (std::vector<std::int64_t>{3}));
}

TEST_F(LinkCommandsTest, WebLinksOpenAsUrls) {
    const struct {
        const char* link;
        const char* url;
    } cases[] = {{"  https://example.org/a  ", "https://example.org/a"},
                 {"http://example.org", "http://example.org"},
                 {"ftp://files.example.org/x", "ftp://files.example.org/x"},
                 {"www.example.org/page", "https://www.example.org/page"}};
    window.activateWindow();
    QApplication::setActiveWindow(&window);             // no window manager under Xvfb
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));  // window shortcuts need an active window
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        set_link(2, c.link);
        // The U key acts on the selected node, so node 2 must be selected after its link is set.
        window.selection().select_one(2);
        key(Qt::Key_U);
        ASSERT_FALSE(urls.opened().isEmpty());
        EXPECT_EQ(urls.opened().back(), QUrl(c.url));
        EXPECT_EQ(status(), "Opening: " + QString(c.link).trimmed().toStdString());
    }
    // The confirmation is for local files; none of the four web links may trigger it.
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(LinkCommandsTest, LocalFilesOpenOnlyAfterConfirmationAndProgramsNever) {
    const path folder = scene_file.parent_path();
    dir.write("notes.txt", "notes");
    dir.write("run.sh", "#!/bin/sh\n");
    // The execute bit is what marks run.sh as a program here. app.desktop gets no such bit from
    // this test and must be refused all the same.
    std::filesystem::permissions(folder / "run.sh", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    dir.write("app.desktop", "[Desktop Entry]\n");
    const QString notes = QString::fromStdString((folder / "notes.txt").string());
    const struct {
        const char* name;
        std::string link;
        // The refused links carry a yes, so their refusal cannot be put down to the user
        // declining; only the "declined" case answers no.
        bool answer;
        bool opens;
        std::string message;
    } cases[] = {
        {"no link", "  ", true, false, "Node has no link."},
        {"relative path after yes", "notes.txt", true, true, "Opening: notes.txt"},
        {"declined", "notes.txt", false, false, "Link not opened."},
        {"executable", "run.sh", true, false,
         "Link not opened: " + (folder / "run.sh").string() + " is a program or launcher."},
        {"desktop entry", "app.desktop", true, false,
         "Link not opened: " + (folder / "app.desktop").string() + " is a program or launcher."},
        {"missing", "gone.pdf", true, false,
         "Link not opened: no such file " + (folder / "gone.pdf").string()},
        {"network share", "//server/share/doc.pdf", true, false,
         "Link not opened: network locations and other schemes are not opened from a scene "
         "(//server/share/doc.pdf)."},
        {"smb", "smb://server/share", true, false,
         "Link not opened: network locations and other schemes are not opened from a scene "
         "(smb://server/share)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set_link(3, c.link);
        answer = c.answer;
        asked.clear();
        // The recorder keeps its list across cases, so each one is judged by growth: one more URL
        // if it opens, none otherwise.
        const auto opened_before = urls.opened().size();
        // The signal carries the node id, so this route works without selecting node 3 first.
        emit window.viewport()->nodeLinkActivated(3);  // Alt+click
        EXPECT_EQ(urls.opened().size(), opened_before + (c.opens ? 1 : 0));
        if (c.opens) {
            EXPECT_EQ(urls.opened().back(), QUrl::fromLocalFile(notes));
        }
        if (c.link == "notes.txt") {
            // The question must show the full path resolved from the relative link, and must be
            // asked exactly once, also when the answer is no.
            EXPECT_EQ(asked, QStringList{notes});
        }
        EXPECT_EQ(status(), c.message);
    }
}

}  // namespace
}  // namespace solvane
