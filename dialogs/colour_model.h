// Hue, saturation and lightness in whole degrees and percents, converted to
// and from 8-bit red, green and blue.
#pragma once
