// Game events, Windows
// - Call sites of the six events in GTA San Andreas 1.0.
// - Event records: handlers, bound sites, the thunk block.
// - Thunks: the machine code each redirected call runs.
// - Binding and unbinding.
//
// Each bound site is a 5-byte `E8 rel32` whose rel32 is re-aimed at a per-site thunk.
// Handlers-before thunks run the handlers and tail-jump to the game's callee, so the
// callee returns straight to the game. Handlers-after thunks drop the return address
// (always site+5 when we are entered from the site), call the callee with the
// game's arguments in place, run the handlers and jump back to site+5. Every thunk
// keeps the game's general registers, flags and x87 state across the handlers.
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
constexpr size_t kThunkSlotSize = 64;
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

// Runs the event's handlers with the game's registers, flags and x87 state saved
// around them, on a 16-byte aligned stack (the game keeps only 4).
void EmitHandlerCall(Emitter& e, Dispatcher dispatcher) {
  e.Bytes({0x9C});                    // pushfd
  e.Bytes({0x60});                    // pushad
  e.Bytes({0x83, 0xEC, 0x6C});        // sub esp, 108
  e.Bytes({0xDD, 0x34, 0x24});        // fnsave [esp]  (and leaves the FPU initialised)
  e.Bytes({0x89, 0xE3});              // mov ebx, esp  (callee-saved in the handlers)
  e.Bytes({0x83, 0xE4, 0xF0});        // and esp, -16
  e.Bytes({0xFC});                    // cld
  e.Bytes({0xE8});                    // call dispatcher
  e.Rel32To(AddressOf(reinterpret_cast<const void*>(dispatcher)));
  e.Bytes({0x89, 0xDC});              // mov esp, ebx
  e.Bytes({0xDD, 0x24, 0x24});        // frstor [esp]
  e.Bytes({0x83, 0xC4, 0x6C});        // add esp, 108
  e.Bytes({0x61});                    // popad
  e.Bytes({0x9D});                    // popfd
}

void EmitBeforeThunk(Emitter& e, uint32_t callee, Dispatcher dispatcher) {
  EmitHandlerCall(e, dispatcher);
  e.Bytes({0xE9});                    // jmp callee (returns to the game's site+5)
  e.Rel32To(callee);
}

void EmitAfterThunk(Emitter& e, uint32_t site, uint32_t callee, Dispatcher dispatcher) {
  const uint32_t returnAddress = site + kCallSize;
  // Entered from anywhere but the site (another module chained its own patch over
  // ours and calls us as "the callee"), the return address is not known to be
  // site+5: pass straight through rather than corrupt that module's frame.
  e.Bytes({0x9C});                            // pushfd
  e.Bytes({0x81, 0x7C, 0x24, 0x04});          // cmp dword [esp+4], site+5
  e.Imm32(returnAddress);
  e.Bytes({0x75, 0x00});                      // jne passthrough (patched below)
  const size_t jneEnd = e.size;
  e.Bytes({0x9D});                            // popfd
  e.Bytes({0x8D, 0x64, 0x24, 0x04});          // lea esp, [esp+4]  (drop site+5, keep flags)
  e.Bytes({0xE8});                            // call callee  (arguments and ecx in place)
  e.Rel32To(callee);
  EmitHandlerCall(e, dispatcher);             // eax/edx/st0 results survive
  e.Bytes({0xE9});                            // jmp site+5
  e.Rel32To(returnAddress);
  e.code[jneEnd - 1] = static_cast<uint8_t>(e.size - jneEnd);
  e.Bytes({0x9D});                            // passthrough: popfd
  e.Bytes({0xE9});                            //              jmp callee
  e.Rel32To(callee);
}

// Turns a thunk into a plain forwarder to the callee, so that it no longer needs
// this module's code or handlers.
void NeutraliseThunk(const BoundSite& bound) {
  DWORD old;
  if (!VirtualProtect(bound.thunk, kCallSize, PAGE_EXECUTE_READWRITE, &old)) return;
  Emitter e{bound.thunk};
  e.Bytes({0xE9});
  e.Rel32To(bound.callee);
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
    EmitAfterThunk(e, site, callee, dispatcher);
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
  for (EventRecord& record : g_events) {
    bool thunksStillReachable = false;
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
      NeutraliseThunk(bound);
      thunksStillReachable = true;
    }
    // A handler running now (unbinding from inside an event) returns into its thunk.
    if (record.thunkBlock != nullptr && !thunksStillReachable && g_dispatchDepth == 0)
      VirtualFree(record.thunkBlock, 0, MEM_RELEASE);
    record = EventRecord{};
  }
}

size_t BoundSiteCount(GameEvent event) {
  if (static_cast<size_t>(event) >= kGameEventCount) return 0;
  return RecordOf(event).siteCount;
}

}  // namespace kestrovan
