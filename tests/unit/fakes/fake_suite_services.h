// A fake process for the suite code's native tests: loaded modules with exports,
// in snapshot order, this module's own handle, the environment, INI files, the
// game's world-ready answer, the bridge's chat and the settings window's calls.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "suite/mod_info.h"

namespace kestrovan::fake {

struct FakeModule {
  std::string fileName;  // e.g. "Vorlets.asi"; found also by its bare name
  std::map<std::string, void*> exports;
};

struct SuiteWorld {
  std::vector<std::unique_ptr<FakeModule>> modules;  // snapshot order
  const FakeModule* own = nullptr;
  bool snapshotFails = false;
  int snapshots = 0;
  uint32_t tick = 100000;
  std::string moduleDirectory = "C:\\Game\\scripts\\";
  std::map<std::string, std::string> environment;
  std::set<std::string> files;
  std::map<std::string, int> iniInts;  // "path|section|key" -> value
  std::map<std::string, std::string> iniStrings;
  std::vector<std::string> iniWrites;  // "path|section|key=value"
  std::string menuLanguagePath = "C:\\Game\\scripts\\MenuLanguage.ini";
  bool sampLoaded = true;
  bool worldReady = true;
  int worldReadyCalls = 0;
  int environmentReads = 0;
  bool busy = false;
  bool leftButtonHeld = false;
  bool chatAccepts = true;
  std::vector<std::string> chat;  // lines handed to the client
  std::vector<std::string> calls;  // bridge and window calls, in order
  std::vector<std::string> exportFaults;  // the exports noted in the diagnostic log as faulting
  uint32_t escGraceUntil = 0;
};

extern SuiteWorld g_suite;

// Resets the world and the suite's module-level state; the fake members' counters too.
void ResetSuiteWorld();
// Adds a module (at the end of the snapshot order) and returns it.
FakeModule* AddModule(const std::string& fileName);
void RemoveModule(const std::string& fileName);
ModuleHandle HandleOf(const FakeModule* module);
std::string IniKey(const std::string& path, const char* section, const char* key);

// Records and exports the tests hand out, each recording what reached it.
struct MemberLog {
  int opens = 0;
  float lastX = 0, lastY = 0;
  int closes = 0;
  int namedOpens = 0;
  int namedCloses = 0;
};
// Makes `module` export Tesavo_GetModInfo returning `info` (slot 0..31; each slot
// has its own export so modules can differ).
void ExportModInfo(FakeModule* module, const ModInfo* info, int slot);
// Makes the export fault.
void ExportFaultingModInfo(FakeModule* module);
// Open/close functions for records: counting ones per slot, and faulting ones.
ModInfoOpenFn CountingOpen(int slot);
ModInfoCloseFn CountingClose(int slot);
void KV_CDECL FaultingOpen(float, float);
void KV_CDECL FaultingClose();
// Named exports (Tesavo_Open...Settings / Tesavo_Close...Settings) counting into a slot.
void* NamedOpen(int slot);
void* NamedClose(int slot);
MemberLog& Member(int slot);

}  // namespace kestrovan::fake
