// The program's one connection to the appointment store, open for the whole
// run, and the appointment clipboard.
#pragma once

#include "base/wintypes.h"
#include "platform/pim/store.h"

#include <memory>

struct PoomSession {
    std::shared_ptr<pim::Application> application;
    std::shared_ptr<pim::Folder> calendarFolder;
    std::shared_ptr<pim::ItemCollection> calendarItems;  // recurrences expanded
    // What copy and cut hold: the appointment itself (or the occurrence),
    // which a paste of a cut moves, and its contents as they were at the
    // copy or the cut, which a paste puts in whatever became of it since.
    std::shared_ptr<pim::Appointment> clipboardItem;
    std::shared_ptr<pim::Appointment> clipboardContents;
    int clipboardState = 0;  // 0 empty, 1 copied, 2 cut
};

extern PoomSession poomSession;

// How the store is opened; tests point it at their own file or zone, or make
// an opening step fail.
extern pim::StoreOptions poomStoreOptions;

// The calendar file the store is opened over: the options' file, or
// pim\calendar.ics beside the executable.
std::filesystem::path poomCalendarFile();

// 0, 9 (no store) or 10 (logon failed).
int openPoomSession(void* ownerWindow);
// 0, 11 (no calendar folder), 12 (no items) or 13 (no recurrence expansion).
int openCalendarItems();
// Lets go of the clipboard's item (neither deleted nor moved), releases the
// items, the folder, then logs off. Always 0.
int closePoomSession();
