// Game events, Windows
// - Call sites of the six events in GTA San Andreas 1.0.
// - Event records: handlers, bound sites, the thunk block.
// - Kept return addresses: a per-thread stack for the after-event thunks.
// - Thunks: the machine code each redirected call runs.
// - Binding and unbinding.
//
// Each bound site is a 5-byte `E8 rel32` whose rel32 is re-aimed at a per-site thunk.
// A thunk may be entered from its site or from any other code: a module loaded
// later may re-aim the site at its own wrapper and call us as "the callee" from
// its own frame, with the arguments copied, several such modules may be stacked,
// and the callee may itself reach the thunk again. Handlers-before thunks run the
// handlers and tail-jump to the game's callee, which returns straight to whoever
// called. Handlers-after thunks take the return address off the stack and keep it
// on a per-thread stack, call the callee with the stack exactly as the caller built
// it (so any convention works, caller- or callee-cleaned), run the handlers and
// return to the kept address. Every thunk keeps the general registers, flags and
// the x87/SSE state across the handlers, so the callee's results survive.
#include "platform/game_events.h"

#include <windows.h>

#include <cstring>
#include <initializer_list>

#include "platform/guarded_memory.h"

static_assert(sizeof(void*) == 4, "the thunks are 32-bit x86 code");

namespace kestrovan {

//-----------------------------------------------------------------------------
// Call sites
//-----------------------------------------------------------------------------

namespace {

constexpr uint32_t kRendererInitialisedSites[] = {0x5BF3A1};
constexpr uint32_t kGameProcessSites[] = {0x53C077};
constexpr uint32_t kDrawingSites[] = {0x53E550, 0x53E83C, 0x53EBA2};
constexpr uint32_t kDeviceLostSites[] = {0x7F795B, 0x7F7A77, 0x7F817D, 0x7F831D, 0x7F8688,
                                         0x7F87AA, 0x7F8B4A, 0x7F8C60, 0x7F9213, 0x7F932F,
                                         0x7F9706, 0x7F9A0C, 0x7F9B39};
constexpr uint32_t kDeviceResetSites[] = {0x7F79E1, 0x7F7BAB, 0x7F8253, 0x7F83F3, 0x7F8714,
                                          0x7F881B, 0x7F8BCA, 0x7F8CDD, 0x7F9299, 0x7F9463,
                                          0x7F97DB, 0x7F9A5F, 0x7F9B8C};
constexpr uint32_t kRendererShutdownSites[] = {0x53D910};

template <size_t N>
constexpr GameEventSites Sites(const uint32_t (&sites)[N], bool before) {
  return {sites, N, before};
}

}  // namespace

GameEventSites SitesOf(GameEvent event) {
  switch (event) {
    case GameEvent::RendererInitialised: return Sites(kRendererInitialisedSites, false);
    case GameEvent::GameProcess: return Sites(kGameProcessSites, false);
    case GameEvent::Drawing: return Sites(kDrawingSites, false);
    case GameEvent::DeviceLost: return Sites(kDeviceLostSites, true);
    case GameEvent::DeviceReset: return Sites(kDeviceResetSites, false);
    case GameEvent::RendererShutdown: return Sites(kRendererShutdownSites, true);
  }
  return {nullptr, 0, false};
}

//-----------------------------------------------------------------------------
// Event records
//-----------------------------------------------------------------------------

namespace {

constexpr size_t kMaxHandlersPerEvent = 8;
constexpr size_t kMaxSitesPerEvent = 32;
constexpr size_t kThunkSlotSize = 128;  // the after-event thunk, the largest, takes 109 bytes
constexpr size_t kThunkBlockSize = 4096;
static_assert(kMaxSitesPerEvent * kThunkSlotSize <= kThunkBlockSize);

constexpr uint8_t kCallRel32 = 0xE8;
constexpr size_t kCallSize = 5;

struct BoundSite {
  uint32_t site = 0;
  uint32_t callee = 0;
  int32_t originalRel = 0;  // rel32 the game had
  int32_t patchedRel = 0;   // rel32 that aims at our thunk
  uint8_t* thunk = nullptr;
};

struct EventRecord {
  GameEventHandler handlers[kMaxHandlersPerEvent] = {};
  size_t handlerCount = 0;
  BoundSite sites[kMaxSitesPerEvent] = {};
  size_t siteCount = 0;
  uint8_t* thunkBlock = nullptr;
  size_t thunkSlotsUsed = 0;
  bool fixedSitesBound = false;  // SitesOf(event) was bound by SubscribeGameEvent
};

EventRecord g_events[kGameEventCount];
int g_dispatchDepth = 0;

EventRecord& RecordOf(GameEvent event) { return g_events[static_cast<size_t>(event)]; }

void RunHandlers(size_t event) {
  ++g_dispatchDepth;
  const EventRecord& record = g_events[event];
  // Re-read the count each time: a handler may unbind everything.
  for (size_t i = 0; i < record.handlerCount; ++i) record.handlers[i]();
  --g_dispatchDepth;
}

template <size_t Event>
void DispatchEvent() {
  RunHandlers(Event);
}

using Dispatcher = void (*)();
constexpr Dispatcher kDispatchers[kGameEventCount] = {
    &DispatchEvent<0>, &DispatchEvent<1>, &DispatchEvent<2>,
    &DispatchEvent<3>, &DispatchEvent<4>, &DispatchEvent<5>,
};

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

//-----------------------------------------------------------------------------
// Kept return addresses
//-----------------------------------------------------------------------------

// Each entry is the return address an after-thunk took off the stack, where it lay
// (the stack pointer at entry) and what lies there while the call runs (the
// thunk's own return point, pushed by its call of the callee). Live entries of one
// thread lie in stack order: a later entry belongs to a deeper frame. An entry left
// behind by a frame that an exception unwound is recognised by that order, or by
// its slot holding something else, and dropped, so it cannot be returned to.
constexpr size_t kKeptReturnDepth = 256;

struct KeptReturn {
  uint32_t address;
  uint32_t entryEsp;
  uint32_t resumeAt;
};
struct KeptReturns {
  size_t depth;
  KeptReturn entries[kKeptReturnDepth];
};

DWORD g_keptReturnsTls = TLS_OUT_OF_INDEXES;
// Entries held by all threads: while any is held a thunk is waiting for its callee
// to return into it, so the thunk block must stay.
volatile LONG g_keptReturnCount = 0;

// The game's last-error value is not ours to change.
KeptReturns* ThreadKeptReturns(bool create) {
  if (g_keptReturnsTls == TLS_OUT_OF_INDEXES) return nullptr;
  const DWORD lastError = GetLastError();
  auto* kept = static_cast<KeptReturns*>(TlsGetValue(g_keptReturnsTls));
  if (kept == nullptr && create) {
    kept = static_cast<KeptReturns*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(KeptReturns)));
    if (kept != nullptr && !TlsSetValue(g_keptReturnsTls, kept)) {
      HeapFree(GetProcessHeap(), 0, kept);
      kept = nullptr;
    }
  }
  SetLastError(lastError);
  return kept;
}

