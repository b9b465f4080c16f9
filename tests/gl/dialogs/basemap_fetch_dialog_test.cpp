// The Fetch Basemap dialog against a tile server on 127.0.0.1: its prefill, the plan preview,
// a fetch that succeeds, one that fails, and cancelling one that never finishes.
#include "gl/dialogs/basemap_fetch_dialog.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "support/temp_dir.h"
#include "support/test_nodes.h"
#include "support/tile_server.h"

namespace solvane {
namespace {

using test::TileServer;

// Points the dialog at the local tile server through an environment variable. The server is a
// member, so it already exists when SetUp asks for its address.
class BasemapFetchDialogTest : public ::testing::Test {
  protected:
    void SetUp() override { setenv(TILE_URL_VARIABLE, server.url_template().c_str(), 1); }
    void TearDown() override { unsetenv(TILE_URL_VARIABLE); }

    // Looks the label up by object name; a label with that name has to exist in the dialog.
    static QString text(const BasemapFetchDialog& dialog, const char* name) {
        return dialog.findChild<QLabel*>(name)->text();
    }
    static QPushButton* button(const BasemapFetchDialog& dialog,
                               QDialogButtonBox::StandardButton which) {
        return dialog.findChild<QDialogButtonBox*>()->button(which);
    }
    // Finds the button by its caption and returns null if no button carries it.
    static QPushButton* fit(const BasemapFetchDialog& dialog) {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "Fit to Children") return b;
        return nullptr;
    }

    // The order of these members matters: output is built from dir, and nodes from grid.
    test::TempDir dir;
    TileServer server;
    NodePtr grid = test::make_node(1, 0, {0, 0, 0}, NODE_TYPE_GRID);
    NodeList nodes{grid, test::make_node(2, 1, {10, 50, 0})};
    std::filesystem::path output = dir / "media" / "zz_basemap_grid1.png";
};

TEST_F(BasemapFetchDialogTest, PrefillsTheChildrensWindowAndPreviewsThePlan) {
    BasemapFetchDialog dialog(*grid, nodes, output, dir / "cache");
    EXPECT_EQ(dialog.windowTitle(), "Fetch Basemap — World Grid 1");
    // The single child at longitude 10, latitude 50 gets half a degree on each side. The box lists
    // both longitudes before both latitudes.
    EXPECT_EQ(dialog.window(), (BBox{9.5, 10.5, 49.5, 50.5}));
    // The expected figures come from planning the same window, so the preview is checked against
    // the planner rather than fixed counts.
    const BasemapPlan plan = plan_basemap(dialog.window());
    EXPECT_EQ(text(dialog, "basemap_preview"),
              QString("Will fetch %1 tile(s) at zoom %2 → %3×%4 px map.  © OpenStreetMap "
                      "contributors")
                  .arg(plan.tile_count())
                  .arg(plan.zoom)
                  .arg(plan.out_w)
                  .arg(plan.out_h));
    EXPECT_TRUE(button(dialog, QDialogButtonBox::Ok)->isEnabled());
    EXPECT_EQ(button(dialog, QDialogButtonBox::Ok)->text(), "Fetch");

    // An empty window cannot be planned.
    dialog.findChildren<QDoubleSpinBox*>()[1]->setValue(9.5);
    // The maximum longitude now equals the minimum of 9.5, and a width of zero already counts as
    // empty.
    EXPECT_EQ(text(dialog, "basemap_preview"), "⚠ Bounding box max must exceed min on each axis.");
    EXPECT_FALSE(button(dialog, QDialogButtonBox::Ok)->isEnabled());
    // Fitting restores the prefilled window, which also makes the plan valid again.
    fit(dialog)->click();
    EXPECT_EQ(dialog.window(), (BBox{9.5, 10.5, 49.5, 50.5}));
    EXPECT_TRUE(button(dialog, QDialogButtonBox::Ok)->isEnabled());
}

TEST_F(BasemapFetchDialogTest, AGridWithoutChildrenStartsFromItsExtents) {
    // The southern edge at -89 lies beyond the Mercator limit, while the other three are inside
    // it.
    set_grid_extents(*grid, -20, 40, -89, 30);
    BasemapFetchDialog dialog(*grid, {grid}, output, dir / "cache");
    // Clamped to what Web Mercator covers, shown to three decimals.
    const BBox window = dialog.window();
    // These three values survive rounding to three decimals unchanged, so they can be compared
    // exactly; the clamped latitude below cannot.
    EXPECT_EQ((std::array{window.lon_min, window.lon_max, window.lat_max}),
              (std::array{-20.0, 40.0, 30.0}));
    EXPECT_NEAR(window.lat_min, -MERCATOR_LAT_LIMIT, 0.001);
    EXPECT_FALSE(fit(dialog)->isEnabled());
    EXPECT_EQ(fit(dialog)->toolTip(), "This grid has no children yet.");
}

TEST_F(BasemapFetchDialogTest, AFetchWritesTheMapAndAcceptsWithItsWindow) {
    BasemapFetchDialog dialog(*grid, nodes, output, dir / "cache");
    button(dialog, QDialogButtonBox::Ok)->click();
    // The click returns while the fetch is still running, and the disabled button prevents a
    // second one from being started.
    EXPECT_TRUE(dialog.fetching());
    EXPECT_FALSE(button(dialog, QDialogButtonBox::Ok)->isEnabled());
    // Waiting this way keeps the event loop running, which the network replies need. The 30
    // seconds are an upper limit, not a fixed delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.result() == QDialog::Accepted; }, 30000));
    EXPECT_EQ(dialog.result_path(), output);
    EXPECT_TRUE(std::filesystem::exists(output));
    EXPECT_EQ(dialog.result_bbox(), (BBox{9.5, 10.5, 49.5, 50.5}));
    EXPECT_EQ(dialog.result_attribution(), "© OpenStreetMap contributors");
    EXPECT_FALSE(dialog.fetching());
}

TEST_F(BasemapFetchDialogTest, AFailedFetchSaysWhyAndLetsTheUserTryAgain) {
    server.answer_all(TileServer::Answer::Html);
    BasemapFetchDialog dialog(*grid, nodes, output, dir / "cache");
    button(dialog, QDialogButtonBox::Ok)->click();
    // Waits for the fetch to end rather than for acceptance, which a failure never brings.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.fetching(); }, 30000));
    EXPECT_TRUE(text(dialog, "basemap_status").startsWith("⚠ Fetch failed: Tile "));
    EXPECT_TRUE(text(dialog, "basemap_status")
                    .endsWith("\nNothing was changed — adjust the window or try again."));
    // The dialog stays usable after a failure: Fetch is enabled again and the dialog has not been
    // accepted.
    EXPECT_TRUE(button(dialog, QDialogButtonBox::Ok)->isEnabled());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(BasemapFetchDialogTest, CancellingAFetchThatNeverEndsReturnsQuicklyAndWritesNothing) {
    server.answer_all(TileServer::Answer::Trickle);
    BasemapFetchDialog dialog(*grid, nodes, output, dir / "cache");
    button(dialog, QDialogButtonBox::Ok)->click();
    // Gives the request time to start, so that the rejection meets a fetch in progress.
    QTest::qWait(300);
    QElapsedTimer clock;
    // Started after the wait, so the limit covers the cancellation alone.
    clock.start();
    dialog.reject();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // No events are processed after reject(), so the fetch must already have ended by the time it
    // returns.
    EXPECT_FALSE(dialog.fetching());
    EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace solvane
