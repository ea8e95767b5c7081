#include "suite/mods_command.h"

#include "suite/mod_info.h"
#include "suite/sibling_modules.h"
#include "suite/suite_services.h"

namespace kestrovan {

namespace services = suite_services;

bool IsSuiteManagerLoaded() { return services::FindModule(kSuiteManagerModule) != nullptr; }

void OnModsCommand(const char* /*arguments*/) {
  if (ModuleHandle manager = services::FindModule(kSuiteManagerModule)) {
    // A faulting export counts as absent: the next name, then this module's window.
    for (const char* name : {"Tesavo_ResumeSettings", "Tesavo_OpenCentrivoSettings"}) {
      auto open = reinterpret_cast<ModInfoOpenFn>(FindSiblingExport(manager, name));
      if (open != nullptr &&
          CallSiblingExport(reinterpret_cast<const void*>(open), name, [open] { open(-1.0f, -1.0f); })) {
        return;
      }
    }
  }
  services::ToggleSettingsWindow();
}

}  // namespace kestrovan
