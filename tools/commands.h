// The companion's commands; each takes the arguments after its name and
// returns the exit code.
#pragma once

int runHolidays(int argc, wchar_t** argv);
int runRokuyo(int argc, wchar_t** argv);
int runMonth(int argc, wchar_t** argv);
int runSettings(int argc, wchar_t** argv);
int runCategories(int argc, wchar_t** argv);
int runRender(int argc, wchar_t** argv);
int runOccurrences(int argc, wchar_t** argv);
int runImport(int argc, wchar_t** argv);
int runExport(int argc, wchar_t** argv);
int runBackups(int argc, wchar_t** argv);
int runRestore(int argc, wchar_t** argv);
int runBench(int argc, wchar_t** argv);
int runQuit(int argc, wchar_t** argv);
int runAccount(int argc, wchar_t** argv);
int runSync(int argc, wchar_t** argv);
int runSnap(int argc, wchar_t** argv);