void DropTop(KeptReturns* kept) {
  --kept->depth;
  InterlockedDecrement(&g_keptReturnCount);
}

// Called by an after-thunk on entry. 0: nothing kept (no memory, or nesting too
// deep), and the thunk forwards to the callee without handlers.
uint32_t __cdecl KeepReturnAddress(uint32_t address, uint32_t entryEsp, uint32_t resumeAt) {
  KeptReturns* kept = ThreadKeptReturns(true);
  if (kept == nullptr) return 0;
  // Entries at or below this frame belong to frames that are gone.
  while (kept->depth > 0 && kept->entries[kept->depth - 1].entryEsp <= entryEsp) DropTop(kept);
  // So do those whose slot (above us on this thread's stack) no longer holds their
  // thunk's return point: this call's arguments may lie there.
  size_t live = 0;
  for (size_t i = 0; i < kept->depth; ++i) {
    const KeptReturn& entry = kept->entries[i];
    if (*reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(entry.entryEsp)) != entry.resumeAt) {
      InterlockedDecrement(&g_keptReturnCount);
      continue;
    }
    kept->entries[live++] = entry;
  }
  kept->depth = live;
  if (kept->depth == kKeptReturnDepth) return 0;
  kept->entries[kept->depth++] = {address, entryEsp, resumeAt};
  InterlockedIncrement(&g_keptReturnCount);
  return 1;
}

