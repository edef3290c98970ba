// The font registered for an interface language whose script the default font lacks.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QList>
#include <QStringList>

#include "NBAppResources.h"
#include "NBDefaultFontChooser.h"

namespace {

// A sample in a script that many installed fonts lack, so that a family unable to draw it can be
// found below.
const std::u16string kRussian = u"Пример текста";

// Checks whether the font itself, and not a fallback, has a glyph for every character that is not
// a space. NoFontMerging on the copy stops Qt from borrowing glyphs from other families, and UCS-4
// code points keep characters outside the BMP whole.
bool draws(const QFont& font, const QString& text) {
    QFont exact = font;
    exact.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics metrics(exact);
    for (const uint c : text.toUcs4())
        if (!QChar::isSpace(c) && !metrics.inFontUcs4(c)) return false;
    return true;
}

// Uses the first installed family that draws Latin letters on its own and expects no replacement
// font for a Latin example; the test is skipped when no family qualifies.
TEST(DefaultFontChooser, AFontThatDrawsTheExampleIsKept) {
    for (const QString& family : QFontDatabase::families()) {
        if (!draws(QFont(family), "Example")) continue;
        EXPECT_EQ(NBDefaultFontChooser::fontForExampleString(u"Example", QFont(family)),
                  std::nullopt)
            << family.toStdString();
        return;
    }
    GTEST_SKIP() << "no installed font draws Latin letters";
}

TEST(DefaultFontChooser, AFontThatLacksTheScriptIsReplacedByOneAt16Points) {
    const QString russian = NBAppResources::toQString(kRussian);
    QString lacking;
    // lacking ends as the last listed family that cannot draw the whole Cyrillic sample.
    for (const QString& family : QFontDatabase::families())
        if (!draws(QFont(family), russian)) lacking = family;
    if (lacking.isEmpty()) GTEST_SKIP() << "every installed font draws Cyrillic";
    QFont base(lacking);
    // Merging is off so that the chooser judges the base font's own glyphs.
    base.setStyleStrategy(QFont::NoFontMerging);
    const auto chosen = NBDefaultFontChooser::fontForExampleString(kRussian, base);
    bool anyDraws = false;
    // If no installed family draws even the first five characters, the chooser must offer nothing;
    // otherwise its answer is a font string that QFont::fromString parses, at 16 points, drawing
    // those characters.
    for (const QString& family : QFontDatabase::families())
        anyDraws = anyDraws || draws(QFont(family), russian.left(5));
    if (!anyDraws) {
        EXPECT_EQ(chosen, std::nullopt);
        return;
    }
    ASSERT_TRUE(chosen.has_value());
    QFont font;
    ASSERT_TRUE(font.fromString(NBAppResources::toQString(*chosen)));
    EXPECT_EQ(font.pointSize(), 16);
    EXPECT_TRUE(draws(font, russian.left(5))) << font.family().toStdString();
}

TEST(DefaultFontChooser, AnEmptyExampleAsksForNoFont) {
    // Even an empty example with a default QFont gets no font.
    EXPECT_EQ(NBDefaultFontChooser::fontForExampleString(u"", QFont()), std::nullopt);
}

}  // namespace
