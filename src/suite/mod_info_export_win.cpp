// Export ordinal 2: this module's record for the other suite members, which find,
// open, close and ask it through the record's functions.
#include <cstdint>

#include "suite/mod_info.h"
#include "windows/settings_window.h"

namespace {

// Members call open with a place (-1, -1 = default); the window has only one.
void KV_CDECL OpenForSibling(float, float) { kestrovan::OpenSettingsWindow(); }
void KV_CDECL CloseForSibling() { kestrovan::CloseSettingsWindow(); }
uint8_t KV_CDECL IsOpenForSibling() { return kestrovan::IsSettingsWindowOpen() ? 1 : 0; }

// Static: a member may keep the pointer for as long as this module is loaded.
const kestrovan::ModInfo kOwnModInfo = {
    kestrovan::kModInfoVersion,
    "kestrovan",
    "Kestrovan",
    "Kestrovan",
    nullptr,
    &OpenForSibling,
    &CloseForSibling,
    &IsOpenForSibling,
    0,
};

}  // namespace

extern "C" const kestrovan::ModInfo* __cdecl Tesavo_GetModInfo() { return &kOwnModInfo; }
