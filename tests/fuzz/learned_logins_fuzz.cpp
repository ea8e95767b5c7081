// Fuzzes the [LearnedLogins] lines of Kestrovan.ini as the profile routine hands
// them over. The properties are in properties/, shared with the replay of the kept
// inputs.
#include <cstddef>
#include <cstdint>

#include "properties/fuzz_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kestrovan::fuzz::RunFuzzCheck(&kestrovan::fuzz::CheckLearnedLogins, data, size);
}
