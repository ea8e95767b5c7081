// Inline hooks on real code in this process: small routines assembled into
// executable memory are hooked, called through their detours and the trampoline,
// and must come back byte for byte when the hook goes.
#include "platform/inline_hook.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kestrovan {
namespace {

using Bytes = std::vector<uint8_t>;
using AddFn = int(__cdecl*)(int, int);

constexpr size_t kPage = 4096;

Bytes Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// One page of executable memory holding the routines of a test.
class CodePage {
 public:
  CodePage() : base_(static_cast<uint8_t*>(VirtualAlloc(nullptr, kPage, MEM_COMMIT | MEM_RESERVE,
                                                         PAGE_EXECUTE_READWRITE))) {
    std::memset(base_, 0xCC, kPage);
  }
  ~CodePage() { VirtualFree(base_, 0, MEM_RELEASE); }
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  uint8_t* At(size_t offset) { return base_ + offset; }
  uint32_t Address(size_t offset) const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base_) + offset); }
  void Put(size_t offset, const Bytes& code) {
    std::memcpy(base_ + offset, code.data(), code.size());
    FlushInstructionCache(GetCurrentProcess(), base_ + offset, code.size());
  }
  // rel32 of an instruction of `opLen` opcode bytes at `from` reaching `to`.
  Bytes Rel32(Bytes op, size_t from, size_t to) const {
    uint32_t end = Address(from) + static_cast<uint32_t>(op.size()) + 4;
    Bytes rel = Le32(Address(to) - end);
    op.insert(op.end(), rel.begin(), rel.end());
    return op;
  }

 private:
  uint8_t* base_;
};

// cdecl add of two arguments with a full frame.
const Bytes kAddPrologue = {0x55, 0x8B, 0xEC, 0x8B, 0x45, 0x08, 0x03, 0x45, 0x0C, 0x5D, 0xC3};
// The same sum read from a callee's frame: [esp+8] and [esp+12] past two returns.
const Bytes kAddFromCallee = {0x8B, 0x44, 0x24, 0x08, 0x03, 0x44, 0x24, 0x0C, 0xC3};

constexpr size_t kRoutine = 0x100;  // the hooked routine
constexpr size_t kHelper = 0x400;   // code it jumps to or calls

struct RoutineCase {
  const char* name;
  void (*build)(CodePage& page);
  int (*expected)(int a, int b);
};

const RoutineCase kRoutines[] = {
    {"msvc prologue", [](CodePage& p) { p.Put(kRoutine, kAddPrologue); }, [](int a, int b) { return a + b; }},
    {"rel32 jmp start",
     [](CodePage& p) {
       p.Put(kHelper, kAddPrologue);
       p.Put(kRoutine, p.Rel32({0xE9}, kRoutine, kHelper));
     },
     [](int a, int b) { return a + b; }},
    {"short jmp start and padding",
     [](CodePage& p) {
       Bytes code = {0xEB, 0x03, 0xCC, 0xCC, 0xCC};
       code.insert(code.end(), kAddPrologue.begin(), kAddPrologue.end());
       p.Put(kRoutine, code);
     },
     [](int a, int b) { return a + b; }},
    {"call start",
     [](CodePage& p) {
       p.Put(kHelper, kAddFromCallee);
       Bytes code = p.Rel32({0xE8}, kRoutine, kHelper);
       code.push_back(0xC3);
       p.Put(kRoutine, code);
     },
     [](int a, int b) { return a + b; }},
    // xor eax,eax; inc eax; jnz +2 (over a second xor); add eax,[esp+4]; add eax,[esp+8]; ret
    {"jcc rel8 in the stolen bytes",
     [](CodePage& p) {
       p.Put(kRoutine, {0x31, 0xC0, 0x40, 0x75, 0x02, 0x31, 0xC0, 0x03, 0x44, 0x24, 0x04, 0x03, 0x44, 0x24, 0x08,
                        0xC3});
     },
     [](int a, int b) { return 1 + a + b; }},
};

