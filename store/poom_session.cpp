/*
 * Opens the appointment store in two steps, openPoomSession and then openCalendarItems, and keeps
 * what each obtains in the shared poomSession. The second step needs the application from the
 * first and returns the folder message without it. closePoomSession lets go in the reverse order
 * and also works after a partial opening, since resetting an empty pointer does nothing and Logoff
 * runs only when there is an application.
 */
#include "store/poom_session.h"

#include "platform/program_folder.h"
#include "res/resource.h"

#include <windows.h>

PoomSession poomSession;
pim::StoreOptions poomStoreOptions;

std::filesystem::path poomCalendarFile()
{
    if (!poomStoreOptions.calendarFile.empty())
        return poomStoreOptions.calendarFile;
    wchar_t path[MAX_PATH * 4];
    unsigned long length = programFileName(path, ARRAYSIZE(path));
    // A length that reaches the buffer size counts as failure: the name becomes empty, and so does
    // the folder given to calendarFileIn.
    std::filesystem::path program(std::wstring(path, length < ARRAYSIZE(path) ? length : 0));
    return pim::calendarFileIn(program.parent_path());
}

int openPoomSession(void* ownerWindow)
{
    // Works on a copy, so the resolved file name is not written back into poomStoreOptions.
    pim::StoreOptions options = poomStoreOptions;
    options.calendarFile = poomCalendarFile();
    if (pim::createApplication(options, poomSession.application) < 0)
        return IDS_POOM_INIT_FAILED;
    if (poomSession.application->Logon(ownerWindow) < 0)
        return IDS_POOM_LOGON_FAILED;
    return 0;
}

int openCalendarItems()
{
    if (!poomSession.application ||
        poomSession.application->GetDefaultFolder(pim::folderCalendar, poomSession.calendarFolder) < 0)
        return IDS_POOM_FOLDER_FAILED;
    if (poomSession.calendarFolder->get_Items(poomSession.calendarItems) < 0)
        return IDS_POOM_ITEMS_FAILED;
    if (poomSession.calendarItems->put_IncludeRecurrences(true) < 0)
        return IDS_POOM_EXPAND_FAILED;
    return 0;
}

int closePoomSession()
{
    // What the clipboard holds is let go as it is, neither deleted nor
    // moved: a cut appointment stays where it was. Its reference belongs to
    // this connection and must not outlive it.
    poomSession.clipboardItem.reset();
    poomSession.clipboardContents.reset();
    poomSession.clipboardState = 0;
    poomSession.calendarItems.reset();
    poomSession.calendarFolder.reset();
    if (poomSession.application) {
        poomSession.application->Logoff();
        poomSession.application.reset();
    }
    return 0;
}
