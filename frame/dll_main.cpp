// The DLL's load-time entry: the module needs no set-up or tear-down of its own.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
