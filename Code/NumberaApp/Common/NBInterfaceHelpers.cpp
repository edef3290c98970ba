#include "NBInterfaceHelpers.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <array>
#include <optional>

#include "NBColorContrast.h"
#include "NBColorManager.h"

namespace {

QColor namedColor(const char16_t* identifier) {
    if (auto color = NBColorManager::sharedInstance().colorForIdentifier(identifier))
        return QColor::fromRgbF(
            static_cast<float>(color->redComponent), static_cast<float>(color->greenComponent),
            static_cast<float>(color->blueComponent), static_cast<float>(color->alphaComponent));
    return Qt::black;
}

// The colour of a token type as the scheme has it.
QColor schemeColorForTokenType(int32_t type, int32_t subtype) {
    switch (type) {
        case 1:
            return namedColor(u"NBNumbersSyntaxColor");
        case 2:
        case 15:
            return namedColor(u"NBOperatorsSyntaxColor");
        case 4:
            return namedColor(u"NBWordsSyntaxColor");
        case 5:
            return namedColor(u"NBUnitsSyntaxColor");
        case 6:
            return namedColor(u"NBFunctionsSyntaxColor");
        case 7:
        case 10:
            return namedColor(u"NBConstantsSyntaxColor");
        case 8:
            return QColor(255, 128, 0);
        case 11:
            return namedColor(u"NBBracketsSyntaxColor");
        case 12:
            if (subtype == 3) return namedColor(u"NBHeadingsSyntaxColor");
            if (subtype == 4) return namedColor(u"NBLabelsSyntaxColor");
            return namedColor(u"NBCommentsSyntaxColor");
        default:
            return Qt::black;
    }
}

// The colour's counterpart readable on the background, a little above the ratio: the screen's
// 8-bit channels round the colour either way.
QColor readableCounterpart(const QColor& color, const QColor& background, double margin = 0.1) {
    const NBRGBColor readable =
        NBReadableCounterpart({color.redF(), color.greenF(), color.blueF()},
                              {background.redF(), background.greenF(), background.blueF()},
                              NBReadableContrastRatio + margin);
    return QColor::fromRgbF(static_cast<float>(readable.red), static_cast<float>(readable.green),
                            static_cast<float>(readable.blue), color.alphaF());
}

QColor chromeTextColor(const QColor& color, const QColor& background) {
    // A colour chosen for a light column (black answers, grey numbers) turns over with the
    // column; one that already stands apart from it by lightness (the palette's own text
    // colour) keeps its side.
    QColor shown = color;
    if ((color.lightnessF() < 0.5f) == (background.lightnessF() < 0.5f)) {
        const QColor hsl = color.toHsl();
        shown = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), 1.0f - hsl.lightnessF(),
                                 hsl.alphaF());
    }
    shown.setAlphaF(color.alphaF());
    // The chrome's small type keeps its full colour only in its strokes' middles: a wider
    // margin keeps those readable.
    return readableCounterpart(shown, background, 0.8);
}

}  // namespace

QColor NBReadableOnBackground(const QColor& color, const QColor& background) {
    if (background.lightness() >= 128) return color;
    return readableCounterpart(color, background);
}

QColor NBChromeTextColor(const QColor& color, const QColor& background) {
    // Every row of a column asks with the same few colours, and the answer takes powers and
    // logarithms: the last few answers are kept (a colour's state compares exactly).
    struct Answer {
        QColor color, background, shown;
    };
    constexpr size_t kKept = 8;
    thread_local std::array<Answer, kKept> answers;
    thread_local size_t kept = 0, next = 0;
    for (size_t i = 0; i < kept; ++i)
        if (answers[i].color == color && answers[i].background == background)
            return answers[i].shown;
    const QColor shown = chromeTextColor(color, background);
    answers[next] = {color, background, shown};
    next = (next + 1) % kKept;
    kept = std::min(kept + 1, kKept);
    return shown;
}

QColor NBSyntaxColorForTokenType(int32_t type, int32_t subtype, const QColor& background) {
    return NBReadableOnBackground(schemeColorForTokenType(type, subtype), background);
}

QColor NBSyntaxHeadingMarkerColor(const QColor& background) {
    return NBReadableOnBackground(Qt::lightGray, background);
}

const std::u16string& NBLineSeparatorString() {
    static const std::u16string separator = u"\n";
    return separator;
}

double NBLargestFittingFontSize(const QString& string, const QFont* font, QSizeF* measured,
                                double maxWidth, double maxHeight) {
    QFont start = font ? *font : QGuiApplication::font();
    if (!font) start.setPointSizeF(14);
    return NBLargestFittingFontSize(
        [&string](const QFont& tried) {
            return QFontMetricsF(tried)
                .boundingRect(QRectF(0, 0, 100000, 100000), 0, string)
                .size();
        },
        start, measured, maxWidth, maxHeight);
}

double NBLargestFittingFontSize(const std::function<QSizeF(const QFont&)>& measure,
                                const QFont& font, QSizeF* measured, double maxWidth,
                                double maxHeight) {
    if (maxWidth > 10000 || maxHeight > 4000) return 0;
    QFont tried = font;
    const auto sizeAt = [&](double points) {
        tried.setPointSizeF(points);
        return measure(tried);
    };
    // The last size tried may be one that does not fit: the answer is the largest that did.
    double low = 1, high = 4000;
    std::optional<QSizeF> fitting;
    while (high - low > 0.1) {
        const double size = (low + high) / 2;
        const QSizeF box = sizeAt(size);
        if (box.width() < maxWidth && box.height() < maxHeight) {
            low = size;
            fitting = box;
        } else {
            high = size;
        }
    }
    if (measured) *measured = fitting ? *fitting : sizeAt(low);
    return low;
}

bool NBRangeFitsString(uint64_t location, uint64_t length, const std::u16string& string) {
    return location <= string.size() && length <= string.size() - location;
}

bool NBIsActivationChange(const QEvent* event) {
    switch (event->type()) {
        case QEvent::ActivationChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            return true;
        default:
            return false;
    }
}

QColor NBChromeColor(const QColor& light, const QPalette& palette) {
    if (palette.color(QPalette::Window).lightness() >= 128) return light;
    const QColor hsl = light.toHsl();
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), 1.0f - hsl.lightnessF(),
                            hsl.alphaF());
}

void NBOpenInFront(QDialog* dialog) {
    if (!dialog) return;
    dialog->open();
    const QPointer<QDialog> shown = dialog;
    QTimer::singleShot(100, dialog, [shown] {
        if (!shown || !shown->isVisible()) return;
        shown->raise();
        shown->activateWindow();
    });
}
