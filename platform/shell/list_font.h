// The device's list font for the list boxes of the program's windows. The
// device's list boxes write in its small system font; a desktop list box
// would use the large "System" font, in which the rows' texts overlap.
#pragma once

// Installs the thread's hook that hands the font out, once; false when it
// cannot be had.
bool giveListsTheDeviceFont();
