// The colour model alone: the conversions the picker keeps its two sides
// in step with, natively under the sanitizers and again under Wine.
#include "dialogs/colour_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

// Found by argument lookup, so beside the types; private to this file.
static std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "RGB(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ")";
}

static std::ostream& operator<<(std::ostream& out, const Hsl& c)
{
    return out << "HSL(" << c.hue << ", " << c.saturation << ", " << c.lightness << ")";
}

namespace {

struct RgbCase {
    Rgb rgb;
    Hsl hsl;
};

}  // namespace

TEST(ColourModel, ColoursReadAsHueSaturationLightness)
{
    const RgbCase cases[] = {
        {{255, 0, 0}, {0, 100, 50}},
        {{0, 255, 0}, {120, 100, 50}},
        {{0, 0, 255}, {240, 100, 50}},
        {{255, 255, 255}, {0, 0, 100}},
        {{0, 0, 0}, {0, 0, 0}},
        {{128, 128, 128}, {0, 0, 50}},
        // Truncation, not rounding: a sixth of a turn lands just below 60.
        {{255, 255, 0}, {59, 100, 50}},
        {{0, 255, 255}, {180, 100, 50}},
        // Lightness above a half divides by what is left above the largest.
        {{255, 128, 128}, {0, 100, 75}},
    };
    for (const RgbCase& c : cases)
        EXPECT_EQ(rgbToHsl(c.rgb.red, c.rgb.green, c.rgb.blue), c.hsl) << c.rgb;
}

TEST(ColourModel, HueSaturationLightnessGiveColours)
{
    const RgbCase cases[] = {
        {{255, 0, 0}, {0, 100, 50}},
        {{0, 255, 0}, {120, 100, 50}},
        {{0, 0, 255}, {240, 100, 50}},
        // Grey 128 read as lightness 50 comes back one lower.
        {{127, 127, 127}, {0, 0, 50}},
        {{0, 254, 255}, {180, 100, 50}},
        {{255, 255, 255}, {0, 0, 100}},
        // Out of range the arithmetic goes on and keeps the low eight bits.
        {{254, 254, 254}, {0, 0, 200}},
        {{231, 231, 231}, {0, 0, -10}},
    };
    for (const RgbCase& c : cases)
        EXPECT_EQ(hslToRgb(c.hsl.hue, c.hsl.saturation, c.hsl.lightness), c.rgb) << c.hsl;
}

TEST(ColourModel, FullTurnOfHueIsNoTurn)
{
    for (int saturation : {1, 30, 100})
        for (int lightness : {10, 50, 90})
            EXPECT_EQ(hslToRgb(360, saturation, lightness), hslToRgb(0, saturation, lightness))
                << saturation << " " << lightness;
}

TEST(ColourModel, NoSaturationIsGreyWhateverTheHue)
{
    struct {
        int lightness;
        std::uint8_t grey;
    } const cases[] = {{0, 0}, {1, 2}, {30, 76}, {50, 127}, {99, 252}, {100, 255}};
    for (const auto& c : cases)
        for (int hue = 0; hue <= 360; hue += 45)
            EXPECT_EQ(hslToRgb(hue, 0, c.lightness), (Rgb{c.grey, c.grey, c.grey})) << hue << " " << c.lightness;
}

TEST(ColourModel, HuePositionTurnsBackOnceEachWay)
{
    const double p = 0.25, q = 0.75;
    struct {
        double t;
        double channel;
    } const cases[] = {
        {0.1, ((q - p) * 0.1) * 6 + p},                // rising
        {0.3, q},                                      // top
        {0.5, ((q - p) * (2.0 / 3.0 - 0.5)) * 6 + p},  // falling
        {0.9, p},                                      // bottom
        {-0.9, ((q - p) * 0.1) * 6 + p},               // one turn up...
        {1.5, ((q - p) * (2.0 / 3.0 - 0.5)) * 6 + p},  // ...or down
        {-1.5, ((q - p) * -0.5) * 6 + p},              // -0.5 after one turn: the ramp runs on below p
        {2.5, p},                                      // 1.5 after one turn: past two thirds
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(hueToChannel(p, q, c.t), c.channel) << c.t;
}
