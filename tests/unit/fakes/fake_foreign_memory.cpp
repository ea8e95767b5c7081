/*
 * Implements the bridge's memory, module, call, text and hook functions over one in-process
 * record, g_world, so native tests run without a real client. A test maps regions and fills them
 * with the Put functions, then the code under test reaches the same bytes through GuardedRead and
 * GuardedWrite. Both sides find their bytes with Locate, but a miss throws in the test helpers and
 * returns false in the guarded functions. ResetForeignWorld drops the regions, routines, modules
 * and recorded calls together.
 */
#include "fakes/fake_foreign_memory.h"

#include <cstring>
#include <stdexcept>

#include "platform/guarded_memory.h"
#include "samp/client_platform.h"
#include "samp/send_hook.h"

namespace kestrovan {
namespace fake {

ForeignWorld g_world;

void ResetForeignWorld() { g_world = ForeignWorld{}; }

// Mapping a base again discards its old bytes. The returned pointer lasts until that base is
// remapped or unmapped or the world is reset; mapping other bases does not move it.
uint8_t* Map(uint32_t base, size_t size) {
  auto& bytes = g_world.regions[base];
  bytes.assign(size, 0);
  return bytes.data();
}

void Unmap(uint32_t base) { g_world.regions.erase(base); }

namespace {

// Takes the region with the highest base not above the address, then requires the whole span to
// fit inside it. With 16 bytes mapped at 0x1000, four bytes at 0x100E give 14 + 4 = 18 and fail. A
// span is not continued into a neighbouring region.
uint8_t* Locate(uint32_t address, size_t size) {
  auto it = g_world.regions.upper_bound(address);
  if (it == g_world.regions.begin()) return nullptr;
  --it;
  const uint64_t offset = uint64_t{address} - it->first;
  if (offset + size > it->second.size()) return nullptr;
  return it->second.data() + offset;
}

}  // namespace

void PutBytes(uint32_t address, const std::vector<uint8_t>& bytes) {
  uint8_t* p = Locate(address, bytes.size());
  if (p == nullptr) throw std::out_of_range("fake: write outside the map");
  std::memcpy(p, bytes.data(), bytes.size());
}
// Low byte first, as on x86: 0x0A1B2C3D is stored as 3D 2C 1B 0A.
void Put32(uint32_t a, uint32_t v) { PutBytes(a, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
void Put16(uint32_t a, uint16_t v) { PutBytes(a, {uint8_t(v), uint8_t(v >> 8)}); }
void Put8(uint32_t a, uint8_t v) { PutBytes(a, {v}); }
void PutText(uint32_t a, const std::string& t) {
  std::vector<uint8_t> bytes(t.begin(), t.end());
  bytes.push_back(0);
  PutBytes(a, bytes);
}
uint32_t Get32(uint32_t a) {
  uint32_t v = 0;
  const uint8_t* p = Locate(a, 4);
  if (p == nullptr) throw std::out_of_range("fake: read outside the map");
  std::memcpy(&v, p, 4);
  return v;
}
std::vector<uint8_t> GetBytes(uint32_t a, size_t n) {
  const uint8_t* p = Locate(a, n);
  if (p == nullptr) throw std::out_of_range("fake: read outside the map");
  return std::vector<uint8_t>(p, p + n);
}

// Host pointers do not fit 32 bits on a 64-bit test host; they are kept in a
// table and handed out as tokens in a range no region uses.
namespace {
std::vector<const void*> g_hostObjects;
constexpr uint32_t kHostTokenBase = 0xF0000000u;
}  // namespace

uint32_t HostAddress(const void* p) {
  // The same pointer gets the same token each time, 16 apart: 0xF0000000, then 0xF0000010.
  // ResetForeignWorld leaves this table alone, so tokens already handed out keep their meaning.
  for (size_t i = 0; i < g_hostObjects.size(); ++i) {
    if (g_hostObjects[i] == p) return kHostTokenBase + uint32_t(i) * 16;
  }
  g_hostObjects.push_back(p);
  return kHostTokenBase + uint32_t(g_hostObjects.size() - 1) * 16;
}

bool WasRead(uint32_t address, size_t size) {
  for (uint32_t r : g_world.reads) {
    // Only the start address of a read counts, so one that begins below the range and runs into it
    // is not reported.
    if (r >= address && r < address + size) return true;
  }
  return false;
}

}  // namespace fake

using fake::g_world;

bool GuardedRead(uint32_t address, void* out, size_t size) {
  // Recorded before the lookup, so WasRead also sees reads that failed.
  g_world.reads.push_back(address);
  const uint8_t* p = fake::Locate(address, size);
  if (p == nullptr) return false;
  std::memcpy(out, p, size);
  return true;
}

bool GuardedWrite(uint32_t address, const void* in, size_t size) {
  uint8_t* p = fake::Locate(address, size);
  if (p == nullptr) return false;
  std::memcpy(p, in, size);
  return true;
}

bool GuardedInvoke(void (*fn)(void* context), void* context) {
  try {
    fn(context);
    return true;
  } catch (const fake::RoutineFault&) {
    return false;
  }
}

bool ReadForeignPointer(uint32_t address, uint32_t* out) {
  uint32_t value = 0;
  // On failure *out keeps its old value.
  if (!GuardedReadValue(address, &value) || !IsAcceptedPointer(value)) return false;
  *out = value;
  return true;
}

uint32_t LoadedModuleBase(const char* name) {
  auto it = g_world.modules.find(name);
  return it != g_world.modules.end() ? it->second : 0;
}

// Picks the highest base not above the address. Modules have no size here, so an address far past
// a base still belongs to it; 0 means no base lies below.
uint32_t ModuleContaining(uint32_t address) {
  uint32_t best = 0;
  for (const auto& [name, base] : g_world.modules) {
    if (base <= address && base > best) best = base;
  }
  return best;
}

uint32_t FindModuleExport(uint32_t module, const char* name) {
  auto it = g_world.exports.find({module, name});
  return it != g_world.exports.end() ? it->second : 0;
}

uint32_t TickCountMs() { return g_world.tick; }
const char* ProcessCommandLine() { return g_world.commandLine; }

bool CallClientMethod(uint32_t routine, uint32_t object, const uintptr_t* args, size_t count,
                      uint32_t* result) {
  auto it = g_world.routines.find(routine);
  if (it == g_world.routines.end()) return false;  // nothing mapped there: a fault
  try {
    const uint32_t value = it->second(object, std::vector<uintptr_t>(args, args + count));
    if (result != nullptr) *result = value;
    return true;
  } catch (const fake::RoutineFault&) {
    return false;
  }
}

bool CallPlainRoutine(uint32_t routine) {
  g_world.plainCalls.push_back(routine);
  return true;
}

// ASCII stands in for the ANSI code page.
int AnsiToWide(const char* text, uint16_t* out, int capacity) {
  // The terminator counts towards the capacity: "abc" needs 4, and with a capacity of 3 the result
  // is 0 and nothing is written.
  const int needed = int(std::strlen(text)) + 1;
  if (needed > capacity) return 0;
  for (int i = 0; i < needed; ++i) out[i] = static_cast<unsigned char>(text[i]);
  return needed;
}

int WideToAnsi(const uint16_t* text, char* out, int size) {
  int n = 0;
  while (text[n] != 0) ++n;
  if (n + 1 > size) return 0;
  for (int i = 0; i <= n; ++i) out[i] = static_cast<char>(text[i]);
  return n + 1;
}

// Counts the call without setting sendHookInstalled; a test sets that flag itself.
void InstallSendHook() {
  ++g_world.installSendHookCalls;
}
void RemoveSendHook() { g_world.sendHookInstalled = false; }
bool IsSendHookInstalled() { return g_world.sendHookInstalled; }

}  // namespace kestrovan
