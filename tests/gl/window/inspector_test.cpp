// The "Selected Node" inspector of the real window: fills from the selection, edits of one and
// of several nodes, and the repaint each edit asks for.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/records/color_palette.h"
#include "core/spatial/scene.h"
#include "core/spatial/topology.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "gl/window/file_commands.h"
#include "gl/window/inspector_fields.h"
#include "gl/window/inspector_panel.h"
#include "gl/window/main_window.h"
#include "gl/window/node_table.h"
#include "gl/window/scatter_hint.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

// A World row, three root glyphs at x = 0, 10, 20 with different y and scales, and a child of
// node 2 at x = 500 (placed by node 2's topology, "None" at first).
constexpr const char* SCENE =
    "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,scale_x,scale_y,scale_z,"
    "color_r,color_g,color_b,color_a,geometry,topo,rotate_x,rotate_y,rotate_z,hide\n"
    "1,0,0,0,0,0,0,1,1,1,20,20,31,255,3,0,0,0,0,0\n"
    "2,5,0,0,0,1,0,1,1,1,255,0,0,255,3,0,0,0,0,0\n"
    "3,5,0,0,10,2,0,2,3,4,0,255,0,255,3,0,0,0,0,0\n"
    "4,5,0,0,20,3,0,1,1,1,0,0,255,255,3,0,0,0,0,0\n"
    "5,5,2,1,500,0,0,1,1,1,9,9,9,255,3,0,0,0,0,0\n";

// The node keeps its colour as 64-bit integers, which braces would not narrow to int without the
// casts. Alpha is left out, because palettes are compared by RGB only.
Rgb rgb_of(const Node& node) {
    return {static_cast<int>(node.color_r), static_cast<int>(node.color_g),
            static_cast<int>(node.color_b)};
}

// Each test starts with SCENE loaded in a real window. node() reaches the stored fields, select()
// fills the inspector from them, and the widgets, found by object name, write their edits back. A
// field set through node() bypasses the document and tells the panel nothing, so the tests call
// select() after it.
class InspectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp() keeps the test body from running, so no test works on an
        // empty window.
        ASSERT_TRUE(
            window.units().files->_load_csv_path(QString::fromStdString(dir.write("s.csv", SCENE))))
            << status().toStdString();
        // Ascending ids, so that the lowest selected id is the primary node.
        window.node_table()->sortByColumn(0, Qt::AscendingOrder);
    }

    // Returns a reference into the document's own nodes, so that a test can both plant values and
    // read results. A reference cannot be null, hence the exception for an unknown id, which gtest
    // reports as a failure.
    Node& node(std::int64_t id) const {
        for (const NodePtr& n : *window.document().shared_nodes())
            if (n->id == id) return *n;
        throw std::runtime_error("no node " + std::to_string(id));
    }
    // Selecting nothing first makes the second call a real change even if the same ids were
    // selected before. Without it, the panel could keep showing old values after a test has
    // planted new ones.
    void select(const QSet<qint64>& ids) {
        window.node_table()->select_by_ids({});
        window.node_table()->select_by_ids(ids);
    }
    // The failure prints the object name that was not found, then null goes back to the caller:
    // EXPECT does not stop the test.
    template <class Widget>
    Widget* find(const char* name) const {
        Widget* widget = window.findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QDoubleSpinBox* box(const char* name) const { return find<QDoubleSpinBox>(name); }
    QString text_of(const char* label) const { return find<QLabel>(label)->text(); }
    QString status() const { return window.statusBar()->currentMessage(); }
    // Tells whether an edit made the view's scene recompute. The tests compare it before and after
    // an edit and do not rely on its actual number.
    std::uint64_t revision() const { return window.viewport()->scene().revision(); }

    // Members are built in the order they are declared and destroyed in reverse. The directory and
    // the picker therefore come before the window, which uses both.
    test::TempDir dir;
    // Answers the "Node Color" dialog; a test sets it before it opens one.
    CommandContext::ColorPicker pick_color = [](const QColor&, const QString&, bool) {
        ADD_FAILURE() << "a colour dialog opened that the test does not answer";
        return QColor();
    };
    // The lambda looks up pick_color each time a dialog is asked for, so a test can set its own
    // answer after the window exists. Passing pick_color itself would hand over the failing
    // default it holds at this point.
    MainWindow window{WindowSettings{
        .app_dir = dir / "app",
        .pick_color = [this](const QColor& initial, const QString& title, bool with_alpha) {
            return pick_color(initial, title, with_alpha);
        }}};
};