AddFn g_original = nullptr;
int __cdecl AddDetour(int a, int b) { return g_original(a, b) + 1000; }
AddFn g_outerOriginal = nullptr;
int __cdecl OuterDetour(int a, int b) { return g_outerOriginal(a, b) + 20000; }

Bytes Snapshot(CodePage& page, size_t offset, size_t n = 32) {
  return Bytes(page.At(offset), page.At(offset) + n);
}

AddFn RoutineOf(CodePage& page, size_t offset = kRoutine) { return reinterpret_cast<AddFn>(page.At(offset)); }

TEST(InlineHook, HookCallThroughAndRestore) {
  for (const RoutineCase& c : kRoutines) {
    SCOPED_TRACE(c.name);
    for (bool byDestructor : {false, true}) {
      CodePage page;
      c.build(page);
      AddFn routine = RoutineOf(page);
      Bytes before = Snapshot(page, kRoutine);
      ASSERT_EQ(routine(2, 3), c.expected(2, 3));
      {
        InlineHook hook = InlineHook::Create(page.At(kRoutine), reinterpret_cast<void*>(&AddDetour));
        ASSERT_TRUE(hook.Valid()) << ToString(hook.Status()) << " / " << ToString(hook.RelocationStatus());
        EXPECT_EQ(hook.Target(), reinterpret_cast<uintptr_t>(page.At(kRoutine)));
        g_original = hook.Original<AddFn>();
        EXPECT_EQ(*page.At(kRoutine), 0xE9);
        EXPECT_NE(Snapshot(page, kRoutine), before);
        EXPECT_EQ(routine(2, 3), c.expected(2, 3) + 1000);
        EXPECT_EQ(routine(-7, 40), c.expected(-7, 40) + 1000);
        EXPECT_EQ(g_original(5, 6), c.expected(5, 6));
        if (!byDestructor) {
          hook.Reset();
          EXPECT_FALSE(hook.Valid());
          EXPECT_EQ(Snapshot(page, kRoutine), before);
          hook.Reset();  // repeating is harmless
        }
      }
      EXPECT_EQ(Snapshot(page, kRoutine), before);
      EXPECT_EQ(routine(2, 3), c.expected(2, 3));
    }
  }
}

TEST(InlineHook, RefusedRoutinesStayUntouched) {
  struct Refused {
    const char* name;
    Bytes code;
    HookStatus status;
    TrampolineStatus relocation;
  };
  const Refused cases[] = {
      {"VEX start", {0xC5, 0xF8, 0x77, 0xC3}, HookStatus::CannotRelocate, TrampolineStatus::Undecodable},
      {"3DNow start", {0x0F, 0x0F, 0xC1, 0xB4, 0xC3}, HookStatus::CannotRelocate, TrampolineStatus::Undecodable},
      {"loop start", {0xE2, 0x10, 0x55, 0x8B, 0xEC, 0xC3}, HookStatus::CannotRelocate,
       TrampolineStatus::UnsafeInstruction},
      {"ret then code", {0xC3, 0x55, 0x8B, 0xEC, 0xC3}, HookStatus::CannotRelocate,
       TrampolineStatus::RoutineTooShort},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    CodePage page;
    page.Put(kRoutine, c.code);
    Bytes before = Snapshot(page, kRoutine);
    InlineHook hook = InlineHook::Create(page.At(kRoutine), reinterpret_cast<void*>(&AddDetour));
    EXPECT_FALSE(hook.Valid());
    EXPECT_STREQ(ToString(hook.Status()), ToString(c.status));
    EXPECT_STREQ(ToString(hook.RelocationStatus()), ToString(c.relocation));
    EXPECT_EQ(hook.Trampoline(), 0u);
    EXPECT_EQ(Snapshot(page, kRoutine), before);
    hook.Reset();
    EXPECT_EQ(Snapshot(page, kRoutine), before);
  }
}

