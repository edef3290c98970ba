// One QApplication for the process, on the offscreen platform unless a display was asked for.
#include <gtest/gtest.h>

#include <QApplication>

#include "NBAppResources.h"
#include "QtMainQueue.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Numbera"));
    QApplication::setWindowIcon(NBAppResources::applicationIcon());
    // Tests close windows freely; the application must outlive them.
    QApplication::setQuitOnLastWindowClosed(false);
    // Background work runs in slices from the event loop, as in the application; the fixture
    // gives each of its tests a queue of its own.
    MainQueue::setShared(std::make_shared<QtMainQueue>());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    MainQueue::setShared(nullptr);
    return result;
}
