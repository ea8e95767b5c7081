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

void* FindFirstExport(ModuleHandle module, const char* const (&names)[2], const char** foundName) {
  if (module == nullptr) return nullptr;
  for (const char* name : names) {
    if (name == nullptr) continue;
    if (void* found = FindSiblingExport(module, name)) {
      if (foundName != nullptr) *foundName = name;
      return found;
    }
  }
  return nullptr;
}

// Exports that faulted this run. Past the last slot a fault is still caught at
// every call, only no longer remembered.
constexpr size_t kMaxFaultedExports = 64;
struct FaultedExports {
  const void* fns[kMaxFaultedExports] = {};
  size_t count = 0;
};
FaultedExports g_faulted;

}  // namespace

bool IsFaultedExport(const void* fn) {
  for (size_t i = 0; i < g_faulted.count; ++i) {
    if (g_faulted.fns[i] == fn) return true;
  }
  return false;
}

bool CallSiblingExport(const void* fn, const char* name, void (*body)(void*), void* context) {
  if (fn == nullptr || IsFaultedExport(fn)) return false;
  if (GuardedInvoke(body, context)) return true;
  if (g_faulted.count < kMaxFaultedExports) g_faulted.fns[g_faulted.count++] = fn;
  services::NoteExportFault(name != nullptr ? name : "");
  return false;
}

void* FindSiblingExport(ModuleHandle module, const char* name) {
  void* fn = services::FindExport(module, name);
  return fn != nullptr && !IsFaultedExport(fn) ? fn : nullptr;
}

ModuleHandle SiblingModule(int index) {
  if (index < 0 || index >= kKnownMemberCount) return nullptr;
  for (const char* name : kKnownMembers[index].names) {
    if (name == nullptr) break;
    if (ModuleHandle module = services::FindModule(name)) return module;
  }
  return nullptr;
}

ModInfoOpenFn SiblingOpenExport(int index, const char** name) {
  if (index < 0 || index >= kKnownMemberCount) return nullptr;
  return reinterpret_cast<ModInfoOpenFn>(
      FindFirstExport(SiblingModule(index), kKnownMembers[index].openExports, name));
}

ModInfoCloseFn SiblingCloseExport(int index, const char** name) {
  if (index < 0 || index >= kKnownMemberCount) return nullptr;
  return reinterpret_cast<ModInfoCloseFn>(
      FindFirstExport(SiblingModule(index), kKnownMembers[index].closeExports, name));
}

//-----------------------------------------------------------------------------
// Mod-info list
//-----------------------------------------------------------------------------

