#include <gtest/gtest.h>

#include <QKeySequence>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "gl/view/viewport.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::make_node;

class ViewportInputTest : public test::ViewportTest {
  protected:
    // The world point drawn at a pixel of the view of look_from_x(100).
    static Point3 world_at(QPoint p) {
        // The view's centre is pixel (200, 150), so 150 pixels cover the half height seen at
        // distance 100 under a half angle of pi/8, or 22.5 degrees. That is 150 / 41.42, about
        // 3.62 pixels per world unit.
        const double pixels_per_unit = 150.0 / (100.0 * std::tan(M_PI / 8.0));
        // Targets lie in the plane x = 0, with y growing to the right and z upwards; the row is
        // subtracted from 150 because pixel rows grow downwards. Pixel (50, 50) gives about (0,
        // -41.4, 27.6).
        return {0.0, (p.x() - 200) / pixels_per_unit, (150 - p.y()) / pixels_per_unit};
    }
    // Node 7, a cube around (50, 50); points 21 and 31 inside the band (10, 10)-(40, 30) and
    // 41 beside it; nothing on the right half.
    void show_click_targets() {
        NodePtr cube = make_node(7, world_at({50, 50}), GEO_CUBE);
        cube->scale_x = cube->scale_y = cube->scale_z = 4.0;
        load({cube, make_node(21, world_at({20, 20}), GEO_POINT, {255, 0, 0}, 0.2),
              make_node(31, world_at({32, 24}), GEO_POINT, {255, 0, 0}, 0.2),
              make_node(41, world_at({60, 20}), GEO_POINT, {255, 0, 0}, 0.2)});
        (void)frame();  // picking needs the context of a first frame
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(&view, k, mods);
    }
};

// Every signal of the view emitted while `act` runs, as "name(arguments)".
QStringList emitted(Viewport& view, const std::function<void()>& act) {
    // The signals are found through the meta object, so one newly added to Viewport is watched
    // without a change here, and a key that starts emitting it as a side effect fails its test.
    const QMetaObject& meta = Viewport::staticMetaObject;
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
    // Starting at methodOffset leaves out the signals inherited from the base classes, which would
    // otherwise mix toolkit noise into the result.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            spies.emplace_back(QString::fromLatin1(meta.method(i).name()),
                               std::make_unique<QSignalSpy>(&view, meta.method(i)));
    act();
    QStringList seen;
    // The result is grouped by signal in declaration order, not by the time of emission. A test
    // that cares about order has to record it with its own connections, as
    // EscapeLeavesDrawModeFirst does.
    for (const auto& [name, spy] : spies)
        for (const QList<QVariant>& arguments : *spy) {
            QStringList values;
            for (const QVariant& value : arguments) values << value.toString();
            seen << name + "(" + values.join(", ") + ")";
        }
    return seen;
}

// What each key of the view's table must do, by the keys as the help shows them: the one signal
// it emits. The draw-limit keys act on a view of four drawn nodes.
const std::map<QString, QString> KEY_EFFECTS{
    {"Up", "navParent()"},
    {"Down", "navChild()"},
    {"Tab", "navNextSibling()"},
    {"Shift+Tab", "navPrevSibling()"},
    {"N", "createNode()"},
    {"Shift+N", "createChildNode()"},
    {"\\", "drawLimitChanged(2, 4)"},
    {"Shift+\\", "drawLimitChanged(4, 4)"},
    {"|", "drawLimitChanged(4, 4)"},
    {"T", "tagToggled(true)"},
    {"B", "bgToggleRequested()"},
    {"8", "renderModeCycleRequested()"},
    {"K", "quickSaveRequested()"},
    {"G", "gridSelectRequested()"},
    {"O", "geoCycleRequested(1)"},
    {"Shift+O", "geoCycleRequested(-1)"},
    {"J", "topoCycleRequested(1)"},
    {"Shift+J", "topoCycleRequested(-1)"},
    {"=", "colorIndexCycleRequested(1)"},
    {"-", "colorIndexCycleRequested(-1)"},
    {"Alt+=", "paletteCycleRequested(1)"},
    {"Alt+-", "paletteCycleRequested(-1)"},
    {"H", "hideSelectedRequested()"},
    {"Shift+H", "showAllRequested()"},
    {"I", "isolateSelectedRequested()"},
    {"Space", "channelPlayToggleRequested()"},
    {"Shift+Space", "channelStopRequested()"},
    {"D", "drawModeChanged(true)"},
    {"Esc", "escapePressed()"},
    {"C", "flyModeChanged(true)"},
    {"Shift+C", "cameraChanged(1)"},
};

