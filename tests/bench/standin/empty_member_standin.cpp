// A suite member whose presence is all that counts (Remendo.asi, Pauvrel.asi: the
// suite's own ESC handling).
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
