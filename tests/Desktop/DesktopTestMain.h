// The main of a test program whose windows are its own: the X server, its window manager and
// the accessibility bus start before the QApplication (on the xcb platform, its windows' tree
// shown on the bus), and waiting runs the program's event loop. Listing the tests needs none.
#ifndef NUMBERA_TESTS_DESKTOP_TEST_MAIN_H
#define NUMBERA_TESTS_DESKTOP_TEST_MAIN_H

namespace Desktop {

int runTestsWithOwnWindows(int argc, char** argv);

}  // namespace Desktop

#endif
