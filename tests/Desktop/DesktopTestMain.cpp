/*
 * Sets up the environment before the QApplication exists, because Qt reads the platform and the
 * session bus address from these variables when it starts. Listing tests needs no X server, so it
 * uses the offscreen platform. A running test gets the shared server and its accessibility bus.
 */
#include "DesktopTestMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "DesktopServer.h"
#include "DesktopWaiting.h"

namespace Desktop {

int runTestsWithOwnWindows(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else {
        Server& server = Server::shared();
        if (!server.ok()) {
            std::fprintf(stderr, "no X server for the tests: %s\n", server.error().c_str());
            return 1;
        }
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("QT_QPA_PLATFORMTHEME");
        ::unsetenv("QT_IM_MODULE");
        // The program's own windows show their accessibility trees on the desktop's bus.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", server.sessionBus().c_str(), 1);
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    }
    QApplication application(argc, argv);
    // A test that closes its last window does not quit the application, so later tests still have
    // an event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    // Each turn of the waiting helpers processes Qt events for at most 10 ms.
    setEventPump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
    return RUN_ALL_TESTS();
}

}  // namespace Desktop
