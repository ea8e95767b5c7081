// Game-event binding on call sites built by the test: handlers run before or after
// the callee as the event says, while the callee and its caller see exactly what
// they would without us (arguments, ecx, results in eax/edx/st0, esp, callee-saved
// registers), also when other modules wrap the same site before or after us, and
// when calls nest. Only listed sites are redirected, and unbinding puts the bytes
// back.
#include "platform/game_events.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/guarded_memory.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace kestrovan {
namespace {

//-----------------------------------------------------------------------------
// Sequence log, callees and handlers
//-----------------------------------------------------------------------------

std::vector<std::string> g_log;

void Log(const std::string& line) { g_log.push_back(line); }

// Handlers clobber what a compiled handler may clobber, reset the FPU and change
// the SSE rounding mode, so the thunks' saving is what keeps the game's values.
void Clobber() {
  const uint32_t towardZero = 0x7F80;
  asm volatile("movl $0xBAD0BAD0, %%eax\n\tmovl $0xBAD1BAD1, %%ecx\n\tmovl $0xBAD2BAD2, %%edx\n\tfninit\n\t"
               "ldmxcsr %0"
               :: "m"(towardZero) : "eax", "ecx", "edx", "memory");
}
void FirstHandler() {
  Log("first");
  Clobber();
}
void SecondHandler() {
  Log("second");
  Clobber();
}

int __cdecl CdeclCallee(int a, int b) {
  Log("cdecl " + std::to_string(a) + " " + std::to_string(b));
  return a * 100 + b;
}
long long __stdcall StdcallCallee(int a, int b) {
  Log("stdcall " + std::to_string(a) + " " + std::to_string(b));
  return (static_cast<long long>(a) << 32) | static_cast<uint32_t>(b);
}
struct Object {
  int value;
};
Object g_object{1000};
int __attribute__((thiscall)) ThiscallCallee(Object* self, int a) {
  Log("thiscall " + std::to_string(self == &g_object ? self->value : -1) + " " + std::to_string(a));
  return self->value + a;
}
float __cdecl FloatCallee(int a) {
  Log("float " + std::to_string(a));
  return static_cast<float>(a) * 0.5f;
}

//-----------------------------------------------------------------------------
// Generated callers
//-----------------------------------------------------------------------------

// What the generated caller saw after its call instruction.
struct Probe {
  uint32_t espBefore, espAfter, ebx, esi, edi, ebp, eax, edx, mxcsrBefore, mxcsrAfter;
  float st0;
};
Probe g_probe;

constexpr uint32_t kSentinels[4] = {0x0B0B0B0B, 0x5E5E5E5E, 0xD1D1D1D1, 0xEBEBEBEB};

enum class Convention { Cdecl, Stdcall, Thiscall, FloatResult };

struct Callee {
  const char* name;
  Convention convention;
  const void* function;
  std::string expectedLog;
  uint32_t expectedEax;
  uint32_t expectedEdx;  // checked for Stdcall only (64-bit result)
  float expectedSt0;     // checked for FloatResult only
};

const Callee kCallees[] = {
    {"cdecl", Convention::Cdecl, reinterpret_cast<const void*>(&CdeclCallee), "cdecl 7 5", 705, 0, 0},
    {"stdcall", Convention::Stdcall, reinterpret_cast<const void*>(&StdcallCallee), "stdcall 7 5", 5, 7, 0},
    {"thiscall", Convention::Thiscall, reinterpret_cast<const void*>(&ThiscallCallee), "thiscall 1000 7",
     1007, 0, 0},
    {"float in st0", Convention::FloatResult, reinterpret_cast<const void*>(&FloatCallee), "float 7", 0, 0,
     3.5f},
};

uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

struct CodeWriter {
  uint8_t* at;
  void Bytes(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) *at++ = b;
  }
  void Imm32(uint32_t v) {
    std::memcpy(at, &v, 4);
    at += 4;
  }
  void Rel32To(const void* target) { Imm32(Addr(target) - (Addr(at) + 4)); }
  void StoreTo(std::initializer_list<uint8_t> opcode, const void* cell) {
    Bytes(opcode);
    Imm32(Addr(cell));
  }
};

struct Caller {
  void (*run)();
  uint32_t site;  // address of its E8 instruction
};

