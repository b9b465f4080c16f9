// The application object itself: it must be the process's only QApplication, so this suite has
// its own main.
#include "app/application.h"

#include <gtest/gtest.h>

#include <QFileOpenEvent>
#include <QStatusBar>
#include <QUrl>

#include "app/environment_report.h"
#include "core/base/version.h"
#include "core/records/demo_scene.h"
#include "gl/document/scene_document.h"
#include "gl/window/main_window.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

SolvaneApplication& app() {
    return *static_cast<SolvaneApplication*>(QCoreApplication::instance());
}

bool send_open(const QString& file) {
    QFileOpenEvent event(file);
    return QCoreApplication::sendEvent(&app(), &event);
}

TEST(SolvaneApplication, CarriesTheProductIdentity) {
    EXPECT_EQ(QCoreApplication::applicationName(), "Solvane");
    EXPECT_EQ(QCoreApplication::organizationName(), "Solvane");
    EXPECT_EQ(QCoreApplication::applicationVersion(), PRODUCT_VERSION);
}

TEST(SolvaneApplication, QueuesOpenRequestsUntilTheWindowExistsThenOpensThemInOrder) {
    const test::TempDir dir;
    const std::string demo = demo_scene_csv();
    const auto first = dir.write("first_node.csv", demo);
    const auto second = dir.write("second_node.csv", demo.substr(0, demo.find("\n2,") + 1));

    EXPECT_TRUE(send_open(QString::fromStdString(first.string())));
    QFileOpenEvent by_url(QUrl::fromLocalFile(QString::fromStdString(second.string())));
    EXPECT_TRUE(QCoreApplication::sendEvent(&app(), &by_url));
    ASSERT_EQ(app().queued_paths().size(), 2u);

    MainWindow window;
    app().set_window(&window);
    EXPECT_TRUE(app().queued_paths().empty());
    EXPECT_EQ(window.document().file().path, second);  // opened last
    EXPECT_EQ(window.document().shared_nodes()->size(), 1u);
    EXPECT_EQ(window.statusBar()->currentMessage(), "Loaded 1 nodes from second_node.csv");

    // With the window there, a request opens at once.
    EXPECT_TRUE(send_open(QString::fromStdString(first.string())));
    EXPECT_TRUE(app().queued_paths().empty());
    EXPECT_EQ(window.document().file().path, first);
    EXPECT_EQ(window.document().shared_nodes()->size(), 13u);

    // A request without a path is not the application's to consume.
    EXPECT_FALSE(send_open(QString()));
    EXPECT_EQ(window.document().file().path, first);
}

// What the About box shows of the environment: the report's own Qt and driver lines.
TEST(SolvaneApplication, VersionLinesAreTheReportsQtAndDriverLines) {
    const ReportLines lines = version_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), (std::pair<std::string, std::string>{"Qt", qVersion()}));
    std::vector<std::string> labels;
    for (const auto& [label, value] : lines) {
        labels.push_back(label);
        EXPECT_FALSE(value.empty()) << label;
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Qt", "GL vendor", "GL renderer", "GL version",
                                                "GLSL version", "Context profile"}));
}

}  // namespace
}  // namespace solvane

int main(int argc, char** argv) {
    solvane::use_fixed_function_gl_format();
    solvane::SolvaneApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
