// The screen's resolution, for the shell's own geometry (the bar's height, the
// list font): layout units become pixels by the program's one rule (base/dpi.h).
#pragma once

// Dots per inch of the screen, vertically; 96 when the screen cannot be asked.
int screenDpiY();

// Layout units to pixels at the screen's vertical resolution.
int scaleToScreenY(int units);