// void caller(): loads sentinels into the callee-saved registers, calls the callee
// the way a compiler would for its convention and records what it sees afterwards.
Caller WriteCaller(uint8_t* memory, const Callee& callee) {
  CodeWriter w{memory};
  w.Bytes({0x53, 0x56, 0x57, 0x55});  // push ebx, esi, edi, ebp
  w.Bytes({0x89, 0xE0, 0x50});        // mov eax, esp; push eax  (kept on the stack: calls may nest)
  w.Bytes({0xBB});
  w.Imm32(kSentinels[0]);
  w.Bytes({0xBE});
  w.Imm32(kSentinels[1]);
  w.Bytes({0xBF});
  w.Imm32(kSentinels[2]);
  w.Bytes({0xBD});
  w.Imm32(kSentinels[3]);
  w.StoreTo({0x0F, 0xAE, 0x1D}, &g_probe.mxcsrBefore);  // stmxcsr
  switch (callee.convention) {
    case Convention::Cdecl:
    case Convention::Stdcall:
      w.Bytes({0x68});  // push 5; push 7
      w.Imm32(5);
      w.Bytes({0x68});
      w.Imm32(7);
      break;
    case Convention::Thiscall:
      w.Bytes({0x68});  // push 7; mov ecx, &g_object
      w.Imm32(7);
      w.Bytes({0xB9});
      w.Imm32(Addr(&g_object));
      break;
    case Convention::FloatResult:
      w.Bytes({0x68});
      w.Imm32(7);
      break;
  }
  const uint32_t site = Addr(w.at);
  w.Bytes({0xE8});
  w.Rel32To(callee.function);
  if (callee.convention == Convention::Cdecl) w.Bytes({0x83, 0xC4, 0x08});
  if (callee.convention == Convention::FloatResult) {
    w.Bytes({0x83, 0xC4, 0x04});
    w.StoreTo({0xD9, 0x1D}, &g_probe.st0);  // fstp dword [st0]
  }
  w.StoreTo({0x89, 0x25}, &g_probe.espAfter);
  w.StoreTo({0x0F, 0xAE, 0x1D}, &g_probe.mxcsrAfter);
  w.StoreTo({0x89, 0x1D}, &g_probe.ebx);
  w.StoreTo({0x89, 0x35}, &g_probe.esi);
  w.StoreTo({0x89, 0x3D}, &g_probe.edi);
  w.StoreTo({0x89, 0x2D}, &g_probe.ebp);
  w.StoreTo({0xA3}, &g_probe.eax);
  w.StoreTo({0x89, 0x15}, &g_probe.edx);
  w.Bytes({0x8B, 0x04, 0x24, 0x83, 0xE8, 0x04});  // mov eax, [esp]; sub eax, 4
  w.StoreTo({0xA3}, &g_probe.espBefore);
  w.Bytes({0x58});                                // pop eax
  w.Bytes({0x5D, 0x5F, 0x5E, 0x5B, 0xC3});  // pop ebp, edi, esi, ebx; ret
  FlushInstructionCache(GetCurrentProcess(), memory, 128);
  return {reinterpret_cast<void (*)()>(memory), site};
}

struct EventCase {
  const char* name;
  GameEvent event;
  bool before;
};
const EventCase kEvents[] = {
    {"after (game process)", GameEvent::GameProcess, false},
    {"before (device lost)", GameEvent::DeviceLost, true},
    {"after (drawing)", GameEvent::Drawing, false},
    {"before (renderer shutdown)", GameEvent::RendererShutdown, true},
};

