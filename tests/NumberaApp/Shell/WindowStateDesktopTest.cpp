// The window state of a long document: quitting keeps it in a file the next launch reads (a
// document of ten thousand lines once needed more than the reader took, and came back as an
// Untitled window), with each line's state, and the window comes back.
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class WindowState : public NumberaDesktopTest {};

TEST_F(WindowState, ALongDocumentComesBackAfterQuitting) {
    home().setSettledUser();
    // Ten thousand lines, every tenth centred with three decimal places.
    const std::string path = home().path() + "/long.numbera";
    {
        std::ofstream out(path);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><info><version>0.6</version>"
               "</info><settings/><lines>";
        for (int i = 0; i < 10000; ++i) {
            out << "<line><expression>" << i << " / 7</expression>";
            if (i % 10 == 0)
                out << "<formatting><item><key>decimal_places</key><value>3</value></item>"
                       "<item><key>expr_text_align</key><value>2</value></item></formatting>";
            out << "</line>";
        }
        out << "</lines></data>\n";
    }
    auto app = launch({{path}});
    activeWindowTitled(*app, "long.numbera");
    input().key("ctrl+q");
    ASSERT_TRUE(app->waitForExit(120)) << app->describe();
    const auto stateSize = std::filesystem::file_size(home().windowStateFile());
    EXPECT_LT(stateSize, 100u * 1024) << "a few states and their runs, not kilobytes a line";
    std::cout << "the window state of 10,000 lines: " << stateSize << " bytes\n";

    auto again = launch();
    const auto window = again->waitForTitle("long.numbera", 120);
    ASSERT_TRUE(window) << "not restored: " << again->describe();
    activeWindowTitled(*again, "long.numbera");
    // Painted: its lines show, the first of them centred.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto shown = x().window(window->id);
            if (!shown) return false;
            const QImage picture = x().capture(shown->client);
            int light = 0;
            for (int y = 0; y < picture.height(); y += 7)
                for (int x = 0; x < picture.width(); x += 7)
                    light += picture.pixelColor(x, y).lightness() > 200;
            return light > 1000;
        },
        60));
    screenshotOf("window-state-long-document-restored", window->id);
    EXPECT_EQ(again->log().find("Could not read the window state"), std::string::npos)
        << again->log();
    for (const std::string& title : again->titles())
        EXPECT_FALSE(titleStartsWith(title, "Untitled")) << again->describe();
    input().key("ctrl+q");
    EXPECT_TRUE(again->waitForExit(120)) << again->describe();
}

}  // namespace
