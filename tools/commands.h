// The companion's commands; each takes the arguments after its name and
// returns the exit code.
#pragma once

int runHolidays(int argc, wchar_t** argv);
int runMonth(int argc, wchar_t** argv);
int runSettings(int argc, wchar_t** argv);
int runCategories(int argc, wchar_t** argv);