class GameEvents : public testing::Test {
 protected:
  static constexpr size_t kCodeSize = 64 * 1024;
  void SetUp() override {
    code_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, kCodeSize, MEM_COMMIT | MEM_RESERVE,
                                               PAGE_EXECUTE_READWRITE));
    ASSERT_NE(code_, nullptr);
    std::memset(code_, 0xCC, kCodeSize);
    next_ = code_;
    g_log.clear();
  }
  void TearDown() override {
    UnbindGameEvents();
    VirtualFree(code_, 0, MEM_RELEASE);
  }
  uint8_t* Allocate(size_t size) {
    uint8_t* p = next_;
    next_ += (size + 63) & ~size_t{63};
    return p;
  }
  Caller NewCaller(const Callee& callee) { return WriteCaller(Allocate(128), callee); }
  static std::vector<uint8_t> BytesAt(uint32_t address, size_t size) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
    return {p, p + size};
  }
  void ExpectCallerSawTheCalleesResults(const Callee& callee) {
    EXPECT_EQ(g_probe.espAfter, g_probe.espBefore);
    EXPECT_EQ(g_probe.mxcsrAfter, g_probe.mxcsrBefore);
    EXPECT_EQ(g_probe.ebx, kSentinels[0]);
    EXPECT_EQ(g_probe.esi, kSentinels[1]);
    EXPECT_EQ(g_probe.edi, kSentinels[2]);
    EXPECT_EQ(g_probe.ebp, kSentinels[3]);
    if (callee.convention == Convention::FloatResult) {
      EXPECT_EQ(g_probe.st0, callee.expectedSt0);
    } else {
      EXPECT_EQ(g_probe.eax, callee.expectedEax);
    }
    if (callee.convention == Convention::Stdcall) {
      EXPECT_EQ(g_probe.edx, callee.expectedEdx);
    }
  }
  uint8_t* code_ = nullptr;
  uint8_t* next_ = nullptr;
};

using Log_ = std::vector<std::string>;

//-----------------------------------------------------------------------------
// Tests
//-----------------------------------------------------------------------------

TEST_F(GameEvents, HandlersRunInOrderBeforeOrAfterTheCalleeWhichSeesTheGamesCall) {
  for (const EventCase& ev : kEvents) {
    for (const Callee& callee : kCallees) {
      SCOPED_TRACE(std::string(ev.name) + ", " + callee.name);
      Caller caller = NewCaller(callee);
      ASSERT_EQ(BindEventAtSites(ev.event, &caller.site, 1), 1u);
      ASSERT_TRUE(AddGameEventHandler(ev.event, &FirstHandler));
      ASSERT_TRUE(AddGameEventHandler(ev.event, &SecondHandler));
      EXPECT_EQ(BoundSiteCount(ev.event), 1u);
      for (int round = 0; round < 3; ++round) {
        g_log.clear();
        g_probe = {};
        caller.run();
        const Log_ expected = ev.before ? Log_{"first", "second", callee.expectedLog}
                                        : Log_{callee.expectedLog, "first", "second"};
        EXPECT_EQ(g_log, expected);
        ExpectCallerSawTheCalleesResults(callee);
      }
      UnbindGameEvents();
    }
  }
}

TEST_F(GameEvents, OtherCallsToTheSameCalleeRunNoHandlers) {
  const Callee& callee = kCallees[0];
  Caller bound = NewCaller(callee);
  Caller other = NewCaller(callee);
  ASSERT_EQ(BindEventAtSites(GameEvent::Drawing, &bound.site, 1), 1u);
  ASSERT_TRUE(AddGameEventHandler(GameEvent::Drawing, &FirstHandler));
  other.run();
  EXPECT_EQ(g_log, (Log_{"cdecl 7 5"}));
  ExpectCallerSawTheCalleesResults(callee);
  g_log.clear();
  bound.run();
  EXPECT_EQ(g_log, (Log_{"cdecl 7 5", "first"}));
}

