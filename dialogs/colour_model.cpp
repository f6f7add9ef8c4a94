#include "dialogs/colour_model.h"

#include <algorithm>
#include <cmath>

namespace {

const double oneSixth = 1.0 / 6.0;
const double oneThird = 1.0 / 3.0;
const double twoThirds = 2.0 / 3.0;

// How far a channel lies below the largest, as a share of the spread,
// shifted so that the hue differences below come out in sixths of a turn.
double channelDistance(double channel, double largest, double spread)
{
    return ((largest - channel) * oneSixth + spread * 0.5) * (1.0 / spread);
}

// The low eight bits of the value truncated toward zero. Worked out in
// doubles, since a channel of an out-of-range hue or percent can exceed
// what an int holds.
std::uint8_t lowByteOfTruncated(double value)
{
    double rest = std::fmod(std::trunc(value), 256.0);
    if (rest < 0)
        rest += 256.0;
    return static_cast<std::uint8_t>(rest);
}

}  // namespace

Hsl rgbToHsl(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    const double unit = 1.0 / 255.0;
    const double r = red * unit;
    const double g = green * unit;
    const double b = blue * unit;
    const double smallest = std::min({r, g, b});
    const double largest = std::max({r, g, b});
    const double spread = largest - smallest;
    const double sum = largest + smallest;
    const double l = sum * 0.5;
    double h = 0;
    double s = 0;
    if (spread != 0) {
        s = l < 0.5 ? spread / sum : spread / ((2.0 - largest) - smallest);
        const double dr = channelDistance(r, largest, spread);
        const double dg = channelDistance(g, largest, spread);
        const double db = channelDistance(b, largest, spread);
        // Red wins a tie for the largest, then green.
        if (r == largest)
            h = db - dg;
        else if (g == largest)
            h = (dr + oneThird) - db;
        else
            h = (dg + twoThirds) - dr;
        if (h < 0)
            h += 1;
        if (h > 1)
            h -= 1;
    }
    return {static_cast<int>(h * 360), static_cast<int>(s * 100), static_cast<int>(l * 100)};
}

double hueToChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t * 6 < 1)
        return ((q - p) * t) * 6 + p;
    if (t * 2 < 1)
        return q;
    if (!(t * 3 < 2))
        return p;
    return ((q - p) * (twoThirds - t)) * 6 + p;
}

Rgb hslToRgb(int hue, int saturation, int lightness)
{
    const double h = hue * (1.0 / 360.0);
    const double s = saturation * 0.01;
    const double l = lightness * 0.01;
    double r = l;
    double g = l;
    double b = l;
    if (saturation != 0) {
        const double q = l < 0.5 ? (s + 1) * l : (l + s) - l * s;
        const double p = l * 2 - q;
        r = hueToChannel(p, q, h + oneThird);
        g = hueToChannel(p, q, h);
        b = hueToChannel(p, q, h - oneThird);
    }
    return {lowByteOfTruncated(r * 255), lowByteOfTruncated(g * 255), lowByteOfTruncated(b * 255)};
}