TEST_F(InspectorTest, GroupFollowsTheSelection) {
    auto* group = find<QGroupBox>("insp_group");
    EXPECT_EQ(group->title(), "Selected Node");
    EXPECT_FALSE(group->isEnabled());
    EXPECT_EQ(text_of("insp_id"), "—");

    // Two values that the boxes cannot show: 10.0004 needs more than their three decimals, and a
    // scale of 0.0 is below the minimum of 0.001.
    node(3).translate_x = 10.0004;
    node(3).scale_x = 0.0;
    select({3});
    EXPECT_TRUE(group->isEnabled());
    EXPECT_EQ(text_of("insp_id"), "3");
    EXPECT_EQ(text_of("insp_type"), "5");
    EXPECT_EQ(text_of("insp_parent"), "0");
    EXPECT_EQ(box("insp_pos_x")->value(), 10.0);
    EXPECT_EQ(box("insp_scale_x")->value(), 0.001);
    EXPECT_EQ(box("insp_scale_z")->value(), 4.0);
    // Filling rounds and clamps only what the boxes show.
    EXPECT_EQ(node(3).translate_x, 10.0004);
    EXPECT_EQ(node(3).scale_x, 0.0);

    // All three nodes have type 5 and parent 0, yet the labels say "(multiple)": what counts is
    // how many nodes are selected, not whether their values differ.
    select({2, 3, 4});
    EXPECT_EQ(group->title(), "Selection (3 nodes)");
    for (const char* label : {"insp_id", "insp_type", "insp_parent"})
        EXPECT_EQ(text_of(label), "(multiple)") << label;
    EXPECT_EQ(box("insp_pos_y")->value(), 1.0);  // the primary's values
    EXPECT_EQ(status(), "3 nodes selected.");

    select({});
    EXPECT_EQ(group->title(), "Selected Node");
    EXPECT_FALSE(group->isEnabled());
    EXPECT_EQ(box("insp_pos_y")->value(), 1.0);  // the boxes keep their last values
    EXPECT_EQ(status(), "No selection.");
}

TEST_F(InspectorTest, WorldRowIsShownWithTheBackgroundAsItsColour) {
    select({1});
    EXPECT_TRUE(find<QGroupBox>("insp_group")->isEnabled());
    EXPECT_EQ(text_of("insp_id"), "1");
    EXPECT_EQ(text_of("insp_type"), "0");
    auto* swatch = find<QPushButton>("insp_color");
    // The World row's colour columns are 20, 20, 31, which is 14, 14, 1F in hex.
    EXPECT_EQ(swatch->text(), "#14141F");
    EXPECT_EQ(swatch->styleSheet(),
              "background-color: rgba(20,20,31,255); border: 1px solid #666;");
    EXPECT_EQ(swatch->height(), 24);
}