TEST(InlineHook, MovedFromHookRestoresNothing) {
  CodePage page;
  page.Put(kRoutine, kAddPrologue);
  Bytes before = Snapshot(page, kRoutine);
  AddFn routine = RoutineOf(page);

  InlineHook first = InlineHook::Create(page.At(kRoutine), reinterpret_cast<void*>(&AddDetour));
  ASSERT_TRUE(first.Valid());
  InlineHook second(std::move(first));
  EXPECT_EQ(first.Status(), HookStatus::NotCreated);
  EXPECT_EQ(first.Trampoline(), 0u);
  ASSERT_TRUE(second.Valid());
  g_original = second.Original<AddFn>();
  EXPECT_EQ(routine(1, 2), 1003);
  second.Reset();
  EXPECT_EQ(Snapshot(page, kRoutine), before);

  // A new hook on the same routine must survive the moved-from object going away.
  InlineHook third = InlineHook::Create(page.At(kRoutine), reinterpret_cast<void*>(&AddDetour));
  ASSERT_TRUE(third.Valid());
  g_original = third.Original<AddFn>();
  Bytes hooked = Snapshot(page, kRoutine);
  first.Reset();
  { InlineHook gone(std::move(first)); }
  EXPECT_EQ(Snapshot(page, kRoutine), hooked);
  EXPECT_EQ(routine(1, 2), 1003);
}

TEST(InlineHook, MoveAssignmentRestoresTheOverwrittenHook) {
  CodePage page;
  page.Put(kRoutine, kAddPrologue);
  page.Put(kHelper, kAddPrologue);
  Bytes beforeA = Snapshot(page, kRoutine);
  Bytes beforeB = Snapshot(page, kHelper);

  InlineHook a = InlineHook::Create(page.At(kRoutine), reinterpret_cast<void*>(&AddDetour));
  InlineHook b = InlineHook::Create(page.At(kHelper), reinterpret_cast<void*>(&AddDetour));
  ASSERT_TRUE(a.Valid());
  ASSERT_TRUE(b.Valid());
  Bytes hookedB = Snapshot(page, kHelper);
  a = std::move(b);
  EXPECT_EQ(Snapshot(page, kRoutine), beforeA);  // a's old target restored
  EXPECT_EQ(Snapshot(page, kHelper), hookedB);   // b's hook lives on in a
  EXPECT_EQ(a.Target(), reinterpret_cast<uintptr_t>(page.At(kHelper)));
  EXPECT_FALSE(b.Valid());
  a = std::move(a);  // self-move keeps the hook
  EXPECT_TRUE(a.Valid());
  a.Reset();
  EXPECT_EQ(Snapshot(page, kHelper), beforeB);
}