// Called by an after-thunk once its callee returned, with the stack pointer the
// caller will see. This frame's entry lay below it, every outer frame's above it;
// entries between belong to frames that are gone.
uint32_t __cdecl TakeReturnAddress(uint32_t callerEsp) {
  KeptReturns* kept = ThreadKeptReturns(false);
  uint32_t address = 0;
  while (kept != nullptr && kept->depth > 0 && kept->entries[kept->depth - 1].entryEsp < callerEsp) {
    address = kept->entries[kept->depth - 1].address;
    DropTop(kept);
  }
  return address;
}

//-----------------------------------------------------------------------------
// Thunks
//-----------------------------------------------------------------------------

struct Emitter {
  uint8_t* code;
  size_t size = 0;

  void Bytes(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) code[size++] = b;
  }
  void Imm32(uint32_t value) {
    std::memcpy(code + size, &value, 4);
    size += 4;
  }
  // rel32 of an instruction whose last 4 bytes are being emitted now.
  void Rel32To(uint32_t target) { Imm32(target - (AddressOf(code) + static_cast<uint32_t>(size) + 4)); }
};

// Saves the x87/SSE state on a 16-byte aligned stack (the game keeps only 4)
// below ebx, which holds the stack pointer to come back to, and gives the
// handlers an empty x87 stack.
void EmitSaveFpu(Emitter& e) {
  e.Bytes({0x81, 0xEC});              // sub esp, 528
  e.Imm32(528);
  e.Bytes({0x83, 0xE4, 0xF0});        // and esp, -16
  e.Bytes({0x0F, 0xAE, 0x04, 0x24});  // fxsave [esp]
  e.Bytes({0xDB, 0xE3});              // fninit
  e.Bytes({0xFC});                    // cld
}

void EmitCall(Emitter& e, const void* function) {
  e.Bytes({0xE8});
  e.Rel32To(AddressOf(function));
}

// Runs the event's handlers with the registers and flags pushed by pushfd and
// pushad at ebx and the x87/SSE state kept around them, then takes both back.
void EmitRunHandlers(Emitter& e, Dispatcher dispatcher) {
  EmitSaveFpu(e);
  EmitCall(e, reinterpret_cast<const void*>(dispatcher));
  e.Bytes({0x0F, 0xAE, 0x0C, 0x24});  // fxrstor [esp]
  e.Bytes({0x89, 0xDC});              // mov esp, ebx
  e.Bytes({0x61});                    // popad
  e.Bytes({0x9D});                    // popfd
}

void EmitBeforeThunk(Emitter& e, uint32_t callee, Dispatcher dispatcher) {
  e.Bytes({0x9C});                    // pushfd
  e.Bytes({0x60});                    // pushad
  e.Bytes({0x89, 0xE3});              // mov ebx, esp  (callee-saved in the handlers)
  EmitRunHandlers(e, dispatcher);
  e.Bytes({0xE9});                    // jmp callee (it returns to whoever called us)
  e.Rel32To(callee);
}

