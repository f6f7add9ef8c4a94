// Functions of a system library found when first asked for, so that a
// program that never calls them does not map the library (and the many it
// brings in under Wine) at start. The library is taken from the system
// folder only, and stays loaded for the rest of the run.
#pragma once

#include <windows.h>

template <typename Function>
Function systemFunction(const wchar_t* library, const char* name)
{
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
