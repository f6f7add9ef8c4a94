// The shell's set-up for the program's thread: the hooks of the screen
// windows, the input filter, the list font and the pop-up placement. Start-up
// calls SHInitExtraControls first; a bar made without it starts the shell too,
// so that its soft keys work whatever the program did before.

#include "platform/shell/aygshell.h"
#include "platform/shell/activation.h"
#include "platform/shell/input_filter.h"
#include "platform/shell/list_font.h"
#include "platform/shell/popup_placement.h"
#include "platform/shell/screen_windows.h"
#include "platform/shell/soft_key_bar.h"

namespace {

// Each part installs its hook once; true when all of them are in place.
bool startShell()
{
    bool started = watchScreenWindows();
    started = filterThreadInput() && started;
    started = giveListsTheDeviceFont() && started;
    started = keepPopupsOnScreen() && started;
    started = followFocus() && started;
    return started;
}

}  // namespace

BOOL SHInitExtraControls()
{
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_DATE_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_TAB_CLASSES;
    BOOL loaded = InitCommonControlsEx(&controls);
    bool started = startShell();
    return loaded && started;
}

BOOL SHCreateMenuBar(SHMENUBARINFO* info)
{
    startShell();
    return createSoftKeyBar(info);
}

HWND SHFindMenuBar(HWND window)
{
    return softKeyBarOf(window);
}
