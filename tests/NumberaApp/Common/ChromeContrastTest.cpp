// The window's chrome under the palettes desktops deliver: every text the chrome draws (the
// current line's number and the others, the current answer, the other answers, a selected
// answer, the formatting bar's label, the statistic) has readable contrast (WCAG AA, 4.5:1) on
// what it is drawn on, read from the pixels drawn. The palettes are those of desktop colour
// schemes, light and dark, and random ones of the kind themes ship; each arrives as a desktop
// delivers a change, after the window is open.
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <functional>
#include <random>

#include "FrameTestSupport.h"
#include "NBAnswerColumnView.h"
#include "NBColorContrast.h"
#include "NBDocumentWindow.h"
#include "NBExpandingStringView.h"
#include "NBKettraView.h"
#include "NBNumberLineView.h"
#include "NBTotalsPopupButton.h"
#include "NBViewController.h"
#include "TestRandom.h"

namespace {

struct Scheme {
    std::string name;
    // Window and its text, view (text areas) and its text, buttons and their text, selection
    // and its text: the roles a desktop's colour scheme fills.
    QColor window, windowText, base, text, button, buttonText, highlight, highlightedText;
};

QPalette paletteOf(const Scheme& scheme) {
    QPalette palette(scheme.button, scheme.window);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, scheme.window);
        palette.setColor(group, QPalette::WindowText, scheme.windowText);
        palette.setColor(group, QPalette::Base, scheme.base);
        palette.setColor(group, QPalette::Text, scheme.text);
        palette.setColor(group, QPalette::Button, scheme.button);
        palette.setColor(group, QPalette::ButtonText, scheme.buttonText);
        palette.setColor(group, QPalette::Highlight, scheme.highlight);
        palette.setColor(group, QPalette::HighlightedText, scheme.highlightedText);
    }
    return palette;
}

// The schemes of desktops: KDE's Breeze and Breeze Dark as kdeglobals gives them, GNOME's
// Adwaita dark as the GTK theme gives it, a black high-contrast theme.
std::vector<Scheme> desktopSchemes() {
    return {
        {"BreezeLight", QColor(239, 240, 241), QColor(35, 38, 41), QColor(252, 252, 252),
         QColor(35, 38, 41), QColor(252, 252, 252), QColor(35, 38, 41), QColor(61, 174, 233),
         QColor(255, 255, 255)},
        {"BreezeDark", QColor(32, 35, 38), QColor(252, 252, 252), QColor(27, 30, 32),
         QColor(252, 252, 252), QColor(49, 54, 59), QColor(252, 252, 252), QColor(61, 174, 233),
         QColor(252, 252, 252)},
        {"AdwaitaDark", QColor(0x32, 0x32, 0x32), QColor(0xf0, 0xf0, 0xf0),
         QColor(0x24, 0x24, 0x24), QColor(0xf0, 0xf0, 0xf0), QColor(0x32, 0x32, 0x32),
         QColor(0xf0, 0xf0, 0xf0), QColor(0x30, 0x8c, 0xc6), QColor(0xff, 0xff, 0xff)},
        {"BlackHighContrast", QColor(0, 0, 0), QColor(255, 255, 255), QColor(0, 0, 0),
         QColor(255, 255, 255), QColor(0, 0, 0), QColor(255, 255, 255), QColor(0, 0, 255),
         QColor(255, 255, 255)},
    };
}

double contrast(const QColor& a, const QColor& b) {
    return NBContrastRatio({a.redF(), a.greenF(), a.blueF()}, {b.redF(), b.greenF(), b.blueF()});
}

// A scheme of the kind themes ship: a window of any hue, light or dark, its texts of at least
// 7:1 on it, and a selection of a saturated colour.
Scheme randomScheme(std::mt19937& random, int index) {
    std::uniform_int_distribution<int> hue(0, 359), small(0, 40), part(0, 255);
    const bool dark = index % 2 == 1;
    const auto grey = [&](int lightness) {
        return QColor::fromHsl(hue(random), small(random), lightness);
    };
    const QColor window = grey(dark ? 15 + small(random) : 215 + small(random) % 30);
    const QColor base = grey(dark ? 10 + small(random) : 230 + small(random) % 25);
    QColor text = grey(dark ? 230 : 20);
    while (contrast(text, window) < 7 || contrast(text, base) < 7)
        text = text.lightness() > 128 ? text.lighter(110) : text.darker(130);
    const QColor highlight =
        QColor::fromHsl(hue(random), 150 + small(random), 80 + part(random) / 3);
    return {
        "Random" + std::to_string(index),
        window,
        text,
        base,
        text,
        window,
        text,
        highlight,
        contrast(Qt::white, highlight) >= contrast(Qt::black, highlight) ? Qt::white : Qt::black};
}

// The most readable pixel of a drawn text against the colour behind it: the colour of its
// solid strokes.
double inkContrast(const QImage& picture, const QRect& area, const QColor& background) {
    double best = 1;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrast(picture.pixelColor(x, y), background));
    return best;
}

// One text of the chrome: where it is in its widget's picture, and where its background shows.
struct Text {
    const char* role;
    std::function<QWidget*(NBDocumentWindow*)> widget;
    std::function<QRect(QWidget*)> area;
    // A point of the picture where only the background shows.
    std::function<QPoint(QWidget*)> backgroundAt;
};

