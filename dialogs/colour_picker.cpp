#include "dialogs/colour_picker.h"

// Placeholder until the picker lands: nothing is chosen.
INT_PTR pickColour(HWND, COLORREF*)
{
    return pickerCancelled;
}
