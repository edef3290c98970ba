// How readable a colour is on another, as the web's accessibility guidelines measure it
// (WCAG 2: relative luminance of sRGB, contrast ratio from 1 to 21), and the counterpart of a
// colour that is readable on a given background: same hue and saturation, lightness moved away
// from the background's until the ratio is reached.
#ifndef NUMBERA_APP_RULES_NB_COLOR_CONTRAST_H
#define NUMBERA_APP_RULES_NB_COLOR_CONTRAST_H

// Components from 0 to 1.
struct NBRGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const NBRGBColor&, const NBRGBColor&) = default;
};

// The ratio text needs against its background to be read easily (level AA, normal text).
inline constexpr double NBReadableContrastRatio = 4.5;

double NBRelativeLuminance(const NBRGBColor& color);
// (lighter + 0.05) / (darker + 0.05).
double NBContrastRatio(const NBRGBColor& a, const NBRGBColor& b);
// The colour itself when it has the ratio on the background already; otherwise the colour of
// the same hue and saturation, with the lightness nearest its own that has it (lighter on a dark
// background, darker on a light one: towards whichever of white and black stands out more), or
// that extreme where none does.
NBRGBColor NBReadableCounterpart(const NBRGBColor& color, const NBRGBColor& background,
                                 double ratio = NBReadableContrastRatio);

#endif
