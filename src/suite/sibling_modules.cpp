// Sibling modules
// - Known members: the page-index table, SiblingModule and their named exports.
// - Mod-info list: the cached snapshot of self-describing modules.
// - CloseSiblingSettings, OpenModInfoMember.
#include "suite/sibling_modules.h"

#include <iterator>

#include "platform/guarded_memory.h"
#include "suite/suite_services.h"

namespace kestrovan {

namespace services = suite_services;

//-----------------------------------------------------------------------------
// Known members
//-----------------------------------------------------------------------------

namespace {

// Module names tried in order (a member with several files lists them file, bare,
// file, bare, ...), and up to two names of each settings export. The rows of the
// members this module does not work with stay empty: they are never found.
struct KnownMember {
  const char* names[8];
  const char* closeExports[2];
  const char* openExports[2];
};

constexpr KnownMember kKnownMembers[kKnownMemberCount] = {
    {},  // 0
    {},  // 1
    {},  // 2
    {},  // 3
    {},  // 4
    {{"Vorlets.asi", "Vorlets"}, {"Tesavo_CloseVorletsSettings"}, {"Tesavo_OpenVorletsSettings"}},
    {},  // 6
    {},  // 7
    {},  // 8
    {},  // 9
    {},  // 10
    {{"Centrivo.asi", "Centrivo"}, {"Tesavo_CloseCentrivoSettings"}, {"Tesavo_OpenFixesAntiAfkSettings"}},
    {{"Centrivo.asi", "Centrivo"}, {"Tesavo_CloseCentrivoSettings"}, {"Tesavo_OpenCentrivoSettings"}},
    {{"Centrivo.asi", "Centrivo"}, {"Tesavo_CloseCentrivoSettings"}, {"Tesavo_OpenLowFpsSettings"}},
};

void* FindFirstExport(ModuleHandle module, const char* const (&names)[2]) {
  if (module == nullptr) return nullptr;
  for (const char* name : names) {
    if (name == nullptr) continue;
    if (void* found = services::FindExport(module, name)) return found;
  }
  return nullptr;
}

}  // namespace

ModuleHandle SiblingModule(int index) {
  if (index < 0 || index >= kKnownMemberCount) return nullptr;
  for (const char* name : kKnownMembers[index].names) {
    if (name == nullptr) break;
    if (ModuleHandle module = services::FindModule(name)) return module;
  }
  return nullptr;
}

ModInfoOpenFn SiblingOpenExport(int index) {
  if (index < 0 || index >= kKnownMemberCount) return nullptr;
  return reinterpret_cast<ModInfoOpenFn>(FindFirstExport(SiblingModule(index), kKnownMembers[index].openExports));
}

ModInfoCloseFn SiblingCloseExport(int index) {
  if (index < 0 || index >= kKnownMemberCount) return nullptr;
  return reinterpret_cast<ModInfoCloseFn>(FindFirstExport(SiblingModule(index), kKnownMembers[index].closeExports));
}

//-----------------------------------------------------------------------------
// Mod-info list
//-----------------------------------------------------------------------------

namespace {

struct ModInfoCache {
  ModInfoPair pairs[kMaxModInfoModules];
  size_t count = 0;
  uint32_t refreshedMs = 0;  // 0 = never
};
ModInfoCache g_modInfoCache;
uint32_t g_lastModInfoOpenMs = 0;

struct QueryCall {
  GetModInfoFn getModInfo;
  const ModInfo* result;
};

void RunQuery(void* context) {
  auto* call = static_cast<QueryCall*>(context);
  call->result = call->getModInfo();
}

// A record the sidebar and the close-all can use: version 1, a name, an open function.
struct ListableCheck {
  const ModInfo* info;
  bool listable;
};

void RunListableCheck(void* context) {
  auto* check = static_cast<ListableCheck*>(context);
  const ModInfo* info = check->info;
  check->listable = info->version == kModInfoVersion && info->name != nullptr && info->name[0] != '\0' &&
                    info->open != nullptr;
}

struct Refresh {
  ModuleHandle known[kKnownMemberCount];
  size_t knownCount = 0;
};

bool VisitForCache(ModuleHandle module, void* context) {
  const auto* refresh = static_cast<const Refresh*>(context);
  for (size_t i = 0; i < refresh->knownCount; ++i) {
    if (refresh->known[i] == module) return true;  // a known member is handled by name
  }
  const ModInfo* info = QueryModInfo(module);
  if (info == nullptr) return true;
  // The record lies in the other module; reading it may fault as well.
  ListableCheck check{info, false};
  if (!GuardedInvoke(&RunListableCheck, &check) || !check.listable) return true;
  ModInfoCache& cache = g_modInfoCache;
  if (cache.count < kMaxModInfoModules) cache.pairs[cache.count++] = {module, info};
  return true;
}

void RefreshModInfoCache(uint32_t now) {
  ModInfoCache& cache = g_modInfoCache;
  cache.refreshedMs = now;
  cache.count = 0;
  Refresh refresh;
  for (int i = 0; i < kKnownMemberCount; ++i) {
    if (ModuleHandle module = SiblingModule(i)) refresh.known[refresh.knownCount++] = module;
  }
  if (!services::WalkProcessModules(&VisitForCache, &refresh)) cache.count = 0;
}

}  // namespace

const ModInfo* QueryModInfo(ModuleHandle module) {
  if (module == nullptr) return nullptr;
  auto getModInfo = reinterpret_cast<GetModInfoFn>(services::FindExport(module, kGetModInfoExport));
  if (getModInfo == nullptr) return nullptr;
  QueryCall call{getModInfo, nullptr};
  if (!GuardedInvoke(&RunQuery, &call)) return nullptr;  // a fault counts as no record
  return call.result;
}

size_t ListModInfoModules(ModInfoPair* out, size_t max) {
  const uint32_t now = services::TickCountMs();
  ModInfoCache& cache = g_modInfoCache;
  if (cache.refreshedMs == 0 || now - cache.refreshedMs > kModInfoCacheMs) RefreshModInfoCache(now);
  const size_t n = max < cache.count ? max : cache.count;
  for (size_t i = 0; i < n; ++i) out[i] = cache.pairs[i];
  return n;
}

//-----------------------------------------------------------------------------
// CloseSiblingSettings, OpenModInfoMember
//-----------------------------------------------------------------------------

namespace {

void RunClose(void* context) { reinterpret_cast<ModInfoCloseFn>(context)(); }

struct OpenCall {
  ModInfoOpenFn open;
  float x, y;
};

void RunOpen(void* context) {
  const auto* call = static_cast<const OpenCall*>(context);
  call->open(call->x, call->y);
}

}  // namespace

void CloseSiblingSettings(int ownIndex) {
  for (int i = 0; i < kKnownMemberCount; ++i) {
    // 11 and 13 are the manager's other pages: its close export is asked once, for 12.
    if (i == ownIndex || i == kFixesPage || i == kLowFpsPage) continue;
    if (ModInfoCloseFn close = SiblingCloseExport(i)) close();
  }
  ModInfoPair pairs[kMaxModInfoModules];
  const size_t n = ListModInfoModules(pairs, kMaxModInfoModules);
  const ModuleHandle self = services::OwnModule();
  for (size_t i = 0; i < n; ++i) {
    if (pairs[i].module == self || pairs[i].info == nullptr) continue;
    ModInfoCloseFn close = pairs[i].info->close;
    if (close == nullptr) continue;
    // A member's fault is its own: skip it and ask the next.
    GuardedInvoke(&RunClose, reinterpret_cast<void*>(close));
  }
}

bool OpenModInfoMember(const ModInfoPair* pair, void (*closeOwner)(), float x, float y) {
  if (pair == nullptr || pair->info == nullptr || pair->info->open == nullptr) return false;
  const uint32_t now = services::TickCountMs();
  if (closeOwner != nullptr && now - g_lastModInfoOpenMs < kMemberOpenSpacingMs) return false;
  g_lastModInfoOpenMs = now;
  if (closeOwner != nullptr) closeOwner();
  OpenCall call{pair->info->open, x, y};
  return GuardedInvoke(&RunOpen, &call);
}

void ResetSiblingStateForTesting() {
  g_modInfoCache = ModInfoCache{};
  g_lastModInfoOpenMs = 0;
}

}  // namespace kestrovan