TEST_F(InspectorTest, SeveralNodesMoveTogetherOnTheEditedAxisOnly) {
    select({2, 3, 4});
    QDoubleSpinBox* x = box("insp_pos_x");
    // Positions move by a difference. The box shows node 2, which goes from 0 to 5, so the others
    // gain 5 as well: 10 becomes 15 and 20 becomes 25.
    x->setValue(5.0);
    EXPECT_EQ((std::array{node(2).translate_x, node(3).translate_x, node(4).translate_x}),
              (std::array{5.0, 15.0, 25.0}));
    // The next difference is taken from the last value and not from the start: 7 - 5 = 2, so 15
    // becomes 17.
    x->setValue(7.0);
    EXPECT_EQ((std::array{node(2).translate_x, node(3).translate_x, node(4).translate_x}),
              (std::array{7.0, 17.0, 27.0}));
    // Typing applies every keystroke; the deltas add up to the typed value.
    x->selectAll();
    // The first key replaces the selected text with 1, a step of -6 from 7, and the second makes
    // it 12, a step of +11. Together that is +5, so node 4 goes from 27 to 32.
    QTest::keyClicks(x, "12");
    EXPECT_EQ((std::array{node(2).translate_x, node(3).translate_x, node(4).translate_x}),
              (std::array{12.0, 22.0, 32.0}));
    EXPECT_EQ((std::array{node(2).translate_y, node(3).translate_y, node(4).translate_y}),
              (std::array{1.0, 2.0, 3.0}));

    // The z rotations differ on purpose: if the edit of y wrote the shown node's whole triple to
    // both nodes, node 3 would end with 10 as well.
    node(2).rotate_z = 10.0;
    node(3).rotate_z = 20.0;
    select({2, 3});
    box("insp_rotate_y")->setValue(30.0);
    EXPECT_EQ((std::array{node(2).rotate_y, node(3).rotate_y}), (std::array{30.0, 30.0}));
    EXPECT_EQ((std::array{node(2).rotate_z, node(3).rotate_z}), (std::array{10.0, 20.0}));
}

// With a single node all three boxes are written back together, so an edit of y also stores what
// the x box shows. The planted scale of 0.0 becomes 0.001 this way although nobody touched x.
TEST_F(InspectorTest, OneNodeStoresTheWholeTripleAsShown) {
    node(3).scale_x = 0.0;
    node(3).translate_x = 0.12345;
    select({3});
    box("insp_scale_y")->setValue(5.0);
    EXPECT_EQ(node(3).scale_x, 0.001);  // the box's minimum
    EXPECT_EQ(node(3).scale_y, 5.0);
    box("insp_pos_z")->setValue(1.0);
    EXPECT_EQ(node(3).translate_x, 0.123);  // three decimals

    node(3).rotate_x = 400.0;  // grown under a rotate rate
    // Selecting again brings the planted rotation into the box before y is edited.
    select({3});
    box("insp_rotate_y")->setValue(15.0);
    // 400 is past the box's maximum. A wrapping Qt spin box that is set beyond its maximum goes to
    // its minimum, here -360, and the edit of y then stores that.
    EXPECT_EQ(node(3).rotate_x, -360.0);  // the wrapping box's reading
}

