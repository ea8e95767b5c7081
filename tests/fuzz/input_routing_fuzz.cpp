// Fuzzes the settings window's input routing: window messages interleaved with the
// window opening and closing, focus, held keys and the clipboard.
// The properties are in properties/, shared with the replay of the kept inputs.
#include <cstddef>
#include <cstdint>

#include "properties/fuzz_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kestrovan::fuzz::RunFuzzCheck(&kestrovan::fuzz::CheckInputRouting, data, size);
}
