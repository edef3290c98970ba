// The font selector: the size always with one decimal, a font sized in pixels turned into
// points, the delegate told only of a different font, and a font chosen in the font dialog
// becoming the text font of every open document.
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "AppTestFixture.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBFontSelectorView.h"
#include "NBPreferencesWindowController.h"
#include "NBTextAttributes.h"
#include "NBTextView.h"
#include "TestCaseNames.h"

namespace {

// Counts the selector's notifications and keeps the last font it reported, so a repeat of the same
// font can be seen to add no call.
struct CountingDelegate : NBFontSelectorDelegate {
    void fontDidChange(NBFontSelectorView&, const QFont& font) override {
        ++calls;
        last = font;
    }
    int calls = 0;
    QFont last;
};

// A point-sized font in the family named by the expected texts below.
QFont sized(double points) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    return font;
}

TEST(FontSelectorText, ShowsTheSizeWithOneDecimal) {
    EXPECT_EQ(NBFontSelectorView::displayText(sized(12)), "DejaVu Sans - 12.0 pt");
    EXPECT_EQ(NBFontSelectorView::displayText(sized(11.5)), "DejaVu Sans - 11.5 pt");
    // The size is rounded to one decimal: 9.75 shows as 9.8.
    EXPECT_EQ(NBFontSelectorView::displayText(sized(9.75)), "DejaVu Sans - 9.8 pt");
}

// One table row: a pixel size, the screen resolution, and the point size expected, which is pixels
// × 72 / dpi rounded to one decimal. For example, 24 px at 96 dpi gives 18.0, 15 px at 96 dpi
// gives 11.25 and shows as 11.3, and 24 px at 72 dpi stays 24.0.
struct PixelCase {
    int pixels;
    double dotsPerInch;
    double points;
};

// Lets gtest print a failing row as "24 px at 96 dpi" instead of raw bytes.
void PrintTo(const PixelCase& c, std::ostream* out) {
    *out << c.pixels << " px at " << c.dotsPerInch << " dpi";
}

class PixelSizedFonts : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelSizedFonts, BecomePointSized) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(GetParam().pixels);
    const QFont points = NBFontSelectorView::pointSizedFont(font, GetParam().dotsPerInch);
    EXPECT_DOUBLE_EQ(points.pointSizeF(), GetParam().points);
    // Only the size unit changes; the family is carried over.
    EXPECT_EQ(points.family(), font.family());
}

INSTANTIATE_TEST_SUITE_P(Table, PixelSizedFonts,
                         ::testing::Values(PixelCase{24, 96, 18.0}, PixelCase{16, 96, 12.0},
                                           PixelCase{15, 96, 11.3}, PixelCase{24, 72, 24.0},
                                           PixelCase{24, 0, 18.0}),
                         casesNamedBy([](const PixelCase& c) {
                             // The dpi is cast to int for the case name, so 96 reads as "96"
                             // rather than "96.000000".
                             return std::to_string(c.pixels) + " px at " +
                                    std::to_string(static_cast<int>(c.dotsPerInch)) + " dpi";
                         }));  // no resolution: 96

// The first setSelectedFont counts because it differs from the initial font, and setting the same
// 13 pt again adds nothing. After the delegate is cleared, a new font still updates the read-only
// field, but no call is counted.
TEST(FontSelectorView, TellsItsDelegateOnlyOfADifferentFont) {
    NBFontSelectorView selector;
    CountingDelegate delegate;
    selector.setDelegate(&delegate);
    selector.setSelectedFont(sized(13));
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(selector.textField()->text(), "DejaVu Sans - 13.0 pt");
    selector.setSelectedFont(sized(13));
    EXPECT_EQ(delegate.calls, 1);
    selector.setDelegate(nullptr);
    selector.setSelectedFont(sized(14));
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(selector.textField()->text(), "DejaVu Sans - 14.0 pt");
    EXPECT_TRUE(selector.textField()->isReadOnly());
    EXPECT_EQ(selector.button()->text(), "Select...");
}

class FontSelection : public AppTest {};

TEST_F(FontSelection, AFontChosenInTheDialogBecomesEveryDocumentsFont) {
    // Without the welcome window, launch leaves only the two documents made here.
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    NBAppController& app = launch();
    NBDocumentWindow* first = app.documents().newDocument();
    NBDocumentWindow* second = app.documents().newDocument();
    NBPreferencesWindowController& preferences = app.preferencesController();
    preferences.show();
    preferences.switchToPaneWithIdentifier(NBPrefPaneStyle);
    preferences.finishTransition();
    NBFontSelectorView* selector = preferences.fontSelectorView();
    ASSERT_NE(selector, nullptr);
    // Before any choice is made, the selector reflects the default text view font.
    EXPECT_EQ(selector->selectedFont(), NBTextAttributes::defaultTextViewFont());

    QTest::mouseClick(selector->button(), Qt::LeftButton);
    QFontDialog* panel = selector->fontPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // The panel is not modal, so the test can drive it from the same event loop.
    EXPECT_FALSE(panel->isModal());
    // The dialog offers whole sizes: its choice arrives as it is.
    panel->setCurrentFont(sized(13));
    panel->accept();
    EXPECT_EQ(selector->textField()->text(), "DejaVu Sans - 13.0 pt");
    // Both documents are checked so that the font is seen to reach every open window, not only the
    // front one.
    for (NBDocumentWindow* window : {first, second})
        EXPECT_DOUBLE_EQ(window->textView()->document()->defaultFont().pointSizeF(), 13.0);
    // What the dialog reports for a fractional size.
    selector->changeFont(sized(11.5));

    EXPECT_TRUE(selector->textField()->text().endsWith(" - 11.5 pt"))
        << selector->textField()->text().toStdString();
    EXPECT_DOUBLE_EQ(NBTextAttributes::defaultTextViewFont().pointSizeF(), 11.5);
    for (NBDocumentWindow* window : {first, second})
        EXPECT_DOUBLE_EQ(window->textView()->document()->defaultFont().pointSizeF(), 11.5);
    saveScreenshot(preferences.window(), "prefs-styling-font-11-5");

    // A size changed elsewhere (the Format menu) shows in the selector.
    NBTextAttributes::increaseDefaultFontSize();
    // The selector follows a default font changed outside it, not only one chosen through it.
    EXPECT_EQ(selector->selectedFont(), NBTextAttributes::defaultTextViewFont());
}

}  // namespace