// Several nodes take the edited axis's absolute value; the other axes keep their differences,
// unless the lock ties all three.
TEST_F(InspectorTest, AbsoluteTriplesWriteTheEditedAxisOfEverySelectedNode) {
    struct Case {
        const char* name;
        const char* box;
        bool lock;
        double value;
        // Pointers to members let one loop check the scales and the rotate rates alike. They name
        // the triple that the case's box belongs to.
        std::array<double Node::*, 3> fields;
        std::array<double, 3> expected2;
        std::array<double, 3> expected3;
    };
    const std::array<double Node::*, 3> scale{&Node::scale_x, &Node::scale_y, &Node::scale_z};
    const std::array<double Node::*, 3> spin{&Node::rotate_rate_x, &Node::rotate_rate_y,
                                             &Node::rotate_rate_z};
    // Node 3 starts with scales 2, 3, 4. An unlocked x of 1.5 gives 1.5, 3, 4, while a locked y of
    // 2 gives 2, 2, 2 on both nodes.
    const Case cases[] = {
        {"scale x", "insp_scale_x", false, 1.5, scale, {1.5, 1, 1}, {1.5, 3, 4}},
        {"locked scale y", "insp_scale_y", true, 2.0, scale, {2, 2, 2}, {2, 2, 2}},
        {"rotate rate z", "insp_rotate_rate_z", false, 4.0, spin, {0, 0, 4}, {0, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes to the same two nodes, so their scales are reset, and this must come
        // before select() reads them into the boxes. Each case's value also has to differ from
        // what its box then shows, since setValue() with an unchanged value emits nothing. The
        // rotate rates need no reset, as only the last case edits them.
        node(2).scale_x = node(2).scale_y = node(2).scale_z = 1.0;
        node(3).scale_x = 2.0;
        node(3).scale_y = 3.0;
        node(3).scale_z = 4.0;
        find<QCheckBox>("insp_lock_scale")->setChecked(c.lock);
        select({2, 3});
        box(c.box)->setValue(c.value);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(node(2).*c.fields[axis], c.expected2[axis]) << axis;
            EXPECT_EQ(node(3).*c.fields[axis], c.expected3[axis]) << axis;
        }
    }
    EXPECT_TRUE(window.viewport()->is_animating());  // the rotate rate started the clock
}

TEST_F(InspectorTest, LockSetsTheViewsUniformScaleAndExplainsItInSizeMode) {
    auto* lock = find<QCheckBox>("insp_lock_scale");
    lock->setChecked(true);  // no selection needed
    EXPECT_TRUE(window.viewport()->settings().uniform_scale);

    select({2});
    // The button is found by its text. Size mode has to be on before the lock is toggled again,
    // because the status texts checked below are about size drags.
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == "Size") button->click();
    lock->setChecked(false);
    EXPECT_FALSE(window.viewport()->settings().uniform_scale);
    EXPECT_EQ(status(), "Size drags scale each axis on its own.");
    lock->setChecked(true);
    EXPECT_EQ(status(), "Size drags scale X/Y/Z together.");

    // Typing in a locked box sets the other two at every keystroke without disturbing the text.
    QDoubleSpinBox* y = box("insp_scale_y");
    y->selectAll();
    // The text passes through "2" and "2." on its way to "2.5". If the y box were rewritten after
    // a keystroke, the next character could land in the wrong place and the value would not be
    // 2.5.
    QTest::keyClicks(y, "2.5");
    EXPECT_EQ((std::array{node(2).scale_x, node(2).scale_y, node(2).scale_z}),
              (std::array{2.5, 2.5, 2.5}));
    EXPECT_EQ(box("insp_scale_z")->value(), 2.5);
}

TEST_F(InspectorTest, PaletteAndColorIndexResolveTheColour) {
    node(2).palette_id = PALETTE_RAINBOW;
    node(2).color_index = 100;
    // An alpha that no default would give by chance. The palette supplies only RGB, so 77 must
    // survive the change of palette.
    node(2).color_a = 77;
    select({2});
    auto* index = find<QSpinBox>("insp_color_index");
    EXPECT_EQ(index->maximum(), 127);
    EXPECT_EQ(index->value(), 100);

    // The combo's index is the palette id itself. The new palette has 20 colours, so the highest
    // index falls from 127 to 19, and the stored 100 wraps to 0, since 100 = 5 x 20, instead of
    // stopping at 19.
    find<QComboBox>("insp_palette")->setCurrentIndex(PALETTE_20);
    const Rgb first = resolve_palette_color(PALETTE_20, 0);
    EXPECT_EQ(node(2).palette_id, PALETTE_20);
    EXPECT_EQ(node(2).color_index, 0);  // 100 modulo 20
    EXPECT_EQ(rgb_of(node(2)), first);
    EXPECT_EQ(node(2).color_a, 77);
    EXPECT_EQ(index->maximum(), 19);
    EXPECT_EQ(index->value(), 0);
    // Each channel is padded with a zero to two hex digits, so that 5 reads 05, and the letters
    // are upper case. The expected colour is resolved from the palette and not written down here.
    EXPECT_EQ(find<QPushButton>("insp_color")->text(), QString("#%1%2%3")
                                                           .arg(first.r, 2, 16, QChar('0'))
                                                           .arg(first.g, 2, 16, QChar('0'))
                                                           .arg(first.b, 2, 16, QChar('0'))
                                                           .toUpper());

    index->setValue(19);
    EXPECT_EQ(node(2).color_index, 19);
    const Rgb last = resolve_palette_color(PALETTE_20, 19);
    EXPECT_EQ(rgb_of(node(2)), last);
}

