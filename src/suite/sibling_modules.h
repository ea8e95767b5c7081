// Finding the suite's other members: the known ones by page index and file name,
// the self-describing ones through their "Tesavo_GetModInfo" record; asking them
// to close their settings before this module opens its own; opening a member
// through its record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "suite/mod_info.h"

namespace kestrovan {

// Page indices: 0..13 the members known by file name, 14 a member known only
// through its record (this module's settings window is page 14).
constexpr int kKnownMemberCount = 14;
constexpr int kModInfoPage = 14;
constexpr int kVorletsPage = 5;
constexpr int kFixesPage = 11;
constexpr int kManagerPage = 12;
constexpr int kLowFpsPage = 13;

constexpr size_t kMaxModInfoModules = 16;
constexpr uint32_t kModInfoCacheMs = 2500;
constexpr uint32_t kMemberOpenSpacingMs = 350;

// Calls into other modules. `body` calls the export `fn` and runs under the fault
// guard; a fault makes `fn` absent for the rest of the run (FindSiblingExport and
// the record list no longer offer it, later calls are refused) and is noted once
// in the diagnostic log under `name`. False when fn is null or absent, or faulted.
bool CallSiblingExport(const void* fn, const char* name, void (*body)(void* context), void* context);
template <class Body>
bool CallSiblingExport(const void* fn, const char* name, Body&& body) {
  return CallSiblingExport(
      fn, name, [](void* context) { (*static_cast<std::remove_reference_t<Body>*>(context))(); }, &body);
}
// `fn` faulted earlier in this run.
bool IsFaultedExport(const void* fn);
// A sibling's export by name; null when absent or when it faulted earlier in this run.
void* FindSiblingExport(ModuleHandle module, const char* name);

// The module of a known member, or null (also for indices outside 0..13).
ModuleHandle SiblingModule(int index);
// The member's open export (the second name is tried when the first is missing);
// null when the member or the export is absent. `name` gets the export's name.
ModInfoOpenFn SiblingOpenExport(int index, const char** name = nullptr);
ModInfoCloseFn SiblingCloseExport(int index, const char** name = nullptr);

// The self-describing modules (at most kMaxModInfoModules, snapshot order),
// refreshed at most every 2500 ms; copies up to `max` pairs into out. Each record
// is this module's copy of the member's, read under the guard at the refresh (its
// texts cut to 63 bytes), valid until the next refresh; a module no longer loaded
// is dropped before anything of it is used.
size_t ListModInfoModules(ModInfoPair* out, size_t max);
// The record of a module's "Tesavo_GetModInfo", called under a fault guard; null
// when the export is missing, faulted or returned null.
const ModInfo* QueryModInfo(ModuleHandle module);

// Every other member closes its settings window: the known members' close exports
// (never 11 or 13, which name the manager again, nor ownIndex), then every listed
// record's close under a fault guard.
void CloseSiblingSettings(int ownIndex);

// Opens a member through its record: at most once per 350 ms when closeOwner is
// given, closeOwner first, then open(x, y) under a fault guard. False when nothing
// was opened or the open faulted.
bool OpenModInfoMember(const ModInfoPair* pair, void (*closeOwner)(), float x, float y);

// Forgets the cache and the last open time (tests).
void ResetSiblingStateForTesting();

}  // namespace kestrovan
