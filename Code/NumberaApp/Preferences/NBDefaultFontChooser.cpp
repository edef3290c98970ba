/*
 * Chooses a fallback font description for an example text that the default text font cannot draw.
 * defaultFontForExampleString needs a running GUI application, switches off font merging on the
 * default text font so that only its own glyphs count, and passes it to fontForExampleString. That
 * function tries the installed families in QFontDatabase order and returns the first one whose
 * unmerged 16-point font draws the example's first five characters.
 */
#include "NBDefaultFontChooser.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include "NBAppResources.h"
#include "NBTextAttributes.h"

namespace NBDefaultFontChooser {

namespace {

// Whitespace is never asked of the font, so a text of spaces alone passes. Any other code point
// the font lacks makes the answer false.
bool drawsAll(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    for (const uint codePoint : text.toUcs4())
        if (!QChar::isSpace(codePoint) && !metrics.inFontUcs4(codePoint)) return false;
    return true;
}

}  // namespace

std::optional<std::u16string> fontForExampleString(const std::u16string& example,
                                                   const QFont& defaultFont) {
    const QString text = NBAppResources::toQString(example);
    // An empty example, or one the default font draws in full, yields no font, and the caller
    // keeps its default.
    if (text.isEmpty() || drawsAll(defaultFont, text)) return std::nullopt;
    const QList<uint> codePoints = text.toUcs4();
    std::u32string first;
    // Only the first five code points are tested. For a 12-code-point example, code points 0 to 4
    // decide, so a family lacking a later one can still be chosen.
    for (qsizetype i = 0; i < std::min<qsizetype>(5, codePoints.size()); ++i)
        first.push_back(static_cast<char32_t>(codePoints[i]));
    const QString firstFive = QString::fromUcs4(first.data(), static_cast<qsizetype>(first.size()));
    for (const QString& family : QFontDatabase::families()) {
        QFont candidate(family, 16);
        // With merging on, Qt would borrow missing glyphs from other fonts, and every family would
        // seem to draw the text.
        candidate.setStyleStrategy(QFont::NoFontMerging);
        if (!drawsAll(candidate, firstFive)) continue;
        // The returned font is built fresh from the family name, so the no-merging strategy used
        // for testing is not part of its description.
        QFont font(family);
        font.setPointSize(16);
        return NBAppResources::toU16(font.toString());
    }
    return std::nullopt;
}

std::optional<std::u16string> defaultFontForExampleString(const std::u16string& example) {
    // QFont and QFontDatabase need a GUI application. Without one, nothing is chosen.
    if (!QGuiApplication::instance()) return std::nullopt;
    QFont font = NBTextAttributes::defaultTextViewFont();
    font.setStyleStrategy(QFont::NoFontMerging);
    return fontForExampleString(example, font);
}

}  // namespace NBDefaultFontChooser