void EmitAfterThunk(Emitter& e, uint32_t callee, Dispatcher dispatcher) {
  // Keep the return address, with every register the callee may take as an argument.
  e.Bytes({0x9C});                    // pushfd
  e.Bytes({0x60});                    // pushad
  e.Bytes({0x89, 0xE3});              // mov ebx, esp
  e.Bytes({0x8D, 0x43, 0x24});        // lea eax, [ebx+36]  (the stack pointer at entry)
  e.Bytes({0x83, 0xE4, 0xF0});        // and esp, -16
  e.Bytes({0x83, 0xEC, 0x04});        // sub esp, 4
  e.Bytes({0x68});                    // push resume point (patched below)
  const size_t resumeAtImm = e.size;
  e.Imm32(0);
  e.Bytes({0x50});                    // push eax
  e.Bytes({0xFF, 0x30});              // push dword [eax]  (the return address)
  e.Bytes({0xFC});                    // cld
  EmitCall(e, reinterpret_cast<const void*>(&KeepReturnAddress));
  e.Bytes({0x89, 0xDC});              // mov esp, ebx
  e.Bytes({0x85, 0xC0});              // test eax, eax
  e.Bytes({0x61});                    // popad  (flags untouched)
  e.Bytes({0x74, 0x00});              // jz passthrough (patched below)
  const size_t jzEnd = e.size;
  e.Bytes({0x9D});                    // popfd
  e.Bytes({0x8D, 0x64, 0x24, 0x04});  // lea esp, [esp+4]  (drop the kept address, keep flags)
  // The callee sees the caller's arguments where the caller put them, and returns here.
  e.Bytes({0xE8});                    // call callee
  e.Rel32To(callee);
  const uint32_t resumeAt = AddressOf(e.code) + static_cast<uint32_t>(e.size);
  std::memcpy(e.code + resumeAtImm, &resumeAt, 4);
  // The kept address goes into a slot of our own, before the handlers run: a
  // handler may enter this thunk again.
  e.Bytes({0x8D, 0x64, 0x24, 0xFC});  // lea esp, [esp-4]  (slot for the kept address)
  e.Bytes({0x9C});                    // pushfd
  e.Bytes({0x60});                    // pushad
  e.Bytes({0x89, 0xE3});              // mov ebx, esp
  e.Bytes({0x8D, 0x43, 0x28});        // lea eax, [ebx+40]  (the stack pointer the caller will see)
  e.Bytes({0x83, 0xE4, 0xF0});        // and esp, -16
  e.Bytes({0x83, 0xEC, 0x0C});        // sub esp, 12
  e.Bytes({0x50});                    // push eax
  e.Bytes({0xFC});                    // cld
  EmitCall(e, reinterpret_cast<const void*>(&TakeReturnAddress));
  e.Bytes({0x89, 0x43, 0x24});        // mov [ebx+36], eax  (into the slot)
  e.Bytes({0x89, 0xDC});              // mov esp, ebx
  // Handlers, with eax/edx/flags and the x87/SSE results of the callee kept.
  EmitRunHandlers(e, dispatcher);
  e.Bytes({0xC3});                    // ret  (to the kept address)
  e.code[jzEnd - 1] = static_cast<uint8_t>(e.size - jzEnd);
  e.Bytes({0x9D});                    // passthrough: popfd
  e.Bytes({0xE9});                    //              jmp callee
  e.Rel32To(callee);
}

// A forwarder for a thunk that another module's patch still leads to after we
// unbound: it needs none of this module's code. It jumps to the callee; and once
// the site leads straight to the thunk again (that module went and put our patch
// back), it first puts the site back as the game had it, with kernel32's
// VirtualProtect, which outlives this module.
void EmitHealingForwarder(Emitter& e, const BoundSite& bound, uint32_t virtualProtect) {
  const uint32_t operand = bound.site + 1;
  e.Bytes({0x81, 0x3D});              // cmp dword [site+1], patchedRel
  e.Imm32(operand);
  e.Imm32(static_cast<uint32_t>(bound.patchedRel));
  e.Bytes({0x75, 0x00});              // jne forward (patched below)
  const size_t jneEnd = e.size;
  e.Bytes({0x9C});                    // pushfd
  e.Bytes({0x60});                    // pushad
  e.Bytes({0x89, 0xE3});              // mov ebx, esp
  e.Bytes({0x83, 0xE4, 0xF0});        // and esp, -16
  e.Bytes({0x83, 0xEC, 0x10});        // sub esp, 16
  e.Bytes({0x89, 0xE6});              // mov esi, esp  ([esi] old protection, [esi+4] scratch)
  e.Bytes({0x56});                    // push esi
  e.Bytes({0x6A, 0x40});              // push PAGE_EXECUTE_READWRITE
  e.Bytes({0x6A, 0x04});              // push 4
  e.Bytes({0x68});                    // push site+1
  e.Imm32(operand);
  e.Bytes({0xB8});                    // mov eax, VirtualProtect
  e.Imm32(virtualProtect);
  e.Bytes({0xFF, 0xD0});              // call eax
  e.Bytes({0x85, 0xC0});              // test eax, eax
  e.Bytes({0x74, 0x00});              // jz done (patched below)
  const size_t jzEnd = e.size;
  e.Bytes({0xC7, 0x05});              // mov dword [site+1], originalRel
  e.Imm32(operand);
  e.Imm32(static_cast<uint32_t>(bound.originalRel));
  e.Bytes({0x8D, 0x46, 0x04});        // lea eax, [esi+4]
  e.Bytes({0x50});                    // push eax
  e.Bytes({0xFF, 0x36});              // push dword [esi]
  e.Bytes({0x6A, 0x04});              // push 4
  e.Bytes({0x68});                    // push site+1
  e.Imm32(operand);
  e.Bytes({0xB8});                    // mov eax, VirtualProtect
  e.Imm32(virtualProtect);
  e.Bytes({0xFF, 0xD0});              // call eax
  e.code[jzEnd - 1] = static_cast<uint8_t>(e.size - jzEnd);
  e.Bytes({0x89, 0xDC});              // done: mov esp, ebx
  e.Bytes({0x61});                    // popad
  e.Bytes({0x9D});                    // popfd
  e.code[jneEnd - 1] = static_cast<uint8_t>(e.size - jneEnd);
  e.Bytes({0xE9});                    // forward: jmp callee
  e.Rel32To(bound.callee);
}

