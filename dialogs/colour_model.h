// Hue, saturation and lightness in whole degrees and percents, converted to
// and from 8-bit red, green and blue.
//
// Both conversions work in doubles and truncate their results toward zero,
// never rounding, so a colour does not always come back to itself: grey
// (128, 128, 128) reads as lightness 50, which gives (127, 127, 127). The
// picker relies on each side being recomputed from the other exactly as
// these functions do, in the native build as in the program.
#pragma once

#include <cstdint>

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// Hue 0..360 degrees, saturation and lightness 0..100 percent.
struct Hsl {
    int hue;
    int saturation;
    int lightness;
};

Hsl rgbToHsl(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Any integers are taken; out of their ranges the arithmetic simply goes on,
// and each channel is the low eight bits of its truncated value.
Rgb hslToRgb(int hue, int saturation, int lightness);

// One channel of hslToRgb: the ramp between p and q at hue position t
// (a fraction of the circle, brought back into 0..1 by one turn at most).
double hueToChannel(double p, double q, double t);

inline bool operator==(const Rgb& a, const Rgb& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

inline bool operator==(const Hsl& a, const Hsl& b)
{
    return a.hue == b.hue && a.saturation == b.saturation && a.lightness == b.lightness;
}
