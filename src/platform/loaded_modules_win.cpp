// Loaded-module look-up by name: a walk of the loader's module list (the process
// environment block's loader data, in memory order) under the loader lock, so a
// module being loaded or unloaded on another thread is seen whole or not at all.
// GetModuleHandleA answers the same, but under Wine it searches the disk for an
// absent module (about 2 ms); the walk costs the same either way.
#include "platform/loaded_modules.h"

#include <windows.h>

#include <iterator>

namespace kestrovan {

namespace {

struct ListLinks {
  ListLinks* next;
  ListLinks* previous;
};

struct CountedText {
  USHORT length;  // in bytes
  USHORT capacity;
  wchar_t* units;
};

// The loader's record of one module (the documented start of LDR_DATA_TABLE_ENTRY).
struct LoaderEntry {
  ListLinks loadOrder;
  ListLinks memoryOrder;
  ListLinks initialisationOrder;
  void* base;
  void* entryPoint;
  ULONG imageSize;
  CountedText fullName;
  CountedText baseName;
};

// The start of PEB_LDR_DATA.
struct LoaderData {
  ULONG length;
  BOOLEAN initialised;
  void* ssHandle;
  ListLinks loadOrder;
  ListLinks memoryOrder;
};

using LockLoaderFn = LONG(NTAPI*)(ULONG flags, ULONG* state, ULONG_PTR* cookie);
using UnlockLoaderFn = LONG(NTAPI*)(ULONG flags, ULONG_PTR cookie);

struct LoaderLock {
  LockLoaderFn lock = nullptr;
  UnlockLoaderFn unlock = nullptr;
};

const LoaderLock& Lock() {
  static const LoaderLock found = [] {
    LoaderLock l;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll != nullptr) {
      l.lock = reinterpret_cast<LockLoaderFn>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrLockLoaderLock")));
      l.unlock = reinterpret_cast<UnlockLoaderFn>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrUnlockLoaderLock")));
    }
    if (l.lock == nullptr || l.unlock == nullptr) l = {};
    return l;
  }();
  return found;
}

LoaderData* ProcessLoaderData() {
  uintptr_t peb = 0;
#if defined(__x86_64__)
  asm("movq %%gs:0x60, %0" : "=r"(peb));
  return *reinterpret_cast<LoaderData**>(peb + 0x18);
#else
  asm("movl %%fs:0x30, %0" : "=r"(peb));
  return *reinterpret_cast<LoaderData**>(peb + 0x0C);
#endif
}

const uint16_t* Units(const CountedText& text) {
  return reinterpret_cast<const uint16_t*>(text.units);
}

// The name in UTF-16: ASCII as it is, anything else through the ANSI code page.
bool Widen(const char* name, uint16_t (&out)[MAX_PATH]) {
  size_t i = 0;
  for (; name[i] != '\0'; ++i) {
    if (i + 1 >= MAX_PATH) return false;
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) {
      return MultiByteToWideChar(CP_ACP, 0, name, -1, reinterpret_cast<wchar_t*>(out), MAX_PATH) > 0;
    }
    out[i] = c;
  }
  out[i] = 0;
  return true;
}

//-----------------------------------------------------------------------------
// Remembered answers
//-----------------------------------------------------------------------------

// Bumped by the loader's notification of every load and unload (under the loader
// lock, as the list changes).
volatile LONG g_listChanges = 0;

VOID NTAPI OnLoaderChange(ULONG /*reason*/, const void* /*data*/, void* /*context*/) {
  InterlockedIncrement(&g_listChanges);
}

using NotificationFn = VOID(NTAPI*)(ULONG reason, const void* data, void* context);
using RegisterFn = LONG(NTAPI*)(ULONG flags, NotificationFn callback, void* context, void** cookie);
using UnregisterFn = LONG(NTAPI*)(void* cookie);

struct Watch {
  bool stopped = false;    // this module is being unloaded: never register again
  void* cookie = nullptr;  // registered while not null
};
Watch g_watch;
SRWLOCK g_answersLock = SRWLOCK_INIT;

// True while the loader tells us of every change; registers on first use (once,
// whichever thread comes first).
bool Watching() {
  static const bool registered = [] {
    if (g_watch.stopped) return false;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto reg = ntdll != nullptr ? reinterpret_cast<RegisterFn>(
                                      reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrRegisterDllNotification")))
                                : nullptr;
    void* cookie = nullptr;
    if (reg == nullptr || reg(0, &OnLoaderChange, nullptr, &cookie) < 0) return false;
    g_watch.cookie = cookie;
    return true;
  }();
  return registered && g_watch.cookie != nullptr;
}

struct Answer {
  char name[40];  // the name asked, as asked; "" for a free slot
  LONG changes;   // g_listChanges when the list was walked
  uintptr_t handle;
};
Answer g_answers[32];
unsigned g_nextAnswer = 0;

bool SameName(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b) {
    if (*a == '\0') return true;
  }
  return false;
}

