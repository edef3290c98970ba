// Plain functions of the document window: the colour of a syntax token, the separator that
// joins lines, the largest font size that fits a box, and a range test.
#ifndef NUMBERA_APP_NB_INTERFACE_HELPERS_H
#define NUMBERA_APP_NB_INTERFACE_HELPERS_H

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

// Named colours come from the shared colour manager; unknown types are black. On a dark
// background (a dark desktop's text area) each colour is its readable counterpart there (see
// NBReadableOnBackground); on a light one it is as the scheme has it.
QColor NBSyntaxColorForTokenType(int32_t type, int32_t subtype,
                                 const QColor& background = QColor(Qt::white));
// The light grey of the "@" that marks a heading, readable on a dark background likewise.
QColor NBSyntaxHeadingMarkerColor(const QColor& background = QColor(Qt::white));
// The colour as the scheme has it on a light background; on a dark one (lightness under the
// middle), its counterpart of the same hue with the contrast readable text needs there.
QColor NBReadableOnBackground(const QColor& color, const QColor& background);
// "\n": lines are joined with it when the text is built from the lines or copied.
const std::u16string& NBLineSeparatorString();
// The largest size, to 0.1 point, at which the string fits the box (1 when none does); 0 for a
// box wider than 10000 or taller than 4000. The font gives the family (the system font at 14
// points without one); `measured` (may be null) receives the size of the text at the answered
// font size.
double NBLargestFittingFontSize(const QString& string, const QFont* font, QSizeF* measured,
                                double maxWidth, double maxHeight);
// The same search for a text the caller measures at each size tried, in the font given at that
// size: a text of styled runs is laid out anew each time, so that its runs keep their scales.
double NBLargestFittingFontSize(const std::function<QSizeF(const QFont&)>& measure,
                                const QFont& font, QSizeF* measured, double maxWidth,
                                double maxHeight);
// A colour of the window chrome (answer column, line numbers, bars) as drawn on a light
// desktop. On a light palette it is answered as it is; on a dark one the same hue with its
// lightness turned over, so that the chrome follows the desktop's theme.
QColor NBChromeColor(const QColor& light, const QPalette& palette);
// The colour text of the chrome is drawn in on `background`, the fill it is drawn on: a colour
// meant for a light fill turned over on a dark one (a colour already apart from the fill keeps
// its side), and then its counterpart with the contrast readable text needs there, on any fill.
QColor NBChromeTextColor(const QColor& color, const QColor& background);
class QEvent;
// Whether the event tells a widget drawn one way while its window is key and another while it
// is not that the window's activation changed: a window hears of it as ActivationChange, its
// child widgets only as WindowActivate and WindowDeactivate. Such a widget repaints on it, or
// it keeps showing the state it was last painted in.
bool NBIsActivationChange(const QEvent* event);
// Whether location + length is not beyond the string's length.
bool NBRangeFitsString(uint64_t location, uint64_t length, const std::u16string& string);

class QDialog;
// Opens the dialog (an alert) without waiting and makes it the active window once it shows: a
// panel closing just before would otherwise hand the focus back to the window under it, where
// the keys the alert waits for would go.
void NBOpenInFront(QDialog* dialog);

#endif
