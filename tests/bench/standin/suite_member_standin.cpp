// Stand-in for a self-describing suite member: it exports Tesavo_GetModInfo and
// takes its name and its faults from its own file name, so one build serves every
// case (the bench copies it under the names a scenario needs):
//   <Name>.asi            a valid record named <Name> (id and short label in lower case)
//   ..._v2                version 2          ..._nullopen   no open function
//   ..._emptyname         an empty name      ..._unlisted   left out of the welcome tip
//   ..._faultinfo         Tesavo_GetModInfo faults
//   ..._faultopen         open faults        ..._faultclose close faults
// Every call it receives is recorded (StandinSuite_Calls). StandinMember_UseKestrovan
// works Kestrovan.asi's record as a sibling does.
#include <windows.h>

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "standin_call_log.h"

namespace {

using Record = standin::ModInfoRecord;

char g_name[64] = "Member";
char g_id[64] = "member";
bool g_faultInfo = false, g_faultOpen = false, g_faultClose = false;
bool g_open = false;

void __cdecl Open(float x, float y) {
  standin::Record("open(%g,%g)", x, y);
  if (g_faultOpen) standin::Fault();
  g_open = true;
}

void __cdecl Close() {
  standin::Record("close");
  if (g_faultClose) standin::Fault();
  g_open = false;
}

uint8_t __cdecl IsOpen() { return g_open ? 1 : 0; }

Record g_record = {1, g_id, g_name, g_id, nullptr, &Open, &Close, &IsOpen, 0};

void Configure(HINSTANCE instance) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(instance, path, MAX_PATH);
  const char* base = std::strrchr(path, '\\');
  base = base != nullptr ? base + 1 : path;
  std::strncpy(g_name, base, sizeof g_name - 1);
  if (char* dot = std::strrchr(g_name, '.')) *dot = '\0';
  for (size_t i = 0; g_name[i] != '\0'; ++i) g_id[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(g_name[i])));
  g_id[std::strlen(g_name)] = '\0';
  auto has = [](const char* word) { return std::strstr(g_id, word) != nullptr; };
  if (has("_v2")) g_record.version = 2;
  if (has("_nullopen")) g_record.open = nullptr;
  if (has("_emptyname")) g_name[0] = '\0';
  if (has("_unlisted")) g_record.unlisted = &g_record;
  g_faultInfo = has("_faultinfo");
  g_faultOpen = has("_faultopen");
  g_faultClose = has("_faultclose");
}

}  // namespace

STANDIN_CALL_LOG_EXPORT

extern "C" {

__declspec(dllexport) const Record* __cdecl Tesavo_GetModInfo() {
  standin::Record("getmodinfo");
  if (g_faultInfo) standin::Fault();
  return &g_record;
}

// Kestrovan.asi's record as a sibling uses it: 0 open(-1, -1), 1 close, 2 is it
// open (0 or 1), 3 the record's address by name, 4 by ordinal 2. -1 without it.
__declspec(dllexport) int __cdecl StandinMember_UseKestrovan(int what) {
  HMODULE module = GetModuleHandleA("Kestrovan.asi");
  if (module == nullptr) return -1;
  using GetFn = const Record*(__cdecl*)();
  auto byName = reinterpret_cast<GetFn>(reinterpret_cast<void*>(GetProcAddress(module, "Tesavo_GetModInfo")));
  auto byOrdinal = reinterpret_cast<GetFn>(reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(2))));
  if (byName == nullptr) return -1;
  const Record* r = byName();
  if (r == nullptr) return -1;
  switch (what) {
    case 0:
      if (r->open == nullptr) return -1;
      r->open(-1.0f, -1.0f);
      return 0;
    case 1:
      if (r->close == nullptr) return -1;
      r->close();
      return 0;
    case 2: return r->isOpen != nullptr ? r->isOpen() : -1;
    case 3: return static_cast<int>(reinterpret_cast<uintptr_t>(r));
    case 4: return byOrdinal != nullptr ? static_cast<int>(reinterpret_cast<uintptr_t>(byOrdinal())) : -1;
  }
  return -1;
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) Configure(instance);
  return TRUE;
}
