/*
 * Compares colours by luminance, weighting the linearised sRGB channels by their share in
 * perceived brightness.
 */
#include "render/text_contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double channel(unsigned value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(COLORREF colour)
{
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is pure red.
    const unsigned red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    return 0.2126 * channel(red) + 0.7152 * channel(green) + 0.0722 * channel(blue);
}

} // namespace

double contrastRatio(COLORREF one, COLORREF other)
{
    const double a = luminance(one), b = luminance(other);
    // Taking the larger over the smaller makes the arguments' order irrelevant, and 0.05 keeps the
    // divisor above zero for black.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

COLORREF readableTextOn(COLORREF background)
{
    const COLORREF black = 0x000000, white = 0xFFFFFF;
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}
