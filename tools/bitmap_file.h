// Pictures of the companion as 24-bit BMP files.
#pragma once

#include <windows.h>

#include <string>

// Writes the bitmap (not selected into any device context) to the file.
bool writeBmp(HBITMAP image, const std::wstring& path);
