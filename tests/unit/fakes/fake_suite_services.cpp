/*
 * Answers the suite's questions about modules, files, environment and game state from one global,
 * g_suite, which a test fills in beforehand and inspects afterwards. The functions in fake build
 * that world and supply the pointers that modules export; those in suite_services read it and note
 * what the suite did. Exported functions get no context argument, so each slot has its own set of
 * template instances, which count into that slot's MemberLog. Because this state is global,
 * ResetSuiteWorld has to run between tests.
 */
#include "fakes/fake_suite_services.h"

#include <array>
#include <cctype>
#include <utility>

#include "fakes/fake_foreign_memory.h"
#include "suite/sibling_modules.h"
#include "suite/suite_services.h"
#include "suite/welcome_tip.h"

namespace kestrovan {
namespace fake {

SuiteWorld g_suite;

namespace {

constexpr int kSlots = 32;
std::array<MemberLog, kSlots> g_members;
std::array<const ModInfo*, kSlots> g_slotInfo;

// Reads the slot when called, so it returns null until ExportModInfo has filled the slot, and
// again after a reset.
template <int N>
const ModInfo* KV_CDECL SlotGetModInfo() { return g_slotInfo[N]; }
template <int N>
void KV_CDECL SlotOpen(float x, float y) {
  ++g_members[N].opens;
  g_members[N].lastX = x;
  g_members[N].lastY = y;
}
template <int N>
void KV_CDECL SlotClose() { ++g_members[N].closes; }
template <int N>
void KV_CDECL SlotNamedOpen(float x, float y) {
  // Counted apart from plain opens, but lastX and lastY are shared, so they hold the position of
  // whichever open came last.
  ++g_members[N].namedOpens;
  g_members[N].lastX = x;
  g_members[N].lastY = y;
}
template <int N>
void KV_CDECL SlotNamedClose() { ++g_members[N].namedCloses; }

// Turns a slot number known only at run time into a template argument: row 5 holds SlotOpen<5>,
// SlotClose<5> and so on. Slots outside 0 to 31 have no row.
template <size_t... I>
constexpr auto Table(std::index_sequence<I...>) {
  struct Row {
    GetModInfoFn get;
    ModInfoOpenFn open;
    ModInfoCloseFn close;
    ModInfoOpenFn namedOpen;
    ModInfoCloseFn namedClose;
  };
  return std::array<Row, sizeof...(I)>{
      Row{&SlotGetModInfo<I>, &SlotOpen<I>, &SlotClose<I>, &SlotNamedOpen<I>, &SlotNamedClose<I>}...};
}
constexpr auto kTable = Table(std::make_index_sequence<kSlots>{});

const ModInfo* KV_CDECL FaultingGetModInfo() { throw RoutineFault{}; }

std::string Lower(std::string s) {
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// GetModuleHandleA's rule for the names the suite asks for: case ignored, a bare
// name meaning ".dll" (the suite's modules are .asi files, so a bare name finds
// them only where the fake says so: by the name before the dot).
bool NameMatches(const std::string& request, const std::string& fileName) {
  const std::string r = Lower(request), f = Lower(fileName);
  if (r == f) return true;
  const size_t dot = f.find('.');
  // "SAMP" finds "samp.dll", but "vorlets" does not find "Vorlets.asi". The split is at the first
  // dot, so "a" does not find "a.b.dll" either.
  return r.find('.') == std::string::npos && dot != std::string::npos && f.substr(0, dot) == r &&
         f.substr(dot) == ".dll";
}

}  // namespace

void ResetSuiteWorld() {
  // Destroys the fake modules, so FakeModule pointers and handles from before the reset must not
  // be used again.
  g_suite = SuiteWorld{};
  g_members = {};
  g_slotInfo = {};
  ResetSiblingStateForTesting();
  ResetWelcomeStateForTesting();
}

FakeModule* AddModule(const std::string& fileName) {
  // Modules are held by unique_ptr, so the returned pointer, which is also the handle, stays valid
  // as the list grows, until the module is removed or the world reset.
  g_suite.modules.push_back(std::make_unique<FakeModule>());
  g_suite.modules.back()->fileName = fileName;
  return g_suite.modules.back().get();
}

void RemoveModule(const std::string& fileName) {
  auto& modules = g_suite.modules;
  for (auto it = modules.begin(); it != modules.end(); ++it) {
    // Compares case exactly, unlike FindModule, and removes the first match only. A name that is
    // not there changes nothing.
    if ((*it)->fileName == fileName) {
      modules.erase(it);
      return;
    }
  }
}

ModuleHandle HandleOf(const FakeModule* module) { return module; }

std::string IniKey(const std::string& path, const char* section, const char* key) {
  return path + "|" + section + "|" + key;
}

void ExportModInfo(FakeModule* module, const ModInfo* info, int slot) {
  // Info belongs to the slot, not the module: two modules given the same slot both return the info
  // set last.
  g_slotInfo[slot] = info;
  module->exports[kGetModInfoExport] = reinterpret_cast<void*>(kTable[slot].get);
}

void ExportFaultingModInfo(FakeModule* module) {
  module->exports[kGetModInfoExport] = reinterpret_cast<void*>(&FaultingGetModInfo);
}

ModInfoOpenFn CountingOpen(int slot) { return kTable[slot].open; }
ModInfoCloseFn CountingClose(int slot) { return kTable[slot].close; }
void KV_CDECL FaultingOpen(float, float) { throw RoutineFault{}; }
void KV_CDECL FaultingClose() { throw RoutineFault{}; }
void* NamedOpen(int slot) { return reinterpret_cast<void*>(kTable[slot].namedOpen); }
void* NamedClose(int slot) { return reinterpret_cast<void*>(kTable[slot].namedClose); }
MemberLog& Member(int slot) { return g_members[slot]; }

}  // namespace fake

//-----------------------------------------------------------------------------
// The services, on the fake world
//-----------------------------------------------------------------------------

namespace suite_services {

using fake::g_suite;

ModuleHandle FindModule(const char* fileName) {
  if (fileName == nullptr) return nullptr;
  for (const auto& module : g_suite.modules) {
    if (fake::NameMatches(fileName, module->fileName)) return module.get();
  }
  return nullptr;
}

void* FindExport(ModuleHandle module, const char* name) {
  for (const auto& m : g_suite.modules) {
    // The handle is only compared with the loaded modules, never dereferenced, so one whose module
    // was removed gives null.
    if (m.get() != module) continue;
    auto it = m->exports.find(name);
    return it != m->exports.end() ? it->second : nullptr;
  }
  return nullptr;
}

bool IsModuleLoadedAt(ModuleHandle module) {
  for (const auto& m : g_suite.modules) {
    if (m.get() == module) return true;
  }
  return false;
}

void NoteExportFault(const char* exportName) { g_suite.exportFaults.emplace_back(exportName); }

bool WalkProcessModules(bool (*visit)(ModuleHandle, void*), void* context) {
  ++g_suite.snapshots;
  // Only a failed snapshot returns false; a visitor that stops the walk early still leaves the
  // result true.
  if (g_suite.snapshotFails) return false;
  // The walk may not change the list; copy the handles first as a snapshot would.
  std::vector<ModuleHandle> handles;
  for (const auto& m : g_suite.modules) handles.push_back(m.get());
  for (ModuleHandle h : handles) {
    if (!visit(h, context)) break;
  }
  return true;
}

ModuleHandle OwnModule() { return g_suite.own; }
std::string ModuleDirectory() { return g_suite.moduleDirectory; }
uint32_t TickCountMs() { return g_suite.tick; }

uint32_t ReadEnvironment(const char* name, char* buffer, uint32_t size) {
  ++g_suite.environmentReads;
  auto it = g_suite.environment.find(name);
  if (it == g_suite.environment.end() || it->second.empty()) return 0;
  const std::string& value = it->second;
  // Follows the Windows convention: a buffer too small gets nothing and the needed size with
  // terminator is returned, otherwise the length without it. "abc" returns 4 for size 3, and 3 for
  // size 4. An empty value returns 0, just like a missing one.
  if (value.size() + 1 > size) return static_cast<uint32_t>(value.size() + 1);
  value.copy(buffer, value.size());
  buffer[value.size()] = '\0';
  return static_cast<uint32_t>(value.size());
}

void WriteEnvironment(const char* name, const char* value) {
  g_suite.calls.push_back(std::string("env ") + name + "=" + value);
  g_suite.environment[name] = value;
}

bool FileExists(const std::string& path) { return g_suite.files.count(path) != 0; }

int ReadIniInt(const std::string& path, const char* section, const char* key, int fallback) {
  // The file must be in files as well, or the stored value is ignored. Integers have their own
  // map, so a value written with WriteIniString is not seen here.
  if (!FileExists(path)) return fallback;
  auto it = g_suite.iniInts.find(fake::IniKey(path, section, key));
  return it != g_suite.iniInts.end() ? it->second : fallback;
}

void ReadIniString(const std::string& path, const char* section, const char* key, const char* fallback,
                   char* buffer, uint32_t size) {
  auto it = g_suite.iniStrings.find(fake::IniKey(path, section, key));
  const std::string value = FileExists(path) && it != g_suite.iniStrings.end() ? it->second : fallback;
  // Cuts the value to leave room for the terminator: size 4 keeps 3 characters. The size must be
  // at least 1, since 0 - 1 would wrap to a huge limit.
  const size_t n = value.size() < size - 1 ? value.size() : size - 1;
  value.copy(buffer, n);
  buffer[n] = '\0';
}

void WriteIniString(const std::string& path, const char* section, const char* key, const char* value) {
  // Writing creates the file, which lets a later ReadIniString find the value.
  g_suite.files.insert(path);
  g_suite.iniStrings[fake::IniKey(path, section, key)] = value;
  g_suite.iniWrites.push_back(fake::IniKey(path, section, key) + "=" + value);
}

std::string MenuLanguagePath() { return g_suite.menuLanguagePath; }

bool IsGameWorldReady() {
  ++g_suite.worldReadyCalls;
  return g_suite.worldReady;
}
bool IsLeftButtonHeld() { return g_suite.leftButtonHeld; }

bool IsSampLoaded() { return g_suite.sampLoaded; }
bool IsClientInputBusy() { return g_suite.busy; }
bool AddChatMessage(const char* text, uint32_t colour) {
  // A refused message leaves no trace in chat.
  if (!g_suite.chatAccepts) return false;
  g_suite.chat.emplace_back(text);
  return true;
}
// Shares the calls list with environment writes and the window calls, so their relative order can
// be checked.
void SetChatWindowHidden(bool hide) { g_suite.calls.push_back(hide ? "chat hide" : "chat restore"); }

void ToggleSettingsWindow() { g_suite.calls.push_back("toggle window"); }
void InstallEscGateOnce() { g_suite.calls.push_back("install gate"); }
void RaiseEscGrace(uint32_t now, uint32_t ms) {
  // Only ever moves the deadline later: with 5000 set, now 4000 and ms 500 give 4500 and change
  // nothing.
  if (now + ms > g_suite.escGraceUntil) g_suite.escGraceUntil = now + ms;
}

}  // namespace suite_services
}  // namespace kestrovan