TEST_F(GameEvents, SitesWithoutARelativeCallAreLeftAlone) {
  struct NotACall {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const NotACall cases[] = {
      {"nops", {0x90, 0x90, 0x90, 0x90, 0x90}},
      {"relative jump", {0xE9, 0x00, 0x00, 0x00, 0x00}},
      {"indirect call", {0xFF, 0x15, 0x00, 0x10, 0x40, 0x00}},
      {"return", {0xC3, 0xCC, 0xCC, 0xCC, 0xCC}},
  };
  for (const NotACall& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t* at = Allocate(16);
    std::memcpy(at, c.bytes.data(), c.bytes.size());
    const uint32_t site = Addr(at);
    EXPECT_EQ(BindEventAtSites(GameEvent::GameProcess, &site, 1), 0u);
    EXPECT_EQ(BytesAt(site, c.bytes.size()), c.bytes);
  }
  void* reserved = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
  const uint32_t unreadable[] = {0u, 0x10u, Addr(reserved)};
  EXPECT_EQ(BindEventAtSites(GameEvent::GameProcess, unreadable, 3), 0u);
  VirtualFree(reserved, 0, MEM_RELEASE);

  // A site already bound (to this or another event) is not bound a second time.
  Caller caller = NewCaller(kCallees[0]);
  EXPECT_EQ(BindEventAtSites(GameEvent::GameProcess, &caller.site, 1), 1u);
  EXPECT_EQ(BindEventAtSites(GameEvent::GameProcess, &caller.site, 1), 0u);
  EXPECT_EQ(BindEventAtSites(GameEvent::DeviceLost, &caller.site, 1), 0u);
  EXPECT_EQ(BoundSiteCount(GameEvent::GameProcess), 1u);
  EXPECT_EQ(BoundSiteCount(GameEvent::DeviceLost), 0u);
  ASSERT_TRUE(AddGameEventHandler(GameEvent::GameProcess, &FirstHandler));
  caller.run();
  EXPECT_EQ(g_log, (Log_{"cdecl 7 5", "first"}));
}

TEST_F(GameEvents, UnbindingRestoresTheBytesExactlyAndIsSafeToRepeat) {
  std::vector<Caller> callers;
  std::vector<std::vector<uint8_t>> original;
  for (const Callee& callee : kCallees) {
    callers.push_back(NewCaller(callee));
    original.push_back(BytesAt(callers.back().site, 5));
  }
  for (size_t i = 0; i < callers.size(); ++i) {
    const GameEvent event = i % 2 ? GameEvent::DeviceReset : GameEvent::RendererShutdown;
    ASSERT_EQ(BindEventAtSites(event, &callers[i].site, 1), 1u);
    EXPECT_NE(BytesAt(callers[i].site, 5), original[i]);
    EXPECT_EQ(BytesAt(callers[i].site, 1)[0], 0xE8);
  }
  ASSERT_TRUE(AddGameEventHandler(GameEvent::DeviceReset, &FirstHandler));
  ASSERT_TRUE(AddGameEventHandler(GameEvent::RendererShutdown, &SecondHandler));

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first unbind" : "second unbind");
    UnbindGameEvents();
    EXPECT_EQ(BoundSiteCount(GameEvent::DeviceReset), 0u);
    EXPECT_EQ(BoundSiteCount(GameEvent::RendererShutdown), 0u);
    for (size_t i = 0; i < callers.size(); ++i) {
      EXPECT_EQ(BytesAt(callers[i].site, 5), original[i]);
      g_log.clear();
      callers[i].run();
      EXPECT_EQ(g_log, Log_{kCallees[i].expectedLog});
      ExpectCallerSawTheCalleesResults(kCallees[i]);
    }
  }
  // Handlers were dropped too: binding again runs only what is added afterwards.
  ASSERT_EQ(BindEventAtSites(GameEvent::DeviceReset, &callers[0].site, 1), 1u);
  g_log.clear();
  callers[0].run();
  EXPECT_EQ(g_log, Log_{"cdecl 7 5"});
}

//-----------------------------------------------------------------------------
// Other modules on the same sites
//-----------------------------------------------------------------------------

// What a plug-in SDK wrapper does: it has the callee's signature, copies the
// arguments, calls "the previous target" from its own frame and returns with the
// callee's convention (cleaning the copies itself, or leaving it to the callee).
// Each wrapper counts its own runs before and after that call.
struct Wrapper {
  uint8_t* code;
  uint32_t previous;    // what the site called when the wrapper took it
  uint32_t runs[2];     // before, after
};

int32_t RelAt(uint32_t site) {
  int32_t rel;
  std::memcpy(&rel, reinterpret_cast<void*>(site + 1), 4);
  return rel;
}
uint32_t TargetOf(uint32_t site) { return site + 5 + static_cast<uint32_t>(RelAt(site)); }
void AimSite(uint32_t site, uint32_t target) {
  const uint32_t rel = target - (site + 5);
  std::memcpy(reinterpret_cast<void*>(site + 1), &rel, 4);
  FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(site), 5);
}

