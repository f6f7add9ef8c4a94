/*
 * Opens the month's data sources in turn, stopping at the first failure, and lets go of them at
 * the end.
 */
#include "store/data_sources.h"

#include "calendar/month_grid.h"
#include "platform/pim_volume.h"
#include "res/resource.h"
#include "settings/category_list.h"
#include "store/month_query.h"
#include "store/poom_session.h"

int mountPimVolume()
{
    return mountPimFolder() ? 0 : IDS_PIM_MOUNT_FAILED;
}

int unmountPimVolume()
{
    if (!pimFolderMounted())
        return IDS_PIM_MOUNT_FAILED;
    unmountPimFolder();
    return 0;
}

int openDataSources(void* ownerWindow)
{
    if (int failure = mountPimVolume())
        return failure;
    if (int failure = readCategoryList())
        return failure;
    if (int failure = openPoomSession(ownerWindow))
        return failure;
    // This needs the application that openPoomSession has just put into the session.
    return openCalendarItems();
}

void closeDataSources()
{
    unmountPimVolume();
    freeCategoryList();
    closePoomSession();
    // Cells point into the month's records, so they are emptied first.
    clearCells();
    freeMonthAppointments();
}
