#include "platform/shell/window_class.h"

namespace {

// Longer than every class name the shell asks about, so that a longer name
// is cut and never compares equal.
const int classNameCapacity = 32;

}  // namespace

bool hasClass(HWND window, const wchar_t* name)
{
    wchar_t found[classNameCapacity] = {};
    return window && GetClassNameW(window, found, classNameCapacity) > 0 && lstrcmpiW(found, name) == 0;
}