void WriteWrapper(Wrapper* w, Convention convention) {
  CodeWriter c{w->code};
  c.StoreTo({0xFF, 0x05}, &w->runs[0]);  // inc dword [before]
  int argBytes = 0;
  switch (convention) {
    case Convention::Cdecl:
    case Convention::Stdcall:
      c.Bytes({0xFF, 0x74, 0x24, 0x08, 0xFF, 0x74, 0x24, 0x08});  // push [esp+8] twice
      argBytes = 8;
      break;
    case Convention::Thiscall:
    case Convention::FloatResult:
      c.Bytes({0xFF, 0x74, 0x24, 0x04});  // push [esp+4]  (ecx stays as the caller set it)
      argBytes = 4;
      break;
  }
  c.Bytes({0xE8});
  c.Rel32To(reinterpret_cast<void*>(w->previous));
  const bool callerCleans = convention == Convention::Cdecl || convention == Convention::FloatResult;
  if (callerCleans) c.Bytes({0x83, 0xC4, static_cast<uint8_t>(argBytes)});  // add esp, n
  c.StoreTo({0xFF, 0x05}, &w->runs[1]);  // inc dword [after]  (flags only)
  if (callerCleans) {
    c.Bytes({0xC3});
  } else {
    c.Bytes({0xC2, static_cast<uint8_t>(argBytes), 0x00});  // ret n
  }
  FlushInstructionCache(GetCurrentProcess(), w->code, 64);
}

struct LayeringCase {
  const char* name;
  int before;  // wrappers placed before we bind
  int after;   // wrappers placed after we bind
};
const LayeringCase kLayerings[] = {
    {"one module after us", 0, 1},
    {"two modules after us", 0, 2},
    {"one module before us", 1, 0},
    {"one module before and one after us", 1, 1},
};

TEST_F(GameEvents, HandlersRunOnceHoweverManyModulesWrapTheSite) {
  for (const LayeringCase& layering : kLayerings) {
    for (const EventCase& ev : kEvents) {
      for (const Callee& callee : kCallees) {
        SCOPED_TRACE(std::string(layering.name) + ", " + ev.name + ", " + callee.name);
        Caller caller = NewCaller(callee);
        const std::vector<uint8_t> original = BytesAt(caller.site, 5);
        std::vector<Wrapper> wrappers(layering.before + layering.after);
        auto wrap = [&](Wrapper& w) {
          w = {Allocate(64), TargetOf(caller.site), {0, 0}};
          WriteWrapper(&w, callee.convention);
          AimSite(caller.site, Addr(w.code));
        };
        for (int i = 0; i < layering.before; ++i) wrap(wrappers[i]);
        ASSERT_EQ(BindEventAtSites(ev.event, &caller.site, 1), 1u);
        ASSERT_TRUE(AddGameEventHandler(ev.event, &FirstHandler));
        ASSERT_TRUE(AddGameEventHandler(ev.event, &SecondHandler));
        for (int i = layering.before; i < static_cast<int>(wrappers.size()); ++i) wrap(wrappers[i]);

        for (uint32_t round = 1; round <= 2; ++round) {
          g_log.clear();
          g_probe = {};
          caller.run();
          const Log_ expected = ev.before ? Log_{"first", "second", callee.expectedLog}
                                          : Log_{callee.expectedLog, "first", "second"};
          EXPECT_EQ(g_log, expected);
          ExpectCallerSawTheCalleesResults(callee);
          for (const Wrapper& w : wrappers) {
            EXPECT_EQ(w.runs[0], round);
            EXPECT_EQ(w.runs[1], round);
          }
        }

        // Each module takes its patch back, newest first, then we unbind.
        for (size_t i = wrappers.size(); i-- > static_cast<size_t>(layering.before);)
          AimSite(caller.site, wrappers[i].previous);
        UnbindGameEvents();
        for (size_t i = static_cast<size_t>(layering.before); i-- > 0;) AimSite(caller.site, wrappers[i].previous);
        EXPECT_EQ(BytesAt(caller.site, 5), original);
        g_log.clear();
        caller.run();
        EXPECT_EQ(g_log, Log_{callee.expectedLog});
        ExpectCallerSawTheCalleesResults(callee);
      }
    }
  }
}

