// The shell stand-in with a window that uses it as the month view does: the
// bar made in WM_CREATE, the window shortened by the bar's height afterwards,
// a list filling the client area, tap-and-hold asked on every left press.

#include "base/dpi.h"
#include "base/handles.h"
#include "platform/device_screen.h"
#include "platform/shell/aygshell.h"
#include "platform/shell/popup_frames.h"
#include "platform/shell/shell_testing.h"
#include "tests/support/dialog_driving.h"

#include <windows.h>

#include <windowsx.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const UINT viewSwitch = 32785, copy = 32808, cut = 32801, jumpToday = 32828;
const int listId = 1013;

// One tap-and-hold question with its result. The point is in client coordinates of the window that
// asked, and waited is in milliseconds.
struct Press {
    HWND window;
    POINT point;
    DWORD answer;
    DWORD waited;
};

// Allocated in onCreate, reached through the window's user data and deleted in WM_NCDESTROY. The
// records only grow, so a test that repeats a step clears them first.
struct TestWindowState {
    HMENU menu = nullptr;
    HWND bar = nullptr;
    HWND list = nullptr;
    std::vector<UINT> commands;
    std::vector<Press> presses;
    int buttonUps = 0;
};

// Valid only from onCreate until WM_NCDESTROY. Outside that time the user data holds no live
// state, and the returned reference must not be used.
TestWindowState& stateOf(HWND window)
{
    return *reinterpret_cast<TestWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Menu 137 in small: a left-key command and a right-key pop-up with a
// separator and a sub-menu.
HMENU makeSoftKeyMenu()
{
    // Built from the inside out, because a pop-up must exist before it can be appended. The
    // positions matter to the tests: the pop-up is item 1 of the menu, and the sub-menu is item 3
    // of the pop-up, since the separator counts as item 2. Destroying the outer menu destroys both
    // inner ones.
    HMENU jump = CreatePopupMenu();
    AppendMenuW(jump, MF_STRING, jumpToday, L"今日へ");
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, copy, L"コピー");
    AppendMenuW(popup, MF_STRING, cut, L"カット");
    AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(jump), L"ジャンプ");
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_STRING, viewSwitch, L"週表示");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"メニュー");
    return menu;
}

// Blocks until the hold is decided, so whatever is meant to end the hold must be queued or on a
// timer before the call.
Press askGesture(HWND window, POINT point)
{
    SHRGINFO info = {};
    info.cbSize = 20;
    info.hwndClient = window;
    info.ptDown = point;
    info.dwFlags = SHRG_RETURNCMD;
    // The pointer is where the stylus went down, as with a real press: the
    // window system reports a move to wherever it is when the hold begins.
    POINT screen = point;
    // SetCursorPos takes screen coordinates, while the gesture request keeps the client point.
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    DWORD start = GetTickCount();
    DWORD answer = SHRecognizeGesture(&info);
    // The unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    return {window, point, answer, GetTickCount() - start};
}

