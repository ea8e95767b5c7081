// Settings window
// - Module-level state.
// - Option explanations (OptionTooltip).
#include "windows/settings_window.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

namespace kestrovan {

SettingsWindowState g_settingsWindow;

//-----------------------------------------------------------------------------
// Option explanations
//-----------------------------------------------------------------------------

namespace {

struct Fnv1a {
  size_t operator()(std::string_view text) const {
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
  }
};

// The suite's settings windows share one table of option explanations; this
// module needs only its own rows (the fourth belongs to a row other windows draw).
constexpr struct {
  const char* label;
  const char* explanation;
} kTooltipRows[] = {
    {"Kestrovan", "Fill or submit your saved password on login dialogs."},
    {"Auto-Submit Login", "Automatically press Login (OFF = Auto-Fill only)."},
    {"Capture Password on Login", "Offer to save newly typed passwords after login."},
    {"Suggest Copy for Alt Accounts", "Offer copying password from another account on the same server."},
    {"Chat Notifications", "Show subtle chat notices when auto-login triggers."},
};

const std::unordered_map<std::string_view, const char*, Fnv1a>& TooltipTable() {
  static const auto* table = [] {
    auto* map = new std::unordered_map<std::string_view, const char*, Fnv1a>();
    for (const auto& row : kTooltipRows) map->emplace(row.label, row.explanation);
    return map;
  }();
  return *table;
}

}  // namespace

const char* OptionTooltip(const char* label) {
  if (label == nullptr) return nullptr;
  const auto& table = TooltipTable();
  const auto it = table.find(std::string_view(label));
  return it != table.end() ? it->second : nullptr;
}

}  // namespace kestrovan