// Unbound while a later module's patch still leads to us: the thunk stays as a
// forwarder, that module keeps working, and once it has gone too the site gets
// the game's own bytes back.
TEST_F(GameEvents, AModuleChainedOverOurPatchKeepsWorkingAndSurvivesOurUnbinding) {
  for (const EventCase& ev : kEvents) {
    SCOPED_TRACE(ev.name);
    const Callee& callee = kCallees[1];
    Caller caller = NewCaller(callee);
    ASSERT_EQ(BindEventAtSites(ev.event, &caller.site, 1), 1u);
    ASSERT_TRUE(AddGameEventHandler(ev.event, &FirstHandler));
    Wrapper w{Allocate(64), TargetOf(caller.site), {0, 0}};
    WriteWrapper(&w, callee.convention);
    AimSite(caller.site, Addr(w.code));
    const std::vector<uint8_t> theirPatch = BytesAt(caller.site, 5);

    // Entered from their wrapper, the handlers still run.
    g_log.clear();
    caller.run();
    EXPECT_EQ(g_log, ev.before ? (Log_{"first", callee.expectedLog}) : (Log_{callee.expectedLog, "first"}));
    ExpectCallerSawTheCalleesResults(callee);

    UnbindGameEvents();
    EXPECT_EQ(BytesAt(caller.site, 5), theirPatch) << "their patch stays";
    g_log.clear();
    caller.run();
    EXPECT_EQ(g_log, Log_{callee.expectedLog});
    ExpectCallerSawTheCalleesResults(callee);
    EXPECT_EQ(w.runs[0], 2u);
    EXPECT_EQ(w.runs[1], 2u);

    // They go too and put our patch back: the next call puts the game's bytes back.
    AimSite(caller.site, w.previous);
    g_log.clear();
    caller.run();
    EXPECT_EQ(g_log, Log_{callee.expectedLog});
    ExpectCallerSawTheCalleesResults(callee);
    EXPECT_EQ(TargetOf(caller.site), Addr(callee.function));
    caller.run();
    EXPECT_EQ(g_log, (Log_{callee.expectedLog, callee.expectedLog}));
  }
}

// A handler that runs its own call site again, and a callee that runs another
// bound site: every execution of a call gets its handlers, each returns to its
// own caller.
Caller g_reentered;
Caller g_inner;
int g_reentries = 0;
void ReenteringHandler() {
  Log("reentering handler");
  if (g_reentries++ == 0) g_reentered.run();
}
int __cdecl NestingCallee(int a, int b) {
  Log("nesting callee");
  g_inner.run();
  return a * 100 + b;
}
void InnerHandler() { Log("inner handler"); }

TEST_F(GameEvents, NestedAndReenteredCallsEachRunTheirHandlers) {
  {
    SCOPED_TRACE("handler re-enters its own site through a wrapper");
    const Callee& callee = kCallees[2];
    g_reentered = NewCaller(callee);
    g_reentries = 0;
    ASSERT_EQ(BindEventAtSites(GameEvent::GameProcess, &g_reentered.site, 1), 1u);
    ASSERT_TRUE(AddGameEventHandler(GameEvent::GameProcess, &ReenteringHandler));
    Wrapper w{Allocate(64), TargetOf(g_reentered.site), {0, 0}};
    WriteWrapper(&w, callee.convention);
    AimSite(g_reentered.site, Addr(w.code));
    g_log.clear();
    g_reentered.run();
    EXPECT_EQ(g_log, (Log_{callee.expectedLog, "reentering handler", callee.expectedLog, "reentering handler"}));
    ExpectCallerSawTheCalleesResults(callee);
    EXPECT_EQ(w.runs[0], 2u);
    UnbindGameEvents();
  }
  {
    SCOPED_TRACE("callee runs another bound site");
    const Callee nesting{"nesting", Convention::Cdecl, reinterpret_cast<const void*>(&NestingCallee),
                         "nesting callee", 705, 0, 0};
    Caller outer = NewCaller(nesting);
    g_inner = NewCaller(kCallees[1]);
    ASSERT_EQ(BindEventAtSites(GameEvent::Drawing, &outer.site, 1), 1u);
    ASSERT_EQ(BindEventAtSites(GameEvent::DeviceReset, &g_inner.site, 1), 1u);
    ASSERT_TRUE(AddGameEventHandler(GameEvent::Drawing, &FirstHandler));
    ASSERT_TRUE(AddGameEventHandler(GameEvent::DeviceReset, &InnerHandler));
    g_log.clear();
    outer.run();
    EXPECT_EQ(g_log, (Log_{"nesting callee", "stdcall 7 5", "inner handler", "first"}));
    ExpectCallerSawTheCalleesResults(nesting);
  }
}