QRect rowArea(const QRectF& row) { return row.toAlignedRect().adjusted(1, 1, -1, -1); }

NBNumberLineView* numbersOf(NBDocumentWindow* window) {
    return window->kettraView()->numberLineView();
}

// The document's second line is current; the fourth answer is selected in the column.
const Text kTexts[] = {
    {"CurrentLineNumber", [](NBDocumentWindow* w) { return numbersOf(w); },
     [](QWidget* v) { return rowArea(static_cast<NBNumberLineView*>(v)->rectOfRow(1)); },
     [](QWidget* v) { return rowArea(static_cast<NBNumberLineView*>(v)->rectOfRow(1)).topLeft(); }},
    {"OtherLineNumber", [](NBDocumentWindow* w) { return numbersOf(w); },
     [](QWidget* v) { return rowArea(static_cast<NBNumberLineView*>(v)->rectOfRow(2)); },
     [](QWidget* v) { return rowArea(static_cast<NBNumberLineView*>(v)->rectOfRow(2)).topLeft(); }},
    {"CurrentAnswer", [](NBDocumentWindow* w) { return w->answerColumn(); },
     [](QWidget* v) { return rowArea(static_cast<NBAnswerColumnView*>(v)->rectOfRow(1)); },
     [](QWidget* v) {
         return rowArea(static_cast<NBAnswerColumnView*>(v)->rectOfRow(1)).topLeft() + QPoint(2, 2);
     }},
    {"OtherAnswer", [](NBDocumentWindow* w) { return w->answerColumn(); },
     [](QWidget* v) { return rowArea(static_cast<NBAnswerColumnView*>(v)->rectOfRow(2)); },
     [](QWidget* v) {
         return rowArea(static_cast<NBAnswerColumnView*>(v)->rectOfRow(2)).topLeft() + QPoint(2, 2);
     }},
    {"SelectedAnswer", [](NBDocumentWindow* w) { return w->answerColumn(); },
     [](QWidget* v) { return rowArea(static_cast<NBAnswerColumnView*>(v)->rectOfRow(3)); },
     [](QWidget* v) {
         return rowArea(static_cast<NBAnswerColumnView*>(v)->rectOfRow(3)).topLeft() + QPoint(2, 2);
     }},
    {"FormattingBarLabel",
     [](NBDocumentWindow* w) -> QWidget* {
         return w->findChild<NBExpandingStringView*>(QStringLiteral("lineNumberView"));
     },
     [](QWidget* v) { return v->rect(); }, [](QWidget* v) { return QPoint(v->width() - 1, 0); }},
    {"Statistic",
     [](NBDocumentWindow* w) -> QWidget* { return w->viewController()->statisticsButton(); },
     [](QWidget* v) { return v->rect().adjusted(2, 2, -20, -2); },
     [](QWidget* v) { return QPoint(1, v->height() / 2); }},
};

class ChromeContrast : public FrameTest {};

TEST_F(ChromeContrast, EveryTextOfTheChromeIsReadableUnderTheDesktopsPalettes) {
    NBDocumentWindow* window = openWindow({"12 * 3", "7 / 8", "100 km in mi", "2 ^ 10", "5"});
    ASSERT_NE(window, nullptr);
    frame(window).setLineNumbersVisible(true, false);
    frame(window).setFormattingBarVisible(true, false);
    window->activateWindow();
    selectLines(window, 1, 1);
    window->answerColumn()->selectRowIndexes(NSIndexSet(3), false);
    settleNumberLine(window);

    std::vector<Scheme> schemes = desktopSchemes();
    const uint32_t seed = test_random::seed(6517);
    std::mt19937 random(seed);
    for (int i = 0; i < test_random::rounds(6); ++i) schemes.push_back(randomScheme(random, i));
    // The style's own light palette comes last, as the desktop turning light again.
    const QPalette light = QApplication::style()->standardPalette();
    schemes.push_back({"StyleLight", light.color(QPalette::Window),
                       light.color(QPalette::WindowText), light.color(QPalette::Base),
                       light.color(QPalette::Text), light.color(QPalette::Button),
                       light.color(QPalette::ButtonText), light.color(QPalette::Highlight),
                       light.color(QPalette::HighlightedText)});

    for (const Scheme& scheme : schemes) {
        QApplication::setPalette(paletteOf(scheme));
        pumpEventsFor(50);
        for (const Text& text : kTexts) {
            QWidget* widget = text.widget(window);
            ASSERT_NE(widget, nullptr) << text.role;
            ASSERT_TRUE(widget->isVisible()) << text.role;
            const QImage picture = widget->grab().toImage();
            const QColor background = picture.pixelColor(text.backgroundAt(widget));
            const double ratio = inkContrast(picture, text.area(widget), background);
            EXPECT_GE(ratio, NBReadableContrastRatio)
                << text.role << " under " << scheme.name << " on "
                << background.name().toStdString() << " (" << test_random::reproduction(seed)
                << "): "
                << saveScreenshot(widget, QString::fromStdString("chrome-contrast-" + scheme.name +
                                                                 "-" + text.role))
                       .toStdString();
        }
    }
    saveScreenshot(window, "chrome-contrast-window-light");
}

}  // namespace