// A second hook over the first (as another module's patch would be): the chain
// runs both detours, and each removal leaves what it does not own.
TEST(InlineHook, StackedHooksAndForeignPatches) {
  CodePage page;
  page.Put(kRoutine, kAddPrologue);
  Bytes before = Snapshot(page, kRoutine);
  AddFn routine = RoutineOf(page);

  for (bool innerFirst : {false, true}) {
    SCOPED_TRACE(innerFirst ? "inner removed first" : "outer removed first");
    InlineHook inner = InlineHook::Create(page.At(kRoutine), reinterpret_cast<void*>(&AddDetour));
    ASSERT_TRUE(inner.Valid());
    g_original = inner.Original<AddFn>();
    Bytes innerPatch = Snapshot(page, kRoutine);
    InlineHook outer = InlineHook::Create(page.At(kRoutine), reinterpret_cast<void*>(&OuterDetour));
    ASSERT_TRUE(outer.Valid());
    g_outerOriginal = outer.Original<AddFn>();
    EXPECT_EQ(routine(1, 2), 21003);

    if (innerFirst) {
      // The routine holds outer's jump, not inner's: inner leaves it alone and its
      // trampoline stays reachable through outer's.
      inner.Reset();
      EXPECT_EQ(routine(1, 2), 21003);
      outer.Reset();
      EXPECT_EQ(Snapshot(page, kRoutine), innerPatch);
      EXPECT_EQ(routine(1, 2), 1003);
      page.Put(kRoutine, kAddPrologue);  // the process would keep inner's jump; the test cleans up
    } else {
      outer.Reset();
      EXPECT_EQ(Snapshot(page, kRoutine), innerPatch);
      EXPECT_EQ(routine(1, 2), 1003);
      inner.Reset();
    }
    EXPECT_EQ(Snapshot(page, kRoutine), before);
    EXPECT_EQ(routine(1, 2), 3);
  }

  // Someone else patched over our jump: Reset keeps their bytes.
  InlineHook hook = InlineHook::Create(page.At(kRoutine), reinterpret_cast<void*>(&AddDetour));
  ASSERT_TRUE(hook.Valid());
  page.Put(kHelper, kAddFromCallee);
  Bytes foreign = page.Rel32({0xE9}, kRoutine, kHelper + 1);  // nonsense but recognisable
  page.Put(kRoutine, foreign);
  Bytes patched = Snapshot(page, kRoutine);
  hook.Reset();
  EXPECT_FALSE(hook.Valid());
  EXPECT_EQ(Snapshot(page, kRoutine), patched);
  // Their patch may still lead into our detour, which needs the routine's own code.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_NE(hook.Trampoline(), 0u);
    EXPECT_EQ(hook.Original<AddFn>()(1, 2), 3);
    hook.Reset();  // repeating keeps it
  }
}

TEST(InlineHook, UnusableTargetsFailCleanly) {
  InlineHook none = InlineHook::Create(nullptr, reinterpret_cast<void*>(&AddDetour));
  EXPECT_EQ(none.Status(), HookStatus::BadArgument);

  CodePage page;
  page.Put(kRoutine, kAddPrologue);
  Bytes before = Snapshot(page, kRoutine);
  InlineHook noDetour = InlineHook::Create(page.At(kRoutine), nullptr);
  EXPECT_EQ(noDetour.Status(), HookStatus::BadArgument);
  EXPECT_EQ(Snapshot(page, kRoutine), before);

  // Reserved but not committed, and committed without access.
  void* reserved = VirtualAlloc(nullptr, kPage, MEM_RESERVE, PAGE_NOACCESS);
  void* noAccess = VirtualAlloc(nullptr, kPage, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_NE(reserved, nullptr);
  ASSERT_NE(noAccess, nullptr);
  std::memcpy(noAccess, kAddPrologue.data(), kAddPrologue.size());
  DWORD old;
  ASSERT_TRUE(VirtualProtect(noAccess, kPage, PAGE_NOACCESS, &old));
  for (void* target : {reserved, noAccess}) {
    InlineHook hook = InlineHook::Create(target, reinterpret_cast<void*>(&AddDetour));
    EXPECT_EQ(hook.Status(), HookStatus::TargetUnreadable);
  }
  ASSERT_TRUE(VirtualProtect(noAccess, kPage, PAGE_READWRITE, &old));
  EXPECT_EQ(std::memcmp(noAccess, kAddPrologue.data(), kAddPrologue.size()), 0);
  VirtualFree(reserved, 0, MEM_RELEASE);
  VirtualFree(noAccess, 0, MEM_RELEASE);

  // A read-only view of a section cannot be made writable: the hook must say so
  // and write nothing.
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kPage, nullptr);
  ASSERT_NE(section, nullptr);
  void* writable = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, kPage);
  void* readOnly = MapViewOfFile(section, FILE_MAP_READ, 0, 0, kPage);
  ASSERT_NE(writable, nullptr);
  ASSERT_NE(readOnly, nullptr);
  std::memcpy(writable, kAddPrologue.data(), kAddPrologue.size());
  {
    InlineHook hook = InlineHook::Create(readOnly, reinterpret_cast<void*>(&AddDetour));
    EXPECT_EQ(hook.Status(), HookStatus::ProtectFailed);
    EXPECT_EQ(std::memcmp(readOnly, kAddPrologue.data(), kAddPrologue.size()), 0);
  }
  MEMORY_BASIC_INFORMATION info{};
  ASSERT_NE(VirtualQuery(readOnly, &info, sizeof info), 0u);
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_READONLY));
  UnmapViewOfFile(readOnly);
  UnmapViewOfFile(writable);
  CloseHandle(section);
}

