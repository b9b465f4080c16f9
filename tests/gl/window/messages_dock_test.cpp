// The Messages dock keeps every status-bar message and console notice in full and in order.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QStatusBar>
#include <iostream>

#include "gl/window/messages_dock.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

class MessagesDockTest : public WindowTest {};

TEST_F(MessagesDockTest, KeepsMessagesAndNoticesInFullAndInOrder) {
    MessagesDock& dock = *window.units().messages;
    EXPECT_EQ(dock.texts().value(0),
              "Ready — File > Open Node CSV, Open Example or Import Data… to begin.");
    const QString long_message = QString("A long status message ") + QString(400, 'x');
    window.statusBar()->showMessage(long_message);
    EXPECT_EQ(window.statusBar()->toolTip(), long_message);
    std::cerr << "[Test] a console notice\n";
    window.statusBar()->showMessage("Error: something could not be done");
    QApplication::processEvents();  // console lines arrive through the event queue

    const QStringList texts = dock.texts();
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts.mid(texts.size() - 3),
              (QStringList{long_message, "Error: something could not be done",
                           "[Test] a console notice"}));
    auto* list = dock.findChild<QListWidget*>("messagesList");
    ASSERT_NE(list, nullptr);
    const QListWidgetItem* error = list->item(list->count() - 2);
    EXPECT_TRUE(error->text().contains("[error] Error: something could not be done"));
    EXPECT_EQ(error->foreground().color(), QColor(Qt::red));

    // Hidden at first, shown from the View menu.
    EXPECT_FALSE(dock.isVisible());
    EXPECT_EQ(action("Messages")->isChecked(), false);
}

}  // namespace
}  // namespace solvane
