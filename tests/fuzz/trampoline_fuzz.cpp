// Fuzzes the trampoline planner: random code bytes at random addresses.
// The properties are in properties/, shared with the replay of the kept inputs.
#include <cstddef>
#include <cstdint>

#include "properties/fuzz_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kestrovan::fuzz::RunFuzzCheck(&kestrovan::fuzz::CheckTrampolinePlan, data, size);
}
