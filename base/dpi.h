// The one scaling rule of the program: geometry is designed in layout units
// of 1/96 inch and becomes device pixels at the screen's resolution, rounded
// to the nearest pixel, halves away from zero.
#pragma once

// a * b / c rounded to the nearest integer, halves away from zero (b, c > 0).
inline int mulDivRound(int a, int b, int c)
{
    const long long magnitude = static_cast<long long>(a < 0 ? -a : a) * b;
    const int rounded = static_cast<int>((magnitude + c / 2) / c);
    return a < 0 ? -rounded : rounded;
}

const int layoutDpi = 96;

// Layout units to pixels at `dpi` dots per inch.
inline int scaleForDpi(int units, int dpi)
{
    return mulDivRound(units, dpi, layoutDpi);
}

// A font size in points as a height in pixels at `dpi` dots per inch.
inline int pointsToPixels(int points, int dpi)
{
    return mulDivRound(points, dpi, 72);
}