namespace {

constexpr size_t kRecordTextBytes = 64;

// This module's copy of a member's record: its texts point into id and name.
struct RecordCopy {
  ModInfo info = {};
  char id[kRecordTextBytes] = {};
  char name[kRecordTextBytes] = {};
};

struct ModInfoCache {
  ModInfoPair pairs[kMaxModInfoModules];
  RecordCopy records[kMaxModInfoModules];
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

// A record the sidebar and the close-all can use: version 1, a name, an open
// function; copied whole, its texts cut to what the copy holds.
struct ListableCheck {
  const ModInfo* info;
  RecordCopy* copy;
  bool listable;
};

void CopyText(const char* from, char (&to)[kRecordTextBytes]) {
  size_t n = 0;
  if (from != nullptr) {
    for (; n + 1 < kRecordTextBytes && from[n] != '\0'; ++n) to[n] = from[n];
  }
  to[n] = '\0';
}

void RunListableCheck(void* context) {
  auto* check = static_cast<ListableCheck*>(context);
  const ModInfo* info = check->info;
  check->listable = info->version == kModInfoVersion && info->name != nullptr && info->name[0] != '\0' &&
                    info->open != nullptr;
  if (!check->listable) return;
  RecordCopy& copy = *check->copy;
  copy.info = *info;
  CopyText(info->id, copy.id);
  CopyText(info->name, copy.name);
  copy.info.id = info->id != nullptr ? copy.id : nullptr;
  copy.info.name = copy.name;
  copy.info.shortLabel = nullptr;  // the welcome tip reads its own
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
  ModInfoCache& cache = g_modInfoCache;
  if (cache.count >= kMaxModInfoModules) return true;
  // The record lies in the other module; reading it may fault as well.
  RecordCopy& copy = cache.records[cache.count];
  ListableCheck check{info, &copy, false};
  if (!GuardedInvoke(&RunListableCheck, &check) || !check.listable ||
      IsFaultedExport(reinterpret_cast<const void*>(copy.info.open))) {
    return true;
  }
  cache.pairs[cache.count] = {module, &copy.info};
  ++cache.count;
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
  auto getModInfo = reinterpret_cast<GetModInfoFn>(FindSiblingExport(module, kGetModInfoExport));
  if (getModInfo == nullptr) return nullptr;
  QueryCall call{getModInfo, nullptr};
  // A fault counts as no record, and as no export from then on.
  if (!CallSiblingExport(reinterpret_cast<const void*>(getModInfo), kGetModInfoExport, &RunQuery, &call)) {
    return nullptr;
  }
  return call.result;
}

size_t ListModInfoModules(ModInfoPair* out, size_t max) {
  const uint32_t now = services::TickCountMs();
  ModInfoCache& cache = g_modInfoCache;
  if (cache.refreshedMs == 0 || now - cache.refreshedMs > kModInfoCacheMs) RefreshModInfoCache(now);
  // A member unloaded since the refresh, or whose open faulted, goes before use.
  size_t kept = 0;
  for (size_t i = 0; i < cache.count; ++i) {
    if (!services::IsModuleLoadedAt(cache.pairs[i].module) || IsFaultedExport(reinterpret_cast<const void*>(cache.records[i].info.open))) continue;
    if (kept != i) {
      RecordCopy& to = cache.records[kept];
      to = cache.records[i];
      // The texts are the slot's own.
      if (to.info.id != nullptr) to.info.id = to.id;
      to.info.name = to.name;
      cache.pairs[kept] = {cache.pairs[i].module, &to.info};
    }
    ++kept;
  }
  cache.count = kept;
  const size_t n = max < cache.count ? max : cache.count;
  for (size_t i = 0; i < n; ++i) out[i] = cache.pairs[i];
  return n;
}

//-----------------------------------------------------------------------------
// CloseSiblingSettings, OpenModInfoMember
//-----------------------------------------------------------------------------

namespace {

constexpr const char* kRecordOpenName = "Tesavo_GetModInfo open";
constexpr const char* kRecordCloseName = "Tesavo_GetModInfo close";

}  // namespace

void CloseSiblingSettings(int ownIndex) {
  for (int i = 0; i < kKnownMemberCount; ++i) {
    // 11 and 13 are the manager's other pages: its close export is asked once, for 12.
    if (i == ownIndex || i == kFixesPage || i == kLowFpsPage) continue;
    const char* name = nullptr;
    if (ModInfoCloseFn close = SiblingCloseExport(i, &name)) {
      CallSiblingExport(reinterpret_cast<const void*>(close), name, [close] { close(); });
    }
  }
  ModInfoPair pairs[kMaxModInfoModules];
  const size_t n = ListModInfoModules(pairs, kMaxModInfoModules);
  const ModuleHandle self = services::OwnModule();
  for (size_t i = 0; i < n; ++i) {
    if (pairs[i].module == self || pairs[i].info == nullptr) continue;
    ModInfoCloseFn close = pairs[i].info->close;
    // A member's fault is its own: skip it and ask the next.
    if (close != nullptr) CallSiblingExport(reinterpret_cast<const void*>(close), kRecordCloseName, [close] { close(); });
  }
}

bool OpenModInfoMember(const ModInfoPair* pair, void (*closeOwner)(), float x, float y) {
  if (pair == nullptr || pair->info == nullptr) return false;
  const ModInfoOpenFn open = pair->info->open;  // read before closeOwner may change anything
  if (open == nullptr || IsFaultedExport(reinterpret_cast<const void*>(open))) return false;
  const uint32_t now = services::TickCountMs();
  if (closeOwner != nullptr && now - g_lastModInfoOpenMs < kMemberOpenSpacingMs) return false;
  g_lastModInfoOpenMs = now;
  if (closeOwner != nullptr) closeOwner();
  return CallSiblingExport(reinterpret_cast<const void*>(open), kRecordOpenName, [open, x, y] { open(x, y); });
}

void ResetSiblingStateForTesting() {
  g_modInfoCache = ModInfoCache{};
  g_lastModInfoOpenMs = 0;
  g_faulted = FaultedExports{};
}

}  // namespace kestrovan
