// Welcome tip
// - The known-members table of the tip.
// - ShowChatTipEnabled, CollectWelcomeLabels (the line itself: welcome_line.cpp).
// - ShowWelcomeTip: the per-frame decision.
#include "suite/welcome_tip.h"

#include <cstring>

#include "platform/guarded_memory.h"
#include "suite/mod_info.h"
#include "suite/sibling_modules.h"
#include "suite/suite_services.h"

namespace kestrovan {

namespace services = suite_services;

namespace {

// The suite's members in the tip's order: file name, bare name, short label. The
// rows of members this module knows nothing about stay empty.
struct TipMember {
  const char* fileName;
  const char* bareName;
  const char* label;
};
constexpr TipMember kTipMembers[14] = {
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {"Vorlets.asi", "Vorlets", "vorlets"},
    {"Kestrovan.asi", "Kestrovan", "kestrovan"},
    {nullptr, nullptr, nullptr},
    {"Remendo.asi", "Remendo", "remendo"},
    {"Pauvrel.asi", "Pauvrel", "pauvrel"},
    {nullptr, nullptr, nullptr},
    {"Centrivo.asi", "Centrivo", "comenzi"},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};

constexpr const char* kTipSection = "General";
constexpr const char* kTipKey = "ShowChatTip";
constexpr int kNoAnswer = -1;

uint32_t g_readySinceMs = 0;  // 0 = not ready

// The value of ShowChatTip in a file, kNoAnswer when the file or the key is missing.
int ReadShowChatTip(const std::string& path) {
  if (!services::FileExists(path)) return kNoAnswer;
  return services::ReadIniInt(path, kTipSection, kTipKey, kNoAnswer);
}

struct Collect {
  std::vector<ModuleHandle> counted;
  std::vector<std::string> labels;
};

// The label of a usable record: version 1, not unlisted; its short label, else
// its name. Read under a guard: the record lies in the other module.
struct RecordLabel {
  const ModInfo* info;
  bool usable;
  char label[kWelcomeLineLimit + 1];
};

void ReadRecordLabel(void* context) {
  auto* r = static_cast<RecordLabel*>(context);
  const ModInfo* info = r->info;
  if (info->version != kModInfoVersion || info->unlisted != nullptr) return;
  const char* text = info->shortLabel != nullptr && info->shortLabel[0] != '\0' ? info->shortLabel : info->name;
  if (text == nullptr) return;
  // A label longer than the whole line never fits; keep what can be compared.
  std::strncpy(r->label, text, kWelcomeLineLimit);
  r->label[kWelcomeLineLimit] = '\0';
  r->usable = true;
}

bool VisitForLabels(ModuleHandle module, void* context) {
  auto* collect = static_cast<Collect*>(context);
  for (ModuleHandle counted : collect->counted) {
    if (counted == module) return true;
  }
  const ModInfo* info = QueryModInfo(module);
  if (info == nullptr) return true;
  RecordLabel record{info, false, {}};
  if (!GuardedInvoke(&ReadRecordLabel, &record) || !record.usable || record.label[0] == '\0') return true;
  collect->counted.push_back(module);
  collect->labels.emplace_back(record.label);
  return true;
}

}  // namespace

//-----------------------------------------------------------------------------
// Configuration, labels
//-----------------------------------------------------------------------------

bool ShowChatTipEnabled(const char* ownSettingsFile) {
  const std::string dir = services::ModuleDirectory();
  if (!dir.empty()) {
    for (const char* name : {"tesavo.ini", "..\\tesavo.ini"}) {
      const int value = ReadShowChatTip(dir + name);
      if (value != kNoAnswer) return value != 0;
    }
  }
  if (ownSettingsFile != nullptr && ownSettingsFile[0] != '\0' && services::FileExists(ownSettingsFile)) {
    int value = services::ReadIniInt(ownSettingsFile, kTipSection, kTipKey, kNoAnswer);
    if (value == kNoAnswer) value = services::ReadIniInt(ownSettingsFile, "Settings", kTipKey, 1);
    return value != 0;
  }
  return true;
}

std::vector<std::string> CollectWelcomeLabels() {
  Collect collect;
  for (const TipMember& member : kTipMembers) {
    if (member.fileName == nullptr) continue;
    ModuleHandle module = services::FindModule(member.fileName);
    if (module == nullptr) module = services::FindModule(member.bareName);
    if (module == nullptr) continue;
    collect.counted.push_back(module);
    collect.labels.emplace_back(member.label);
  }
  services::WalkProcessModules(&VisitForLabels, &collect);
  return std::move(collect.labels);
}

//-----------------------------------------------------------------------------
// ShowWelcomeTip
//-----------------------------------------------------------------------------

bool ShowWelcomeTip(const char* ownSettingsFile) {
  char seen[4] = {};
  if (services::ReadEnvironment(kWelcomeSentVariable, seen, sizeof seen) != 0) return true;
  if (!services::IsSampLoaded() || !services::IsGameWorldReady()) return false;
  const uint32_t now = services::TickCountMs();
  if (services::IsClientInputBusy()) {
    g_readySinceMs = 0;  // a dialog, the chat input or a menu: wait three quiet seconds again
    return false;
  }
  if (g_readySinceMs == 0) {
    g_readySinceMs = now;
    return false;
  }
  if (now - g_readySinceMs < kWelcomeQuietMs) return false;
  if (!ShowChatTipEnabled(ownSettingsFile)) {
    services::WriteEnvironment(kWelcomeSentVariable, "1");
    return true;
  }
  const std::string line = BuildWelcomeLine(CollectWelcomeLabels());
  // A chat that cannot take the line yet gets it again next frame.
  if (!services::AddChatMessage(line.c_str(), 0xFFFFFFFFu)) return false;
  services::WriteEnvironment(kWelcomeSentVariable, "1");
  return true;
}

void ResetWelcomeStateForTesting() { g_readySinceMs = 0; }

}  // namespace kestrovan