// The window's commands on the view's keys, standing in for the units that register them (a
// window test checks that the units bind these keys): each reports itself by the name the effect
// table uses.
struct WindowCommand {
    CommandId id;
    // A default key, as DropPendingLink has, means that the command is registered without a
    // binding of its own; KeyView tests for this before it fills the key list.
    ViewKey key;
    // This text is both what the command records when it runs and the help text it is registered
    // with, so it must match the KEY_EFFECTS entry of the same key exactly.
    const char* effect;
};
const std::vector<WindowCommand> WINDOW_COMMANDS{
    {CommandId::SelectParent, {Qt::Key_Up}, "navParent()"},
    {CommandId::SelectFirstChild, {Qt::Key_Down}, "navChild()"},
    {CommandId::SelectNextSibling, {Qt::Key_Tab}, "navNextSibling()"},
    {CommandId::SelectPreviousSibling,
     {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
     "navPrevSibling()"},
    {CommandId::CreateNode, {Qt::Key_N}, "createNode()"},
    {CommandId::CreateChildNode, {Qt::Key_N, Qt::ShiftModifier}, "createChildNode()"},
    {CommandId::ToggleTags, {Qt::Key_T}, "tagToggled(true)"},
    {CommandId::ToggleBackground, {Qt::Key_B}, "bgToggleRequested()"},
    {CommandId::CycleRenderMode, {Qt::Key_8}, "renderModeCycleRequested()"},
    {CommandId::QuickSave, {Qt::Key_K}, "quickSaveRequested()"},
    {CommandId::SelectNextGrid, {Qt::Key_G}, "gridSelectRequested()"},
    {CommandId::NextGeometry, {Qt::Key_O}, "geoCycleRequested(1)"},
    {CommandId::PreviousGeometry, {Qt::Key_O, Qt::ShiftModifier}, "geoCycleRequested(-1)"},
    {CommandId::NextTopology, {Qt::Key_J}, "topoCycleRequested(1)"},
    {CommandId::PreviousTopology, {Qt::Key_J, Qt::ShiftModifier}, "topoCycleRequested(-1)"},
    {CommandId::NextColor, {Qt::Key_Equal}, "colorIndexCycleRequested(1)"},
    {CommandId::PreviousColor, {Qt::Key_Minus}, "colorIndexCycleRequested(-1)"},
    {CommandId::NextPalette, {Qt::Key_Equal, Qt::AltModifier}, "paletteCycleRequested(1)"},
    {CommandId::PreviousPalette, {Qt::Key_Minus, Qt::AltModifier}, "paletteCycleRequested(-1)"},
    {CommandId::HideSelected, {Qt::Key_H}, "hideSelectedRequested()"},
    {CommandId::ShowAll, {Qt::Key_H, Qt::ShiftModifier}, "showAllRequested()"},
    {CommandId::IsolateSelected, {Qt::Key_I}, "isolateSelectedRequested()"},
    {CommandId::PlayPauseChannels, {Qt::Key_Space}, "channelPlayToggleRequested()"},
    {CommandId::StopChannels, {Qt::Key_Space, Qt::ShiftModifier}, "channelStopRequested()"},
    {CommandId::DropPendingLink, {}, "escapePressed()"},
};

// A fresh view for each key, so that no key sees what an earlier one changed.
struct KeyView {
    KeyView() {
        view.resize(400, 300);
        view.set_document(&document);
        // Four visible nodes make the draw-limit effects predictable: halving from no limit
        // reports (2, 4), and doubling from no limit reports (4, 4).
        document.replace(NodeList{make_node(1, {0, 0, 0}), make_node(2, {0, 1, 0}),
                                  make_node(3, {0, 2, 0}), make_node(4, {0, 3, 0})});
        for (const WindowCommand& command : WINDOW_COMMANDS) {
            std::vector<ViewKey> keys;
            // An empty key list is passed on for a command without a key. DropPendingLink is still
            // expected to run on Esc, which the view has to reach by the command's id.
            if (command.key.key != Qt::Key{}) keys.push_back(command.key);
            // The lambda keeps a reference to the table entry, which is valid because
            // WINDOW_COMMANDS has static storage. It also keeps this, so a KeyView has to stay
            // where it was built.
            view.commands().add(
                {command.id, [this, &command] { ran << command.effect; }, keys, command.effect});
        }
    }
    // The signals the view emitted and the window commands that ran.
    QStringList press(Qt::Key key, Qt::KeyboardModifiers mods) {
        // Clearing first keeps the result to this one press, even when a view is pressed more than
        // once.
        ran.clear();
        // Signals come first and commands after them, whatever their real order. The list of
        // commands is read only once emitted has returned, so it holds what the key press added.
        return emitted(view, [&] { QTest::keyClick(&view, key, mods); }) + ran;
    }
    // Declared before the view so that it is destroyed after it; the view is given a pointer to
    // this document.
    SceneDocument document;
    Viewport view;
    QStringList ran;
};

// Walks the bindings that a listing view really holds and presses each one on a fresh view.
// Comparing with a list of exactly one entry also catches a key that does its job but emits a
// second signal or runs a second command.
TEST(ViewKeyTable, EveryBindingRunsItsCommandThroughARealKeyPress) {
    std::set<QString> checked;
    const KeyView listing;
    for (const Command& command : listing.view.commands().commands())
        for (const ViewKey& binding : command.keys) {
            const QString keys = key_text(binding);
            SCOPED_TRACE(keys.toStdString());
            // The lookup goes by the displayed text, so a change in how key_text writes a key
            // fails here just as a new binding without an entry in KEY_EFFECTS does.
            const auto effect = KEY_EFFECTS.find(keys);
            ASSERT_NE(effect, KEY_EFFECTS.end()) << "a key without an expected effect";
            EXPECT_TRUE(checked.insert(keys).second) << "bound twice";
            KeyView fresh;
            EXPECT_EQ(fresh.press(binding.key, binding.modifiers), QStringList{effect->second});
            EXPECT_NE(command.help, "");
        }
    // Every text in the set was found in KEY_EFFECTS, so equal sizes mean that the two sets of
    // keys are the same and no expected key has lost its binding.
    EXPECT_EQ(checked.size(), KEY_EFFECTS.size()) << "an expected key the table lost";
}

// Ctrl, Alt and Meta must be held as a binding names them: a chord the view does not bind runs
// nothing here and goes on to the window. Shift and the keypad may come along with a key.
TEST(ViewKeyTable, ChordsTheViewDoesNotBindRunNothing) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        // Empty means that neither a signal nor a window command may result from the chord.
        QStringList expected;
    };
    const std::vector<Case> cases{
        {Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier, {}},
        {Qt::Key_J, Qt::ControlModifier, {}},  // not the topology cycle of J
        {Qt::Key_D, Qt::ControlModifier, {}},  // not Draw Mode
        {Qt::Key_O, Qt::ControlModifier, {}},  // File > Open, not the geometry cycle
        {Qt::Key_N, Qt::ShiftModifier | Qt::AltModifier, {}},
        {Qt::Key_C, Qt::MetaModifier, {}},
        {Qt::Key_Down, Qt::ShiftModifier, {"navChild()"}},
        {Qt::Key_Equal, Qt::ShiftModifier | Qt::AltModifier, {"paletteCycleRequested(1)"}},
        {Qt::Key_Bar, Qt::ShiftModifier, {"drawLimitChanged(4, 4)"}},
        {Qt::Key_B, Qt::KeypadModifier, {"bgToggleRequested()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(QKeyCombination(c.mods, c.key)).toString().toStdString());
        KeyView fresh;
        EXPECT_EQ(fresh.press(c.key, c.mods), c.expected);
    }
    // A key with no binding under any modifier gives no effect, and the lookup reports it as a
    // null pointer, which callers have to check for.
    KeyView fresh;
    EXPECT_TRUE(fresh.press(Qt::Key_Z, Qt::NoModifier).isEmpty());
    EXPECT_EQ(fresh.view.commands().for_key(Qt::Key_Z, Qt::NoModifier), nullptr);
}

// Escape in Draw Mode does two things in a fixed order: the mode goes off, then the pending-link
// command runs. Both write into one list, because separate spies could not show which came first.
TEST_F(ViewportInputTest, EscapeLeavesDrawModeFirst) {
    std::vector<std::string> order;
    QObject::connect(&view, &Viewport::drawModeChanged,
                     [&](bool on) { order.push_back(on ? "draw on" : "draw off"); });
    // Registered with no keys, so it can run here only because the view's own Escape handling
    // calls on it.
    view.commands().add(
        {CommandId::DropPendingLink, [&] { order.push_back("escape"); }, {}, "drop"});
    view.input().set_draw_mode(true);
    key(Qt::Key_Escape);
    EXPECT_EQ(order, (std::vector<std::string>{"draw on", "draw off", "escape"}));
}

// Halving rounds up and stops at 1, so seven nodes give 4, 2, 1 and 1 again. Doubling gives 2 and
// 4, and the next step, 8, covers all seven nodes, so 7 is reported and the limit is removed.
TEST_F(ViewportInputTest, DrawLimitHalvesAndDoubles) {
    NodeList list;
    for (int i = 1; i <= 7; ++i) list.push_back(make_node(i, {0, double(i), 0}));
    load(list);
    QSignalSpy changed(&view, &Viewport::drawLimitChanged);
    for (int i = 0; i < 4; ++i) key(Qt::Key_Backslash);
    EXPECT_EQ(view.draw_limit(), 1);
    for (int i = 0; i < 3; ++i) key(Qt::Key_Bar);
    // The halving that stays at 1 is reported too, which makes seven signals for seven key
    // presses. The count is asserted because the loop below indexes the spy.
    ASSERT_EQ(changed.count(), 7);
    const std::vector<std::pair<int, int>> expected{{4, 7}, {2, 7}, {1, 7}, {1, 7},
                                                    {2, 7}, {4, 7}, {7, 7}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(changed[i][0].toInt(), expected[i].first);
        EXPECT_EQ(changed[i][1].toInt(), expected[i].second);
    }
    EXPECT_FALSE(view.draw_limit());
    key(Qt::Key_Backslash, Qt::ShiftModifier);  // doubling from no limit stays unlimited
    EXPECT_FALSE(view.draw_limit());
}

// The limit counts visible nodes only and keeps those that come first in the scene. Nodes 1 to 20
// lie at y = -9 to 10, so a limit of 10 draws y = -9 to 0 and leaves out the last node at y = 10.
TEST_F(ViewportInputTest, DrawLimitDrawsTheFirstNodesInSceneOrder) {
    NodeList list;
    for (int i = 1; i <= 20; ++i) list.push_back(make_node(i, {0, double(i) - 10.0, 0}));
    auto hidden = make_node(21, {0, 0, 5});
    hidden->hide = 1;
    // Placed at the front, the hidden node would use up a place if it were counted: 21 nodes would
    // halve to 11 instead of 10.
    list.insert(list.begin(), hidden);
    load(list);
    key(Qt::Key_Backslash);  // 20 countable -> 10
    EXPECT_EQ(view.draw_limit(), 10);
    const QImage image = frame();
    EXPECT_EQ(view.frame_stats().last_drawn, 10u);
    EXPECT_EQ(image.pixelColor(project({0, -9, 0})), QColor(255, 0, 0));
    EXPECT_NE(image.pixelColor(project({0, 10, 0})), QColor(255, 0, 0));
}

// Movement of three pixels between press and release still counts as a click, while four pixels
// make it a drag. Both releases land near the cube's centre, so the distance moved decides, not a
// missed pick.
TEST_F(ViewportInputTest, SmallWiggleIsStillAClick) {
    show_click_targets();
    QSignalSpy clicked(&view, &Viewport::nodeClicked);
    press({50, 50});
    move({53, 50}, Qt::LeftButton);
    release({53, 50});
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].value<qint64>(), 7);

    press({50, 50});
    move({54, 50}, Qt::LeftButton);
    release({54, 50});
    EXPECT_EQ(clicked.count(), 1);
}

