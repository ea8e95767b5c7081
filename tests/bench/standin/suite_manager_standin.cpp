// An empty module that the bench loads under the suite manager's file name, so the
// language file can be looked up beside it.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