TEST_F(InspectorTest, ColourDialogAppliesToAllOrNothingOnCancel) {
    QColor offered;
    // A default QColor is invalid, which is also what Qt's colour dialog returns when it is
    // cancelled.
    QColor answer;
    // Captures by reference, so the test can change the answer between two clicks without setting
    // a new picker.
    pick_color = [&](const QColor& initial, const QString&, bool) {
        offered = initial;
        return answer;
    };
    select({2, 3});
    auto* swatch = find<QPushButton>("insp_color");
    swatch->click();                             // cancelled
    EXPECT_EQ(offered, QColor(255, 0, 0, 255));  // the primary's colour
    // Node 3 is pure green in SCENE, so 255 here means that the cancelled dialog wrote nothing to
    // it.
    EXPECT_EQ(node(3).color_g, 255);

    answer = QColor(10, 20, 30, 40);
    swatch->click();
    for (std::int64_t id : {2, 3}) {
        const Node& n = node(id);
        EXPECT_EQ((std::array{n.color_r, n.color_g, n.color_b, n.color_a}),
                  (std::array<std::int64_t, 4>{10, 20, 30, 40}));
        EXPECT_EQ(n.palette_id, 0);
    }
    // 10, 20, 30 is 0A, 14, 1E in hex. The alpha of 40 is stored in the nodes but does not appear
    // in the swatch's text.
    EXPECT_EQ(swatch->text(), "#0A141E");
}

TEST_F(InspectorTest, AlwaysShowTextIsTriStateOverTheSelectionAndPinsAll) {
    node(2).show_text = 1;
    node(2).text = "two";
    select({2, 3});
    auto* pin = find<QCheckBox>("insp_show_text");
    // Node 2 is pinned and node 3 is not, so the box can show neither on nor off.
    EXPECT_EQ(pin->checkState(), Qt::PartiallyChecked);

    const auto before = revision();
    // A click on the mixed state pins everything. The box then stops being tri-state, so that
    // further clicks switch only between on and off and cannot bring the mixed state back.
    pin->click();
    EXPECT_EQ(pin->checkState(), Qt::Checked);
    EXPECT_FALSE(pin->isTristate());
    EXPECT_EQ((std::array{node(2).show_text, node(3).show_text}),
              (std::array<std::int64_t, 2>{1, 1}));
    // Only node 2 was given a text, so one of the two pinned nodes has nothing to show.
    EXPECT_EQ(status(),
              "Tag text pinned on for 2 node(s).  1 of them have no tag text to show yet.");
    EXPECT_GT(revision(), before);  // the view re-reads what is pinned

    pin->click();
    EXPECT_EQ((std::array{node(2).show_text, node(3).show_text}),
              (std::array<std::int64_t, 2>{0, 0}));
    EXPECT_EQ(status(), "Tag text unpinned for 2 node(s).");

    select({3});
    EXPECT_FALSE(pin->isTristate());
    EXPECT_EQ(pin->checkState(), Qt::Unchecked);
}