// A plain click in Draw Mode stamps even with a node under it and does not select that node. Ctrl
// takes the click back for adding to the selection, so the stamp count stays at 1.
TEST_F(ViewportInputTest, DrawModeClicksStampAndCtrlClicksStillAdd) {
    show_click_targets();
    QSignalSpy clicked(&view, &Viewport::nodeClicked);
    QSignalSpy additive(&view, &Viewport::nodeClickedAdditive);
    QSignalSpy stamps(&view, &Viewport::drawStampRequested);
    key(Qt::Key_D);
    ASSERT_TRUE(view.input().draw_mode());
    press({50, 50});
    release({50, 50});
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(stamps.count(), 1);
    press({50, 50}, Qt::LeftButton, Qt::ControlModifier);
    release({50, 50}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(additive.count(), 1);
    EXPECT_EQ(stamps.count(), 1);
    // Fly mode and Draw Mode both claim the left button: each turns the other off.
    view.view_camera().set_fly(true);
    EXPECT_FALSE(view.input().draw_mode());
    // Turning Draw Mode on again has to end fly mode, the reverse of the step before.
    key(Qt::Key_D);
    EXPECT_FALSE(view.view_camera().fly());
    key(Qt::Key_Escape);
    EXPECT_FALSE(view.input().draw_mode());
}

// Over a node, Ctrl reports only the additive click, while Alt reports both an ordinary click and
// the link. Over empty space only a click without modifiers clears the selection, so a missed Ctrl
// or Alt click does not lose it.
TEST_F(ViewportInputTest, ClickModifiers) {
    show_click_targets();
    QSignalSpy clicked(&view, &Viewport::nodeClicked);
    QSignalSpy additive(&view, &Viewport::nodeClickedAdditive);
    QSignalSpy link(&view, &Viewport::nodeLinkActivated);
    QSignalSpy selected(&view, &Viewport::nodesSelected);

    auto click = [&](QPoint at, Qt::KeyboardModifiers mods) {
        press(at, Qt::LeftButton, mods);
        release(at, Qt::LeftButton, mods);
    };
    click({50, 50}, Qt::ControlModifier);
    EXPECT_EQ(additive.count(), 1);
    EXPECT_EQ(clicked.count(), 0);
    click({50, 50}, Qt::AltModifier);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].value<qint64>(), 7);
    EXPECT_EQ(link.count(), 1);

    click({300, 50}, Qt::ControlModifier);  // empty space
    click({300, 50}, Qt::AltModifier);
    EXPECT_EQ(selected.count(), 0);
    click({300, 50}, Qt::NoModifier);
    ASSERT_EQ(selected.count(), 1);
    // Clearing is reported as a selection of the empty set, not by a signal of its own.
    EXPECT_TRUE(selected[0][0].value<QSet<qint64>>().isEmpty());
}

