// Finding the suite's other members: the known ones by page index and file name,
// the self-describing ones through their "Tesavo_GetModInfo" record; asking them
// to close their settings before this module opens its own; opening a member
// through its record.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The module of a known member, or null (also for indices outside 0..13).
ModuleHandle SiblingModule(int index);
// The member's open export (the second name is tried when the first is missing);
// null when the member or the export is absent.
ModInfoOpenFn SiblingOpenExport(int index);
ModInfoCloseFn SiblingCloseExport(int index);

// The self-describing modules (at most kMaxModInfoModules, snapshot order),
// refreshed at most every 2500 ms; copies up to `max` pairs into out.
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
