// MinGW-w64 spells the header in lower case; tools written for a
// case-insensitive file system include it as <Windows.h>.
#include <windows.h>