bool Remembered(const char* fileName, uintptr_t* handle) {
  const LONG changes = g_listChanges;
  bool found = false;
  AcquireSRWLockShared(&g_answersLock);
  for (const Answer& a : g_answers) {
    if (a.changes == changes && a.name[0] != '\0' && SameName(a.name, fileName)) {
      *handle = a.handle;
      found = true;
      break;
    }
  }
  ReleaseSRWLockShared(&g_answersLock);
  return found;
}

void Remember(const char* fileName, LONG changes, uintptr_t handle) {
  size_t length = 0;
  while (fileName[length] != '\0') ++length;
  if (length >= sizeof(Answer{}.name)) return;
  AcquireSRWLockExclusive(&g_answersLock);
  Answer* slot = nullptr;
  for (Answer& a : g_answers) {
    if (a.name[0] != '\0' && SameName(a.name, fileName)) slot = &a;
  }
  if (slot == nullptr) slot = &g_answers[g_nextAnswer++ % std::size(g_answers)];
  CopyMemory(slot->name, fileName, length + 1);
  slot->changes = changes;
  slot->handle = handle;
  ReleaseSRWLockExclusive(&g_answersLock);
}

}  // namespace

void StopWatchingLoadedModules() {
  Watch& w = g_watch;
  if (w.cookie != nullptr) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto unreg = ntdll != nullptr ? reinterpret_cast<UnregisterFn>(reinterpret_cast<void*>(
                                        GetProcAddress(ntdll, "LdrUnregisterDllNotification")))
                                  : nullptr;
    if (unreg != nullptr) unreg(w.cookie);
    w.cookie = nullptr;
  }
  w.stopped = true;  // not again: this module is going
  InterlockedIncrement(&g_listChanges);  // and nothing remembered is trusted
}

uintptr_t LoadedModuleHandle(const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0') return 0;
  const bool watching = Watching();
  if (uintptr_t remembered = 0; watching && Remembered(fileName, &remembered)) return remembered;
  const LoaderLock& loader = Lock();
  LoaderData* data = ProcessLoaderData();
  uint16_t request[MAX_PATH];
  if (loader.lock == nullptr || data == nullptr || !Widen(fileName, request)) {
    // No list to walk (or a name too long for one): the system's own look-up.
    return reinterpret_cast<uintptr_t>(GetModuleHandleA(fileName));
  }
  ModuleNameRequest prepared;
  if (!PrepareModuleName(request, &prepared)) return 0;  // names no file
  ULONG state = 0;
  ULONG_PTR cookie = 0;
  if (loader.lock(0, &state, &cookie) < 0) {
    return reinterpret_cast<uintptr_t>(GetModuleHandleA(fileName));
  }
  // Read under the loader lock: a change the walk does not see comes after it.
  const LONG changes = g_listChanges;
  uintptr_t found = 0;
  const ListLinks* head = &data->memoryOrder;
  for (const ListLinks* at = head->next; at != nullptr && at != head; at = at->next) {
    const auto* entry = reinterpret_cast<const LoaderEntry*>(reinterpret_cast<const char*>(at) -
                                                             offsetof(LoaderEntry, memoryOrder));
    if (entry->base == nullptr) continue;
    if (ModuleNameMatches(prepared, Units(entry->baseName), entry->baseName.length / 2,
                          Units(entry->fullName), entry->fullName.length / 2)) {
      found = reinterpret_cast<uintptr_t>(entry->base);
      break;
    }
  }
  loader.unlock(0, cookie);
  if (watching) Remember(fileName, changes, found);
  return found;
}

bool IsModuleLoaded(const char* fileName) { return LoadedModuleHandle(fileName) != 0; }

int ListLoadedModules(uintptr_t* out, int capacity) {
  const LoaderLock& loader = Lock();
  LoaderData* data = ProcessLoaderData();
  if (loader.lock == nullptr || data == nullptr || capacity < 0) return -1;
  ULONG state = 0;
  ULONG_PTR cookie = 0;
  if (loader.lock(0, &state, &cookie) < 0) return -1;
  int count = 0;
  const ListLinks* head = &data->loadOrder;
  for (const ListLinks* at = head->next; at != nullptr && at != head && count < capacity; at = at->next) {
    const auto* entry = reinterpret_cast<const LoaderEntry*>(at);  // loadOrder is the first member
    if (entry->base != nullptr) out[count++] = reinterpret_cast<uintptr_t>(entry->base);
  }
  loader.unlock(0, cookie);
  return count;
}

}  // namespace kestrovan
