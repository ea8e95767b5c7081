// A fake samp.dll image in the fake address space: DOS and PE headers, one
// ".text" section covering the table's addresses, and helpers to place objects.
#pragma once

#include <cstdint>

#include "fakes/fake_foreign_memory.h"

namespace kestrovan::fake {

constexpr uint32_t kClientBase = 0x10000000u;
constexpr uint32_t kTextRva = 0x1000u;
constexpr uint32_t kTextSize = 0x2B0000u;
constexpr uint32_t kPeOffset = 0x80u;
// Heap area for client objects, away from the image.
constexpr uint32_t kObjects = 0x30000000u;

// Maps the image with the given entry point and registers it as "samp.dll". The
// detection cache, the chat state and the SAMPFUNCS lookup are reset.
void LoadFakeClient(uint32_t entryPoint, uint32_t textSize = kTextSize);
// Entry point of a known build (the first of build 3's two).
uint32_t EntryPointOf(int build);
// Allocates zeroed object memory in the objects area.
uint32_t NewObject(uint32_t size);

}  // namespace kestrovan::fake
