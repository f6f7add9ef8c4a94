// The shell's following of the focus, for SHHandleWMActivate (see aygshell.h).
#pragma once

// Installs the thread's hook that follows which window takes the focus, once;
// false when it cannot be had.
bool followFocus();