// A callee that faults is left by the guard's unwinding, past the thunk: the
// return address the thunk kept is never used, and later calls return right.
int __cdecl FaultingCallee(int, int) {
  Log("faulting callee");
  volatile uintptr_t address = 0x10;
  *reinterpret_cast<volatile int*>(address) = 1;
  return 0;
}

TEST_F(GameEvents, ACallLeftByAFaultLeavesLaterCallsReturningRight) {
  const Callee faulting{"faulting", Convention::Cdecl, reinterpret_cast<const void*>(&FaultingCallee),
                        "faulting callee", 0, 0, 0};
  Caller bad = NewCaller(faulting);
  Caller good = NewCaller(kCallees[0]);
  ASSERT_EQ(BindEventAtSites(GameEvent::GameProcess, &bad.site, 1), 1u);
  ASSERT_EQ(BindEventAtSites(GameEvent::GameProcess, &good.site, 1), 1u);
  ASSERT_TRUE(AddGameEventHandler(GameEvent::GameProcess, &FirstHandler));
  for (int i = 0; i < 3; ++i) {
    g_log.clear();
    EXPECT_FALSE(GuardedInvoke([](void* c) { static_cast<Caller*>(c)->run(); }, &bad));
    EXPECT_EQ(g_log, Log_{"faulting callee"});
    g_log.clear();
    good.run();
    EXPECT_EQ(g_log, (Log_{"cdecl 7 5", "first"}));
    ExpectCallerSawTheCalleesResults(kCallees[0]);
  }

  // A call whose arguments cover the place where the faulted call's return
  // address lay (a stdcall routine taking 256 arguments, called from the same
  // depth): it returns to its own caller, not to the one that faulted.
  CodeWriter c{Allocate(64)};
  const uint8_t* wideCallee = c.at;
  c.Bytes({0xB8, 0x77, 0x00, 0x00, 0x00});  // mov eax, 0x77
  c.Bytes({0xC2, 0x00, 0x04});              // ret 1024
  CodeWriter w{Allocate(128)};
  const auto wide = reinterpret_cast<void (*)()>(w.at);
  w.Bytes({0x53, 0x56, 0x57, 0x55});        // push ebx, esi, edi, ebp
  w.Bytes({0x89, 0xE0, 0x50});              // mov eax, esp; push eax
  w.Bytes({0xB9, 0x00, 0x01, 0x00, 0x00});  // mov ecx, 256
  w.Bytes({0x68, 0x11, 0x11, 0x11, 0x11});  // push 0x11111111
  w.Bytes({0x49, 0x75, 0xF8});              // dec ecx; jnz push
  uint32_t wideSite = Addr(w.at);
  w.Bytes({0xE8});
  w.Rel32To(wideCallee);
  w.StoreTo({0xA3}, &g_probe.eax);
  w.StoreTo({0x89, 0x25}, &g_probe.espAfter);
  w.Bytes({0x8B, 0x04, 0x24, 0x83, 0xE8, 0x04});  // mov eax, [esp]; sub eax, 4
  w.StoreTo({0xA3}, &g_probe.espBefore);
  w.Bytes({0x58, 0x5D, 0x5F, 0x5E, 0x5B, 0xC3});  // pop eax, ebp, edi, esi, ebx; ret
  FlushInstructionCache(GetCurrentProcess(), code_, kCodeSize);
  ASSERT_EQ(BindEventAtSites(GameEvent::GameProcess, &wideSite, 1), 1u);
  for (int i = 0; i < 3; ++i) {
    g_log.clear();
    EXPECT_FALSE(GuardedInvoke([](void* c) { static_cast<Caller*>(c)->run(); }, &bad));
    g_log.clear();
    g_probe = {};
    wide();
    EXPECT_EQ(g_log, Log_{"first"});
    EXPECT_EQ(g_probe.eax, 0x77u);
    EXPECT_EQ(g_probe.espAfter, g_probe.espBefore);
  }
}

void UnbindFromInsideAHandler() {
  Log("unbinding");
  UnbindGameEvents();
}

