// The chat commands /mods and /tesavo: the suite manager's settings when the
// manager is loaded, this module's settings window otherwise.
#pragma once

namespace kestrovan {

constexpr const char* kSuiteManagerModule = "Centrivo.asi";

// The suite manager is loaded; it then owns /mods and /tesavo.
bool IsSuiteManagerLoaded();

// Handler of "mods" and "tesavo"; the argument text is ignored.
void OnModsCommand(const char* arguments);

}  // namespace kestrovan