// Edits made elsewhere (a command, undo) show in the boxes when they touch the node the boxes
// show, and in the pin box when they change the look of any selected node; the box being typed
// in is left alone otherwise.
TEST_F(InspectorTest, EditsMadeElsewhereShowWhereTheyChangeWhatIsShown) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> edited;
        EditKind kind;
        std::function<void(Node&)> change;
        double pos_x;
        Qt::CheckState pin;
    };
    const Case cases[] = {
        {"the shown node moved",
         {2},
         EditKind::Pose,
         [](Node& n) { n.translate_x = 7.0; },
         7.0,
         Qt::Unchecked},
        {"another selected node moved",
         {3},
         EditKind::Pose,
         [](Node& n) { n.translate_x = 7.0; },
         0.0,
         Qt::Unchecked},
        {"another selected node pinned",
         {3},
         EditKind::Look,
         [](Node& n) { n.show_text = 1; },
         0.0,
         Qt::PartiallyChecked},
        {"every selected node pinned",
         {2, 3, 4},
         EditKind::Look,
         [](Node& n) { n.show_text = 1; },
         0.0,
         Qt::Checked},
        {"an unselected node pinned",
         {5},
         EditKind::Look,
         [](Node& n) { n.show_text = 1; },
         0.0,
         Qt::Unchecked},
    };
    auto* pin = find<QCheckBox>("insp_show_text");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind. The fields are written directly, so the
        // select() that follows is what brings them into the boxes, and the ASSERT confirms that
        // every case starts unpinned.
        for (const NodePtr& n : *window.document().shared_nodes()) n->show_text = 0;
        node(2).translate_x = 0.0;
        select({2, 3, 4});
        ASSERT_EQ(pin->checkState(), Qt::Unchecked);
        NodeList targets;
        for (std::int64_t id : c.edited)
            for (const NodePtr& n : *window.document().shared_nodes())
                if (n->id == id) targets.push_back(n);
        // The edit goes through the document, as a command's would, and that is how the panel
        // hears of it. A plain write through node() would leave the boxes as they were.
        ASSERT_TRUE(window.document().edit(targets, c.change, c.kind, "Edit Elsewhere"));
        EXPECT_EQ(box("insp_pos_x")->value(), c.pos_x);
        EXPECT_EQ(pin->checkState(), c.pin);
    }
}

TEST_F(InspectorTest, TopoScaleBoxSliderAndPresets) {
    select({2});
    auto* value = box("insp_topo_scale");
    auto* slider = find<QSlider>("insp_topo_slider");
    // Without keyboard tracking a Qt spin box reports a typed number once it is finished and not
    // at each key, so typing 0.005556 does not pass through 0 on its way.
    EXPECT_FALSE(value->keyboardTracking());

    find<QPushButton>("insp_topo_ortavo")->click();
    EXPECT_EQ(node(2).topo_scale, 1.0 / 180.0);  // exact, not the box's rounding
    EXPECT_EQ(value->text(), "0.005556");
    // The readings follow a logarithmic slider with 100 steps for each power of ten and 400 at
    // 1.0. log10(1/180) is about -2.2553, so the position is 400 - 225.53 = 174.47, shown as 174.
    EXPECT_EQ(slider->value(), 174);

    // The detour over 0.5 is needed because the box already shows 0.005556. Setting the same value
    // again would emit nothing, and the node would keep the exact 1/180.
    value->setValue(0.5);
    value->setValue(0.005556);
    EXPECT_EQ(node(2).topo_scale, 0.005556);

    slider->setValue(400);
    EXPECT_EQ(node(2).topo_scale, 1.0);
    EXPECT_EQ(value->value(), 1.0);

    // 150 is 250 steps below 400, so the scale is 10 to the power -2.5, about 0.0031623, which six
    // decimals cut to 0.003162.
    slider->setValue(150);
    EXPECT_EQ(node(2).topo_scale, 0.003162);  // the slider's value at the box's six decimals
    find<QPushButton>("insp_topo_one")->click();
    EXPECT_EQ(node(2).topo_scale, 1.0);
    EXPECT_EQ(slider->value(), 400);
}

