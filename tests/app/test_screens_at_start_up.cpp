// Start-up installs the appointment screens: the store's Edit opens the
// editor over the month view, covering the device screen and its soft-key
// bar, and Esc leaves without storing anything.

#include "platform/device_screen.h"
#include "platform/pim/store.h"
#include "store/poom_session.h"
#include "tests/app/app_fixture.h"

namespace {

using ScreensAtStartUp = AppFixture;

// What the timer saw of the editor while it was up.
struct EditorSeen {
    bool found = false;
    RECT frame = {};
    bool aboveTheBar = false;
};
EditorSeen editorSeen;

void CALLBACK leaveEditor(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND editor = threadDialog(L"新しい予定");
    if (!editor || !IsWindowVisible(editor))
        return;
    KillTimer(nullptr, timer);
    editorSeen.found = true;
    GetWindowRect(editor, &editorSeen.frame);
    for (HWND below = GetWindow(editor, GW_HWNDNEXT); below; below = GetWindow(below, GW_HWNDNEXT))
        if (below == mainMenuBar)
            editorSeen.aboveTheBar = true;
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
}

}  // namespace

TEST_F(ScreensAtStartUp, EditorCoversTheMonthViewAndItsBar)
{
    ASSERT_TRUE(start());
    std::shared_ptr<pim::Appointment> created;
    ASSERT_EQ(poomSession.application->CreateItem(pim::appointmentItem, created), pim::resultOk);
    editorSeen = {};
    SetTimer(nullptr, 0, 50, leaveEditor);
    EXPECT_EQ(created->Edit(), pim::resultOk);
    ASSERT_TRUE(editorSeen.found);
    RECT screen = deviceScreenRect();
    EXPECT_TRUE(EqualRect(&editorSeen.frame, &screen));
    EXPECT_TRUE(editorSeen.aboveTheBar);
    std::uint32_t oid = 1;
    created->get_Oid(oid);
    EXPECT_EQ(oid, 0u) << "Esc stores nothing";
}