// A routine in the last bytes before an unreadable page: the hook reads what there is.
TEST(InlineHook, RoutineAtTheEndOfReadableMemory) {
  auto* region = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(region, nullptr);
  ASSERT_NE(VirtualAlloc(region, kPage, MEM_COMMIT, PAGE_EXECUTE_READWRITE), nullptr);

  uint8_t* routine = region + kPage - kAddPrologue.size();
  std::memcpy(routine, kAddPrologue.data(), kAddPrologue.size());
  {
    InlineHook hook = InlineHook::Create(routine, reinterpret_cast<void*>(&AddDetour));
    ASSERT_TRUE(hook.Valid()) << ToString(hook.Status());
    g_original = hook.Original<AddFn>();
    EXPECT_EQ(reinterpret_cast<AddFn>(routine)(4, 5), 1009);
  }
  EXPECT_EQ(std::memcmp(routine, kAddPrologue.data(), kAddPrologue.size()), 0);

  // Three bytes of prologue and then nothing readable: refused, not read past.
  uint8_t* cut = region + kPage - 3;
  std::memcpy(cut, kAddPrologue.data(), 3);
  InlineHook hook = InlineHook::Create(cut, reinterpret_cast<void*>(&AddDetour));
  EXPECT_EQ(hook.Status(), HookStatus::CannotRelocate);
  EXPECT_EQ(hook.RelocationStatus(), TrampolineStatus::Undecodable);
  EXPECT_EQ(std::memcmp(cut, kAddPrologue.data(), 3), 0);
  VirtualFree(region, 0, MEM_RELEASE);
}

// A patch across a page boundary gives each page its own protection back.
TEST(InlineHook, PatchAcrossPagesKeepsEachPageProtection) {
  auto* region = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * kPage, MEM_COMMIT | MEM_RESERVE,
                                                    PAGE_EXECUTE_READWRITE));
  ASSERT_NE(region, nullptr);
  uint8_t* routine = region + kPage - 2;
  std::memcpy(routine, kAddPrologue.data(), kAddPrologue.size());
  DWORD old;
  ASSERT_TRUE(VirtualProtect(region + kPage, kPage, PAGE_EXECUTE_READ, &old));
  auto protectionOf = [](void* p) {
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(p, &info, sizeof info);
    return info.Protect;
  };
  {
    InlineHook hook = InlineHook::Create(routine, reinterpret_cast<void*>(&AddDetour));
    ASSERT_TRUE(hook.Valid()) << ToString(hook.Status());
    g_original = hook.Original<AddFn>();
    EXPECT_EQ(reinterpret_cast<AddFn>(routine)(4, 5), 1009);
    EXPECT_EQ(protectionOf(region), static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
    EXPECT_EQ(protectionOf(region + kPage), static_cast<DWORD>(PAGE_EXECUTE_READ));
  }
  EXPECT_EQ(std::memcmp(routine, kAddPrologue.data(), kAddPrologue.size()), 0);
  EXPECT_EQ(protectionOf(region + kPage), static_cast<DWORD>(PAGE_EXECUTE_READ));
  VirtualFree(region, 0, MEM_RELEASE);
}

}  // namespace
}  // namespace kestrovan