// Turns a thunk into a forwarder to the callee, so that it no longer needs this
// module's code or handlers. Only its first bytes change: a call in flight returns
// into the rest. `forwarder` is a free slot for the healing forwarder, or null
// (then the thunk jumps to the callee straight).
void NeutraliseThunk(const BoundSite& bound, uint8_t* forwarder, uint32_t virtualProtect) {
  uint32_t destination = bound.callee;
  DWORD old;
  if (forwarder != nullptr && virtualProtect != 0) {
    Emitter f{forwarder};
    EmitHealingForwarder(f, bound, virtualProtect);
    FlushInstructionCache(GetCurrentProcess(), forwarder, f.size);
    destination = AddressOf(forwarder);
  }
  if (!VirtualProtect(bound.thunk, kCallSize, PAGE_EXECUTE_READWRITE, &old)) return;
  Emitter e{bound.thunk};
  e.Bytes({0xE9});
  e.Rel32To(destination);
  VirtualProtect(bound.thunk, kCallSize, old, &old);
  FlushInstructionCache(GetCurrentProcess(), bound.thunk, kCallSize);
}

//-----------------------------------------------------------------------------
// Binding
//-----------------------------------------------------------------------------

bool WriteCallRel32(uint32_t site, int32_t rel) {
  void* operand = reinterpret_cast<void*>(static_cast<uintptr_t>(site + 1));
  DWORD old;
  if (!VirtualProtect(operand, 4, PAGE_EXECUTE_READWRITE, &old)) return false;
  std::memcpy(operand, &rel, 4);
  VirtualProtect(operand, 4, old, &old);
  FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(static_cast<uintptr_t>(site)),
                        kCallSize);
  return true;
}

bool IsBoundAnywhere(uint32_t site) {
  for (const EventRecord& record : g_events)
    for (size_t i = 0; i < record.siteCount; ++i)
      if (record.sites[i].site == site) return true;
  return false;
}

