/*
 * Computes luminance and contrast ratio from sRGB components, and finds a readable counterpart for
 * a colour. It converts the colour to hue, saturation and lightness, then searches lightness
 * alone, checking contrast against the background at each step. The HSL helpers are private to
 * this file and clamp components on the way in and out.
 */
#include "NBColorContrast.h"

#include <algorithm>
#include <cmath>

namespace {

// Undoes the sRGB transfer curve for one component, after clamping it to the range 0 to 1.
double linear(double component) {
    const double c = std::clamp(component, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct HSL {
    double hue = 0;  // 0 to 1
    double saturation = 0;
    double lightness = 0;
};

HSL toHSL(const NBRGBColor& color) {
    const double r = std::clamp(color.red, 0.0, 1.0), g = std::clamp(color.green, 0.0, 1.0),
                 b = std::clamp(color.blue, 0.0, 1.0);
    const double high = std::max({r, g, b}), low = std::min({r, g, b});
    HSL hsl;
    hsl.lightness = (high + low) / 2;
    const double range = high - low;
    if (range <= 0) return hsl;
    // With a range above 0, lightness lies strictly between 0 and 1, so the divisor is always
    // positive.
    hsl.saturation = range / (1 - std::abs(2 * hsl.lightness - 1));
    double hue = 0;
    if (high == r)
        hue = std::fmod((g - b) / range, 6.0);
    else if (high == g)
        hue = (b - r) / range + 2;
    else
        hue = (r - g) / range + 4;
    // Hue is wrapped into the range 0 to 1. Pure blue gives 4/6, and a red-sector value of -0.5
    // becomes 11/12.
    hsl.hue = hue / 6 < 0 ? hue / 6 + 1 : hue / 6;
    return hsl;
}

NBRGBColor fromHSL(const HSL& hsl) {
    const double chroma = (1 - std::abs(2 * hsl.lightness - 1)) * hsl.saturation;
    const double h = hsl.hue * 6;
    const double x = chroma * (1 - std::abs(std::fmod(h, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (h < 1)
        r = chroma, g = x;
    else if (h < 2)
        r = x, g = chroma;
    else if (h < 3)
        g = chroma, b = x;
    else if (h < 4)
        g = x, b = chroma;
    else if (h < 5)
        r = x, b = chroma;
    else
        r = chroma, b = x;
    const double m = hsl.lightness - chroma / 2;
    return {std::clamp(r + m, 0.0, 1.0), std::clamp(g + m, 0.0, 1.0), std::clamp(b + m, 0.0, 1.0)};
}

}  // namespace

double NBRelativeLuminance(const NBRGBColor& color) {
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double NBContrastRatio(const NBRGBColor& a, const NBRGBColor& b) {
    const double la = NBRelativeLuminance(a), lb = NBRelativeLuminance(b);
    // Example: white on black gives (1 + 0.05) / (0 + 0.05) = 21, the top of the scale, and equal
    // colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

NBRGBColor NBReadableCounterpart(const NBRGBColor& color, const NBRGBColor& background,
                                 double ratio) {
    if (NBContrastRatio(color, background) >= ratio) return color;
    // Luminance grows with lightness at a fixed hue and saturation: the lightness that just
    // reaches the ratio is found by halving the interval towards the far extreme.
    // Towards the extreme that stands out more from the background.
    const bool lighten =
        NBContrastRatio({1, 1, 1}, background) >= NBContrastRatio({0, 0, 0}, background);
    HSL hsl = toHSL(color);
    double near = hsl.lightness, far = lighten ? 1.0 : 0.0;
    HSL probe = hsl;
    probe.lightness = far;
    // If even the extreme lightness falls short, that extreme is returned at once. Otherwise the
    // far end of the interval always meets the ratio, so the result reaches it too.
    if (NBContrastRatio(fromHSL(probe), background) < ratio) return fromHSL(probe);
    // Forty halvings shrink the interval below 1e-12 of lightness.
    for (int step = 0; step < 40; ++step) {
        probe.lightness = (near + far) / 2;
        if (NBContrastRatio(fromHSL(probe), background) >= ratio)
            far = probe.lightness;
        else
            near = probe.lightness;
    }
    hsl.lightness = far;
    return fromHSL(hsl);
}
