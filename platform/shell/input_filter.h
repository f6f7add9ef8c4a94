// The input filter: the thread's message hook that turns the soft keys, right
// presses and the context-menu key into the device's paths (see aygshell.h).
#pragma once

// Installs the hook for this thread, once; false when it cannot be had.
bool filterThreadInput();
