// A fake address space for the bridge's native tests: mapped regions of bytes,
// routines at addresses, loaded modules, the tick counter and the command line.
// Reads and writes outside a region fail as a guarded access fault would.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestrovan::fake {

// A routine called as a method: (object, arguments) -> EAX. Throwing
// RoutineFault makes the call fault.
using Routine = std::function<uint32_t(uint32_t object, const std::vector<uintptr_t>& args)>;
struct RoutineFault {};

struct ForeignWorld {
  std::map<uint32_t, std::vector<uint8_t>> regions;  // base -> bytes
  std::map<uint32_t, Routine> routines;
  std::map<std::string, uint32_t> modules;  // name -> base
  std::map<std::pair<uint32_t, std::string>, uint32_t> exports;
  std::vector<uint32_t> plainCalls;
  std::vector<uint32_t> reads;  // start address of every guarded read
  uint32_t tick = 1000;
  const char* commandLine = nullptr;
  int installSendHookCalls = 0;
  bool sendHookInstalled = false;
};

extern ForeignWorld g_world;

void ResetForeignWorld();
uint8_t* Map(uint32_t base, size_t size);  // zero-filled
void Unmap(uint32_t base);
void Put32(uint32_t address, uint32_t value);
void Put16(uint32_t address, uint16_t value);
void Put8(uint32_t address, uint8_t value);
void PutBytes(uint32_t address, const std::vector<uint8_t>& bytes);
void PutText(uint32_t address, const std::string& text);  // with its NUL
uint32_t Get32(uint32_t address);
std::vector<uint8_t> GetBytes(uint32_t address, size_t size);
// The address of a host object as the 32-bit value the client would hold; only
// usable where the bridge passes it back to a fake routine.
uint32_t HostAddress(const void* p);
bool WasRead(uint32_t address, size_t size = 1);

}  // namespace kestrovan::fake