// Changing node 2's topology to a plane places its child at x = 500 world units away.
TEST_F(InspectorTest, TopologyChangeHintsAtScatteredChildren) {
    struct Case {
        const char* name;
        double topo_scale;
        double child_x;
        bool hint;
    };
    // The hint takes both a distant child and a topo scale still at 1: the child at 500 brings
    // none at 0.5, and the child at 2 brings none at 1.
    const Case cases[] = {
        {"far children at 1:1", 1.0, 500.0, true},
        {"topo scale already lowered", 0.5, 500.0, false},
        {"children nearby", 1.0, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to no topology before select(), so that the combo shows None and choosing the plane
        // is a change. Setting a combo to the index it already has emits nothing.
        node(2).topo = TOPO_NONE;
        node(2).topo_scale = c.topo_scale;
        node(5).translate_x = c.child_x;
        select({2});
        // select() has just put the node's description in the status bar. Once that is cleared,
        // any text found below comes from the change of topology.
        window.statusBar()->clearMessage();
        find<QComboBox>("insp_topology")->setCurrentIndex(TOPO_PLANE);
        EXPECT_EQ(node(2).topo, TOPO_PLANE);
        if (!c.hint) {
            EXPECT_FALSE(status().contains("children are now"));
            continue;
        }
        // The ratio is asked from the scene after the change, so the test need not know the
        // plane's geometry. The ASSERT makes sure that the hint was really due, and the message
        // shows the ratio as a whole number.
        const PlacementRatio worst = window.document().scene()->worst_child_placement_ratio({2});
        ASSERT_GE(worst.ratio, SCATTER_HINT_RATIO);
        EXPECT_EQ(status(), QString("Node 2: children are now %1x its own radius away — lower its "
                                    "Topo Scale (try the Ortavo preset, 0.0056) to bring them "
                                    "back in.")
                                .arg(worst.ratio, 0, 'f', 0));
    }
}

TEST_F(InspectorTest, ComboEntriesCarryTheFieldValues) {
    auto* facet = find<QComboBox>("insp_facet");
    ASSERT_EQ(facet->count(), 6);
    EXPECT_EQ(facet->itemText(3), "3: -Y");
    EXPECT_EQ(find<QComboBox>("insp_topology")->itemText(TOPO_PLANE), "Plane (Grid)");
    EXPECT_EQ(find<QComboBox>("insp_palette")->count(), PALETTE_COUNT);
    auto* mode = find<QComboBox>("insp_rotation_mode");
    EXPECT_EQ(mode->itemText(1), "Heading/Tilt/Roll (Ortavo)");

    select({2, 3});
    // For both combos the index is the value to store: facet entry 4 becomes subspace 4, and
    // rotation entry 1 becomes the heading, tilt and roll mode. With two nodes selected, both
    // receive it.
    facet->setCurrentIndex(4);
    mode->setCurrentIndex(1);
    for (std::int64_t id : {2, 3}) {
        EXPECT_EQ(node(id).subspace, 4);
        EXPECT_EQ(node(id).rotation_mode, ROTATION_MODE_HEADING_TILT_ROLL);
    }
}

TEST_F(InspectorTest, GeometryEntriesCarryMeshIds) {
    auto* geometry = find<QComboBox>("insp_geometry");
    EXPECT_EQ(geometry->count(), GEO_COUNT - 1);  // no plain "Mesh (Imported)"
    EXPECT_EQ(window.units().inspector->_geo_combo_index(GEO_MESH, 4), -1);
    // What a mesh import adds: the pair (GEO_MESH, mesh id).
    geometry->addItem("teapot.obj");
    // The geometry and the mesh id are stored under two separate roles, and _geo_combo_index()
    // finds the entry by them. The entry's text plays no part in this.
    geometry->setItemData(geometry->count() - 1, qlonglong{GEO_MESH}, GEOMETRY_ROLE);
    geometry->setItemData(geometry->count() - 1, qlonglong{4}, MESH_ID_ROLE);
    const int mesh_entry = geometry->count() - 1;
    EXPECT_EQ(window.units().inspector->_geo_combo_index(GEO_MESH, 4), mesh_entry);
    // For a plain shape the mesh id does not matter: asked for a torus with mesh 4, the lookup
    // still finds the Torus entry.
    EXPECT_EQ(window.units().inspector->_geo_combo_index(GEO_TORUS, 4),
              geometry->findText("Torus"));

    select({2, 3});
    geometry->setCurrentIndex(mesh_entry);
    EXPECT_EQ((std::array{node(2).geometry, node(2).mesh_id, node(3).mesh_id}),
              (std::array<std::int64_t, 3>{GEO_MESH, 4, 4}));
    geometry->setCurrentIndex(geometry->findText("Torus"));
    EXPECT_EQ((std::array{node(3).geometry, node(3).mesh_id}),
              (std::array<std::int64_t, 2>{GEO_TORUS, 4}));  // a plain shape keeps the mesh id

    // Written directly to the node, so the right entry can only come from the stored pair when
    // select() fills the combo.
    node(4).geometry = GEO_MESH;
    node(4).mesh_id = 4;
    select({4});
    EXPECT_EQ(geometry->currentIndex(), mesh_entry);
}

// Edits refresh their rows of the table and recompute the transforms; tag text (the table's
// label) refreshes its row but recomputes nothing drawn.
TEST_F(InspectorTest, EditsRefreshTheirRowsAndAskForTheirRepaint) {
    select({3});
    // Created after select(), so that it records only what the edits cause.
    QSignalSpy changed(window.node_table()->table_model(), &QAbstractItemModel::dataChanged);
    // Taken from the same model that the spy watches, so its row numbers can be compared with
    // those in the signals.
    const int row = *window.node_table()->table_model()->row_of_id(3);
    const auto before = revision();

    box("insp_ratio")->setValue(0.5);
    EXPECT_EQ(node(3).ratio, 0.5);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), row);
    EXPECT_GT(revision(), before);

    // The spy is emptied and the revision read again, so the checks below cover the two text edits
    // alone.
    changed.clear();
    const auto after_ratio = revision();
    find<QLineEdit>("insp_text")->setText("three\tlines");
    find<QLineEdit>("insp_link")->setText("https://example.org");
    EXPECT_EQ(node(3).text, "three\tlines");
    EXPECT_EQ(node(3).link, "https://example.org");
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), row);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), row);
    EXPECT_EQ(revision(), after_ratio);

    select({2, 3, 4});
    changed.clear();
    box("insp_texture")->setValue(7.0);
    EXPECT_EQ((std::array{node(2).texture_id, node(3).texture_id, node(4).texture_id}),
              (std::array<std::int64_t, 3>{7, 7, 7}));
    // Three rows may be reported as one range or in several signals, so only the lower bound is
    // checked.
    EXPECT_GE(changed.count(), 1);
}

TEST_F(InspectorTest, StatusDescribesOneNodeOnOneElidedLine) {
    window.show();  // the status bar's laid-out width decides where the text is cut
    // Holds spaces at both ends and a newline with a tab in the middle. The status trims the ends
    // and turns each run of white space into one space, which gives "line one line two".
    node(3).text = "  line one\n\tline two  ";
    select({3});
    EXPECT_EQ(
        status(),
        "Node 3  type=5  pos=(10.00, 2.00, 0.00)  geo=3  topo=0   Tag: \"line one line two\"");

    node(2).text = std::string(2000, 'w');
    select({2});
    // The cut depends on the font and the bar's width, so no exact length is expected: the text
    // must end in an ellipsis and be shorter than the 2000 letters of the tag alone.
    EXPECT_TRUE(status().endsWith("…"));
    EXPECT_LT(status().size(), 2000);
}

}  // namespace
}  // namespace solvane