TEST_F(GameEvents, UnbindingFromInsideAHandlerLetsTheCurrentCallFinish) {
  for (const EventCase& ev : kEvents) {
    SCOPED_TRACE(ev.name);
    const Callee& callee = kCallees[1];
    Caller caller = NewCaller(callee);
    const std::vector<uint8_t> original = BytesAt(caller.site, 5);
    ASSERT_EQ(BindEventAtSites(ev.event, &caller.site, 1), 1u);
    ASSERT_TRUE(AddGameEventHandler(ev.event, &UnbindFromInsideAHandler));
    ASSERT_TRUE(AddGameEventHandler(ev.event, &SecondHandler));
    g_log.clear();
    caller.run();
    EXPECT_EQ(g_log, ev.before ? (Log_{"unbinding", callee.expectedLog})
                               : (Log_{callee.expectedLog, "unbinding"}));
    ExpectCallerSawTheCalleesResults(callee);
    EXPECT_EQ(BytesAt(caller.site, 5), original);
  }
}

TEST_F(GameEvents, HandlerTableRefusesNullAndOverflow) {
  EXPECT_FALSE(AddGameEventHandler(GameEvent::Drawing, nullptr));
  EXPECT_FALSE(SubscribeGameEvent(GameEvent::Drawing, nullptr));
  int added = 0;
  while (AddGameEventHandler(GameEvent::Drawing, &FirstHandler) && added < 100) ++added;
  EXPECT_GT(added, 0);
  EXPECT_LT(added, 100);
  Caller caller = NewCaller(kCallees[0]);
  ASSERT_EQ(BindEventAtSites(GameEvent::Drawing, &caller.site, 1), 1u);
  caller.run();
  EXPECT_EQ(g_log.size(), 1u + added) << "every accepted handler runs once";
}

int __cdecl QuietCallee(int a, int b) { return a + b; }
void QuietHandler() {}

TEST_F(GameEvents, FiguresCostOfABoundCall) {
  using Clock = std::chrono::steady_clock;
  const Callee quiet{"quiet", Convention::Cdecl, reinterpret_cast<const void*>(&QuietCallee), "", 12, 0, 0};
  constexpr int kCalls = 200000;
  auto perCall = [&](Caller caller) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) caller.run();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kCalls;
  };
  const double direct = perCall(NewCaller(quiet));
  Caller after = NewCaller(quiet), before = NewCaller(quiet);
  ASSERT_EQ(BindEventAtSites(GameEvent::Drawing, &after.site, 1), 1u);
  ASSERT_EQ(BindEventAtSites(GameEvent::DeviceLost, &before.site, 1), 1u);
  ASSERT_TRUE(AddGameEventHandler(GameEvent::Drawing, &QuietHandler));
  ASSERT_TRUE(AddGameEventHandler(GameEvent::DeviceLost, &QuietHandler));
  std::printf("[figures] call: direct %.1f ns, bound after-event %.1f ns, bound before-event %.1f ns\n",
              direct, perCall(after), perCall(before));
  ExpectCallerSawTheCalleesResults(quiet);
  // The same after-event site under a later module's wrapper, which adds a call.
  Wrapper w{Allocate(64), TargetOf(after.site), {0, 0}};
  WriteWrapper(&w, quiet.convention);
  Caller plain = NewCaller(quiet);
  Wrapper alone{Allocate(64), TargetOf(plain.site), {0, 0}};
  WriteWrapper(&alone, quiet.convention);
  AimSite(plain.site, Addr(alone.code));
  const double wrapperAlone = perCall(plain);
  AimSite(after.site, Addr(w.code));
  std::printf("[figures] call through a later module's wrapper: unbound %.1f ns, bound after-event %.1f ns\n",
              wrapperAlone, perCall(after));
  ExpectCallerSawTheCalleesResults(quiet);
}

TEST(GameEventSitesTable, NoCallSiteBelongsToTwoEvents) {
  std::set<uint32_t> seen;
  size_t total = 0;
  for (size_t e = 0; e < kGameEventCount; ++e) {
    const GameEventSites sites = SitesOf(static_cast<GameEvent>(e));
    ASSERT_NE(sites.sites, nullptr);
    for (size_t i = 0; i < sites.count; ++i) seen.insert(sites.sites[i]);
    total += sites.count;
  }
  EXPECT_EQ(seen.size(), total);
}

}  // namespace
}  // namespace kestrovan
