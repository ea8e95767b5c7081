#include "suite/mods_command.h"

#include "suite/mod_info.h"
#include "suite/suite_services.h"

namespace kestrovan {

namespace services = suite_services;

bool IsSuiteManagerLoaded() { return services::FindModule(kSuiteManagerModule) != nullptr; }

void OnModsCommand(const char* /*arguments*/) {
  if (ModuleHandle manager = services::FindModule(kSuiteManagerModule)) {
    void* open = services::FindExport(manager, "Tesavo_ResumeSettings");
    if (open == nullptr) open = services::FindExport(manager, "Tesavo_OpenCentrivoSettings");
    if (open != nullptr) {
      reinterpret_cast<ModInfoOpenFn>(open)(-1.0f, -1.0f);
      return;
    }
  }
  services::ToggleSettingsWindow();
}

}  // namespace kestrovan