// Subclass procedure of the list; the reference data carries the owner window, whose state
// receives the press. The list box handles the press first, so the pressed row is already selected
// when the hold is asked.
LRESULT CALLBACK listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR owner)
{
    if (message == WM_LBUTTONDOWN) {
        DefSubclassProc(list, message, wParam, lParam);
        stateOf(reinterpret_cast<HWND>(owner))
            .presses.push_back(askGesture(list, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

void onCreate(HWND window)
{
    auto* state = new TestWindowState;
    // Stored before the bar and the list are created, because the handlers for size, command and
    // mouse messages reach the state through this pointer.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    state->menu = makeSoftKeyMenu();
    SHMENUBARINFO bar = {};
    bar.cbSize = 36;
    bar.hwndParent = window;
    bar.dwFlags = SHCMBF_HMENU;
    // With SHCMBF_HMENU this field carries a menu handle, not a resource id. Narrowing it to 32
    // bits loses nothing, as Windows handles use only their low 32 bits.
    bar.nToolBarId = static_cast<UINT>(reinterpret_cast<UINT_PTR>(state->menu));
    bar.hInstRes = GetModuleHandleW(nullptr);
    // A failed call leaves bar null, and openWindow then does not shorten the window.
    state->bar = SHCreateMenuBar(&bar) ? bar.hwndMB : nullptr;
    // LBS_NOINTEGRALHEIGHT stops the list box from rounding its height down to whole rows. Without
    // it the list could end above the bar and expectDocked would fail. The size of 10 by 10 lasts
    // only until WM_SIZE fits the list to the client area.
    state->list = CreateWindowExW(0, L"Listbox", L"",
                                  WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0,
                                  0, 10, 10, window, reinterpret_cast<HMENU>(listId), nullptr, nullptr);
    for (const wchar_t* row : {L"09:00 会議", L"12:00 昼食", L""})
        SendMessageW(state->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    SetWindowSubclass(state->list, listProc, 1, reinterpret_cast<DWORD_PTR>(window));
}

LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: onCreate(window); return 0;
    case WM_SIZE: MoveWindow(stateOf(window).list, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE); return 0;
    // The low word is the id of a menu command or of a control, so a notification from the list
    // would be recorded here as listId.
    case WM_COMMAND: stateOf(window).commands.push_back(LOWORD(wParam)); return 0;
    case WM_LBUTTONDOWN:
        stateOf(window).presses.push_back(askGesture(window, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    case WM_LBUTTONUP: ++stateOf(window).buttonUps; return 0;
    // The last message the window gets, so no later handler can need the state. The menu was never
    // set as the window's own menu, so the system does not destroy it with the window. The delete
    // comes last because the lines above it still read the state.
    case WM_NCDESTROY:
        RemoveWindowSubclass(stateOf(window).list, listProc, 1);
        DestroyMenu(stateOf(window).menu);
        delete &stateOf(window);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t testClass[] = L"MirovelShellTest";

int screenDpi(int index)
{
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, index);
    ReleaseDC(nullptr, screen);
    return dpi;
}
// Expected sizes go through the same scaling as the code under test, so the tests do not depend on
// one display resolution. Heights are scaled term by term, as in scaledY(320) - scaledY(26),
// because rounding the difference could come out a pixel away.
int scaled(int units, int index)
{
    return scaleForDpi(units, screenDpi(index));
}
int scaledX(int units)
{
    return scaled(units, LOGPIXELSX);
}
int scaledY(int units)
{
    return scaled(units, LOGPIXELSY);
}

RECT windowRect(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return rect;
}

RECT clientOnScreen(HWND window)
{
    RECT rect;
    GetClientRect(window, &rect);
    // A RECT is laid out as two POINTs, so a count of 2 converts both corners in one call.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Compares edge by edge without stopping, so a failure shows every edge that is off.
void expectRect(const RECT& actual, const RECT& expected)
{
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

// Shared edges count as inside: a frame that exactly fills the outer one passes.
void expectInside(const RECT& inner, const RECT& outer)
{
    EXPECT_GE(inner.left, outer.left);
    EXPECT_GE(inner.top, outer.top);
    EXPECT_LE(inner.right, outer.right);
    EXPECT_LE(inner.bottom, outer.bottom);
}

POINT centreOf(const RECT& rect)
{
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Walking into a sub-menu from inside the menu loop, as the keys do it: once
// the right key's pop-up is up, Up (from no selection: the last item, the
// sub-menu) and Right open the sub-menu; with both up, the frames are read
// and the menus closed.
struct MenuWalk {
    // The owner gets the posted keys, and popup and subMenu tell the two menu windows apart. The
    // flags let each key go out once, and ticks limits how long the walk waits. Both frames are in
    // screen coordinates and empty while their menu is not up.
    HWND owner = nullptr;
    HMENU popup = nullptr;
    HMENU subMenu = nullptr;
    bool upSent = false;
    bool rightSent = false;
    int ticks = 0;
    RECT popupFrame = {};
    RECT subMenuFrame = {};
};
// Global because a timer callback is given no pointer to the caller's data. The test fills it in
// before it starts the timer.
MenuWalk menuWalk;

BOOL CALLBACK readMenuFrame(HWND window, LPARAM)
{
    // TRUE keeps the enumeration going, so windows that are not menus are passed over and both
    // menus can be found in one run.
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    // #32768 is the system's window class for pop-up menus.
    if (lstrcmpW(name, L"#32768") != 0)
        return TRUE;
    // The pop-up and its sub-menu have the same class, so each window is asked which menu it
    // shows.
    auto shown = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
    if (shown == menuWalk.popup)
        GetWindowRect(window, &menuWalk.popupFrame);
    else if (shown == menuWalk.subMenu)
        GetWindowRect(window, &menuWalk.subMenuFrame);
    return TRUE;
}

void CALLBACK walkMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Cleared on each tick, so that a frame counts as open only if its menu was found this time.
    menuWalk.popupFrame = menuWalk.subMenuFrame = {};
    EnumThreadWindows(GetCurrentThreadId(), readMenuFrame, 0);
    const bool popupUp = !IsRectEmpty(&menuWalk.popupFrame);
    // Position 3 for the four items of the pop-up, which is the sub-menu that Up must reach.
    const int last = GetMenuItemCount(menuWalk.popup) - 1;
    const bool lastHighlighted = (GetMenuState(menuWalk.popup, last, MF_BYPOSITION) & MF_HILITE) != 0;
    // One key at a time, each once the menu shows what the one before did.
    if (popupUp && !menuWalk.upSent) {
        PostMessageW(menuWalk.owner, WM_KEYDOWN, VK_UP, 1);
        menuWalk.upSent = true;
    } else if (popupUp && lastHighlighted && !menuWalk.rightSent) {
        PostMessageW(menuWalk.owner, WM_KEYDOWN, VK_RIGHT, 1);
        menuWalk.rightSent = true;
    } else if ((popupUp && !IsRectEmpty(&menuWalk.subMenuFrame)) || ++menuWalk.ticks > 100) {
        // Reached when both menus are up, or after more than 100 ticks in which no key was due,
        // about five seconds at the test's 50 ms. After giving up, the sub-menu's frame is still
        // empty, which the test checks. EndMenu ends the menu's own message loop, and only then
        // does the test's postKey return.
        KillTimer(nullptr, timer);
        EndMenu();
    }
}

// Where a message box owned by the window appears; answered from its own loop.
RECT messageBoxFrame = {};

void CALLBACK answerMessageBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    // The timer may fire before the box exists; it then keeps running and looks again on the next
    // tick.
    HWND box = threadDialog();
    if (!box)
        return;
    KillTimer(nullptr, timer);
    // Read before the box is answered, because its window is gone by the time MessageBoxW returns.
    GetWindowRect(box, &messageBoxFrame);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

class ShellTest : public ::testing::Test {
protected:
    // Runs once for the suite, since registering the same window class a second time would fail.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(SHInitExtraControls());
        WNDCLASSW windowClass = {};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = testWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = testClass;
        ASSERT_TRUE(RegisterClassW(&windowClass));
    }

    // Pairs with the check in TearDown: a step that is meant to open a menu says so beforehand,
    // and any other menu fails the test.
    void SetUp() override { guardMenus(); }
    void TearDown() override
    {
        EXPECT_EQ(menusNobodyAskedFor(), 0) << "a menu opened that no step of the test waited for";
        // Newest first. The pump afterwards handles what is still queued, so that it does not
        // reach the next test.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            DestroyWindow(*it);
        pump();
    }

    // Created and shortened exactly as start-up does it for the main window.
    HWND openWindow()
    {
        HWND window =
            CreateWindowExW(0, testClass, L"Mirovele", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Recorded at once, so TearDown destroys the window whatever the test does next.
        windows.push_back(window);
        if (HWND bar = stateOf(window).bar) {
            RECT frame = windowRect(window);
            RECT barFrame = windowRect(bar);
            // Only the height changes: the bar takes its strip from the bottom of the frame, and
            // the top left corner stays in place.
            MoveWindow(window, frame.left, frame.top, frame.right - frame.left,
                       frame.bottom - frame.top - (barFrame.bottom - barFrame.top), FALSE);
        }
        waitUntilInFront(window);
        return window;
    }

    // The bar lies just under the client area, as wide as it, and the list
    // that fills the client area ends where the bar begins.
    void expectDocked(HWND window)
    {
        // The client area is read after the window has settled; every expected edge of the bar is
        // derived from it, so the check works wherever the window stands.
        RECT client = clientOnScreen(window);
        expectRect(windowRect(stateOf(window).bar),
                   {client.left, client.bottom, client.right, client.bottom + scaledY(26)});
        EXPECT_TRUE(IsWindowVisible(stateOf(window).bar));
        EXPECT_EQ(windowRect(stateOf(window).list).bottom, client.bottom);
        // The device screen is the client area plus the bar's strip, 294 + 26 = 320 units high in
        // portrait.
        expectRect(deviceScreenRect(), {client.left, client.top, client.right, client.bottom + scaledY(26)});
    }

    // Pumps until the key has been handled. A key that opens a menu runs the menu's loop inside
    // that pump, so the menu's answer must be arranged before this call.
    void postKey(HWND target, WPARAM key)
    {
        PostMessageW(target, WM_KEYDOWN, key, 1);
        // The two top bits mark a release of a key that was down, and the low word is a repeat
        // count of 1.
        PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        pump();
    }

    // Windows that TearDown still has to destroy. A test that destroys its newest window itself
    // must also pop it from here.
    std::vector<HWND> windows;
};

TEST_F(ShellTest, FirstWindowIsTheDeviceScreenWithTheBarBelowItsClientArea)
{
    HWND window = openWindow();
    ASSERT_NE(stateOf(window).bar, nullptr);

    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, scaledX(240));
    EXPECT_EQ(client.bottom, scaledY(320) - scaledY(26));
    expectDocked(window);
    EXPECT_EQ(deviceScreenSize().cx, scaledX(240));
    EXPECT_EQ(deviceScreenSize().cy, scaledY(320));
}

TEST_F(ShellTest, BarFollowsResizeMoveHideAndShow)
{
    HWND window = openWindow();

    // Landscape: a device screen of 320 x 240 units.
    RECT frame = windowRect(window);
    SIZE screen = deviceScreenSize();
    // The frame is larger than the device screen by its borders and caption, so the change is
    // added to the frame instead of setting 320 by 240 directly. From portrait, the width grows by
    // 80 units and the height shrinks by 80.
    SetWindowPos(window, nullptr, frame.left + 7, frame.top + 5, frame.right - frame.left + scaledX(320) - screen.cx,
                 frame.bottom - frame.top + scaledY(240) - screen.cy, SWP_NOZORDER);
    pump();
    expectDocked(window);
    EXPECT_EQ(deviceScreenSize().cx, scaledX(320));
    EXPECT_EQ(deviceScreenSize().cy, scaledY(240));

    // There is no pump here: the bar must have followed by the time ShowWindow returns.
    ShowWindow(window, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(stateOf(window).bar));
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(stateOf(window).bar));
}

// A window of the program laid over the whole strip (a full-screen dialog)
// hides the bar until it goes; one over part of it, or a tool window, does
// not. A window manager would otherwise leave the bar above such a dialog.
TEST_F(ShellTest, BarHidesUnderAWindowThatCoversItsStrip)
{
    HWND window = openWindow();
    HWND bar = stateOf(window).bar;
    const RECT strip = windowRect(bar);
    const int width = strip.right - strip.left;
    struct Case {
        const char* name;
        DWORD exStyle;
        RECT over;
        bool barShown;
    };
    const Case cases[] = {
        {"the whole device screen", 0, deviceScreenRect(), false},
        {"the strip exactly", 0, strip, false},
        {"half the strip", 0, {strip.left, strip.top, strip.left + width / 2, strip.bottom}, true},
        {"above the strip", 0, {strip.left, strip.top - scaledY(60), strip.right, strip.top}, true},
        {"a tool window", WS_EX_TOOLWINDOW, deviceScreenRect(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent argument of a pop-up names its owner, and an owned window stays above its
        // owner, as a dialog of the program would.
        HWND cover = CreateWindowExW(c.exStyle, L"Static", L"", WS_POPUP | WS_VISIBLE, c.over.left, c.over.top,
                                     c.over.right - c.over.left, c.over.bottom - c.over.top, window, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(cover, nullptr);
        SetActiveWindow(cover);
        pump();
        EXPECT_EQ(IsWindowVisible(bar) != FALSE, c.barShown);
        DestroyWindow(cover);
        pump();
        // Checked after each case, so that the next one starts with the bar visible and docked.
        EXPECT_TRUE(IsWindowVisible(bar)) << "the bar comes back when the window goes";
        expectDocked(window);
    }
}

TEST_F(ShellTest, LaterWindowOpensExactlyOverTheCurrentOne)
{
    HWND first = openWindow();
    RECT frame = windowRect(first);
    // Moved away from where it opened, so a second window that took a default place would not
    // pass.
    SetWindowPos(first, nullptr, frame.left + 30, frame.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    HWND second = openWindow();
    expectRect(windowRect(second), windowRect(first));
    expectRect(windowRect(stateOf(second).bar), windowRect(stateOf(first).bar));
    EXPECT_EQ(deviceScreenWindow(), second);

    // The week window goes away: the device screen is the month view again.
    DestroyWindow(second);
    // Already destroyed above, so it must leave the list before TearDown runs.
    windows.pop_back();
    EXPECT_EQ(deviceScreenWindow(), first);
}

TEST_F(ShellTest, LeftKeyIsTheFirstItemFromF1InTheWindowOrAChild)
{
    HWND window = openWindow();
    for (HWND target : {window, stateOf(window).list}) {
        SCOPED_TRACE(target == window ? "window" : "list");
        stateOf(window).commands.clear();
        postKey(target, VK_F1);
        EXPECT_EQ(stateOf(window).commands, std::vector<UINT>{viewSwitch});
    }

    // A greyed key does nothing.
    EnableMenuItem(stateOf(window).menu, 0, MF_BYPOSITION | MF_GRAYED);
    stateOf(window).commands.clear();
    postKey(window, VK_F1);
    EXPECT_TRUE(stateOf(window).commands.empty());
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STATE;
    // The answer is the index of the button, so 0 means that the first key was found; a failure
    // would be -1.
    EXPECT_EQ(SendMessageW(stateOf(window).bar, TB_GETBUTTONINFOW, viewSwitch, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_FALSE(info.fsState & TBSTATE_ENABLED);
}

TEST_F(ShellTest, RightKeyShowsThePopupAboveTheKey)
{
    HWND window = openWindow();
    struct Case {
        UINT choose;
        std::vector<UINT> arrives;
    };
    // A choice of 0 closes the menu without a command, so nothing may arrive. That last case also
    // leaves behind the menu examined after the loop.
    const Case cases[] = {{cut, {cut}}, {jumpToday, {jumpToday}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choose);
        stateOf(window).commands.clear();
        // Arranged before the key is posted, because the menu stays open inside postKey until
        // something answers it.
        closeNextMenu(c.choose);
        postKey(stateOf(window).list, VK_F2);
        EXPECT_EQ(stateOf(window).commands, c.arrives);
    }

    ShownMenu shown = lastClosedMenu();
    EXPECT_EQ(shown.owner, window);
    // The separator counts, which puts the sub-menu at index 3.
    ASSERT_EQ(shown.items.size(), 4u);
    EXPECT_EQ(shown.items[0].text, L"コピー");
    EXPECT_EQ(shown.items[1].command, cut);
    EXPECT_TRUE(shown.items[3].popup);
    RECT bar = windowRect(stateOf(window).bar);
    EXPECT_EQ(shown.frame.bottom, bar.top);
    EXPECT_EQ(shown.frame.right, bar.right);
}

TEST_F(ShellTest, ItemsGreyedThroughGetSubMenuStayGreyed)
{
    HWND window = openWindow();
    HWND bar = stateOf(window).bar;
    HMENU popup = reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 1));
    // The bar hands out the menu it was given, not a copy, so greying an item through this handle
    // changes the menu that the right key shows.
    ASSERT_EQ(popup, GetSubMenu(stateOf(window).menu, 1));
    EXPECT_EQ(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 0), 0) << "the left key is a command";

    EnableMenuItem(popup, copy, MF_BYCOMMAND | MF_GRAYED);
    DrawMenuBar(bar);
    closeNextMenu(copy);
    postKey(window, VK_F2);
    EXPECT_TRUE(stateOf(window).commands.empty());
    // Without this check the test could pass on a menu that never opened, since that sends no
    // command either. It also guards the two indexed reads below.
    ASSERT_GE(lastClosedMenu().items.size(), 2u) << "the right key's menu did not open";
    EXPECT_TRUE(lastClosedMenu().items[0].greyed);
    EXPECT_FALSE(lastClosedMenu().items[1].greyed);
}

TEST_F(ShellTest, SetButtonInfoRelabelsTheLeftKey)
{
    HWND window = openWindow();
    HWND bar = stateOf(window).bar;
    wchar_t label[] = L"月表示";
    TBBUTTONINFOW set = {};
    set.cbSize = 32;
    set.dwMask = TBIF_TEXT;
    set.pszText = label;
    set.cchText = 3;
    // The first key answers 0, and a command that no button has answers -1.
    EXPECT_EQ(SendMessageW(bar, TB_SETBUTTONINFOW, viewSwitch, reinterpret_cast<LPARAM>(&set)), 0);
    EXPECT_EQ(SendMessageW(bar, TB_SETBUTTONINFOW, 12345, reinterpret_cast<LPARAM>(&set)), -1);

    wchar_t text[20] = {};
    TBBUTTONINFOW get = {};
    get.cbSize = sizeof get;
    get.dwMask = TBIF_TEXT;
    get.pszText = text;
    get.cchText = 20;
    SendMessageW(bar, TB_GETBUTTONINFOW, viewSwitch, reinterpret_cast<LPARAM>(&get));
    EXPECT_STREQ(text, L"月表示");
    EXPECT_EQ(GetMenuStringW(stateOf(window).menu, 0, text, 20, MF_BYPOSITION), 3);
    EXPECT_STREQ(text, L"週表示") << "the menu itself keeps its text";

    // A new label leaves the command as it was.
    postKey(window, VK_F1);
    EXPECT_EQ(stateOf(window).commands, std::vector<UINT>{viewSwitch});
}

// The hold needs the window to keep the activation for half a second: another
// program's window that the window manager activates meanwhile takes the
// capture, and with it the hold (the last case). The test therefore runs on a
// display of its own.
TEST_F(ShellTest, HoldAnswersContextMenuReleaseOrMoveAnswerNothing)
{
    HWND window = openWindow();
    const POINT down = {40, 60};
    struct Case {
        const char* name;
        UINT message;
        POINT at;
        DWORD answer;
    };
    const Case cases[] = {
        {"released", WM_LBUTTONUP, down, 0},
        {"moved away", WM_MOUSEMOVE, {down.x + 12, down.y}, 0},
        {"trembling", WM_MOUSEMOVE, {down.x + 1, down.y - 1}, GN_CONTEXTMENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued before the question is asked, because askGesture does not return until the hold
        // has ended. A move of 12 pixels ends it, and one of a single pixel does not.
        PostMessageW(window, c.message, c.message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(c.at.x, c.at.y));
        Press press = askGesture(window, down);
        EXPECT_EQ(press.answer, c.answer);
        if (c.answer == GN_CONTEXTMENU) {
            // The bound lies a little under 500 ms because GetTickCount advances in coarse steps.
            EXPECT_GE(press.waited, 450u) << "the button must be held half a second";
        }
        MSG left;
        // The release or the long move must still be in the queue, while the small move must have
        // been used up by the hold. Removing the message here keeps it out of the next case.
        EXPECT_EQ(PeekMessageW(&left, window, c.message, c.message, PM_REMOVE) != FALSE, c.answer == 0)
            << "the message that ends the hold stays for the window";
        EXPECT_EQ(GetCapture(), nullptr);
    }

    // The capture taken away during the hold, as when another window is
    // activated: no menu, and at once.
    SetTimer(window, 1, 100, [](HWND timerWindow, UINT, UINT_PTR id, DWORD) {
        KillTimer(timerWindow, id);
        ReleaseCapture();
    });
    Press lost = askGesture(window, down);
    EXPECT_EQ(lost.answer, 0u) << "a hold whose capture was taken";
    EXPECT_LT(lost.waited, 400u);

    answerNextGesture(GN_CONTEXTMENU);
    EXPECT_EQ(askGesture(window, down).answer, GN_CONTEXTMENU);
    // The first question used up the prepared answer. The second is decided by this queued
    // release, and the pump then delivers the release to the window.
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(down.x, down.y));
    EXPECT_EQ(askGesture(window, down).answer, 0u) << "a test's answer is for one call only";
    pump();
}

TEST_F(ShellTest, RightClickIsAHoldAnsweredAtOnce)
{
    HWND window = openWindow();
    HWND list = stateOf(window).list;
    // The list covers the client area; a right click on it, and one on the
    // window itself (as the month picture passes taps on).
    for (HWND target : {list, window}) {
        SCOPED_TRACE(target == list ? "list" : "window");
        stateOf(window).presses.clear();
        // Only the handlers for a left press record a press, so an entry in presses shows that the
        // right click arrived as a left one.
        PostMessageW(target, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 25));
        PostMessageW(target, WM_RBUTTONUP, 0, MAKELPARAM(20, 25));
        pump();
        ASSERT_EQ(stateOf(window).presses.size(), 1u);
        const Press& press = stateOf(window).presses[0];
        EXPECT_EQ(press.window, target);
        EXPECT_EQ(press.point.x, 20);
        EXPECT_EQ(press.point.y, 25);
        EXPECT_EQ(press.answer, GN_CONTEXTMENU);
        EXPECT_LT(press.waited, 400u) << "a right click does not wait for a hold";
    }
    // Only presses is cleared between the two rounds. The list's release goes to the list's own
    // procedure, so the window counts just the one sent to itself.
    EXPECT_EQ(stateOf(window).buttonUps, 1) << "the release came as a left one";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ShellTest, ContextKeyPressesTheSelectedRow)
{
    HWND window = openWindow();
    HWND list = stateOf(window).list;
    SetFocus(list);
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    RECT row;
    // The row's rectangle is in client coordinates of the list, as is the point of a recorded
    // press, so the two can be compared directly.
    SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));

    postKey(list, VK_APPS);
    ASSERT_EQ(stateOf(window).presses.size(), 1u);
    const Press& press = stateOf(window).presses[0];
    EXPECT_EQ(press.window, list);
    EXPECT_EQ(press.point.y, (row.top + row.bottom) / 2);
    EXPECT_EQ(press.answer, GN_CONTEXTMENU);
    // The list box handles the press before the hold is asked and selects the row under the point.
    // The selection stays at 1 only if the point falls on that row.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1) << "the press lands on the selected row";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ShellTest, FullScreenDialogCoversTheDeviceScreen)
{
    HWND window = openWindow();
    // Created small and off the corner, so the full-screen frame checked below can only come from
    // SHInitDialog.
    HWND dialog = CreateWindowExW(WS_EX_DLGMODALFRAME, L"#32770", L"ダイアログ", WS_POPUP | WS_CAPTION | WS_SYSMENU, 5,
                                  5, 100, 100, window, nullptr, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    SHINITDLGINFO info = {SHIDIM_FLAGS, dialog, 0x2D};
    EXPECT_TRUE(SHInitDialog(&info));
    expectRect(windowRect(dialog), deviceScreenRect());
    ShowWindow(dialog, SW_SHOW);  // showing it keeps it full screen
    expectRect(windowRect(dialog), deviceScreenRect());
    DestroyWindow(dialog);
}

TEST_F(ShellTest, ActivationGivesTheFocusBack)
{
    HWND window = openWindow();
    HWND list = stateOf(window).list;
    // The same structure goes through all the calls. The list has the focus when the window is
    // deactivated.
    SHACTIVATEINFO info = {};
    info.cbSize = 12;

    SetFocus(list);
    EXPECT_TRUE(SHHandleWMActivate(window, WA_INACTIVE, 0, &info, 0));
    // Moves the focus elsewhere, so that finding it on the list again shows it was restored and
    // not merely left there.
    SetFocus(window);
    EXPECT_TRUE(SHHandleWMActivate(window, WA_ACTIVE, 0, &info, 0));
    EXPECT_EQ(GetFocus(), list);
    EXPECT_TRUE(SHHandleWMSettingChange(window, 0, 0, &info));
}

TEST_F(ShellTest, DestroyedBarGivesItsStripBack)
{
    HWND window = openWindow();
    RECT before;
    GetClientRect(window, &before);
    DestroyWindow(stateOf(window).bar);
    pump();
    RECT after;
    GetClientRect(window, &after);
    // The client area grows by the 26 units of the strip, and the device screen's height is then
    // the client area alone.
    EXPECT_EQ(after.bottom, before.bottom + scaledY(26));
    EXPECT_EQ(deviceScreenSize().cy, after.bottom);
}

TEST_F(ShellTest, PlacedWindowClipsItsChildren)
{
    HWND window = openWindow();
    // openWindow does not ask for this style, so it must have been added while the window was
    // being placed.
    EXPECT_TRUE(GetWindowLongPtrW(window, GWL_STYLE) & WS_CLIPCHILDREN);

    // The window's own painting leaves the list that covers its client area alone.
    POINT inList = centreOf(clientOnScreen(stateOf(window).list));
    ScreenToClient(window, &inList);
    HDC dc = GetDC(window);
    // With WS_CLIPCHILDREN, a device context from GetDC leaves the area of visible children out of
    // its clipping, so a point inside the list is not paintable. The point was converted because
    // the context works in client coordinates.
    EXPECT_FALSE(PtVisible(dc, inList.x, inList.y));
    ReleaseDC(window, dc);
}

TEST_F(ShellTest, ListFontGoesWithTheLastListBoxThatUsesIt)
{
    HWND first = openWindow();
    HWND second = openWindow();
    auto font = reinterpret_cast<HFONT>(SendMessageW(stateOf(first).list, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    // Both list boxes share one font handle, so it has to live until the last of them is gone.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(stateOf(second).list, WM_GETFONT, 0, 0)), font);
    LOGFONTW described = {};
    ASSERT_TRUE(GetObjectW(font, sizeof described, &described));
    // A negative lfHeight gives the height of the characters without internal leading. Nine points
    // are 12 pixels at 96 dpi, which would make it -12.
    EXPECT_EQ(described.lfHeight, -pointsToPixels(9, screenDpi(LOGPIXELSY)));

    DestroyWindow(second);
    windows.pop_back();
    EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT)) << "the first list still writes with it";
    DestroyWindow(first);
    windows.pop_back();
    // GetObjectType answers 0 for a handle that is no longer an object, which shows that the font
    // was deleted.
    EXPECT_EQ(GetObjectType(font), 0u);

    // A new list box gets a new font.
    HWND third = openWindow();
    EXPECT_NE(SendMessageW(stateOf(third).list, WM_GETFONT, 0, 0), 0);
}

// The window where it opens, in the middle of the desktop, and against the
// desktop's right edge: wherever the user drags it, its menus stay on it.
std::vector<POINT> windowPlaces(HWND window)
{
    RECT frame = windowRect(window);
    int width = frame.right - frame.left;
    int desktop = GetSystemMetrics(SM_CXSCREEN);
    // On a desktop 1024 pixels wide, a window of 250 gets the left edges 387 and 774 for the last
    // two places. At 774 its right edge touches the desktop's.
    return {{frame.left, frame.top}, {(desktop - width) / 2, 200}, {desktop - width, 100}};
}

// A message box fits the device screen, in portrait and in landscape: a long
// text wraps to the screen's width and the box grows taller; a short one
// keeps its size. Whatever its shape, its text is whole and its button under
// it, inside the box.
TEST_F(ShellTest, MessageBoxesFitTheDeviceScreen)
{
    HWND window = openWindow();
    const wchar_t* const texts[] = {
        L"同期先が設定されていません。「設定」の「同期」ページで URL、ユーザー名、パスワードを設定してください。",
        L"サーバーで 600 "
        L"件の予定が削除されています。確認がないため、何も削除せずに同期をやめました。もう一度同期してください。",
        L"元に戻せませんでした。",
    };
    // Portrait comes first, because the window stays in landscape once it has been resized.
    for (bool landscape : {false, true}) {
        if (landscape) {
            RECT frame = windowRect(window);
            SIZE screen = deviceScreenSize();
            SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + scaledX(320) - screen.cx,
                         frame.bottom - frame.top + scaledY(240) - screen.cy, SWP_NOMOVE | SWP_NOZORDER);
            pump();
        }
        for (const wchar_t* text : texts) {
            SCOPED_TRACE(testing::Message() << (landscape ? "landscape " : "portrait ") << wcslen(text));
            const RECT screen = deviceScreenRect();
            RECT box = {}, words = {}, button = {};
            int needed = 0;
            // Set up before MessageBoxW, which does not return until the box is answered. The
            // function runs while the box is up and fills the variables above by reference.
            NextDialog answer([&](HWND dialog) {
                GetWindowRect(dialog, &box);
                // 0xFFFF is the id of the static control that holds a message box's text.
                HWND label = GetDlgItem(dialog, 0xFFFF);
                GetWindowRect(label, &words);
                GetWindowRect(GetDlgItem(dialog, IDOK), &button);
                WindowDC dc(label);
                // Measuring needs the label's own font, as a new device context starts with the
                // system's default. The guard is declared after the context and so is destroyed
                // before it.
                SelectGuard font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
                wchar_t shown[256] = {};
                GetWindowTextW(label, shown, 256);
                RECT measured = {0, 0, words.right - words.left, 0};
                // DT_CALCRECT draws nothing. It wraps the text at the label's width and sets the
                // bottom to the height needed, which is later compared with the label's real
                // height.
                DrawTextW(dc.get(), shown, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
                needed = measured.bottom;
                // Comes last, because it closes the box whose controls were just measured.
                pressButton(dialog, IDOK);
            });
            MessageBoxW(window, text, L"エラー", MB_OK | MB_ICONEXCLAMATION);
            ASSERT_TRUE(answer.seen());
            expectInside(box, screen);
            expectInside(words, box);
            expectInside(button, box);
            EXPECT_LE(needed, words.bottom - words.top) << "the text is cut";
            EXPECT_GE(button.top, words.bottom) << "the button lies over the text";
        }
    }
}

TEST_F(ShellTest, MenusOpenInsideTheDeviceScreen)
{
    HWND window = openWindow();
    HMENU popup = GetSubMenu(stateOf(window).menu, 1);
    for (POINT place : windowPlaces(window)) {
        SCOPED_TRACE(testing::Message() << "window at " << place.x << ", " << place.y);
        SetWindowPos(window, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        pump();
        RECT screen = deviceScreenRect();

        // The right key's pop-up with its sub-menu open: the sub-menu that has
        // no room on the right opens on the left.
        menuWalk = {window, popup, GetSubMenu(popup, 3)};
        // Without a window, the system picks the timer's id and passes it to walkMenu, which stops
        // the timer with it. The menu's own loop delivers the ticks.
        SetTimer(nullptr, 0, 50, walkMenu);
        holdMenus(true);
        postKey(window, VK_F2);
        holdMenus(false);
        // An empty frame at 0, 0 says nothing about the placement, so a walk that gave up must
        // stop the test here.
        ASSERT_FALSE(IsRectEmpty(&menuWalk.subMenuFrame)) << "the sub-menu did not open";
        expectInside(menuWalk.popupFrame, screen);
        expectInside(menuWalk.subMenuFrame, screen);
        EXPECT_LT(menuWalk.subMenuFrame.left, menuWalk.popupFrame.left);

        // A menu held open at a tap near the screen's bottom-right corner.
        closeNextMenu(0);
        // With flags of 0 the menu would extend right and down from the point. Five pixels from
        // the corner there is no room for that, so it must be moved.
        TrackPopupMenuEx(popup, 0, screen.right - 5, screen.bottom - 5, window, nullptr);
        RECT tapped = lastClosedMenu().frame;
        EXPECT_FALSE(IsRectEmpty(&tapped));
        expectInside(tapped, screen);
    }
}

TEST_F(ShellTest, MessageBoxIsCentredOnTheDeviceScreen)
{
    HWND window = openWindow();
    int desktop = GetSystemMetrics(SM_CXSCREEN);
    RECT frame = windowRect(window);
    // At the desktop's right edge the centre of the device screen differs from that of the
    // desktop, so a box centred on the desktop would fail.
    SetWindowPos(window, nullptr, desktop - (frame.right - frame.left), 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pump();

    messageBoxFrame = {};
    SetTimer(nullptr, 0, 50, answerMessageBox);
    EXPECT_EQ(MessageBoxW(window, L"保存しました。", L"確認", MB_OK), IDOK);
    RECT screen = deviceScreenRect();
    expectInside(messageBoxFrame, screen);
    // One pixel of tolerance, because halving an odd width or height rounds.
    EXPECT_NEAR(centreOf(messageBoxFrame).x, centreOf(screen).x, 1);
    EXPECT_NEAR(centreOf(messageBoxFrame).y, centreOf(screen).y, 1);
}

TEST(PopupFrames, PopupsAreMovedInsideTheScreen)
{
    const RECT screen = {0, 0, 240, 320};
    // The sub-menu at 235 overlaps this parent's right edge by 238 - 235 = 3. Without room it goes
    // to the other side with the same overlap: its right edge is 100 + 3 = 103 and its left edge
    // is 3. The low one is also raised by 340 - 320 = 20.
    const RECT parentMenu = {100, 50, 238, 150};
    struct Case {
        const char* name;
        RECT frame;
        bool subMenu;  // opened beside parentMenu
        RECT placed;
    };
    // A frame is shifted, never resized: 300 is 60 beyond the right edge at 240, so its left edge
    // moves from 200 to 140. If it is larger than the screen, its top left corner goes to 0, 0 and
    // the rest sticks out.
    const Case cases[] = {
        {"inside", {10, 10, 110, 110}, false, {10, 10, 110, 110}},
        {"across the right edge", {200, 10, 300, 110}, false, {140, 10, 240, 110}},
        {"across the left and bottom edges", {-20, 300, 80, 400}, false, {0, 220, 100, 320}},
        {"larger than the screen", {-50, -50, 300, 400}, false, {0, 0, 350, 450}},
        {"sub-menu with room", {30, 60, 130, 120}, true, {30, 60, 130, 120}},
        {"sub-menu without room", {235, 60, 335, 120}, true, {3, 60, 103, 120}},
        {"sub-menu without room, low", {235, 280, 335, 340}, true, {3, 260, 103, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(c.subMenu ? subMenuOnScreen(c.frame, parentMenu, screen) : keptInside(c.frame, screen), c.placed);
    }
    // The first frame is 100 by 50, so it lands at (240 - 100) / 2 = 70 and (320 - 50) / 2 = 135.
    // The second is 300 wide: centring would put its left edge at -30, and it is held at 0
    // instead.
    expectRect(centredOn({500, 400, 600, 450}, screen), {70, 135, 170, 185});
    expectRect(centredOn({0, 0, 300, 100}, screen), {0, 110, 300, 210});
}

}  // namespace
