#include "dialogs/settings_sheet.h"

#include "dialogs/behaviour_page.h"
#include "dialogs/category_page.h"
#include "dialogs/colour_pages.h"
#include "dialogs/sheet_state.h"
#include "dialogs/sync_page.h"
#include "platform/shell/aygshell.h"
#include "platform/shell/message_boxes.h"
#include "platform/shell/property_sheet.h"
#include "render/backgrounds.h"
#include "res/resource.h"
#include "settings/category_list.h"
#include "settings/colour_file.h"
#include "settings/settings_file.h"

#include <commctrl.h>

namespace {

const int sheetVersion = 0x020E;

const wchar_t saveFailedMessage[] =
    L"設定ファイルを保存できませんでした。変更した設定は、プログラムを終了するまで有効です。";

const wchar_t passwordFailedMessage[] =
    L"同期のパスワードを保存できませんでした。設定の「同期」でもう一度入力してください。";

// The program's instance and the soft keys' menu while the sheet runs.
HINSTANCE sheetInstance = nullptr;
HMENU sheetMenu = nullptr;

INT_PTR CALLBACK aboutPageProc(HWND, UINT message, WPARAM, LPARAM)
{
    try {
        return message == WM_INITDIALOG ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

struct PageKind {
    const wchar_t* title;
    int dialog;
    DLGPROC procedure;
};

const PageKind pageKinds[] = {
    {L"動作", IDD_BEHAVIOUR_PAGE, behaviourPageProc},
    {L"背景色", IDD_BACKGROUND_PAGE, backgroundPageProc},
    {L"文字色", IDD_TEXT_COLOUR_PAGE, textColourPageProc},
    {L"カテゴリ色", IDD_CATEGORY_PAGE, categoryPageProc},
    {L"同期", IDD_SYNC_PAGE, syncPageProc},
    {L"About", IDD_ABOUT_PAGE, aboutPageProc},
};
// Must equal the number of rows in pageKinds: runSheet walks the table while filling an array of
// this size, so a seventh row alone would write past its end.
const int pageCount = 6;

// Runs the sheet over `state`, which every page is given; true when it was
// closed with OK, every page having taken its values. A sheet that could not
// be made counts as Cancel.
bool runSheet(HWND parent, HINSTANCE instance, SheetState& state)
{
    HPROPSHEETPAGE pages[pageCount] = {};
    int made = 0;
    for (const PageKind& kind : pageKinds) {
        PROPSHEETPAGEW page = {};
        page.dwSize = sizeof page;
        page.dwFlags = PSP_USETITLE | PSP_PREMATURE;
        page.hInstance = instance;
        page.pszTemplate = MAKEINTRESOURCEW(kind.dialog);
        page.pfnDlgProc = kind.procedure;
        page.pszTitle = kind.title;
        page.lParam = reinterpret_cast<LPARAM>(&state);
        pages[made] = CreatePropertySheetPageW(&page);
        if (!pages[made])
            break;
        ++made;
    }
    if (made < pageCount) {
        for (int i = 0; i < made; ++i)
            DestroyPropertySheetPage(pages[i]);
        return false;
    }
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_USECALLBACK | PSH_MAXIMIZE;
    header.hwndParent = parent;
    header.hInstance = instance;
    header.pszCaption = L"設定";
    header.nPages = pageCount;
    header.nStartPage = 0;
    header.phpage = pages;
    header.pfnCallback = sheetCallback;
    // The sheet owns the pages from here, made or not. It answers a positive
    // number for OK only. That is what tells OK from Cancel: an OK a page
    // refused leaves the sheet open with the pages before that one having
    // taken their values into the working copy, and a Cancel then must still
    // store none of them.
    return devicePropertySheet(&header) > 0;
}

}  // namespace

int CALLBACK sheetCallback(HWND sheet, UINT message, LPARAM)
{
    try {
        switch (message) {
        case PSCB_INITIALIZED: {
            sheetMenu = LoadMenuW(sheetInstance, MAKEINTRESOURCEW(IDR_SHEET_MENU));
            SHMENUBARINFO bar = {};
            bar.cbSize = 36;
            bar.hwndParent = sheet;
            bar.dwFlags = SHCMBF_HMENU;
            bar.nToolBarId = static_cast<UINT>(reinterpret_cast<UINT_PTR>(sheetMenu));
            bar.hInstRes = sheetInstance;
            SHCreateMenuBar(&bar);
            return 0;
        }
        case PSCB_GETVERSION: return sheetVersion;
        }
    } catch (...) {
    }
    return 0;
}

void openSettingsSheet(HWND parent, HINSTANCE instance)
{
    sheetInstance = instance;
    // The category database may have changed since start-up (the editor
    // adds categories); what it cannot give leaves the list as it is left.
    readCategoryList();
    {
        // The pages' state lives exactly as long as the sheet; a typed
        // password is wiped with it.
        SheetState state;
        if (runSheet(parent, instance, state) && sheetChanged(state)) {
            commitSheet(state);
            const bool accountStored = commitAccount(state);
            const bool coloursWritten = writeCategoryColours();
            const bool settingsWritten = saveSettings();
            buildBackgrounds(parent);
            if (!coloursWritten || !settingsWritten)
                showError(parent, saveFailedMessage);
            if (!accountStored)
                showError(parent, passwordFailedMessage);
        }
    }
    if (sheetMenu)
        DestroyMenu(sheetMenu);
    sheetMenu = nullptr;
    sheetInstance = nullptr;
}