// The first drag covers two pixels each way, too little for a band, and must leave the selection
// alone. The last one runs from the bottom right corner to the top left, so the corners have to be
// put in order before nodes are tested against them.
TEST_F(ViewportInputTest, RubberBand) {
    show_click_targets();
    QSignalSpy selected(&view, &Viewport::nodesSelected);
    QSignalSpy additive(&view, &Viewport::nodesSelectedAdditive);
    drag({10, 10}, {12, 12}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(selected.count(), 0);
    drag({10, 10}, {40, 30}, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].value<QSet<qint64>>(), (QSet<qint64>{31, 21}));
    drag({40, 30}, {10, 10}, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_EQ(additive.count(), 1);
    EXPECT_EQ(additive[0][0].value<QSet<qint64>>(), (QSet<qint64>{31, 21}));
}

TEST_F(ViewportInputTest, RubberBandIsDrawnOverTheScene) {
    load({});
    press({100, 100}, Qt::LeftButton, Qt::ShiftModifier);
    move({200, 200}, Qt::LeftButton, Qt::ShiftModifier);
    // The frame is taken while the button is still down, with the band spanning (100, 100) to
    // (200, 200). One pixel is read inside it and one outside, so a tint over the whole view would
    // fail as well.
    const QImage image = frame();
    EXPECT_NE(image.pixelColor(150, 150), QColor(20, 20, 31));
    EXPECT_EQ(image.pixelColor(250, 250), QColor(20, 20, 31));
    release({200, 200}, Qt::LeftButton, Qt::ShiftModifier);
}

// In stereo, Shift does not start a band and the drag orbits as usual: 30 pixels at 0.4 degrees
// each turn the azimuth by 12.
TEST_F(ViewportInputTest, ShiftDragInStereoOrbits) {
    view.set_display(DisplayToggle::Stereo, true);
    QSignalSpy selected(&view, &Viewport::nodesSelected);
    const double azimuth = view.view_camera().live().azimuth;
    drag({10, 10}, {40, 10}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_DOUBLE_EQ(view.view_camera().live().azimuth, azimuth - 12.0);
}

// Orbiting turns 0.4 degrees per pixel, and dragging right or up lowers the angles. The left and
// right buttons both orbit, so two drags of 10 pixels add up to 8 degrees.
TEST_F(ViewportInputTest, DragsOrbitPanAndZoom) {
    const CameraRig start = view.view_camera().live();
    drag({100, 100}, {110, 90});
    EXPECT_DOUBLE_EQ(view.view_camera().live().azimuth, start.azimuth - 4.0);
    EXPECT_DOUBLE_EQ(view.view_camera().live().elevation, start.elevation - 4.0);
    drag({100, 100}, {110, 100}, Qt::RightButton);
    EXPECT_DOUBLE_EQ(view.view_camera().live().azimuth, start.azimuth - 8.0);
    drag({100, 100}, {100, 110}, Qt::MiddleButton);
    EXPECT_NE(view.view_camera().live().target, start.target);
    wheel(120);
    EXPECT_DOUBLE_EQ(view.view_camera().live().distance, 440.0);
    wheel(-120);
    // A notch outwards multiplies the distance by 1.14, so 440 becomes 501.6.
    EXPECT_DOUBLE_EQ(view.view_camera().live().distance, 440.0 * 1.14);
}

TEST_F(ViewportInputTest, TwoButtonDragOrbitsAboutTheSelection) {
    load({make_node(1, {0, 0, 0}), make_node(2, {30, 0, 0})});
    view.set_setting(&ViewSettings::selected_node_ids, {2});
    press({100, 100}, Qt::LeftButton);
    // The last argument is the button already held, so this press arrives with both down. The
    // camera target must move to the selected node at the press itself, before any movement.
    press({100, 100}, Qt::RightButton, Qt::NoModifier, Qt::LeftButton);
    EXPECT_EQ(view.view_camera().live().target, (Point3{30, 0, 0}));
    move({100, 110}, Qt::LeftButton | Qt::RightButton);
    EXPECT_DOUBLE_EQ(view.view_camera().live().distance, 105.0);
    release({100, 110}, Qt::RightButton, Qt::NoModifier, Qt::LeftButton);
    // The left button takes the drag over without a new press.
    const double azimuth = view.view_camera().live().azimuth;
    move({110, 110}, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view.view_camera().live().azimuth, azimuth - 4.0);
    release({110, 110});
}

// Horizontal travel goes to the first enabled axis, here y because x is off: 10 pixels * 0.0015 *
// 100 = 1.5. The 30 pixels of vertical travel have no second enabled axis to go to and change
// nothing.
TEST_F(ViewportInputTest, MoveDragUsesTheFirstEnabledAxis) {
    auto node = make_node(1, {0, 0, 0});
    load({node});
    view.set_setting(&ViewSettings::selected_node_ids, {1});
    view.set_setting(&ViewSettings::gizmo_mode, GizmoMode::Move);
    view.set_setting(&ViewSettings::gizmo_axes, {false, true, false});
    // Serves as the connection's context: when it is destroyed at the end of the test body, the
    // connection ends, although the fixture's document lives on.
    QObject observer;
    std::vector<std::vector<std::int64_t>> manipulated;  // the ids of each edit of the drag
    QObject::connect(&document, &SceneDocument::changed, &observer,
                     [&](const DocumentChange& change) { manipulated.push_back(change.ids); });
    drag({100, 100}, {110, 130});
    EXPECT_DOUBLE_EQ(node->translate_y, 10 * 0.0015 * 100.0);
    EXPECT_EQ(node->translate_x, 0.0);
    EXPECT_EQ(node->translate_z, 0.0);
    ASSERT_EQ(manipulated.size(), 1u);
    EXPECT_EQ(manipulated[0], std::vector<std::int64_t>{1});
    // The world position has to follow the edit at once, without a frame in between.
    EXPECT_DOUBLE_EQ((*view.world_position(1))[1], node->translate_y);

    // With a single axis enabled the right button has nothing to edit, so it still orbits the
    // camera.
    const double azimuth = view.view_camera().live().azimuth;
    drag({100, 100}, {110, 100}, Qt::RightButton);
    EXPECT_DOUBLE_EQ(view.view_camera().live().azimuth, azimuth - 4.0);
}

// A child's translation is scaled by its parent, so the step is divided by the parent's topo_scale
// times its scale on that axis. The step of 1.5 becomes 1.5 / (2 * 4) = 0.1875 for the child and
// stays 1.5 for the root.
TEST_F(ViewportInputTest, MoveDragDividesByTheParentsScale) {
    auto parent = make_node(5, {0, 0, 0});
    parent->scale_x = 4.0;
    parent->topo_scale = 2.0;
    auto child = make_node(1, {0, 0, 0});
    child->parent_id = 5;
    // parent_id 0 names no parent, even beside a node whose id is 0.
    auto zero = make_node(0, {0, 0, 0});
    // Were parent_id 0 looked up as a node, the root's step would be halved to 0.75 and the last
    // check would fail.
    zero->topo_scale = 2.0;
    auto root = make_node(2, {0, 0, 0});
    load({parent, child, zero, root});
    view.set_setting(&ViewSettings::selected_node_ids, {1, 2});
    view.set_setting(&ViewSettings::gizmo_mode, GizmoMode::Move);
    view.set_setting(&ViewSettings::gizmo_axes, {true, false, false});
    drag({100, 100}, {110, 100});
    const double step = 10 * 0.0015 * 100.0;
    EXPECT_DOUBLE_EQ(child->translate_x, step / (2.0 * 4.0));
    EXPECT_DOUBLE_EQ(root->translate_x, step);
}

// With all axes enabled, horizontal travel turns x, vertical travel turns y, and vertical travel
// with the right button turns z, at 0.4 degrees per pixel. Upward movement counts as positive.
TEST_F(ViewportInputTest, RotateDragOnAllAxes) {
    auto node = make_node(1, {0, 0, 0});
    load({node});
    // Id 99 names no node in the document; a stale id in the selection must not stop the drag from
    // turning node 1.
    view.set_setting(&ViewSettings::selected_node_ids, {1, 99});
    view.set_setting(&ViewSettings::gizmo_mode, GizmoMode::Rotate);
    drag({100, 100}, {110, 95});
    EXPECT_DOUBLE_EQ(node->rotate_x, 4.0);
    EXPECT_DOUBLE_EQ(node->rotate_y, 2.0);
    drag({100, 100}, {100, 90}, Qt::RightButton);
    EXPECT_DOUBLE_EQ(node->rotate_z, 4.0);
}

// Fifty pixels to the right scale by 1.2, or 0.004 per pixel. At that rate 399 pixels to the left
// give 1 - 1.596 = -0.596, which would flip the node, so each size stops at 0.001 and keeps the
// sign it had.
TEST_F(ViewportInputTest, UniformSizeDragKeepsMirroredScalesAndTheFloor) {
    auto node = make_node(1, {0, 0, 0});
    node->scale_x = -1.0;
    load({node});
    view.set_setting(&ViewSettings::selected_node_ids, {1});
    view.set_setting(&ViewSettings::gizmo_mode, GizmoMode::Size);
    view.set_setting(&ViewSettings::uniform_scale, true);
    drag({100, 100}, {150, 100});
    EXPECT_DOUBLE_EQ(node->scale_x, -1.2);
    EXPECT_DOUBLE_EQ(node->scale_y, 1.2);
    EXPECT_DOUBLE_EQ(node->scale_z, 1.2);
    drag({399, 100}, {0, 100});  // a factor below zero
    EXPECT_DOUBLE_EQ(node->scale_x, -0.001);
    EXPECT_DOUBLE_EQ(node->scale_y, 0.001);
    EXPECT_DOUBLE_EQ(node->scale_z, 0.001);
}

TEST_F(ViewportInputTest, DoubleClickSelectsAndFocuses) {
    load({make_node(7, {10, 20, 30})});
    (void)frame();
    QSignalSpy clicked(&view, &Viewport::nodeClicked);
    const QPointF at = project({10, 20, 30});
    // The double click is built by hand and sent without a press before it, so the single
    // nodeClicked signal has to come from the double-click handler.
    QMouseEvent event(QEvent::MouseButtonDblClick, at, view.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].value<qint64>(), 7);
    EXPECT_EQ(view.view_camera().live().target, (Point3{10, 20, 30}));
}

// Holding the button keeps the view animating, and the camera moves as frames are drawn. Two
// pixels from the press point do nothing, while 20 pixels upwards fly forward.
TEST_F(ViewportInputTest, FlightDragFliesWhileHeld) {
    view.view_camera().set(0.0, 0.0, 100.0, Point3{0, 0, 0});
    key(Qt::Key_C);
    ASSERT_TRUE(view.view_camera().fly());
    press({100, 100});
    EXPECT_TRUE(view.is_animating());
    move({100, 98}, Qt::LeftButton);  // within the dead zone
    (void)frame();
    EXPECT_EQ(view.view_camera().live().target, (Point3{0, 0, 0}));
    move({100, 80}, Qt::LeftButton);
    // Puts real time between the two frames, so that a step based on elapsed time is not zero.
    QTest::qWait(20);
    (void)frame();
    EXPECT_LT(view.view_camera().live().target[0], 0.0);  // forward, towards -X
    EXPECT_EQ(view.view_camera().live().target[2], 0.0);
    release({100, 80});
    EXPECT_FALSE(view.is_animating());
}

// An exception thrown by a connected handler must be caught and logged inside the mouse handler,
// since Qt does not support exceptions passing through its event delivery. The final drag shows
// that the failed releases left no button or band state behind.
TEST_F(ViewportInputTest, FailuresStayInsideTheHandler) {
    show_click_targets();
    // A failing handler of the selection signals fails the click and the band that emit them.
    int failures = 0;
    QObject::connect(&view, &Viewport::nodesSelected, [&](const QSet<qint64>&) {
        ++failures;
        throw std::runtime_error("lost");
    });
    ::testing::internal::CaptureStderr();
    press({300, 50});
    release({300, 50});
    drag({10, 10}, {40, 30}, Qt::LeftButton, Qt::ShiftModifier);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[Viewport] mouse release failed: lost"), std::string::npos);
    // One failure comes from the click on empty space, which reports an empty selection, and one
    // from the band.
    EXPECT_EQ(failures, 2);
    // The view still answers afterwards.
    const double azimuth = view.view_camera().live().azimuth;
    drag({100, 100}, {110, 100});
    EXPECT_DOUBLE_EQ(view.view_camera().live().azimuth, azimuth - 4.0);
}

// A stroke stamps at the press and then every 30 pixels: x = 0, 30, 60 and 90. The release at 100
// adds no stamp of its own, ends the stroke once and is not taken as a click.
TEST_F(ViewportInputTest, DrawModeStampsAStroke) {
    view.input().set_draw_mode(true);
    QSignalSpy stamps(&view, &Viewport::drawStampRequested);
    QSignalSpy finished(&view, &Viewport::drawStrokeFinished);
    QSignalSpy clicked(&view, &Viewport::nodeClicked);
    press({0, 100});
    // Moving one pixel at a time checks that travel adds up across events, since no single move
    // reaches the spacing.
    for (int x = 1; x <= 100; ++x) move({x, 100}, Qt::LeftButton);
    release({100, 100});
    ASSERT_EQ(stamps.count(), 4);
    EXPECT_EQ(stamps[3][0].toFloat(), 90.0f);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(clicked.count(), 0);
}

}  // namespace
}  // namespace solvane