bool BindSite(GameEvent event, EventRecord& record, uint32_t site) {
  if (record.siteCount == kMaxSitesPerEvent || record.thunkSlotsUsed == kMaxSitesPerEvent) return false;
  uint8_t call[kCallSize];
  if (!GuardedRead(site, call, sizeof call) || call[0] != kCallRel32) return false;
  if (IsBoundAnywhere(site)) return false;
  int32_t originalRel;
  std::memcpy(&originalRel, call + 1, 4);
  const uint32_t callee = site + kCallSize + static_cast<uint32_t>(originalRel);

  if (g_keptReturnsTls == TLS_OUT_OF_INDEXES) g_keptReturnsTls = TlsAlloc();
  if (record.thunkBlock == nullptr) {
    record.thunkBlock = static_cast<uint8_t*>(
        VirtualAlloc(nullptr, kThunkBlockSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (record.thunkBlock == nullptr) return false;
    record.thunkSlotsUsed = 0;
  }
  DWORD old;
  if (!VirtualProtect(record.thunkBlock, kThunkBlockSize, PAGE_READWRITE, &old)) return false;
  uint8_t* thunk = record.thunkBlock + record.thunkSlotsUsed * kThunkSlotSize;
  std::memset(thunk, 0xCC, kThunkSlotSize);
  Emitter e{thunk};
  const Dispatcher dispatcher = kDispatchers[static_cast<size_t>(event)];
  if (SitesOf(event).handlersBeforeCallee)
    EmitBeforeThunk(e, callee, dispatcher);
  else
    EmitAfterThunk(e, callee, dispatcher);
  VirtualProtect(record.thunkBlock, kThunkBlockSize, PAGE_EXECUTE_READ, &old);
  FlushInstructionCache(GetCurrentProcess(), thunk, kThunkSlotSize);

  const int32_t patchedRel = static_cast<int32_t>(AddressOf(thunk) - (site + kCallSize));
  if (!WriteCallRel32(site, patchedRel)) return false;  // the slot stays unused
  ++record.thunkSlotsUsed;
  record.sites[record.siteCount++] = {site, callee, originalRel, patchedRel, thunk};
  return true;
}

}  // namespace

size_t BindEventAtSites(GameEvent event, const uint32_t* sites, size_t count) {
  if (static_cast<size_t>(event) >= kGameEventCount || sites == nullptr) return 0;
  EventRecord& record = RecordOf(event);
  size_t bound = 0;
  for (size_t i = 0; i < count; ++i)
    if (BindSite(event, record, sites[i])) ++bound;
  return bound;
}

bool AddGameEventHandler(GameEvent event, GameEventHandler handler) {
  if (static_cast<size_t>(event) >= kGameEventCount || handler == nullptr) return false;
  EventRecord& record = RecordOf(event);
  if (record.handlerCount == kMaxHandlersPerEvent) return false;
  record.handlers[record.handlerCount++] = handler;
  return true;
}

bool SubscribeGameEvent(GameEvent event, GameEventHandler handler) {
  if (static_cast<size_t>(event) >= kGameEventCount || handler == nullptr) return false;
  EventRecord& record = RecordOf(event);
  if (!record.fixedSitesBound) {
    record.fixedSitesBound = true;
    const GameEventSites fixed = SitesOf(event);
    BindEventAtSites(event, fixed.sites, fixed.count);
  }
  return AddGameEventHandler(event, handler);
}

void UnbindGameEvents() {
  const auto virtualProtect = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "VirtualProtect")));
  for (EventRecord& record : g_events) {
    bool thunksStillReachable = false;
    // Forwarders live in a block of their own, kept for the life of the process.
    uint8_t* forwarders = nullptr;
    for (size_t i = 0; i < record.siteCount; ++i) {
      const BoundSite& bound = record.sites[i];
      uint8_t call[kCallSize] = {};
      int32_t currentRel = 0;
      if (GuardedRead(bound.site, call, sizeof call)) std::memcpy(&currentRel, call + 1, 4);
      if (call[0] == kCallRel32 && currentRel == bound.patchedRel &&
          WriteCallRel32(bound.site, bound.originalRel))
        continue;
      // Someone patched over us and may call our thunk as its callee: keep the thunk
      // alive as a forwarder.
      if (forwarders == nullptr) {
        forwarders = static_cast<uint8_t*>(
            VirtualAlloc(nullptr, kThunkBlockSize, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
      }
      NeutraliseThunk(bound, forwarders != nullptr ? forwarders + i * kThunkSlotSize : nullptr, virtualProtect);
      thunksStillReachable = true;
    }
    DWORD old;
    if (forwarders != nullptr) VirtualProtect(forwarders, kThunkBlockSize, PAGE_EXECUTE_READ, &old);
    // A handler running now (unbinding from inside an event), or a callee that an
    // after-thunk called, returns into its thunk.
    if (record.thunkBlock != nullptr && !thunksStillReachable && g_dispatchDepth == 0 &&
        g_keptReturnCount == 0)
      VirtualFree(record.thunkBlock, 0, MEM_RELEASE);
    record = EventRecord{};
  }
}

size_t BoundSiteCount(GameEvent event) {
  if (static_cast<size_t>(event) >= kGameEventCount) return 0;
  return RecordOf(event).siteCount;
}

}  // namespace kestrovan
