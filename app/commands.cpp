#include "app/commands.h"

#include "platform/shell/aygshell.h"
#include "res/resource.h"

#include <initializer_list>

namespace {

// The soft-key menu's "メニュー" pop-up, or null when there is no bar.
HMENU menuPopup(HWND menuBar)
{
    if (!menuBar)
        return nullptr;
    // The pop-up is the right key, key 1.
    return reinterpret_cast<HMENU>(SendMessageW(menuBar, SHCMBM_GETSUBMENU, 0, 1));
}

void enable(HMENU menu, UINT command, bool enabled)
{
    EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

} // namespace

void setEditCommandsEnabled(HWND menuBar, bool enabled)
{
    HMENU menu = menuPopup(menuBar);
    if (!menu)
        return;
    for (UINT command : {IDM_COPY, IDM_CUT, IDM_EDIT, IDM_DELETE})
        enable(menu, command, enabled);
}

void setPasteEnabled(HWND menuBar, bool enabled)
{
    if (HMENU menu = menuPopup(menuBar))
        enable(menu, IDM_PASTE, enabled);
}
