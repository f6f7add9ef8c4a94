// A second program that writes the store: saves COUNT new appointments, one
// a minute from START (YYYYMMDDTHHMMSS), into the calendar file FILE, each
// saved at once as the program saves them. Used by the tests of writers in
// separate processes. Exit code 0 when every save said it succeeded.
#include "base/utf8.h"
#include "platform/pim/ics_time.h"
#include "platform/pim/store.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fputs("usage: pim_store_writer FILE START COUNT\n", stderr);
        return 2;
    }
    std::int64_t start = 0;
    bool utc = false;
    if (!pim::parseIcsDateTime(toUtf8(argv[2]), start, utc))
        return 2;
    const int count = static_cast<int>(std::wcstol(argv[3], nullptr, 10));
    pim::StoreOptions options;
    options.calendarFile = argv[1];
    options.zone = pim::fixedTimeZone(9 * 3600);
    std::shared_ptr<pim::Application> app;
    if (pim::createApplication(options, app) < 0 || app->Logon(nullptr) < 0)
        return 1;
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<pim::Appointment> item;
        if (app->CreateItem(pim::appointmentItem, item) < 0 ||
            item->put_Start(pim::oleFromSeconds(start + 60 * i)) < 0 || item->Save() < 0) {
            std::fprintf(stderr, "save %d failed\n", i);
            return 1;
        }
    }
    return 0;
}
