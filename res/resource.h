// Identifiers of the program's resources, grouped by kind.
#pragma once

// Icons
#define IDI_MIROVEL         101

// Bitmaps: the arrow buttons, two images each (pressed, normal)
#define IDB_LEFT_ARROW      130
#define IDB_RIGHT_ARROW     131
